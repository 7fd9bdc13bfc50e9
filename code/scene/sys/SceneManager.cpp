#include "code/scene/sys/SceneManager.h"

#include <cstdio>
#include <cmath>
#include <cstring>

#include "VAZ/VazManager.h"
#include "VAZ/VazTake.h"
#include "code/pres/PresentationSingletons.h"
#include "code/pres/restoreables/PresRestoreables.h"
#include "code/scene/sys/CharacterAnimSaver.h"
#include "code/scene/sys/SceneAudio.h"
#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneCharacterManager.h"
#include "code/scene/sys/SceneChooser.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/pres/SimRequests.h"
#include "vykgenerated/eventsys/Messages.h"
#include "event/Broadcaster.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName = "Vyk::Scene::TheSceneManager";

namespace Vyk::Scene {

namespace {
char sBootScene[32] = {};

// The loader's completion callbacks are plain functions: what they report lives here.
uint32_t gNISSceneHash = 0;
bool gNISSceneIsLoaded = false;
uint32_t gViewSceneHash = 0;
bool gViewSceneIsLoaded = false;
float gFrameBeginDelta = 0.0f;

void NISSceneCallbackFromLoad(uint32_t) { gNISSceneIsLoaded = true; }
void ViewSceneCallbackFromLoad(uint32_t hash) {
    gViewSceneHash = hash;
    gViewSceneIsLoaded = true;
}

// The scenes whose cutscene sound hears of the playback start a second time, 31 updates later.
struct DelayedAudioScene {
    uint32_t hash;
    const char* name;
    int32_t type;
};
constexpr DelayedAudioScene kDelayedAudioScenes[] = {
    {0x4C56CFB4u, nullptr, 1}, {0, "vuz_vert01", 1}, {0, "tellon_contest_intro", 1},
    {0, "tellon_vert01", 1},   {0x2D346A60u, nullptr, 2}, {0x58E5179Bu, nullptr, 2},
};

int32_t DelayedAudioType(uint32_t hash) {
    for (const DelayedAudioScene& d : kDelayedAudioScenes)
        if ((d.name ? SceneNameHash(d.name) : d.hash) == hash) return d.type;
    return 0;
}

}  // namespace

SceneManagerImpl::~SceneManagerImpl() {
    dizov::Delete(mSceneCamera);  // the runtime's plug-ins read the player
    mSceneCamera = nullptr;
    dizov::Delete(mScenePlayer);  // its scenes' characters first
    dizov::Delete(mCharacterAnimSaver);
    dizov::Delete(mSceneCharacterManager);
    dizov::Delete(mSceneLoader);
    dizov::Delete(mAssets);
    dizov::Delete(mGameNIS);
    dizov::Delete(mGameSubtitles);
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
    if (!mSceneCamera && mScenePlayer) mSceneCamera = new (dizov::kMemCategory_Scene, "SceneCamera", 0) SceneCamera(*this);
    if (mScenePlayer) mScenePlayer->SetCameraHooks(this);
    if (!mSceneCharacterManager && mSceneLoader)
        mSceneCharacterManager = new (dizov::kMemCategory_Scene, "SceneCharacterManager", 0) SceneCharacterManager(*mSceneLoader, nullptr);
    if (!mCharacterAnimSaver) mCharacterAnimSaver = new (dizov::kMemCategory_Scene, "CharacterAnimSaver", 0) CharacterAnimSaver();
    if (mScenePlayer) mScenePlayer->SetCharacters(mSceneCharacterManager);
    if (!mGameSubtitles) mGameSubtitles = new (dizov::kMemCategory_Scene, "SceneGameSubtitles", 0) SceneGameSubtitles();
    if (mScenePlayer && !mScenePlayer->GetSubtitleHost()) mScenePlayer->SetSubtitleHost(mGameSubtitles);
    if (!mGameNIS) mGameNIS = new (dizov::kMemCategory_Scene, "SceneGameNIS", 0) SceneGameNIS();
    if (!mNIS) mNIS = mGameNIS;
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
    gFrameBeginDelta = dt;
    UpdateNIS();
    UpdateSceneCharacterViewMode();
    if (mSceneLoader) mSceneLoader->Update();
    if (mScenePlayer) mScenePlayer->Update(dt);
    if (mSceneCamera) mSceneCamera->UpdateFrameBegin(dt);
    if (++mFrameBegins == 1) OSReport("Scene: first frame begin, loader and player updated\n");
    if (mAsked != Asked::kNone && mAsked != Asked::kDone) StepAskedScene();
}

void SceneManagerImpl::UpdateFrameEnd() {
    if (mSceneCamera) mSceneCamera->UpdateFrameEnd(gFrameBeginDelta);
}

void SceneManagerImpl::EndAtLengthWithoutTake(uint32_t handle) {
    if (!mScenePlayer || (mSceneCamera && mSceneCamera->IsPlayingTakeOf(handle))) return;
    const Scene* scene = mScenePlayer->GetScene(handle);
    if (scene && scene->GetTimeElapsed() >= scene->GetTimeLength()) mScenePlayer->HandleCameraFinished(handle);
}

// ---- the camera ----

void SceneManagerImpl::TakeCamera(uint32_t handle, uint32_t sceneHash, const SceneVector3& normal) {
    if (mNotify && handle) mNotify->CameraControlConnect(handle);
    if (!mCamRestore) return;
    SceneVector3 p, t, d;
    float fov = 0.0f;
    if (mSceneCamera && mSceneCamera->GetCameraComponentsAtTimeZero(sceneHash, p, t, d, fov)) {
        // The game's cameras look along their z axis.
        using V = zt::math::fpu::Vector3Template<float>;
        const V z(d.x, d.y, d.z), n(normal.x, normal.y, normal.z);
        V x(n.y * z.z - n.z * z.y, n.z * z.x - n.x * z.z, n.x * z.y - n.y * z.x);
        const float l = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
        x = l > 0.0f ? V(x.x / l, x.y / l, x.z / l) : V(1.0f, 0.0f, 0.0f);
        const V y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
        mCamRestore->mVAZMatrix = CameraRestoreable::Matrix(x, y, z, V(p.x, p.y, p.z));
        mCamRestore->mICEFOV = fov * 57.29578f;
    } else {
        mCamRestore->mVAZMatrix = mCamRestore->GetCameraMatrix();
    }
    mCamRestore->mRAZIroruzActive = true;
}

void SceneManagerImpl::ReleaseCamera(uint32_t handle, bool holdAtEnd) {
    if (mNotify) mNotify->CameraControlDisconnect(handle);
    if (mCamRestore && !holdAtEnd) mCamRestore->mRAZIroruzActive = false;
}

void SceneManagerImpl::SetPostFXActive(bool active) {
    if (PostFXPresentation* postfx = dizov::SingletonHolder<PostFXPresentation>::Get()) postfx->mVAZPostfxActive = active;
}

void SceneManagerImpl::OnTakeStart(float sceneTime) {
    ::VAZ::DAVErizeda* runtime = ::VAZ::TheDAVErizeda;
    if (!runtime || !runtime->mChannelManager || !mSceneCamera || !mSceneCamera->IsInitialized()) return;
    const ::VAZ::ZUZAruz* take = runtime->GetCameraTake();
    if (take ? take->fParameter * take->GetLength() == 0.0f : sceneTime == 0.0f) runtime->mChannelManager->OnTakeStart();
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
            // The take's end stops the scene (or its length, without a take).
            EndAtLengthWithoutTake(mAskedHandle);
            const Scene* scene = mScenePlayer->GetScene(mAskedHandle);
            if (scene && (mScenePlayer->IsPlaying(mAskedHandle) || mScenePlayer->IsPaused(mAskedHandle))) return;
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

// ---- cutscenes ----

void SceneManagerImpl::Report(const char* step, uint32_t hash) const {
    char name[64] = {};
    if (mSceneDirectory) mSceneDirectory->GetSceneName(hash, name, sizeof(name));
    OSReport("Scene: %s %s at retrace %u\n", name, step, unsigned(VIGetRetraceCount()));
}

void SceneManagerImpl::EnterBasic(const char* sceneName, bool hideSkater, bool cameraHoldAtEnd) {
    if (!mScenePlayer || !mSceneChooser) return;
    mScenePlayer->SetCameraHoldAtEnd(cameraHoldAtEnd);
    const uint32_t hash = mSceneChooser->VerifyScene(sceneName);
    mHideSkaterDuringNIS = hideSkater;
    StartNIS(hash);
}

void SceneManagerImpl::EnterReplay(const char* sceneName, uint32_t startFrame, uint32_t endFrame, bool cameraHoldAtEnd) {
    if (!mScenePlayer || !mSceneChooser) return;
    mScenePlayer->SetReplayStartFrame(startFrame);
    mScenePlayer->SetReplayEndFrame(endFrame);
    mScenePlayer->SetCameraHoldAtEnd(cameraHoldAtEnd);
    const uint32_t hash = mSceneChooser->VerifyScene(sceneName);
    mHideSkaterDuringNIS = false;
    StartNIS(hash);
}

void SceneManagerImpl::StartNIS(uint32_t hash) {
    if (!mSceneDirectory || !mNIS) return;
    mSceneDirectory->DumpScene(hash);
    mNISNeedsLoadingScreen = mSceneDirectory->GetSceneType(hash) != SCENE_TYPE_FRONTEND && !mSceneDirectory->IsSceneControllingReplay(hash);
    if (mNISLoadState != 0 || mNISHandle != 0 || NISUnloadStarted) {
        Report("dropped (a cutscene is already under way)", hash);
        return;
    }
    mNIS->Send(NISNotice::kLoadStart);
    mWaitForFadeToBlack = true;
    mWaited = 0.0f;
    mNISLoadState = 1;
    gNISSceneHash = hash;
    gNISSceneIsLoaded = false;
    Report("load", hash);
}

bool SceneManagerImpl::TimedOut(const char* what) {
    mWaited += gFrameBeginDelta;
    if (mWaited < kWaitTimeOut) return false;
    OSReport("Scene: %s made no progress for %.0f s; going on without it\n", what, double(kWaitTimeOut));
    mWaited = 0.0f;
    return true;
}

bool SceneManagerImpl::WaitForFade() {
    if (!mNIS->HasFades()) {
        mWaitForFadeToBlack = false;
        return true;
    }
    if (mWaitForFadeToBlack) {
        if (!mNIS->IsBeginTransitionActive() && !TimedOut("the fade to black")) return false;
        mWaitForFadeToBlack = false;
        mWaited = 0.0f;
        return false;  // the fade has begun: looked at again on the next update
    }
    if (mNIS->IsBeginTransitionActive() && !TimedOut("the fade to black")) return false;
    mWaited = 0.0f;
    return true;
}

void SceneManagerImpl::UpdateLoadState() {
    const uint32_t hash = gNISSceneHash;
    if (mNISLoadState != 0 && NISUnloadStarted) {
        // Stopped while loading: nothing more is created, announced or played. A load under way
        // is let finish first (the loader cannot drop one half done); the stop then unloads it.
        if (mNISLoadState == 2 && !gNISSceneIsLoaded) return;
        mNISNothingLoaded = mNISLoadState == 1;
        gNISSceneIsLoaded = false;
        mNISLoadState = 0;
        return;
    }
    switch (mNISLoadState) {
        case 1: {
            if (!mNIS->IsSimPaused()) return;
            if (!WaitForFade()) return;
            mNIS->SetWaitForIntroNIS(false);
            if (mHideSkaterDuringNIS) mNIS->SetSkaterAlpha(0.0f);
            GetSceneAudio().NotifyNISLoadStart(hash);
            if (const SceneBinProperties_t* record = mSceneDirectory->GetSceneProperties(hash)) {
                mSceneLocation = {record->mLocationX, record->mLocationY, record->mLocationZ};
                mSceneOrientation = {record->mOrientationX, record->mOrientationY, record->mOrientationZ};
            }
            mSceneNormal = {0.0f, 1.0f, 0.0f};
            mNISLoadState = 2;
            mSceneLoader->LoadAndCallback(hash, NISSceneCallbackFromLoad);
            return;
        }
        case 2: {
            const bool swapping = mAssets && mAssets->IsSkaterRenderingStopped();
            if (!gNISSceneIsLoaded || !mScenePlayer->IsAudioReadyForStart() || !mScenePlayer->IsFEPreloaded() || swapping) return;
            gNISSceneIsLoaded = false;
            mNISHandle = mScenePlayer->Create(hash, mSceneDirectory->GetSceneCameraTrack(hash), mSceneLocation, mSceneOrientation,
                                              mSceneNormal);
            mNISLoadState = 3;
            return;
        }
        case 3:
            mNIS->Send(NISNotice::kLoadFinish);
            mNIS->Send(NISNotice::kLoadFinishChallenge);
            mNISLoadState = 4;
            return;
        case 4: {
            if (mNISNeedsLoadingScreen && !mScenePlayer->IsFEGo()) return;
            if (!mNISHandle || !mScenePlayer->Play(mNISHandle).IsSuccess()) {
                // Nothing plays: the request still ends as a played one would, so the game resumes.
                if (mNISHandle) mScenePlayer->Destroy(mNISHandle);
                mNISHandle = 0;
                mNISLoadState = 0;
                Report("could not be created or played; it is stopped at once", hash);
                StopDestroyNIS(NIS_KILL_TYPE_ERROR);
                return;
            }
            mNISLoadState = 0;
            Report("play", hash);
            GetSceneAudio().NotifyNISPlaybackStart(hash);
            if (const int32_t type = DelayedAudioType(hash)) {
                mAudioDelayedNotifiedCounterStarted = true;
                mDelayBeforeAudioNotification = 0;
                mNISTypeForAudio = type;
            }
            return;
        }
        default: return;
    }
}

void SceneManagerImpl::UpdateNIS() {
    if (!mNIS || !mScenePlayer || !mSceneLoader || !mSceneDirectory) return;
    if (mAudioDelayedNotifiedCounterStarted) {
        // The 32nd update after the one that started playback, skipped or not.
        if (mDelayBeforeAudioNotification > 30) {
            if (mNISTypeForAudio == 1 || mNISTypeForAudio == 2)
                GetSceneAudio().NotifyNISPlaybackStartPlusDelay(gNISSceneHash, mNISTypeForAudio == 1);
            mAudioDelayedNotifiedCounterStarted = false;
        } else {
            ++mDelayBeforeAudioNotification;
        }
    }
    mSendCameraPanInfo = false;  // nothing reads it
    UpdateLoadState();
    if (mDoKillNIS) {
        mDoKillNIS = false;
        StopDestroyNIS(mKillNISType);
    }
    if (mNISLoadState != 0) return;
    if (NISUnloadStarted) {
        StopDestroyNIS(mKillNISType);
        return;
    }
    if (!mNISHandle) return;
    if (!mScenePlayer->IsPlaying(mNISHandle) && !mScenePlayer->IsPaused(mNISHandle)) {
        StopDestroyNIS(NIS_KILL_TYPE_COMPLETED);
        return;
    }
    EndAtLengthWithoutTake(mNISHandle);
    if (mNIS->IsSkipInputActive()) {
        // Speech and subtitles stop with the skip input even when the skip is then refused.
        GetSceneAudio().StopAllSpeech();
        mScenePlayer->KillSubtitles(mNISHandle);
        GetSceneAudio().NotifyNISPlaybackFinish();
        mNIS->SkipNIS();
    }
}

void SceneManagerImpl::StopDestroyNIS(eNISKillType killType) {
    const uint32_t hash = gNISSceneHash;
    if (!NISUnloadStarted) {
        if (mNISHandle) mScenePlayer->Stop(mNISHandle);
        if (mNISHandle) mScenePlayer->KillSubtitles(mNISHandle);
        NISUnloadStarted = true;
        mKillNISType = killType;
        mNIS->Send(NISNotice::kUnloadStart);
        mWaitForFadeToBlack = true;
        mWaited = 0.0f;
        char line[48];
        std::snprintf(line, sizeof line, "stop (%.2f s played)", double(mNISHandle ? mScenePlayer->GetTimeElapsed(mNISHandle) : 0.0f));
        Report(line, hash);
        return;
    }
    if (!WaitForFade()) return;
    mWaitForFadeToBlack = false;
    mNIS->HandOverSkaterTeleportWait();
    if (!mNISNothingLoaded) mSceneLoader->Unload(hash);  // refused while the loader is still busy with it: asked again next pass
    if (!mNISNothingLoaded && (!mSceneLoader->IsUnLoaded(hash) || (mAssets && mAssets->IsSkaterRenderingStopped()))) {
        if (!TimedOut("the scene's unload")) {
            mWaitForFadeToBlack = false;
            return;
        }
    }
    if (mNISHandle) mScenePlayer->Destroy(mNISHandle);
    mNISHandle = 0;
    mNIS->Send(NISNotice::kMgrComplete);
    NISUnloadStarted = false;
    mNISNothingLoaded = false;
    mKillNISType = NIS_KILL_TYPE_NONE;
    mNIS->SetSkaterAlpha(255.0f);
    mWaited = 0.0f;
    Report("done", hash);
}

void SceneManagerImpl::ReleaseCameraHold() {
    if (mScenePlayer) mScenePlayer->SetCameraHoldAtEnd(false);
    if (mScenePlayer) mScenePlayer->ReleaseHeldReplayClock();
    if (mCamRestore) mCamRestore->mRAZIroruzActive = false;
}

void SceneManagerImpl::Skip() {
    if (mDoKillNIS || !IsNISSkippable()) return;
    mKillNISType = NIS_KILL_TYPE_INPUT;
    mDoKillNIS = true;
}

void SceneManagerImpl::Kill() {
    if (mDoKillNIS) return;
    mKillNISType = NIS_KILL_TYPE_MESSAGE;
    mDoKillNIS = true;
}

void SceneManagerImpl::Pause() {
    if (mScenePlayer) mScenePlayer->Pause(mNISHandle);
}

void SceneManagerImpl::UnPause() {
    if (mScenePlayer) mScenePlayer->UnPause(mNISHandle);
}

void SceneManagerImpl::PhotoSelect(int32_t photoIndex) {
    if (!mScenePlayer) return;
    if (mNISLoadState != 0) {
        if (!mNISHandle || !mScenePlayer->Play(mNISHandle).IsSuccess()) mNISHandle = 0;
        mNISLoadState = 0;
    }
    mScenePlayer->SetSceneTimeMult(0.0f);
    mScenePlayer->SetFreezeTimeMult(0.0f);
    const uint32_t hash = mScenePlayer->GetSceneHash(mScenePlayer->GetActiveSceneHandle(0));
    const float at = mSceneCamera && photoIndex >= 0 ? mSceneCamera->GetTimeAtPhotoShot(hash, uint32_t(photoIndex)) : 0.0f;
    mScenePlayer->SetTimeElapsed(mNISHandle, at);
}

void SceneManagerImpl::Setup(const char* sceneName) {
    if (!mSceneChooser || !mSceneCamera) return;
    mSceneCamera->GetCameraAtTimeZero(mSceneChooser->VerifyScene(sceneName), &mCameraPanInfo);
    mSendCameraPanInfo = true;
}

void SceneManagerImpl::SaveReplayPhoto() {
    if (mNIS && mScenePlayer && mSceneLoader) StopDestroyNIS(NIS_KILL_TYPE_INPUT);
}

void SceneManagerImpl::TimeSelect(float seconds) {
    if (mScenePlayer) mScenePlayer->SetTimeElapsed(mScenePlayer->GetActiveSceneHandle(0), seconds);
}

bool SceneManagerImpl::IsInCharacterNIS() const {
    if (mNISLoadState == 0 && mNISHandle != 0)
        return mSceneDirectory && mSceneDirectory->IsSceneWithCharacters(gNISSceneHash);
    if (mViewSceneHandle != 0) return true;
    // The scene asked for on the command line counts as one while it plays.
    return mAsked == Asked::kPlaying && mSceneDirectory && mSceneDirectory->IsSceneWithCharacters(mAskedHash);
}

bool SceneManagerImpl::IsNISSkippable() const {
    return mNISLoadState == 0 && mNISHandle != 0 && mSceneDirectory && mSceneDirectory->IsSceneSkippable(gNISSceneHash);
}

// ---- the trickbook's view mode ----

void SceneManagerImpl::SetViewMode(bool on) {
    if (on) StartSceneCharacterViewMode();
    else StopSceneCharacterViewMode();
}

void SceneManagerImpl::StartSceneCharacterViewMode() {
    if (mViewSceneHandle || !mSceneDirectory || !mSceneLoader) return;
    const uint32_t hash = mSceneDirectory->ConvertStringToSceneHash("ViewScene");
    mTrickbookChracterEnabled = false;
    mLastViewAnimPlayName[0] = 0;
    if (mSceneCharacterManager) mSceneCharacterManager->SetSceneRenderMode(SCENE_RENDER_MODE_TRICKBOOK);
    mSceneLoader->LoadAndCallback(hash, ViewSceneCallbackFromLoad);
}

void SceneManagerImpl::UpdateSceneCharacterViewMode() {
    if (!mScenePlayer || !mSceneLoader || !mSceneDirectory) return;
    if (gViewSceneIsLoaded) {
        const uint32_t handle = mScenePlayer->Create(gViewSceneHash, mSceneDirectory->GetSceneCameraTrack(gViewSceneHash),
                                                     SceneVector3{0.0f, 0.0f, 0.0f}, SceneVector3{0.0f, 0.0f, -1.0f},
                                                     SceneVector3{0.0f, 1.0f, 0.0f});
        if (handle && mScenePlayer->Play(handle).IsSuccess()) {
            mViewSceneHandle = handle;
            mSceneLoader->GetAnimPoolLoader().Init();
        } else {
            if (handle) mScenePlayer->Destroy(handle);
            StopSceneCharacterViewMode();
        }
        gViewSceneIsLoaded = false;
    }
    if (!mViewSceneHandle) return;
    char db[64] = {}, anim[64] = {};
    if (mSceneLoader->GetAnimPoolLoader().GetViewingAnimName(db, anim, sizeof(anim)) &&
        std::strcmp(anim, mLastViewAnimPlayName) != 0) {
        mScenePlayer->SwapAnimation(mViewSceneHandle, 0, db, anim);
        mScenePlayer->SetTimeElapsed(mViewSceneHandle, 0.0f);
        CopySceneText(mLastViewAnimPlayName, sizeof(mLastViewAnimPlayName), anim);
        mTrickbookChracterEnabled = true;
    }
}

void SceneManagerImpl::RequestSceneCharacterViewAnim(const char* trickName) {
    if (!mViewSceneHandle || !trickName || !mSceneChooser || !mSceneLoader) return;
    mSceneLoader->GetAnimPoolLoader().RequestAnim(mSceneChooser->ChooseTrick(trickName));
}

void SceneManagerImpl::StopSceneCharacterViewMode() {
    if (!mViewSceneHandle || !mScenePlayer || !mSceneLoader) return;
    const uint32_t hash = mScenePlayer->GetSceneHash(mViewSceneHandle);
    mScenePlayer->Stop(mViewSceneHandle);
    mScenePlayer->Destroy(mViewSceneHandle);
    mSceneLoader->Unload(hash);
    mViewSceneHandle = 0;
    mSceneLoader->GetAnimPoolLoader().Purge();
    if (mSceneCharacterManager) mSceneCharacterManager->SetSceneRenderMode(SCENE_RENDER_MODE_GAME_NIS);
}

SceneManager::~SceneManager() {
    ReleaseEventHandlers();
    dizov::Delete(mSceneManagerImpl);
}

template <> void SceneManager::Handle(const cMsgNISEnterBasic& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->EnterBasic(m.fSceneName, m.fHideSkaterDuringNIS, m.fCameraHoldAtEnd);
}
template <> void SceneManager::Handle(const cMsgNISEnterReplay& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->EnterReplay(m.fSceneName, m.fStartFrameNumber, m.fEndFrameNumber, m.fCameraHoldAtEnd);
}
template <> void SceneManager::Handle(const cMsgNISReleaseCameraHold&) {
    if (mSceneManagerImpl) mSceneManagerImpl->ReleaseCameraHold();
}
template <> void SceneManager::Handle(const cMsgNISFEPreloaded&) {
    if (ScenePlayer* player = Player()) player->SetFEPreloaded();
}
template <> void SceneManager::Handle(const cMsgNISFEGo&) {
    if (ScenePlayer* player = Player()) player->SetFEGo();
}
template <> void SceneManager::Handle(const cMsgNISSkip&) {
    if (mSceneManagerImpl) mSceneManagerImpl->Skip();
}
template <> void SceneManager::Handle(const cMsgNISPause&) {
    if (mSceneManagerImpl) mSceneManagerImpl->Pause();
}
template <> void SceneManager::Handle(const cMsgNISUnPause&) {
    if (mSceneManagerImpl) mSceneManagerImpl->UnPause();
}
template <> void SceneManager::Handle(const cMsgNISKill&) {
    if (mSceneManagerImpl) mSceneManagerImpl->Kill();
}
template <> void SceneManager::Handle(const cMsgNISPhotoSelect& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->PhotoSelect(m.fPhotoIndex);
}
template <> void SceneManager::Handle(const cMsgNISSaveReplayPhoto&) {
    if (mSceneManagerImpl) mSceneManagerImpl->SaveReplayPhoto();
}
template <> void SceneManager::Handle(const cMsgNISSetup& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->Setup(m.fSceneName);
}
template <> void SceneManager::Handle(const cMsgNISTimeSelect& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->TimeSelect(m.fSeconds);
}
template <> void SceneManager::Handle(const cMsgSceneCharacterAssetLoaded&) {}
template <> void SceneManager::Handle(const cMsgSetSceneCharacterViewMode& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->SetViewMode(m.fViewMode);
}
template <> void SceneManager::Handle(const cMsgSetSceneCharacterViewAnim& m) {
    if (mSceneManagerImpl) mSceneManagerImpl->RequestSceneCharacterViewAnim(m.fAnimName);
}

void SceneManager::AddEventHandlers() {
    CallTrace("SceneManager::AddEventHandlers");
    if (mHandlersAdded) return;
    PresThreadBroadcaster* pres = dizov::SingletonHolder<PresThreadBroadcaster>::Get();
    SimThreadBroadcaster* sim = dizov::SingletonHolder<SimThreadBroadcaster>::Get();
    if (!pres || !sim) return;
    mHandlersAdded = true;
    // The movable-object mode is still answered by the stand-in; cutscenes are ours, fades the presentation's.
    mSimRequests = new (dizov::kMemCategory_Scene, "SimRequests", 0) SimRequests(*pres, *sim, false);
    using S = SceneManager;
    uint32_t i = 0;
    mHandles[i++].Set(pres->AddHandler<cMsgNISEnterBasic, S, S>(this, &S::Handle<cMsgNISEnterBasic>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISEnterReplay, S, S>(this, &S::Handle<cMsgNISEnterReplay>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISReleaseCameraHold, S, S>(this, &S::Handle<cMsgNISReleaseCameraHold>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISFEPreloaded, S, S>(this, &S::Handle<cMsgNISFEPreloaded>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISFEGo, S, S>(this, &S::Handle<cMsgNISFEGo>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISSkip, S, S>(this, &S::Handle<cMsgNISSkip>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISPause, S, S>(this, &S::Handle<cMsgNISPause>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISUnPause, S, S>(this, &S::Handle<cMsgNISUnPause>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISKill, S, S>(this, &S::Handle<cMsgNISKill>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISPhotoSelect, S, S>(this, &S::Handle<cMsgNISPhotoSelect>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISSaveReplayPhoto, S, S>(this, &S::Handle<cMsgNISSaveReplayPhoto>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISSetup, S, S>(this, &S::Handle<cMsgNISSetup>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgNISTimeSelect, S, S>(this, &S::Handle<cMsgNISTimeSelect>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgSceneCharacterAssetLoaded, S, S>(this, &S::Handle<cMsgSceneCharacterAssetLoaded>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgSetSceneCharacterViewMode, S, S>(this, &S::Handle<cMsgSetSceneCharacterViewMode>, 0));
    mHandles[i++].Set(pres->AddHandler<cMsgSetSceneCharacterViewAnim, S, S>(this, &S::Handle<cMsgSetSceneCharacterViewAnim>, 0));
}

void SceneManager::ReleaseEventHandlers() {
    if (!mHandlersAdded) return;
    CallTrace("SceneManager::ReleaseEventHandlers");
    for (Postrel::SmartHandle& h : mHandles) h.Release();
    dizov::Delete(mSimRequests);
    mSimRequests = nullptr;
    mHandlersAdded = false;
}

bool SceneManager::IsInCharacterNIS() const { return mSceneManagerImpl && mSceneManagerImpl->IsInCharacterNIS(); }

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
    if (mSceneManagerImpl) mSceneManagerImpl->UpdateFrameBegin(dt);
}

void SceneManager::PlaySceneOnBoot(const char* name) { CopySceneText(sBootScene, sizeof(sBootScene), name ? name : ""); }

void SceneManager::UpdateInput() {
    CallTrace("SceneManager::UpdateInput");
    if (++mInputUpdates == 1) OSReport("Scene: first input update\n");
    if (SceneCamera* camera = Camera()) camera->UpdateInput();
}

void SceneManager::UpdateFrameEnd() {
    CallTrace("SceneManager::UpdateFrameEnd");
    if (++mFrameEnds == 1) OSReport("Scene: first frame end\n");
    if (mSceneManagerImpl) mSceneManagerImpl->UpdateFrameEnd();
}

void SceneManager::InitSceneCamera(CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore) {
    CallTrace("SceneManager::InitSceneCamera");
    if (SceneCamera* camera = Camera()) camera->Init(camRestore, skaterRestore);
}

void SceneManager::PurgeSceneCamera() {
    if (SceneCamera* camera = Camera()) camera->Purge();
}

eSceneType SceneManager::GetSceneType(uint32_t sceneHash) {
    const SceneManager* scenes = dizov::SingletonHolder<SceneManager>::Get();
    const SceneBinDirectory* directory = scenes ? scenes->Directory() : nullptr;
    return directory ? directory->GetSceneType(sceneHash) : SCENE_TYPE_NONE;
}

}  // namespace Vyk::Scene
