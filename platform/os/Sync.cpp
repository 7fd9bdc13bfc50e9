#include "platform/os/Kernel.h"
#include "platform/os/OSSync.h"

using namespace platform::os::detail;

namespace {

OSTime DeadlineAfter(OSTime timeout) { return timeout <= 0 ? NowLocked() : NowLocked() + timeout; }

void LockMutexLocked(KernelCall& call, OSMutex* mutex, int32_t count) {
    OSThread* self = call.self()->os;
    while (mutex->thread && mutex->thread != self) BlockLocked(call.lock(), call.self(), &mutex->queue, kNoDeadline);
    if (mutex->thread == self) {
        mutex->count += count;
    } else {
        mutex->thread = self;
        mutex->count = count;
    }
}

// Releases every level of the caller's hold; returns how many there were.
int32_t ReleaseMutexLocked(OSMutex* mutex) {
    int32_t count = mutex->count;
    mutex->thread = nullptr;
    mutex->count = 0;
    WakeQueueLocked(&mutex->queue);
    return count;
}

bool WaitCondLocked(KernelCall& call, OSCond* cond, OSMutex* mutex, OSTime deadline) {
    int32_t count = mutex->thread == call.self()->os ? ReleaseMutexLocked(mutex) : 0;
    bool woken = BlockLocked(call.lock(), call.self(), &cond->queue, deadline);
    if (count > 0) LockMutexLocked(call, mutex, count);
    return woken;
}

bool PutMessage(KernelCall& call, OSMessageQueue* mq, OSMessage msg, int32_t flags, bool atFront, OSTime deadline) {
    while (mq->usedCount >= mq->msgCount) {
        if (!(flags & OS_MESSAGE_BLOCK)) return false;
        if (!BlockLocked(call.lock(), call.self(), &mq->queueSend, deadline)) return false;
    }
    int32_t index;
    if (atFront) {
        mq->firstIndex = (mq->firstIndex + mq->msgCount - 1) % mq->msgCount;
        index = mq->firstIndex;
    } else {
        index = (mq->firstIndex + mq->usedCount) % mq->msgCount;
    }
    mq->msgArray[index] = msg;
    ++mq->usedCount;
    WakeQueueLocked(&mq->queueReceive);
    return true;
}

bool TakeMessage(KernelCall& call, OSMessageQueue* mq, OSMessage* msg, int32_t flags, OSTime deadline) {
    while (mq->usedCount == 0) {
        if (!(flags & OS_MESSAGE_BLOCK)) return false;
        if (!BlockLocked(call.lock(), call.self(), &mq->queueReceive, deadline)) return false;
    }
    if (msg) *msg = mq->msgArray[mq->firstIndex];
    mq->firstIndex = (mq->firstIndex + 1) % mq->msgCount;
    --mq->usedCount;
    WakeQueueLocked(&mq->queueSend);
    return true;
}

}  // namespace

void OSInitMutex(OSMutex* mutex) {
    OSInitThreadQueue(&mutex->queue);
    mutex->thread = nullptr;
    mutex->count = 0;
}

void OSLockMutex(OSMutex* mutex) {
    KernelCall call;
    LockMutexLocked(call, mutex, 1);
}

void OSUnlockMutex(OSMutex* mutex) {
    std::lock_guard<std::mutex> lk(K().lock);
    if (mutex->thread != Current()->os) return;  // not the owner: the console ignores it too
    if (--mutex->count == 0) {
        mutex->thread = nullptr;
        WakeQueueLocked(&mutex->queue);
    }
}

bool OSTryLockMutex(OSMutex* mutex) {
    std::lock_guard<std::mutex> lk(K().lock);
    OSThread* self = Current()->os;
    if (mutex->thread == self) {
        ++mutex->count;
        return true;
    }
    if (mutex->thread) return false;
    mutex->thread = self;
    mutex->count = 1;
    return true;
}

void OSInitCond(OSCond* cond) { OSInitThreadQueue(&cond->queue); }

void OSWaitCond(OSCond* cond, OSMutex* mutex) {
    KernelCall call;
    WaitCondLocked(call, cond, mutex, kNoDeadline);
}

bool OSWaitCondTimeout(OSCond* cond, OSMutex* mutex, OSTime timeout) {
    KernelCall call;
    return WaitCondLocked(call, cond, mutex, DeadlineAfter(timeout));
}

void OSSignalCond(OSCond* cond) {
    std::lock_guard<std::mutex> lk(K().lock);
    WakeQueueLocked(&cond->queue);
}

void OSInitSemaphore(OSSemaphore* sem, int32_t count) {
    OSInitThreadQueue(&sem->queue);
    sem->count = count;
}

int32_t OSWaitSemaphore(OSSemaphore* sem) {
    KernelCall call;
    while (sem->count <= 0) BlockLocked(call.lock(), call.self(), &sem->queue, kNoDeadline);
    return sem->count--;
}

int32_t OSTryWaitSemaphore(OSSemaphore* sem) {
    std::lock_guard<std::mutex> lk(K().lock);
    int32_t previous = sem->count;
    if (previous > 0) --sem->count;
    return previous;
}

int32_t OSWaitSemaphoreTimeout(OSSemaphore* sem, OSTime timeout) {
    KernelCall call;
    OSTime deadline = DeadlineAfter(timeout);
    while (sem->count <= 0)
        if (!BlockLocked(call.lock(), call.self(), &sem->queue, deadline)) return -1;
    return sem->count--;
}

int32_t OSSignalSemaphore(OSSemaphore* sem) {
    std::lock_guard<std::mutex> lk(K().lock);
    int32_t previous = sem->count++;
    WakeQueueLocked(&sem->queue);
    return previous;
}

int32_t OSGetSemaphoreCount(OSSemaphore* sem) {
    std::lock_guard<std::mutex> lk(K().lock);
    return sem->count;
}

void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, int32_t msgCount) {
    OSInitThreadQueue(&mq->queueSend);
    OSInitThreadQueue(&mq->queueReceive);
    mq->msgArray = msgArray;
    mq->msgCount = msgCount;
    mq->firstIndex = 0;
    mq->usedCount = 0;
}

bool OSSendMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags) {
    KernelCall call;
    return PutMessage(call, mq, msg, flags, false, kNoDeadline);
}

bool OSJamMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags) {
    KernelCall call;
    return PutMessage(call, mq, msg, flags, true, kNoDeadline);
}

bool OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, int32_t flags) {
    KernelCall call;
    return TakeMessage(call, mq, msg, flags, kNoDeadline);
}

bool OSReceiveMessageTimeout(OSMessageQueue* mq, OSMessage* msg, OSTime timeout) {
    KernelCall call;
    return TakeMessage(call, mq, msg, OS_MESSAGE_BLOCK, DeadlineAfter(timeout));
}
