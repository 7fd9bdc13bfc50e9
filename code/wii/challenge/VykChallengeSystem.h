#pragma once
// The challenge system as the simulation drives it, with its "Challenge" port (queue 4). It owns
// the challenge runtime (the challenge scripts' Lua state, post office and saved variables), the
// activity manager and the sub-systems registered with it: the sign-up manager and the timers,
// with the challenge status, the visual indicators and the objectives beside them. The HUD,
// assets and the other sub-systems come with the challenge back end. Each call is named on the
// call trace. Main thread.

#include <cstdint>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "scaffold/BoundedList.h"
#include "speechsystem/AudioInterface.h"
#include "vykchallenge/ChallengeHudTracker.h"
#include "vykchallenge/ChallengeStatus.h"

namespace didarez {
struct tTriggerInstance;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Lua {
class Manager;
}
namespace ChallengeRuntime {
class cActivity;
class cChallengeSystem;
}
class cVykAssetManager;

namespace Vyk {
class cLocationManager;
class cTriggerTester;
class cTriggerVolumeManager;
}

namespace Vyk::Challenge {

class cActivityManager;
class cChallengeAssetManager;
class cChallengeHullLoader;
class ChallengeAIManager;
class cChallengeCharacterManager;
class cChallengeFlowManager;
class cHighlightReelManager;
class ISignUpPoster;
class SignUpInputHandler;
class SignUpPoster;
class ChallengeAudioManager;
class cHallOfMeatManager;
class cOwnTheLotManager;
class cChallengeObjectivesManager;
class cChallengePauseManager;
class cChallengeSignUpManager;
class cChallengeSpriteManager;
class cChallengeStatus;
class cChallengeTimerManager;
class cChallengeTrickGroupManager;
class cChallengeTrickPatternManager;
class cVisualIndicatorManager;
class ISignUpInputHandler;

class VykChallengeSystem : public IAttributeChangedNotifiable {
public:
    static constexpr uint32_t kMaxTriggers = 256;
    static constexpr uint32_t kRuntimeHeapSize = 102400;
    static constexpr uint32_t kUnloadPassLimit = 3000;  // GameUnload's passes of 1 ms at most

    VykChallengeSystem();   // watches the three challenge classes for changes
    ~VykChallengeSystem() override;

    // Builds the runtime over the simulation's Lua manager (nothing without one, reported), the
    // activity manager and its sub-systems, then the activities of every challenge.
    void GameInit(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers,
                  cVykAssetManager* assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                  ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres);
    void GameDeInit();
    void Update(float seconds);  // the activity manager's update with the local skater, then a timer tick
    void PostUpdate();           // delivers the "Challenge" queue
    void AddTriggerVolume(const didarez::tTriggerInstance* trigger);  // refused (reported once) when full
    void RemoveTriggerVolume(const didarez::tTriggerInstance* trigger);
    uint32_t GetTriggerCount() const { return mTriggers.Count(); }

    void GameLoad();    // a game is being loaded: load flags 0
    void GameUnload();  // the game is going: waits for the asset manager's unload, bounded
    void ChallengeAccepted(ChallengeRuntime::cActivity* activity);  // the asset manager's, then the activity manager's
    static void SetUnloadPassLimitForTest(uint32_t passes);  // 0: the default
    bool IsGameLoaded() const { return mGameLoaded; }
    void MarkHOMChallengeComplete();  // the hall-of-meat manager's
    uint32_t GetHOMCompletions() const { return mHOMCompletions; }

    void OnAttributeChangedNotify(uint64_t key) override;  // the scripts' heap is reset when safe
    static bool IsChallengeCheatEnabled() { return false; }

    // Another reader of the sign-up button (tests); null: the system's own, player 0's input.
    void SetSignUpInputHandler(ISignUpInputHandler* input);
    bool IsInitialized() const { return Initialized; }
    // The next `count` sub-system allocations succeed, the one after finds no room; negative: all
    // succeed (the default).
    static void SetAllocationsBeforeFailureForTest(int32_t count);
    static uint32_t GetLiveSubSystemCount();  // made from the challenge budget and not yet released
    // Null before GameInit and after GameUnload's release.
    cChallengeSignUpManager* GetSignUpManager() { return SignUpManager; }
    // What GameInit was given; null before.
    cTriggerVolumeManager* GetTriggerVolumeManager() const { return mTriggerManager; }
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetSimBroadcaster() const { return mSimBroadcaster; }
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* GetPresentationBroadcaster() const { return mPresBroadcaster; }
    // The application's progression manager, or the system's own when there is none.
    cProgressionManager& GetProgressionManager();

    cChallengeEventBroadcaster EventBroadcaster;
    ChallengeRuntime::cChallengeSystem* ChallengeRuntime = nullptr;
    cActivityManager* ActivityManager = nullptr;
    cChallengeSignUpManager* SignUpManager = nullptr;
    cChallengeTimerManager* TimerManager = nullptr;  // a sub-controller: an activity's timers go with it
    cChallengeAssetManager* AssetManager = nullptr;
    cChallengeHullLoader* HullLoader = nullptr;  // the asset manager's; null without an asset manager or broadcasters
    cChallengePauseManager* PauseManager = nullptr;
    cOwnTheLotManager* OwnTheLotManager = nullptr;
    cHallOfMeatManager* HallOfMeatManager = nullptr;
    ChallengeAudioManager* AudioManager = nullptr;
    cChallengeSpriteManager* SpriteManager = nullptr;
    cChallengeStatus* ChallengeStatus = nullptr;
    cVisualIndicatorManager* VisualIndicatorManager = nullptr;
    cChallengeObjectivesManager* ObjectivesManager = nullptr;
    cChallengeTrickGroupManager* TrickGroupManager = nullptr;
    cChallengeTrickPatternManager* TrickPatternManager = nullptr;
    cChallengeCharacterManager* CharacterManager = nullptr;
    ChallengeAIManager* AIManager = nullptr;
    ISignUpPoster* SignUpPoster = nullptr;
    SignUpInputHandler* SignUpInput = nullptr;  // player 0's sign-up button
    cHighlightReelManager* HighlightReelManager = nullptr;
    cChallengeFlowManager* ChallengeFlowManager = nullptr;
    cChallengeHudTracker* HudTracker = nullptr;  // a sub-controller: the HUD groups the challenges' scripts made

private:
    void ServeActivityRequests();  // the facade's questions and requests, answered by the live manager
    IActivityProgressionInterface& Progression();
    const cTriggerTester* LocalTester() const;
    // Every sub-system from the challenge budget; false (reported) when one finds no room.
    bool AllocateSubSystems(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers);
    void ReleaseSubSystems();

    BoundedList<const didarez::tTriggerInstance*, kMaxTriggers> mTriggers{"VykChallengeSystem"};
    cTriggerVolumeManager* mTriggerManager = nullptr;
    // The status's race world: the simulation's actors and this system's trigger-volume manager.
    struct RaceWorld final : Challenge::IChallengeRaceWorld {
        const cTriggerVolumeManager* triggers = nullptr;
        bool GetDeckPosition(int32_t player, float out[3]) const override;
        bool IsWipingOut(int32_t player) const override;
        const didarez::tTriggerInstance* FindTrigger(uint64_t localAssetId) const override;
    } mRaceWorld;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mSimBroadcaster = nullptr;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mPresBroadcaster = nullptr;
    cVykAssetManager* mAssets = nullptr;
    ISignUpInputHandler* mSignUpInput = nullptr;
    cProgressionManager mOwnProgression;
    Vyk::Audio::IAudioInterface mSpeech;  // says nothing: the audio manager's when no speech director exists
    Challenge::SignUpPoster* Poster = nullptr;  // what SignUpPoster points at, as its own class
    bool Initialized = false;
    bool mGameLoaded = false;
    uint32_t mHOMCompletions = 0;
};

}  // namespace Vyk::Challenge
