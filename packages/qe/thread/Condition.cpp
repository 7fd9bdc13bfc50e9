#include "thread/Condition.h"

#include <cstring>

namespace Qe::Thread {

namespace {

// Waiters that timed out are folded back into the blocked count before the count can overflow.
constexpr int32_t kWaitersDoneFoldLimit = INT32_MAX / 2;

}  // namespace

ConditionParameters::ConditionParameters(bool bIntraProcess, const char* pName)
    : mbIntraProcess(bIntraProcess), mName{} {
    if (pName) std::strncpy(mName, pName, sizeof mName - 1);
}

QeConditionData::QeConditionData()
    : mnWaitersBlocked(0),
      mnWaitersToUnblock(0),
      mnWaitersDone(0),
      mSemaphoreBlockQueue(nullptr, false),
      mSemaphoreBlockLock(nullptr, false),
      mUnblockLock(nullptr, false) {}

Condition::Condition(const ConditionParameters* pParameters, bool bDefaultParameters) {
    if (pParameters) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        ConditionParameters defaults;
        Init(&defaults);
    }
}

bool Condition::Init(const ConditionParameters* pParameters) {
    if (!pParameters) return false;
    SemaphoreParameters queue(0, pParameters->mbIntraProcess, pParameters->mName);
    SemaphoreParameters gate(1, pParameters->mbIntraProcess, pParameters->mName);
    MutexParameters unblock(pParameters->mbIntraProcess, pParameters->mName);
    mConditionData.mSemaphoreBlockQueue.Init(&queue);
    mConditionData.mSemaphoreBlockLock.Init(&gate);
    mConditionData.mUnblockLock.Init(&unblock);
    return true;
}

int32_t Condition::Wait(Mutex* pMutex, ThreadTime deadline) {
    QeConditionData& d = mConditionData;
    d.mnWaitersBlocked.Increment();
    int32_t unlocked = pMutex->Unlock();
    if (unlocked < 0) {
        // The caller did not hold the mutex: it never waited, so it must not be counted.
        d.mnWaitersBlocked.Decrement();
        return unlocked;
    }

    int32_t result = d.mSemaphoreBlockQueue.Wait(deadline);

    d.mUnblockLock.Lock();
    int32_t signalsLeft = d.mnWaitersToUnblock;
    if (signalsLeft != 0) {
        --d.mnWaitersToUnblock;
    } else if (++d.mnWaitersDone == kWaitersDoneFoldLimit) {
        d.mSemaphoreBlockLock.Wait();
        d.mnWaitersBlocked.Add(-d.mnWaitersDone);
        d.mSemaphoreBlockLock.Post();
        d.mnWaitersDone = 0;
    }
    d.mUnblockLock.Unlock();

    // The last waiter of a signalling round opens the gate for the next one.
    if (signalsLeft == 1) d.mSemaphoreBlockLock.Post();

    if (pMutex->Lock() < 0) return kResultError;
    return result;
}

bool Condition::Signal(bool bBroadcast) {
    QeConditionData& d = mConditionData;
    if (d.mUnblockLock.Lock() < 0) return false;
    int32_t toUnblock = 0;
    if (d.mnWaitersToUnblock != 0) {
        // A round is in progress: add to it.
        if (d.mnWaitersBlocked.GetValue() == 0) {
            d.mUnblockLock.Unlock();
            return true;
        }
        if (bBroadcast) {
            toUnblock = d.mnWaitersBlocked.SetValue(0);
            d.mnWaitersToUnblock += toUnblock;
        } else {
            toUnblock = 1;
            ++d.mnWaitersToUnblock;
            d.mnWaitersBlocked.Decrement();
        }
    } else if (d.mnWaitersBlocked.GetValue() > d.mnWaitersDone) {
        if (d.mSemaphoreBlockLock.Wait() < 0) {
            d.mUnblockLock.Unlock();
            return false;
        }
        if (d.mnWaitersDone != 0) {
            d.mnWaitersBlocked.Add(-d.mnWaitersDone);
            d.mnWaitersDone = 0;
        }
        if (bBroadcast) {
            toUnblock = d.mnWaitersToUnblock = d.mnWaitersBlocked.SetValue(0);
        } else {
            toUnblock = d.mnWaitersToUnblock = 1;
            d.mnWaitersBlocked.Decrement();
        }
    } else {
        d.mUnblockLock.Unlock();
        return true;
    }
    d.mUnblockLock.Unlock();
    d.mSemaphoreBlockQueue.Post(toUnblock);
    return true;
}

}  // namespace Qe::Thread
