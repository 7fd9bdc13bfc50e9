#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"

#include "event/QueueMutex.h"

namespace Vyk::Challenge {

cChallengeEventBroadcaster::cChallengeEventBroadcaster()
    : cSinglePortBroadcaster("Challenge", Vyk::Events::Queues::eEQChallenge) {
    ::Events::Queues::SetQueueMutex(QueueID, &mMutex);
}

cChallengeEventBroadcaster::~cChallengeEventBroadcaster() { ::Events::Queues::ClearQueueMutex(QueueID, &mMutex); }

int32_t cChallengeEventBroadcaster::Dispatch(bool) {
    mMutex.Lock(Qe::Thread::kTimeoutNone);
    const int32_t delivered = EventSys::Flush(QueueID);
    mMutex.Unlock();
    return delivered;
}

}  // namespace Vyk::Challenge
