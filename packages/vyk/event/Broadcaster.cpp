#include "event/Broadcaster.h"

template <>
const char* dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::sName = "Vyk::TheSimBroadcaster";
template <>
const char* dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::sName = "Vyk::ThePresBroadcaster";

namespace Events::Queues {

int32_t ThreadSafeSinglePortBroadcaster::Dispatch() {
    mMutex.Lock(Qe::Thread::kTimeoutNone);
    int32_t delivered = EventSys::Flush(QueueID);
    mDispatchTick.Increment();
    mMutex.Unlock();
    return delivered;
}

}  // namespace Events::Queues
