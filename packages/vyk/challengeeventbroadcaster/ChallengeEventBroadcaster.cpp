#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"

namespace Vyk::Challenge {

cChallengeEventBroadcaster::cChallengeEventBroadcaster()
    : ThreadSafeSinglePortBroadcaster("Challenge", Vyk::Events::Queues::eEQChallenge) {}

int32_t cChallengeEventBroadcaster::Dispatch(bool) { return ThreadSafeSinglePortBroadcaster::Dispatch(); }

}  // namespace Vyk::Challenge
