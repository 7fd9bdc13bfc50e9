#include "platform/os/Kernel.h"
#include "platform/os/OSSync.h"

#include <atomic>

using namespace platform::os::detail;

namespace {

OSTime DeadlineAfter(OSTime timeout) { return timeout <= 0 ? NowLocked() : NowLocked() + timeout; }

// A mutex is taken and given back without the kernel lock while nobody waits for it: the owner
// word changes atomically, and the count belongs to the owner. A thread that has to wait counts
// itself in gMutexWaiters before its last try, under the kernel lock, and an unlock that finds
// waiters takes the kernel lock to wake them, so no wake-up is lost between the two.
std::atomic<int32_t> gMutexWaiters{0};

constexpr int kLockSpins = 4000;  // pauses: some 80 us on a current processor
constexpr int kMaxPauses = 64;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

OSThread* OwnerOf(OSMutex* mutex) { return std::atomic_ref<OSThread*>(mutex->thread).load(); }

bool TryClaim(OSMutex* mutex, OSThread* self) {
    OSThread* expected = nullptr;
    return std::atomic_ref<OSThread*>(mutex->thread).compare_exchange_strong(expected, self);
}

void LockMutexLocked(KernelCall& call, OSMutex* mutex, int32_t count) {
    OSThread* self = call.self()->os;
    if (OwnerOf(mutex) == self) {
        mutex->count += count;
        return;
    }
    gMutexWaiters.fetch_add(1);
    // Waiting for a lock is part of the work in hand: the thread still answers its own event.
    const bool answering = call.self()->answering;
    const OSTime eventTime = call.self()->eventTime;
    while (!TryClaim(mutex, self)) BlockLocked(call.lock(), call.self(), &mutex->queue, kNoDeadline);
    call.self()->answering = answering;
    call.self()->eventTime = eventTime;
    gMutexWaiters.fetch_sub(1);
    mutex->count = count;
}

// Releases every level of the caller's hold; returns how many there were.
int32_t ReleaseMutexLocked(OSMutex* mutex) {
    int32_t count = mutex->count;
    mutex->count = 0;
    std::atomic_ref<OSThread*>(mutex->thread).store(nullptr);
    WakeQueueLocked(&mutex->queue);
    return count;
}

bool WaitCondLocked(KernelCall& call, OSCond* cond, OSMutex* mutex, OSTime deadline) {
    int32_t count = OwnerOf(mutex) == call.self()->os ? ReleaseMutexLocked(mutex) : 0;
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
    RecordPostLocked(mq, mq->usedCount, atFront);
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
    TakePostLocked(mq, call.self());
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
    if (OSTryLockMutex(mutex)) return;
    // Holds are short as a rule: a brief spin is far cheaper than sleeping in the kernel.
    // The waits between looks grow, so that waiters do not keep taking the mutex's cache line
    // from the thread that holds it.
    for (int spun = 0, pauses = 1; spun < kLockSpins; spun += pauses, pauses = pauses < kMaxPauses ? pauses * 2 : pauses) {
        for (int i = 0; i < pauses; ++i) CpuRelax();
        if (!OwnerOf(mutex) && TryClaim(mutex, Current()->os)) {
            mutex->count = 1;
            return;
        }
    }
    KernelCall call;
    LockMutexLocked(call, mutex, 1);
}

void OSUnlockMutex(OSMutex* mutex) {
    if (OwnerOf(mutex) != Current()->os) return;  // not the owner: the console ignores it too
    if (--mutex->count > 0) return;
    std::atomic_ref<OSThread*>(mutex->thread).store(nullptr);
    if (gMutexWaiters.load() == 0) return;
    std::lock_guard<std::mutex> lk(K().lock);
    WakeQueueLocked(&mutex->queue);
}

bool OSTryLockMutex(OSMutex* mutex) {
    OSThread* self = Current()->os;
    if (OwnerOf(mutex) == self) {
        ++mutex->count;
        return true;
    }
    if (!TryClaim(mutex, self)) return false;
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
    std::lock_guard<std::mutex> lk(K().lock);
    ForgetPostsLocked(sem);
}

int32_t OSWaitSemaphore(OSSemaphore* sem) {
    KernelCall call;
    while (sem->count <= 0) BlockLocked(call.lock(), call.self(), &sem->queue, kNoDeadline);
    TakePostLocked(sem, call.self());
    return sem->count--;
}

int32_t OSTryWaitSemaphore(OSSemaphore* sem) {
    KernelCall call;
    int32_t previous = sem->count;
    if (previous > 0) {
        --sem->count;
        TakePostLocked(sem, call.self());
    }
    return previous;
}

int32_t OSWaitSemaphoreTimeout(OSSemaphore* sem, OSTime timeout) {
    KernelCall call;
    OSTime deadline = DeadlineAfter(timeout);
    while (sem->count <= 0)
        if (!BlockLocked(call.lock(), call.self(), &sem->queue, deadline)) return -1;
    TakePostLocked(sem, call.self());
    return sem->count--;
}

int32_t OSSignalSemaphore(OSSemaphore* sem) {
    std::lock_guard<std::mutex> lk(K().lock);
    RecordPostLocked(sem, sem->count, false);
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
    std::lock_guard<std::mutex> lk(K().lock);
    ForgetPostsLocked(mq);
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
