#pragma once
// A recursive, owner-checked lock that costs no OS call unless threads contend for it.

#include <atomic>
#include <cstdint>

#include "platform/os/OSSync.h"
#include "thread/AtomicInt.h"
#include "thread/ThreadTypes.h"

namespace Qe::Thread {

class Futex {
public:
    Futex();
    Futex(const Futex&) = delete;
    Futex& operator=(const Futex&) = delete;

    void Lock();
    bool TryLock();  // fails at once when another thread owns it
    void Unlock();

private:
    AtomicUint32 mUseCount;                  // threads holding or waiting, one per hold
    uint32_t mRecursionCount;                // the owner's
    std::atomic<ThreadId> mThreadUniqueId;   // the owner, null when free; read by contenders
    OSSemaphore mSemaphore;                  // contenders wait here
};

}  // namespace Qe::Thread
