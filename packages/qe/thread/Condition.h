#pragma once
// The condition variable, built from two semaphores and a mutex so that a wait can end at a
// deadline: waiters block on a queue semaphore, and a gate semaphore keeps one signalling round
// from mixing with the next.

#include <cstdint>

#include "thread/AtomicInt.h"
#include "thread/Mutex.h"
#include "thread/Semaphore.h"
#include "thread/ThreadTypes.h"

namespace Qe::Thread {

struct ConditionParameters {
    explicit ConditionParameters(bool bIntraProcess = true, const char* pName = nullptr);
    bool mbIntraProcess;  // no effect on this machine
    char mName[16];       // no effect on this machine
};

struct QeConditionData {
    QeConditionData();
    AtomicInt32 mnWaitersBlocked;  // entered Wait and not yet accounted for
    int32_t mnWaitersToUnblock;    // mUnblockLock: signals issued and not yet consumed
    int32_t mnWaitersDone;         // mUnblockLock: left without a signal (time-out)
    Semaphore mSemaphoreBlockQueue;  // where waiters block
    Semaphore mSemaphoreBlockLock;   // the gate: one signalling round at a time
    Mutex mUnblockLock;
};

class Condition {
public:
    explicit Condition(const ConditionParameters* pParameters = nullptr, bool bDefaultParameters = true);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    bool Init(const ConditionParameters* pParameters);  // false for null parameters
    // Releases `pMutex` (held once by the caller), waits for a signal or the deadline and takes
    // `pMutex` again: >= 0 when signalled, kResultTimeout, or kResultError.
    int32_t Wait(Mutex* pMutex, ThreadTime deadline = kTimeoutNone);
    bool Signal(bool bBroadcast = false);  // wakes one waiter, or all of them

private:
    QeConditionData mConditionData;
};

}  // namespace Qe::Thread
