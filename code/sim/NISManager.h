#pragma once
// The simulation's side of cutscenes. The presentation plays them; this manager starts them
// (pausing the simulation while they run), passes the player's requests on, and finishes a
// cutscene when the presentation reports it done: it tells the challenges, ends the loading
// transition and resumes the simulation. Requests leave on the presentation broadcaster (queue 2);
// reports arrive on the simulation broadcaster (queue 1) and are handled in the dispatch at the
// start of a step. Main thread.

#include <cstdint>

#include "code/sim/NISPlaybackOverrides.h"
#include "code/sim/TransitionManager.h"
#include "eventsys/Postrel.h"

class cMsgNISMgrComplete;
class cMsgNISMgrVAZMode;

namespace Vyk {

class INISManager {
public:
    virtual ~INISManager() = default;
    virtual void RunBasicNIS(const char* sceneName, eTransitionType exitTransition, bool hideSkater,
                             bool waitForSkaterTeleport, bool cameraHoldAtEnd, bool allowSkip,
                             const NISPlaybackOverrides_t* overrides, bool levelIntro) = 0;
    virtual void RunReplayNIS(const char* sceneName, uint32_t startFrame, uint32_t endFrame, eTransitionType exitTransition,
                              bool cameraHoldAtEnd, bool allowSkip, const NISPlaybackOverrides_t* overrides) = 0;
    virtual void Init() = 0;
    virtual void ReleaseNISCameraHold() = 0;
};

class NISManager : public INISManager {
public:
    using Broadcaster = ::Events::Queues::ThreadSafeSinglePortBroadcaster;
    static constexpr uint32_t kMaxName = 64;
    static const NISPlaybackOverrides_t msDefaultPlaybackOverrides;

    // What the manager reaches: the simulation broadcaster it listens on, the presentation's it
    // asks, the challenges' (queue 4) it tells, and the transition it ends. Any may be null: the
    // manager then skips what needs it.
    struct Services {
        Broadcaster* sim = nullptr;
        Broadcaster* pres = nullptr;
        Broadcaster* challenge = nullptr;
        ITransitionManager* transitions = nullptr;
    };

    NISManager() = default;
    explicit NISManager(const Services& services) : mServices(services) {}
    ~NISManager() override;
    NISManager(const NISManager&) = delete;
    NISManager& operator=(const NISManager&) = delete;

    void SetServices(const Services& services) { mServices = services; }
    // A cutscene asked for by name before the game runs (the executable's --cutscene): the first
    // active step with no movie playing asks for it as a script's basic cutscene does.
    // The cutscene the command line asks for, and the skater's opacity while it plays (0 hides
    // the skater as a script's request would; 255 leaves it).
    static void AskOnStart(const char* sceneName, int32_t skaterAlpha = 255);
    void Init() override;
    void Update();

    bool IsInNIS() const { return mIsInNIS; }
    // A scene plays whose directory type is the tutorial intro (the character is in it).
    static bool IsInNISWithCharacter();
    void RunBasicNIS(const char* sceneName, eTransitionType exitTransition, bool hideSkater, bool waitForSkaterTeleport,
                     bool cameraHoldAtEnd, bool allowSkip, const NISPlaybackOverrides_t* overrides, bool levelIntro) override;
    void RunReplayNIS(const char* sceneName, uint32_t startFrame, uint32_t endFrame, eTransitionType exitTransition,
                      bool cameraHoldAtEnd, bool allowSkip, const NISPlaybackOverrides_t* overrides) override;
    void ReleaseNISCameraHold() override;
    void SkipNIS();
    void KillNIS();
    void SavePhoto(int32_t photoIndex);
    void PhotoSelect(int32_t photoIndex);
    void CameraInfoRequest(const char* sceneName);
    void PauseSim();
    void ResumeSim();

    void ReceiveNISMgrCompleteMsg(const cMsgNISMgrComplete& m);
    void ReceiveNISMgrVAZModeMsg(const cMsgNISMgrVAZMode& m);

    eTransitionType GetExitNISTransition() const { return mExitNISTransition; }
    bool IsSkipAllowed() const { return mAllowSkip; }
    bool IsInVAZ() const { return mIsInVAZ; }
    bool HasAddedReplayPauseState() const { return mAddedReplayPauseState; }
    float GetSkaterAlpha() const { return mSkaterAlpha; }
    void SetSkaterAlpha(float alpha) { mSkaterAlpha = alpha; }  // the skater's opacity while scenes play
    uint64_t GetLevelIntroChallengeKey() const { return mLevelIntroChallengeKey; }
    bool IsWaitingForSkaterTeleport() const { return mWaitForSkaterTeleport; }
    void ClearWaitForSkaterTeleport() { mWaitForSkaterTeleport = false; }  // the scene manager hands it to the back end
    bool IsPlayingLevelIntroNIS() const { return mPlayingLevelIntroNIS; }
    bool IsPlayingSpecialTellonNIS() const { return mPlayingSpecialTellonNIS; }
    // Set by challenge scripts while the highlight reel plays.
    bool IsPlayingHighlightReel() const { return mPlayingHighlightReel; }
    void SetPlayingHighlightReel(bool playing) { mPlayingHighlightReel = playing; }
    bool ShowsSignUpInNIS() const { return mShowSignUpInNIS; }
    bool ShowsTriggerVolumeInNIS() const { return mShowTriggerVolumeInNIS; }
    const char* GetSceneName() const { return mSceneName; }

private:
    void SetupSpecificNISVisuals(const char* sceneName);
    // The scene name the enter messages point at: a copy, so that it outlives the caller's text
    // until the presentation has read the queued message.
    const char* KeepSceneName(const char* sceneName);

    Postrel::SmartHandle mHandleNISMgrComplete, mHandleNISMgrVAZMode;
    bool mIsInNIS = false;
    eTransitionType mExitNISTransition = TRANSITION_TYPE_NONE;
    bool mAllowSkip = false;
    bool mIsInVAZ = false;
    bool mAddedReplayPauseState = false;
    float mSkaterAlpha = 255.0f;
    uint64_t mLevelIntroChallengeKey = ~uint64_t(0);
    bool mAudioSynkFlag = false, mShowSignUpInNIS = false, mShowTriggerVolumeInNIS = false, mWaitForSkaterTeleport = false,
         mPlayingHighlightReel = false, mPlayingLevelIntroNIS = false, mPlayingSpecialTellonNIS = false;
    Services mServices;
    char mSceneName[kMaxName] = {};
    char mSetupSceneName[kMaxName] = {};
};

}  // namespace Vyk
