#include "thread/Futex.h"

namespace Qe::Thread {

Futex::Futex() : mUseCount(0), mRecursionCount(0), mThreadUniqueId(kThreadIdInvalid), mSemaphore{} {
    OSInitSemaphore(&mSemaphore, 0);
}

void Futex::Lock() {
    ThreadId self = GetThreadId();
    if (mUseCount.Increment() == 1) {
        mThreadUniqueId.store(self);
    } else if (mThreadUniqueId.load() != self) {
        OSWaitSemaphore(&mSemaphore);
        mThreadUniqueId.store(self);
    }
    ++mRecursionCount;
}

bool Futex::TryLock() {
    ThreadId self = GetThreadId();
    if (mUseCount.SetValueConditional(1, 0)) {
        mThreadUniqueId.store(self);
        mRecursionCount = 1;
        return true;
    }
    if (mThreadUniqueId.load() == self) {
        mUseCount.Increment();
        ++mRecursionCount;
        return true;
    }
    return false;
}

void Futex::Unlock() {
    if (--mRecursionCount == 0) {
        mThreadUniqueId.store(kThreadIdInvalid);
        // Anyone left counted is waiting: hand the lock to one of them.
        if (mUseCount.Decrement() != 0) OSSignalSemaphore(&mSemaphore);
    } else {
        mUseCount.Decrement();
    }
}

}  // namespace Qe::Thread
