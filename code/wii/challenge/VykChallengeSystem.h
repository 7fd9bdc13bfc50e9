#pragma once
// The challenge system as the simulation drives it, with its "Challenge" port (queue 4). The
// challenges, objectives and sign-ups come with the challenge back end; until then the system
// keeps what it is given, delivers queue 4 in PostUpdate and names each call on the call trace.
// Main thread.

#include <cstdint>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "scaffold/BoundedList.h"

namespace didarez {
struct tTriggerInstance;
}
namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace Lua {
class Manager;
}
class cVykAssetManager;

namespace Vyk {
class cLocationManager;
class cTriggerVolumeManager;
}

namespace Vyk::Challenge {

// The sign-up manager, as far as the simulation asks it: whether it holds an up press (the player
// is choosing a challenge to sign up for). Sign-ups come with the challenge back end.
class cChallengeSignUpManager {
public:
    bool mUpPressed = false;
};

class VykChallengeSystem {
public:
    static constexpr uint32_t kMaxTriggers = 256;

    void GameInit(cLocationManager* locations, Lua::Manager* lua, cTriggerVolumeManager* triggers,
                  cVykAssetManager* assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                  ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres);
    void GameDeInit();
    void Update(float seconds);
    void PostUpdate();  // delivers the "Challenge" queue
    void AddTriggerVolume(const didarez::tTriggerInstance* trigger);  // refused (reported once) when full
    void RemoveTriggerVolume(const didarez::tTriggerInstance* trigger);
    uint32_t GetTriggerCount() const { return mTriggers.Count(); }

    void GameLoad();    // a game is being loaded
    void GameUnload();  // the game is going
    bool IsGameLoaded() const { return mGameLoaded; }
    void MarkHOMChallengeComplete();  // the hall-of-meat manager's
    uint32_t GetHOMCompletions() const { return mHOMCompletions; }

    cChallengeSignUpManager* GetSignUpManager() { return &mSignUpManager; }

    cChallengeEventBroadcaster EventBroadcaster;

private:
    cChallengeSignUpManager mSignUpManager;
    BoundedList<const didarez::tTriggerInstance*, kMaxTriggers> mTriggers{"VykChallengeSystem"};
    bool mGameLoaded = false;
    uint32_t mHOMCompletions = 0;
};

}  // namespace Vyk::Challenge
