#pragma once
// The lock that posters to a queue hold: a thread-safe broadcaster names its mutex here for its
// queue, so code that enqueues without the broadcaster object (script post functions) serialises
// with the broadcaster's other posters and its dispatch.

#include <cstdint>

namespace Qe::Thread { class Mutex; }

namespace Events::Queues {

// The queue's mutex, or null when no thread-safe broadcaster owns the queue.
Qe::Thread::Mutex* GetQueueMutex(int32_t queue);
// Set by a broadcaster's constructor; cleared (with its own mutex only) by its destructor.
void SetQueueMutex(int32_t queue, Qe::Thread::Mutex* mutex);
void ClearQueueMutex(int32_t queue, Qe::Thread::Mutex* mutex);

// Holds the queue's mutex, when it has one, for its lifetime.
class QueueLock {
public:
    explicit QueueLock(int32_t queue);
    ~QueueLock();
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    Qe::Thread::Mutex* mMutex;
};

}  // namespace Events::Queues
