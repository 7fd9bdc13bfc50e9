#include "code/camera/CameraManager.h"

#include "AttribSys/runtime/Key.h"
#include "code/camera/CameraAttribManager.h"
#include "code/input/InputManager.h"
#include "duvi/CameraMan.h"
#include "duvi/CameraNew.h"
#include "physlowlevel/Jungle.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/InputDevices.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykgamecamera/GameCameraManager.h"

template <> const char* dizov::SingletonHolder<Vyk::CameraManager>::sName = "Vyk::TheCameraManager";

namespace Vyk {

void CameraManager::UpdateDebugCamera() {
    CallTrace("CameraManager::UpdateDebugCamera");
    ++mDebugCameraUpdates;
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* in = inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, 0) : nullptr;
    if (!in || !mGameCameras) return;
    Camera::DebugCamera& camera = *mGameCameras->GetDebugCamera();
    if (in->State(Input::kIS_DebugCameraToggle)) {
        camera.CycleMode();
        OSReport("Camera: debug camera mode %d\n", int(camera.mMode));
    }
    Camera::DebugCamera::Controls c;
    c.left = in->getDebugCameraLeftValue(), c.right = in->getDebugCameraRightValue();
    c.up = in->getDebugCameraUpValue(), c.down = in->getDebugCameraDownValue();
    c.translation = in->getDebugCameraTranslationState();
    c.teleport = in->getDebugCameraTeleportSkaterState();
    mGameCameras->UpdateDebugCamera(c, in->GetPad() ? in->GetPad()->DeviceType() : uint32_t(WPAD_DEV_NOT_FOUND));
}

int32_t CameraManager::GetDebugCameraMode() const {
    return mGameCameras ? mGameCameras->GetDebugCamera()->mMode : mDebugCameraMode;
}

void CameraManager::SetDebugCameraMode(int32_t mode) {
    mDebugCameraMode = mode;
    if (mGameCameras)
        mGameCameras->GetDebugCamera()->mMode = static_cast<Camera::DebugCamera::eMode>(
            mode >= 0 && mode < Camera::DebugCamera::eMode_Count ? mode : Camera::DebugCamera::eMode_Off);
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
    if (Vyk::CameraManager* debug = dizov::SingletonHolder<Vyk::CameraManager>::Get())
        if (debug->GetGameCameras() == this) debug->SetGameCameras(nullptr);
    if (mNotified)
        if (AttribSys* attributes = dizov::SingletonHolder<AttribSys>::Get()) attributes->GetMonitor().RemoveNotification(this);
    Duvi::CameraDelete(mGameCameraManager);
    Duvi::CameraDelete(mCameraAttribManager);
}

void CameraManager::Init(const Services& services) {
    CallTrace("Camera::CameraManager::Init");
    mJungle = services.jungle;
    mSkaters = services.skaters;
    mMoveableObjectCamera.SetServices(services.skaters, services.painter);
    mMoveableObjectCamera.BindTuning(services.level);
    // The debug camera the game module steps is this simulation's from now on.
    if (Vyk::CameraManager* debug = dizov::SingletonHolder<Vyk::CameraManager>::Get()) debug->SetGameCameras(this);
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

void CameraManager::UpdateDebugCamera(const DebugCamera::Controls& controls, uint32_t deviceType) {
    if (++mDebugCameraSteps == 1) OSReport("Camera: debug camera stepped, mode %d\n", int(mDebugCamera.mMode));
    const Attrib::Gen::input_wii_tilt tilt(Attrib::StringToKey("wiimotenunchuk"), 0);  // a missing one reads as zeros
    PointGraphData8 shape;
    for (int i = 0; i < 8; ++i) shape.x[i] = tilt.shape_x().mValues[i], shape.y[i] = tilt.shape_y().mValues[i];
    mDebugCamera.Update(controls, deviceType, &shape, mSkaters);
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
