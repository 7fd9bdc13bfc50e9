#pragma once
// The simulation's part the asset layer reaches: its challenge system, whose "Challenge" port
// (queue 4) takes the character load announcement. Until the simulation exists this holds the
// challenge system's broadcaster and nothing else.
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"

namespace Vyk::Challenge {

class cChallengeEventBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    cChallengeEventBroadcaster() : ThreadSafeSinglePortBroadcaster("Challenge", Events::Queues::eEQChallenge) {}
};

class VykChallengeSystem {
public:
    cChallengeEventBroadcaster EventBroadcaster;  // the port and, as its mutex, the system's
};

}  // namespace Vyk::Challenge

namespace Vyk {

class Simulation {
public:
    // The simulation singleton's challenge system; null while there is no simulation.
    static Challenge::VykChallengeSystem* GetChallengeSystem();
    Challenge::VykChallengeSystem mChallengeSystem;
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName;
