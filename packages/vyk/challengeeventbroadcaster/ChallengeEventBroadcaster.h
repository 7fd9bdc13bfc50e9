#pragma once
// The "Challenge" port on event queue 4: gameplay reports events to the challenge layer through
// it, and the challenge sub-system delivers the queue once per simulation step. It is a
// thread-safe single-port broadcaster: subscribing, dispatching and posting from other threads
// hold its mutex, which is also queue 4's (event/QueueMutex.h); the mutex is recursive, so
// handlers may post and subscribe during a dispatch.
//
// Lock order: this mutex is taken before any other broadcaster's. Handlers run while Dispatch
// holds it and may post on other ports (taking their mutexes inside this one); code holding
// another broadcaster's mutex must never post on "Challenge".

#include <cstdint>

#include "event/Broadcaster.h"

namespace Vyk::Challenge {

// The most events one Dispatch delivers: above what a full queue 4 holds (64 KiB of 16-byte
// blocks), so only handlers that keep answering each other reach it; the rest waits for the next
// step.
inline constexpr int32_t kMaxEventsPerDispatch = 8192;

class cChallengeEventBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    cChallengeEventBroadcaster();
    cChallengeEventBroadcaster(const cChallengeEventBroadcaster&) = delete;
    cChallengeEventBroadcaster& operator=(const cChallengeEventBroadcaster&) = delete;

    // Delivers queue 4 in order, including what handlers queue meanwhile, up to
    // kMaxEventsPerDispatch events (reported when reached). Returns the number delivered.
    int32_t Dispatch(bool unused = false);

    Qe::Thread::Mutex& GetMutex() { return mMutex; }
};

}  // namespace Vyk::Challenge
