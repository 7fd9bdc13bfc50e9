#pragma once
// The "Challenge" port on event queue 4: gameplay reports events to the challenge layer through
// it, and the challenge sub-system delivers the queue once per simulation step. Subscribing,
// dispatching and posting from other threads hold its mutex, which is also queue 4's
// (event/QueueMutex.h); it is recursive, so handlers may post and subscribe during a dispatch.

#include <cstdint>

#include "event/Broadcaster.h"
#include "thread/Mutex.h"

namespace Vyk::Challenge {

class cChallengeEventBroadcaster : public ::Events::Queues::cSinglePortBroadcaster {
public:
    cChallengeEventBroadcaster();
    ~cChallengeEventBroadcaster() override;
    cChallengeEventBroadcaster(const cChallengeEventBroadcaster&) = delete;
    cChallengeEventBroadcaster& operator=(const cChallengeEventBroadcaster&) = delete;

    // Delivers queue 4 until it is empty, including what handlers queue meanwhile.
    int32_t Dispatch(bool unused = false);

    template <typename Msg, typename Obj, typename Class>
    HHANDLER AddHandler(Obj* object, void (Class::*member)(const Msg&), uint32_t id) {
        mMutex.Lock(Qe::Thread::kTimeoutNone);
        HHANDLER handle = Postrel::Handler::Create<Msg, Obj, Class>(object, member, BroadcasterPort, id);
        mMutex.Unlock();
        return handle;
    }

    // Queues the message on the port from any thread.
    template <typename Msg>
    Postrel::EPostman* Post(Msg& message) {
        mMutex.Lock(Qe::Thread::kTimeoutNone);
        Postrel::EPostman* postman = Postrel::Message::Enqueue(message, BroadcasterPort, QueueID);
        mMutex.Unlock();
        return postman;
    }

    Qe::Thread::Mutex& GetMutex() { return mMutex; }

private:
    Qe::Thread::Mutex mMutex;
};

}  // namespace Vyk::Challenge
