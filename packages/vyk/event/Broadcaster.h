#pragma once
// A broadcaster binds one bus port to one event queue: subscribers register on its port, posters
// enqueue with its port on its queue, and the owning thread delivers by dispatching it. The
// thread-safe kind serialises posting, subscribing and dispatching with a recursive mutex, so
// handlers may post to and subscribe on their own broadcaster during a dispatch. Its mutex is also
// its queue's (event/QueueMutex.h), taken by posters that hold no broadcaster.

#include <cstdint>

#include "event/EventQueues.h"
#include "event/QueueMutex.h"
#include "eventsys/Postrel.h"
#include "thread/AtomicInt.h"
#include "dizov/SingletonHolder.h"
#include "thread/Mutex.h"

namespace Events::Queues {

class cEventBroadcaster {};

class cSinglePortBroadcaster : public cEventBroadcaster {
public:
    cSinglePortBroadcaster(const char* name, Vyk::Events::Queues::eEventQueue queue)
        : BroadcasterPort(name), QueueID(queue) {}
    virtual ~cSinglePortBroadcaster() = default;  // leaves its queue and registrations alone

    // Copies the message into the queue; null when the queue could not take it.
    template <typename Msg>
    Postrel::EPostman* Post(Msg& message) {
        return Postrel::Message::Enqueue(message, BroadcasterPort, QueueID);
    }
    template <typename Msg, typename Obj, typename Class>
    HHANDLER AddHandler(Obj* object, void (Class::*member)(const Msg&), uint32_t id) {
        return Postrel::Handler::Create<Msg, Obj, Class>(object, member, BroadcasterPort, id);
    }
    int32_t Dispatch() { return EventSys::Flush(QueueID); }

    EventSys::Hash32 BroadcasterPort;
    Vyk::Events::Queues::eEventQueue QueueID;
};

class ThreadSafeSinglePortBroadcaster : public cSinglePortBroadcaster {
public:
    ThreadSafeSinglePortBroadcaster(const char* name, Vyk::Events::Queues::eEventQueue queue)
        : cSinglePortBroadcaster(name, queue), mDispatchTick(0) {
        SetQueueMutex(queue, &mMutex);
    }
    ~ThreadSafeSinglePortBroadcaster() override { ClearQueueMutex(QueueID, &mMutex); }

    template <typename Msg>
    Postrel::EPostman* Post(Msg& message) {
        mMutex.Lock(Qe::Thread::kTimeoutNone);
        Postrel::EPostman* postman = Postrel::Message::Enqueue(message, BroadcasterPort, QueueID);
        mMutex.Unlock();
        return postman;
    }

    template <typename Msg, typename Obj, typename Class>
    HHANDLER AddHandler(Obj* object, void (Class::*member)(const Msg&), uint32_t id) {
        mMutex.Lock(Qe::Thread::kTimeoutNone);
        HHANDLER handle = Postrel::Handler::Create<Msg, Obj, Class>(object, member, BroadcasterPort, id);
        mMutex.Unlock();
        return handle;
    }

    // Delivers everything queued, including what handlers post meanwhile; other threads' posts
    // wait until it is done. Returns the number delivered.
    int32_t Dispatch();

    uint32_t GetDispatchTick() const { return mDispatchTick.GetValue(); }

    Qe::Thread::Mutex mMutex;
    Qe::Thread::AtomicInt32 mDispatchTick;
};

}  // namespace Events::Queues

namespace Vyk {

class SimThreadBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    SimThreadBroadcaster()
        : ThreadSafeSinglePortBroadcaster("SimThreadBroadcaster", Events::Queues::eEQSimulationThread) {}
};

class PresThreadBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    PresThreadBroadcaster()
        : ThreadSafeSinglePortBroadcaster("PresThreadBroadcaster", Events::Queues::eEQPresentationThread) {}
};

// The game's input queue (3): the skaters' input listeners take their input events and patterns
// here, dispatched by the game module before each simulation step.
class GameInputBroadcaster : public ::Events::Queues::ThreadSafeSinglePortBroadcaster {
public:
    GameInputBroadcaster() : ThreadSafeSinglePortBroadcaster("GameInputBroadcaster", Events::Queues::eEQGameInput) {}
};

}  // namespace Vyk

template <>
const char* dizov::SingletonHolder<Vyk::SimThreadBroadcaster>::sName;
template <>
const char* dizov::SingletonHolder<Vyk::PresThreadBroadcaster>::sName;
