#pragma once
// The "Challenge" port on event queue 4: gameplay reports events to the challenge layer through
// it, and the challenge sub-system delivers the queue once per simulation step. It is a
// thread-safe single-port broadcaster: subscribing, dispatching and posting from other threads
// hold its mutex, which is also queue 4's (event/QueueMutex.h); the mutex is recursive, so
// handlers may post and subscribe during a dispatch.

#include <cstdint>

#include "event/Broadcaster.h"

namespace Vyk::Challenge {

class cChallengeEventBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    cChallengeEventBroadcaster();
    cChallengeEventBroadcaster(const cChallengeEventBroadcaster&) = delete;
    cChallengeEventBroadcaster& operator=(const cChallengeEventBroadcaster&) = delete;

    // Delivers queue 4 until it is empty, including what handlers queue meanwhile.
    int32_t Dispatch(bool unused = false);

    Qe::Thread::Mutex& GetMutex() { return mMutex; }
};

}  // namespace Vyk::Challenge
