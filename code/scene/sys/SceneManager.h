#pragma once
// The scene manager: the facade the game holds (a singleton made at boot, its Init in the boot
// phase) over the scene system's parts. Init makes, in order, the scene directory (which reads
// data/scene/scene.bin at once), the scene chooser, the scene loader (every scene's loaders at
// once, so after the directory), the scene player, the scene character manager (whose models
// the presentation provides) and the character animation saver. The cutscene requests arrive as
// messages on the presentation broadcaster (AddEventHandlers) and run the cutscene machine (load
// states 0-4, the two-stage stop around the fades) and the trickbook's view mode;
// UpdateFrameBegin, from the presentation's first stage, steps them and runs the loader's and the
// player's updates and the scene camera's, which plays each scene's camera take (a scene without
// one ends at its length). A scene may also be asked for on the command line (PlaySceneOnBoot),
// loaded and played once. Main thread.

#include <cstdint>

#include "code/scene/sys/SceneCamera.h"
#include "code/scene/sys/ScenePlayer.h"
#include "code/scene/sys/SceneTypes.h"
#include "dizov/SingletonHolder.h"
#include "eventsys/Postrel.h"

namespace Vyk {
class CameraRestoreable;
class SimRequests;
class SkaterRestoreable;
}  // namespace Vyk

namespace Vyk::Scene {

class CharacterAnimSaver;
class SceneBinDirectory;
class SceneCharacterManager;
class SceneChooser;
class SceneGameAssets;
class SceneLoader;
class ScenePlayer;

enum eNISKillType : int32_t {
    NIS_KILL_TYPE_NONE = 0,
    NIS_KILL_TYPE_ERROR = 1,
    NIS_KILL_TYPE_COMPLETED = 2,
    NIS_KILL_TYPE_INPUT = 3,
    NIS_KILL_TYPE_MESSAGE = 4,
};

// What the cutscene machine tells the simulation and the challenges.
enum class NISNotice { kLoadStart, kLoadFinish, kLoadFinishChallenge, kUnloadStart, kMgrComplete };

// What the cutscene machine reads and sets in the game around it: the simulation's pause, the
// transition manager's fade, the NIS manager's skater opacity, teleport wait and skip, the back
// end's waits, the skip input; the game's own is SceneGameNIS (SceneGameNIS.cpp), tests give fakes.
// Without a pause manager the simulation counts as paused; without a transition manager no fade
// is waited for.
class ISceneNISServices {
public:
    virtual ~ISceneNISServices() = default;
    virtual bool IsSimPaused() const = 0;
    virtual bool HasFades() const = 0;  // a transition manager that fades for the cutscene
    virtual bool IsBeginTransitionActive() const = 0;
    virtual void SetSkaterAlpha(float alpha) = 0;
    virtual void SetWaitForIntroNIS(bool wait) = 0;
    // The NIS manager's teleport wait: when it was set, it is cleared and the back end told to wait.
    virtual void HandOverSkaterTeleportWait() = 0;
    virtual bool IsSkipInputActive() const = 0;  // the presentation pad 0's "next" action
    virtual void SkipNIS() = 0;                 // the NIS manager's: a skip comes back when it allows one
    virtual void Send(NISNotice notice) = 0;
};

class SceneGameNIS : public ISceneNISServices {
public:
    bool IsSimPaused() const override;
    bool HasFades() const override;
    bool IsBeginTransitionActive() const override;
    void SetSkaterAlpha(float alpha) override;
    void SetWaitForIntroNIS(bool wait) override;
    void HandOverSkaterTeleportWait() override;
    bool IsSkipInputActive() const override;
    void SkipNIS() override;
    void Send(NISNotice notice) override;
};

// The game's subtitles: posted on the presentation broadcaster, shown when the profile asks for
// them or a level intro plays.
class SceneGameSubtitles : public ISceneSubtitleHost {
public:
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetSubtitleBroadcaster() const override;
    bool AreSubtitlesShown() const override;
};

class SceneManagerImpl : public ISceneCameraHooks {
public:
    // A fade or an unload that makes no progress for this long is given up, reported.
    static constexpr float kWaitTimeOut = 10.0f;

    SceneManagerImpl() = default;
    ~SceneManagerImpl() override;
    SceneManagerImpl(const SceneManagerImpl&) = delete;
    SceneManagerImpl& operator=(const SceneManagerImpl&) = delete;

    void Init(const void* image = nullptr, uint32_t size = 0);
    void UpdateFrameBegin(float dt);
    void UpdateFrameEnd();

    // A scene takes the camera: the scene plug-in hears of it, and the presentation camera is
    // put at the take's time-zero camera (or stays where it is) and follows the take from then.
    void TakeCamera(uint32_t handle, uint32_t sceneHash, const SceneVector3& normal) override;
    // ... and gives it back; with the camera hold on, the presentation keeps the take's camera
    // until the hold is released.
    void ReleaseCamera(uint32_t handle, bool holdAtEnd) override;
    void OnTakeStart(float sceneTime) override;
    void SetPostFXActive(bool active) override;

    // The cutscene requests, as the message handlers pass them on.
    void EnterBasic(const char* sceneName, bool hideSkater, bool cameraHoldAtEnd);
    void EnterReplay(const char* sceneName, uint32_t startFrame, uint32_t endFrame, bool cameraHoldAtEnd);
    void ReleaseCameraHold();
    void Skip();
    void Kill();
    void Pause();
    void UnPause();
    void PhotoSelect(int32_t photoIndex);
    void SaveReplayPhoto();
    void TimeSelect(float seconds);
    void Setup(const char* sceneName);
    void SetViewMode(bool on);
    void RequestSceneCharacterViewAnim(const char* trickName);

    bool IsInCharacterNIS() const;
    bool IsNISSkippable() const;
    int32_t GetNISLoadState() const { return mNISLoadState; }
    uint32_t GetNISHandle() const { return mNISHandle; }
    uint32_t GetViewSceneHandle() const { return mViewSceneHandle; }
    bool IsNISUnloadStarted() const { return NISUnloadStarted; }
    void SetNISServices(ISceneNISServices* services) { mNIS = services; }

    SceneBinDirectory* mSceneDirectory = nullptr;
    SceneChooser* mSceneChooser = nullptr;
    SceneLoader* mSceneLoader = nullptr;
    ScenePlayer* mScenePlayer = nullptr;
    SceneCharacterManager* mSceneCharacterManager = nullptr;
    CharacterAnimSaver* mCharacterAnimSaver = nullptr;
    SceneCamera* mSceneCamera = nullptr;
    ISceneNotify* mNotify = nullptr;             // the camera-take runtime's scene plug-in, once up
    CameraRestoreable* mCamRestore = nullptr;    // the presentation's, while the scene camera is up
    SkaterRestoreable* mSkaterRestore = nullptr;
    SceneGameAssets* mAssets = nullptr;  // what the loader asks of the game's asset managers
    SceneGameNIS* mGameNIS = nullptr;    // the game's side of the cutscenes
    SceneGameSubtitles* mGameSubtitles = nullptr;  // unless a test sets the player's own host
    ISceneNISServices* mNIS = nullptr;   // mGameNIS unless a test gives its own

    // The cutscene machine (load states 0 to 4, the two-stage stop) and the view mode.
    void StartNIS(uint32_t hash);
    void UpdateNIS();
    void UpdateLoadState();
    void StopDestroyNIS(eNISKillType killType);
    void UpdateSceneCharacterViewMode();
    void StartSceneCharacterViewMode();
    void StopSceneCharacterViewMode();
    // One wait for the fade that a load or a stop asked for: true once it has begun and ended (or
    // has been waited on for kWaitTimeOut).
    bool WaitForFade();
    bool TimedOut(const char* what);
    void Report(const char* step, uint32_t hash) const;
    // The scene's length ends it while no camera take plays it (none on the disc for it).
    void EndAtLengthWithoutTake(uint32_t handle);
    int32_t mNISLoadState = 0;
    uint32_t mNISHandle = 0;
    uint32_t mViewSceneHandle = 0;
    bool mNISNeedsLoadingScreen = false;
    bool mDoKillNIS = false;
    eNISKillType mKillNISType = NIS_KILL_TYPE_NONE;
    bool mTrickbookChracterEnabled = false;
    char mLastViewAnimPlayName[64] = {};
    SceneVector3 mSceneLocation{0.0f, 0.0f, 0.0f}, mSceneOrientation{0.0f, 0.0f, -1.0f}, mSceneNormal{0.0f, 1.0f, 0.0f};
    bool NISUnloadStarted = false;
    bool mNISNothingLoaded = false;  // stopped before its load began: the stop has nothing to unload
    bool mWaitForFadeToBlack = false;
    bool mHideSkaterDuringNIS = false;
    bool mAudioDelayedNotifiedCounterStarted = false;
    int32_t mDelayBeforeAudioNotification = 0;
    int32_t mNISTypeForAudio = 0;
    bool mSendCameraPanInfo = false;
    Challenge::tCameraPanInfo mCameraPanInfo;
    float mWaited = 0.0f;  // seconds the current fade or unload wait has lasted
    uint32_t mFrameBegins = 0;
    float mFrameBeginDelta = 0.0f;

    // The scene asked for on the command line: loaded, played once at its place, then destroyed
    // and unloaded, each step reported.
    enum class Asked { kNone, kLoad, kLoading, kPlaying, kUnloading, kDone };
    void StepAskedScene();
    Asked mAsked = Asked::kNone;
    uint32_t mAskedHash = 0;
    uint32_t mAskedHandle = 0;
    char mAskedName[32] = {};
};

class SceneManager {
public:
    SceneManager() = default;
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Init();
    // Init over a directory image the caller keeps alive, instead of the disc's (tools and tests).
    void InitFromImage(const void* image, uint32_t size);
    bool IsInitialized() const { return mSceneManagerImpl != nullptr; }
    void UpdateFrameBegin(float dt);
    // The scene (by its name in the directory) the first frames of the game load and play once.
    static void PlaySceneOnBoot(const char* name);
    // The presentation's other two calls each frame: a new input was sampled (the scene camera's
    // input, which reads nothing), and the frame's restore is over (the scene camera's frame end,
    // where the camera mover writes the take's camera). Both are counted too.
    void UpdateInput();
    void UpdateFrameEnd();
    uint32_t GetInputUpdates() const { return mInputUpdates; }
    uint32_t GetFrameEnds() const { return mFrameEnds; }
    // The presentation's answers to the simulation's cutscene, fade and movable-object requests,
    // registered on the two thread broadcasters while the presentation lives. Until cutscenes
    // play, a cutscene ends as soon as it has loaded (at the next frame begin) and a fade is over
    // at once (SimRequests). A second call changes nothing; without the broadcasters nothing is
    // registered.
    void AddEventHandlers();
    void ReleaseEventHandlers();
    // The presentation's Init and Purge: the scene camera over its camera and skater restoreables.
    void InitSceneCamera(CameraRestoreable* camRestore, SkaterRestoreable* skaterRestore);
    void PurgeSceneCamera();
    SceneCamera* Camera() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneCamera : nullptr; }
    SimRequests* GetSimRequests() const { return mSimRequests; }
    // True while a cutscene with characters plays (or the view mode's scene, or the scene asked
    // on the command line when it has characters): the skater drawn is scene slot 0's character.
    bool IsInCharacterNIS() const;
    SceneManagerImpl* GetImpl() const { return mSceneManagerImpl; }

    // Null before Init.
    SceneBinDirectory* Directory() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneDirectory : nullptr; }
    SceneChooser* Chooser() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneChooser : nullptr; }
    SceneLoader* Loader() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneLoader : nullptr; }
    ScenePlayer* Player() const { return mSceneManagerImpl ? mSceneManagerImpl->mScenePlayer : nullptr; }
    SceneCharacterManager* Characters() const { return mSceneManagerImpl ? mSceneManagerImpl->mSceneCharacterManager : nullptr; }
    CharacterAnimSaver* Saver() const { return mSceneManagerImpl ? mSceneManagerImpl->mCharacterAnimSaver : nullptr; }
    uint32_t GetFrameBegins() const { return mSceneManagerImpl ? mSceneManagerImpl->mFrameBegins : 0; }

    // The type of a scene in the game's directory: SCENE_TYPE_NONE without a scene manager or
    // for a scene it does not hold.
    static eSceneType GetSceneType(uint32_t sceneHash);

private:
    template <typename Msg> void Handle(const Msg& message);
    SceneManagerImpl* mSceneManagerImpl = nullptr;
    uint32_t mInputUpdates = 0, mFrameEnds = 0;
    SimRequests* mSimRequests = nullptr;
    Postrel::SmartHandle mHandles[16];
    bool mHandlersAdded = false;
};

}  // namespace Vyk::Scene

template <> const char* dizov::SingletonHolder<Vyk::Scene::SceneManager>::sName;
