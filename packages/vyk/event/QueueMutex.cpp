#include "event/QueueMutex.h"

#include <atomic>

#include "eventsys/EventSys.h"
#include "thread/Mutex.h"

namespace Events::Queues {

namespace {
// Written by broadcasters' constructors and destructors, read by posters on any thread.
std::atomic<Qe::Thread::Mutex*> gQueueMutexes[EventSys::kNumQueues] = {};

bool InRange(int32_t queue) { return queue >= 0 && queue < EventSys::kNumQueues; }
}  // namespace

Qe::Thread::Mutex* GetQueueMutex(int32_t queue) {
    return InRange(queue) ? gQueueMutexes[queue].load(std::memory_order_acquire) : nullptr;
}

void SetQueueMutex(int32_t queue, Qe::Thread::Mutex* mutex) {
    if (InRange(queue)) gQueueMutexes[queue].store(mutex, std::memory_order_release);
}

void ClearQueueMutex(int32_t queue, Qe::Thread::Mutex* mutex) {
    if (!InRange(queue)) return;
    Qe::Thread::Mutex* expected = mutex;
    gQueueMutexes[queue].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

QueueLock::QueueLock(int32_t queue) : mMutex(GetQueueMutex(queue)) {
    if (mMutex) mMutex->Lock(Qe::Thread::kTimeoutNone);
}

QueueLock::~QueueLock() {
    if (mMutex) mMutex->Unlock();
}

}  // namespace Events::Queues
