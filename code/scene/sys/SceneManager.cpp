#include "code/scene/sys/SceneManager.h"

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneCharacterManager.h"
#include "code/scene/sys/SceneChooser.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/pres/SimRequests.h"
#include "event/Broadcaster.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName = "Vyk::Scene::TheSceneManager";

namespace Vyk::Scene {

namespace {
char sBootScene[32] = {};
}  // namespace

SceneManagerImpl::~SceneManagerImpl() {
    dizov::Delete(mScenePlayer);  // its scenes' characters first
    dizov::Delete(mSceneCharacterManager);
    dizov::Delete(mSceneLoader);
    dizov::Delete(mAssets);
    dizov::Delete(mSceneChooser);
    dizov::Delete(mSceneDirectory);
}

void SceneManagerImpl::Init(const void* image, uint32_t size) {
    if (!mSceneDirectory)
        mSceneDirectory = image ? new (dizov::kMemCategory_Scene, "SceneBinDirectory", 0) SceneBinDirectory(image, size)
                                : new (dizov::kMemCategory_Scene, "SceneBinDirectory", 0) SceneBinDirectory();
    if (!mSceneChooser && mSceneDirectory)
        mSceneChooser = new (dizov::kMemCategory_Scene, "SceneChooser", 0) SceneChooser(*mSceneDirectory);
    if (!mSceneDirectory) return;
    if (!mAssets) mAssets = new (dizov::kMemCategory_Scene, "SceneGameAssets", 0) SceneGameAssets();
    if (!mSceneLoader && mAssets) mSceneLoader = new (dizov::kMemCategory_Scene, "SceneLoader", 0) SceneLoader(*mSceneDirectory, *mAssets);
    if (!mScenePlayer && mSceneLoader)
        mScenePlayer = new (dizov::kMemCategory_Scene, "ScenePlayer", 0) ScenePlayer(*mSceneDirectory, *mSceneLoader, nullptr);
    if (!mSceneCharacterManager && mSceneLoader)
        mSceneCharacterManager = new (dizov::kMemCategory_Scene, "SceneCharacterManager", 0) SceneCharacterManager(*mSceneLoader, nullptr);
    if (mScenePlayer) mScenePlayer->SetCharacters(mSceneCharacterManager);
    if (sBootScene[0]) {
        CopySceneText(mAskedName, sizeof(mAskedName), sBootScene);
        mAskedHash = SceneNameHash(mAskedName);
        mAsked = Asked::kLoad;
        sBootScene[0] = 0;
    }
    OSReport("Scene: %u scenes, %u characters, %u loaders\n", mSceneDirectory->GetSceneCount(), mSceneDirectory->GetSceneInfoCount(),
             mSceneLoader ? mSceneLoader->GetLoaderCount() : 0);
}

void SceneManagerImpl::UpdateFrameBegin(float dt) {
    mFrameBeginDelta = dt;
    if (mSceneLoader) mSceneLoader->Update();
    if (mScenePlayer) mScenePlayer->Update(dt);
    if (++mFrameBegins == 1) OSReport("Scene: first frame begin, loader and player updated\n");
    if (mAsked != Asked::kNone && mAsked != Asked::kDone) StepAskedScene();
}

void SceneManagerImpl::StepAskedScene() {
    if (!mSceneLoader || !mScenePlayer || !mSceneDirectory) return;
    switch (mAsked) {
        case Asked::kLoad: {
            if (!mSceneDirectory->GetSceneProperties(mAskedHash)) {
                OSReport("Scene: %s is not in the scene directory\n", mAskedName);
                mAsked = Asked::kDone;
                return;
            }
            const SceneError error = mSceneLoader->Load(mAskedHash);
            if (!error.IsSuccess()) {
                OSReport("Scene: %s cannot be loaded (error %d)\n", mAskedName, int(error.mErrorID));
                mAsked = Asked::kDone;
                return;
            }
            OSReport("Scene: loading %s\n", mAskedName);
            mAsked = Asked::kLoading;
            return;
        }
        case Asked::kLoading: {
            // After a character swap the scene waits for the presentation to rebuild the skater.
            if (!mSceneLoader->IsLoaded(mAskedHash) || (mAssets && mAssets->IsSkaterRenderingStopped())) return;
            const SceneBinProperties_t* record = mSceneDirectory->GetSceneProperties(mAskedHash);
            const SceneVector3 location{record->mLocationX, record->mLocationY, record->mLocationZ};
            const SceneVector3 orientation{record->mOrientationX, record->mOrientationY, record->mOrientationZ};
            mAskedHandle = mScenePlayer->Create(mAskedHash, mSceneDirectory->GetSceneCameraTrack(mAskedHash), location,
                                                orientation, SceneVector3{0.0f, 1.0f, 0.0f});
            if (!mAskedHandle || !mScenePlayer->Play(mAskedHandle).IsSuccess()) {
                OSReport("Scene: %s could not be started\n", mAskedName);
                mSceneLoader->Unload(mAskedHash);
                mAsked = Asked::kDone;
                return;
            }
            OSReport("Scene: playing %s for %.2f s with %u of its %u characters\n", mAskedName,
                     double(mScenePlayer->GetTimeLength(mAskedHandle)), mScenePlayer->GetNumEntities(mAskedHandle),
                     uint32_t(record->mNumSceneInfoCharacters));
            mAsked = Asked::kPlaying;
            return;
        }
        case Asked::kPlaying: {
            // Without the scene camera nothing reports the end of the take: the scene ends at its length.
            const Scene* scene = mScenePlayer->GetScene(mAskedHandle);
            if (scene && scene->GetTimeElapsed() < scene->GetTimeLength()) return;
            for (uint32_t slot = 0; mSceneCharacterManager && slot < SceneCharacterManager::kMaxCharacters; ++slot) {
                const SceneCharacter* character = mSceneCharacterManager->GetCharacter(slot);
                if (!character) continue;
                uint32_t bones = 0;
                mSceneCharacterManager->GetSkaterBoneBuffer(slot, &bones);
                const SceneMatrix44 at = mSceneCharacterManager->GetLocalToWorldMatrix(slot);
                OSReport("Scene: %s character %u (%s, %s model) ends at (%.3f, %.3f, %.3f), %u bones posed\n", mAskedName, slot,
                         character->GetAnimPlayName().c_str(), mSceneCharacterManager->OwnsModel(slot) ? "its own" : "the player's",
                         double(at.m[3][0]), double(at.m[3][1]), double(at.m[3][2]), bones);
            }
            OSReport("Scene: %s ended after %.2f s\n", mAskedName, double(scene ? scene->GetTimeElapsed() : 0.0f));
            mScenePlayer->Destroy(mAskedHandle);
            mSceneLoader->Unload(mAskedHash);
            mAskedHandle = 0;
            mAsked = Asked::kUnloading;
            return;
        }
        case Asked::kUnloading: {
            if (!mSceneLoader->IsUnLoaded(mAskedHash) || (mAssets && mAssets->IsSkaterRenderingStopped())) return;
            OSReport("Scene: %s unloaded, the player's skater is back\n", mAskedName);
            mAsked = Asked::kDone;
            return;
        }
        default: return;
    }
}

SceneManager::~SceneManager() {
    ReleaseEventHandlers();
    dizov::Delete(mSceneManagerImpl);
}

void SceneManager::AddEventHandlers() {
    CallTrace("SceneManager::AddEventHandlers");
    if (mSimRequests) return;
    PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get();
    SimThreadBroadcaster* sim = dizov::SingletonHolder<SimThreadBroadcaster>::Get();
    if (!pres || !sim) return;
    mSimRequests = new (dizov::kMemCategory_Scene, "SimRequests", 0) SimRequests(*pres, *sim);
}

void SceneManager::ReleaseEventHandlers() {
    if (!mSimRequests) return;
    CallTrace("SceneManager::ReleaseEventHandlers");
    dizov::Delete(mSimRequests);
    mSimRequests = nullptr;
}

void SceneManager::Init() {
    CallTrace("SceneManager::Init");
    if (!mSceneManagerImpl) mSceneManagerImpl = new (dizov::kMemCategory_Scene, "SceneManagerImpl", 0) SceneManagerImpl();
    if (mSceneManagerImpl) mSceneManagerImpl->Init();
}

void SceneManager::InitFromImage(const void* image, uint32_t size) {
    if (!mSceneManagerImpl) mSceneManagerImpl = new (dizov::kMemCategory_Scene, "SceneManagerImpl", 0) SceneManagerImpl();
    if (mSceneManagerImpl) mSceneManagerImpl->Init(image, size);
}

void SceneManager::UpdateFrameBegin(float dt) {
    CallTrace("SceneManager::UpdateFrameBegin");
    if (mSimRequests && mSimRequests->IsPlayingCutscene()) {
        if (!mReportedCutscene) OSReport("Scene: cutscenes do not play yet; the requested one ends at once\n");
        mReportedCutscene = true;
        mSimRequests->FinishCutscene();
    }
    if (mSceneManagerImpl) mSceneManagerImpl->UpdateFrameBegin(dt);
}

void SceneManager::PlaySceneOnBoot(const char* name) { CopySceneText(sBootScene, sizeof(sBootScene), name ? name : ""); }

void SceneManager::UpdateInput() {
    CallTrace("SceneManager::UpdateInput");
    if (++mInputUpdates == 1) OSReport("Scene: first input update\n");
}

void SceneManager::UpdateFrameEnd() {
    CallTrace("SceneManager::UpdateFrameEnd");
    if (++mFrameEnds == 1) OSReport("Scene: first frame end\n");
}

eSceneType SceneManager::GetSceneType(uint32_t sceneHash) {
    const SceneManager* scenes = dizov::SingletonHolder<SceneManager>::Get();
    const SceneBinDirectory* directory = scenes ? scenes->Directory() : nullptr;
    return directory ? directory->GetSceneType(sceneHash) : SCENE_TYPE_NONE;
}

}  // namespace Vyk::Scene
