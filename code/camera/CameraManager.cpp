#include "code/camera/CameraManager.h"

#include "code/camera/CameraAttribManager.h"
#include "duvi/CameraMan.h"
#include "duvi/CameraNew.h"
#include "physlowlevel/Jungle.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykgamecamera/GameCameraManager.h"

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName = "Vyk::TheCameraManager";

namespace Vyk {

void CameraManager::UpdateDebugCamera() {
    CallTrace("CameraManager::UpdateDebugCamera");
    ++mDebugCameraUpdates;
}

namespace Camera {

CameraManager::CameraManager() {
    CallTrace("Camera::CameraManager::CameraManager");
    RegisterCameraGraphNodes();  // once per run; later calls change nothing
    mCameraAttribManager = Duvi::CameraNew<CameraAttribManager>("CameraAttribManager");
    if (mCameraAttribManager)
        mGameCameraManager =
            Duvi::CameraNew<GameCameraManager>("GameCameraManager", mCameraAttribManager->GetGameCameraParameters());
}

CameraManager::~CameraManager() {
    if (mNotified)
        if (AttribSys* attributes = dizov::SingletonHolder<AttribSys>::Get()) attributes->GetMonitor().RemoveNotification(this);
    Duvi::CameraDelete(mGameCameraManager);
    Duvi::CameraDelete(mCameraAttribManager);
}

void CameraManager::Init(const Services& services) {
    CallTrace("Camera::CameraManager::Init");
    mJungle = services.jungle;
    if (mGameCameraManager) {
        mGameCameraManager->mStateGraphCache = services.stateGraphCache;
        mGameCameraManager->mIsland = services.island;
        mGameCameraManager->mPhysicsPredictor = services.predictor;
        mGameCameraManager->mTrajectoryPredictorServer.mPredictor = services.predictor;
        mGameCameraManager->Init();
    }
    SetCameraIndex(services.cameraIndex);
    if (!mNotified)
        if (AttribSys* attributes = dizov::SingletonHolder<AttribSys>::Get()) {
            attributes->GetMonitor().AddNotification(this);
            mNotified = true;
        }
}

void CameraManager::SetCameraIndex(int32_t index) {
    GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType = index == 1 ? eHigh : eLow;
}

void CameraManager::Update(float seconds) {
    CallTrace("Camera::CameraManager::Update");
    ++mUpdates;
    if (mCameraAttribManager && mCameraAttribManager->Update() && mCameraAttribManager->GetReads() == 1)
        OSReport("Camera: tuning read from the vault, %u of 18 collections\n", mCameraAttribManager->GetBoundCollections());
    if (!mGameCameraManager) return;
    mGameCameraManager->Update(seconds);
    if (mJungle)
        if (const Duvi::ICameraMan* man = GetPrimaryCameraMan()) mJungle->SetVDCamera(man->GetFrame()->mMatrix);
}

void CameraManager::ReleaseCameraMen() {
    CallTrace("Camera::CameraManager::ReleaseCameraMen");
    if (mGameCameraManager) mGameCameraManager->DestroyCameraManInstances();
}

Duvi::ICameraMan* CameraManager::GetPrimaryCameraMan() const {
    return mGameCameraManager ? mGameCameraManager->GetCameraMan(0) : nullptr;
}

void CameraManager::OnSkaterCreated(const Actor* actor) {
    ++mSkatersCreated;
    if (mGameCameraManager) mGameCameraManager->OnSkaterCreated(actor);
}

void CameraManager::OnSkaterDestroyed(const Actor* actor) {
    ++mSkatersDestroyed;
    if (mGameCameraManager) mGameCameraManager->OnSkaterDestroyed(actor);
}

void CameraManager::OnLocalSkaterChanged(const Actor* actor) {
    if (mGameCameraManager) mGameCameraManager->OnLocalSkaterChanged(actor);
}

const Actor* CameraManager::GetCameraSkater() const { return mGameCameraManager ? mGameCameraManager->GetActor() : nullptr; }

float CameraManager::GetCameraSkaterOpacity() const {
    return mGameCameraManager ? mGameCameraManager->GetCameraSkaterOpacity() : 0.0f;
}

void CameraManager::OnAttributeChangedNotify(uint64_t) {
    // Any change may touch a shot: the live camera man reloads its shot. The tuning watches its
    // own collections.
    if (Duvi::ICameraMan* man = GetPrimaryCameraMan())
        if (Duvi::IShotDatabase* shots = man->GetShotDatabase()) shots->SetHasDatabaseChanged(true);
}

}  // namespace Camera

}  // namespace Vyk
