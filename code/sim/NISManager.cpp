#include "code/sim/NISManager.h"

#include "code/camera/Scenes.h"
#include "code/input/InputManager.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/Stdc.h"

namespace Vyk {

const NISPlaybackOverrides_t NISManager::msDefaultPlaybackOverrides = {
    NIS_PLAYBACK_SPEED_MODE_AUTO, 1.0f, 1.0f, NIS_PLAYBACK_TRACK_MODE_AUTO, 0, 0,
};

namespace {

template <typename Msg> void PostOn(NISManager::Broadcaster* broadcaster, Msg& message) {
    if (broadcaster) broadcaster->Post(message);
}

void StopLogicalRumble() {
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get()) input->StopAllLogicalRumble();
}

PauseMan* ThePauseMan() { return dizov::SingletonHolder<PauseMan>::Get(); }

}  // namespace

NISManager::~NISManager() {
    mHandleNISMgrComplete.Release();
    mHandleNISMgrVAZMode.Release();
}

void NISManager::Init() {
    CallTrace("NISManager::Init");
    if (!mServices.sim) return;
    using N = NISManager;
    mHandleNISMgrComplete.Set(mServices.sim->AddHandler<cMsgNISMgrComplete, N, N>(this, &N::ReceiveNISMgrCompleteMsg, 0));
    mHandleNISMgrVAZMode.Set(mServices.sim->AddHandler<cMsgNISMgrVAZMode, N, N>(this, &N::ReceiveNISMgrVAZModeMsg, 0));
}

namespace {
char sStartCutscene[NISManager::kMaxName] = {};
int32_t sStartCutsceneAlpha = 255;
}  // namespace

void NISManager::AskOnStart(const char* sceneName, int32_t skaterAlpha) {
    zt::core::stdc::Snprintf(sStartCutscene, sizeof(sStartCutscene), "%s", sceneName ? sceneName : "");
    sStartCutsceneAlpha = skaterAlpha < 0 ? 0 : skaterAlpha > 255 ? 255 : skaterAlpha;
}

void NISManager::Update() {
    CallTrace("NISManager::Update");
    if (!sStartCutscene[0] || GameMoviePlayer::IsMoviePlaying()) return;
    char name[kMaxName];
    zt::core::stdc::Snprintf(name, sizeof(name), "%s", sStartCutscene);
    sStartCutscene[0] = 0;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    OSReport("NISManager: the cutscene %s asked for on the command line at step %u\n", name, sim ? sim->GetGameTick() : 0u);
    RunBasicNIS(name, TRANSITION_TYPE_NONE, sStartCutsceneAlpha == 0, false, false, true, nullptr, false);
    // A part opacity is set as a level script sets it, at once; a hidden skater is the scene's to hide.
    if (sStartCutsceneAlpha > 0 && sStartCutsceneAlpha < 255) SetSkaterAlpha(float(sStartCutsceneAlpha));
}

bool NISManager::IsInNISWithCharacter() {
    ::VAZ::RIDAvoru* scene = gVozAdadiRudovid ? gVozAdadiRudovid->GetActiveScene() : nullptr;
    return scene && Scene::SceneManager::GetSceneType(scene->GetSceneHash()) == Scene::SCENE_TYPE_TUTORIAL_INTRO;
}

const char* NISManager::KeepSceneName(const char* sceneName) {
    zt::core::stdc::Snprintf(mSceneName, sizeof(mSceneName), "%s", sceneName ? sceneName : "");
    return mSceneName;
}

void NISManager::SetupSpecificNISVisuals(const char* sceneName) {
    mShowSignUpInNIS = false;
    mShowTriggerVolumeInNIS = false;
    mPlayingSpecialTellonNIS = false;
    const BE::GameMode mode = BE::GameBackEnd::sGameInfo.gameMode;
    if (mode == BE::GM_Tutorial || mode == BE::GM_CareerTutorial) {
        mShowSignUpInNIS = true;
        mShowTriggerVolumeInNIS = true;
    }
    if (sceneName && zt::core::stdc::StringCompare(sceneName, "tellon_contest_intro") == 0) mPlayingSpecialTellonNIS = true;
}

void NISManager::RunBasicNIS(const char* sceneName, eTransitionType exitTransition, bool hideSkater,
                             bool waitForSkaterTeleport, bool cameraHoldAtEnd, bool allowSkip,
                             const NISPlaybackOverrides_t* overrides, bool levelIntro) {
    CallTrace("NISManager::RunBasicNIS");
    StopLogicalRumble();
    mExitNISTransition = exitTransition;
    mIsInNIS = true;
    mAllowSkip = allowSkip;
    mWaitForSkaterTeleport = waitForSkaterTeleport;
    mPlayingLevelIntroNIS = levelIntro;
    PauseSim();
    mAddedReplayPauseState = false;
    const char* name = KeepSceneName(sceneName);
    SetupSpecificNISVisuals(name);
    cMsgNISEnterBasic enter(name, hideSkater, cameraHoldAtEnd, overrides ? *overrides : msDefaultPlaybackOverrides);
    PostOn(mServices.pres, enter);
    if (zt::core::stdc::StringCompare(name, "paris_prochallenge01") == 0)
        if (BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>())
            profile->mProgressionData.mParisSecondChallengeStarted = 1;
}

void NISManager::RunReplayNIS(const char* sceneName, uint32_t startFrame, uint32_t endFrame, eTransitionType exitTransition,
                              bool cameraHoldAtEnd, bool allowSkip, const NISPlaybackOverrides_t* overrides) {
    CallTrace("NISManager::RunReplayNIS");
    StopLogicalRumble();
    mIsInNIS = true;
    mExitNISTransition = exitTransition;
    mAllowSkip = allowSkip;
    mPlayingLevelIntroNIS = false;
    const char* name = KeepSceneName(sceneName);
    SetupSpecificNISVisuals(name);
    PauseSim();
    if (PauseMan* pause = ThePauseMan()) pause->Push(kPAUSE_STATE_REPLAY);
    mAddedReplayPauseState = true;
    cMsgNISEnterReplay enter(name, startFrame, endFrame, cameraHoldAtEnd, overrides ? *overrides : msDefaultPlaybackOverrides);
    PostOn(mServices.pres, enter);
}

void NISManager::ReleaseNISCameraHold() {
    cMsgNISReleaseCameraHold release;
    PostOn(mServices.pres, release);
}

void NISManager::SkipNIS() {
    if (!mAllowSkip || !mIsInNIS) return;
    cMsgNISSkip skip;
    PostOn(mServices.pres, skip);
}

void NISManager::KillNIS() {
    if (!mIsInNIS) return;
    cMsgNISKill kill;
    PostOn(mServices.pres, kill);
}

void NISManager::SavePhoto(int32_t photoIndex) {
    if (!mIsInNIS) return;
    cMsgNISSaveReplayPhoto photo(photoIndex);
    PostOn(mServices.pres, photo);
}

void NISManager::PhotoSelect(int32_t photoIndex) {
    if (!mIsInNIS) return;
    cMsgNISPhotoSelect photo(photoIndex);
    PostOn(mServices.pres, photo);
}

void NISManager::CameraInfoRequest(const char* sceneName) {
    // Its own copy: a cutscene's enter message may still point at mSceneName.
    zt::core::stdc::Snprintf(mSetupSceneName, sizeof(mSetupSceneName), "%s", sceneName ? sceneName : "");
    cMsgNISSetup setup(mSetupSceneName);
    PostOn(mServices.pres, setup);
}

void NISManager::PauseSim() {
    if (PauseMan* pause = ThePauseMan()) pause->Push(kPAUSE_STATE_NIS);
}

void NISManager::ResumeSim() {
    if (PauseMan* pause = ThePauseMan()) pause->Pull(kPAUSE_STATE_NIS);
}

void NISManager::ReceiveNISMgrCompleteMsg(const cMsgNISMgrComplete&) {
    CallTrace("NISManager::ReceiveNISMgrCompleteMsg");
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    OSReport("NISManager: cutscene complete at step %u\n", sim ? sim->GetGameTick() : 0u);
    mIsInNIS = false;
    CallTrace("enqueue cMsgNISChallengeNotify");
    cMsgNISChallengeNotify notify(1);
    PostOn(mServices.challenge, notify);
    CallTrace("enqueue cMsgNISComplete");
    cMsgNISComplete complete;
    PostOn(mServices.challenge, complete);
    CallTrace("enqueue cMsgProgressActionDone");
    cMsgProgressActionDone done(1);
    PostOn(mServices.sim, done);
    if (mAddedReplayPauseState) {
        CallTrace("PauseMan::Pull(kPAUSE_STATE_REPLAY)");
        if (PauseMan* pause = ThePauseMan()) pause->Pull(kPAUSE_STATE_REPLAY);
        mAddedReplayPauseState = false;
    }
    CallTrace("TransitionManager::EndTransition(force)");
    if (mServices.transitions) mServices.transitions->EndTransition(true);
    CallTrace("NISManager::ResumeSim");
    ResumeSim();
}

void NISManager::ReceiveNISMgrVAZModeMsg(const cMsgNISMgrVAZMode& m) {
    PauseMan* pause = ThePauseMan();
    if (m.fState) {
        mIsInVAZ = true;
        PauseSim();
        if (pause) pause->Push(kPAUSE_STATE_REPLAY);
    } else {
        if (pause) pause->Pull(kPAUSE_STATE_REPLAY);
        ResumeSim();
        mIsInVAZ = false;
    }
}

}  // namespace Vyk
