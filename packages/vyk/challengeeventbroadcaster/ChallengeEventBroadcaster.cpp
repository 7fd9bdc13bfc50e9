#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"

#include "eventsys/EventSys.h"

namespace Vyk::Challenge {

cChallengeEventBroadcaster::cChallengeEventBroadcaster()
    : ThreadSafeSinglePortBroadcaster("Challenge", Vyk::Events::Queues::eEQChallenge) {}

int32_t cChallengeEventBroadcaster::Dispatch(bool) {
    mMutex.Lock(Qe::Thread::kTimeoutNone);
    int32_t delivered = 0;
    while (delivered < kMaxEventsPerDispatch && EventSys::Pop(QueueID)) ++delivered;
    if (delivered == kMaxEventsPerDispatch)
        EventSys::EventSysUserNulPrint("Challenge: %d events in one step, the rest waits for the next\n", delivered);
    mDispatchTick.Increment();
    mMutex.Unlock();
    return delivered;
}

}  // namespace Vyk::Challenge
