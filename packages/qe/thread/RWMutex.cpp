#include "thread/RWMutex.h"

#include <cstring>

namespace Qe::Thread {

RWMutexParameters::RWMutexParameters(bool bIntraProcess, const char* pName) : mbIntraProcess(bIntraProcess), mName{} {
    if (pName) std::strncpy(mName, pName, sizeof mName - 1);
}

QeRWMutexData::QeRWMutexData()
    : mnReadWaiters(0),
      mnWriteWaiters(0),
      mnReaders(0),
      mThreadIdWriter(kThreadIdInvalid),
      mMutex(nullptr, false),
      mReadCondition(nullptr, false),
      mWriteCondition(nullptr, false) {}

RWMutex::RWMutex(const RWMutexParameters* pParameters, bool bDefaultParameters) {
    if (pParameters) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        RWMutexParameters defaults;
        Init(&defaults);
    }
}

bool RWMutex::Init(const RWMutexParameters* pParameters) {
    if (!pParameters) return false;
    MutexParameters mutex(pParameters->mbIntraProcess, pParameters->mName);
    ConditionParameters condition(pParameters->mbIntraProcess, pParameters->mName);
    mRWMutexData.mMutex.Init(&mutex);
    mRWMutexData.mReadCondition.Init(&condition);
    mRWMutexData.mWriteCondition.Init(&condition);
    return true;
}

int32_t RWMutex::Lock(LockType lockType, ThreadTime deadline) {
    QeRWMutexData& d = mRWMutexData;
    d.mMutex.Lock();
    int32_t result = 0;
    if (lockType == kLockTypeRead) {
        while (d.mThreadIdWriter != kThreadIdInvalid) {
            ++d.mnReadWaiters;
            int32_t waited = d.mReadCondition.Wait(&d.mMutex, deadline);
            --d.mnReadWaiters;
            if (waited == kResultTimeout) {
                d.mMutex.Unlock();
                return kResultTimeout;
            }
        }
        result = ++d.mnReaders;
    } else if (lockType == kLockTypeWrite) {
        while (d.mnReaders > 0 || d.mThreadIdWriter != kThreadIdInvalid) {
            ++d.mnWriteWaiters;
            int32_t waited = d.mWriteCondition.Wait(&d.mMutex, deadline);
            --d.mnWriteWaiters;
            if (waited == kResultTimeout) {
                d.mMutex.Unlock();
                return kResultTimeout;
            }
        }
        d.mThreadIdWriter = GetThreadId();
        result = 1;
    }
    d.mMutex.Unlock();
    return result;
}

int32_t RWMutex::Unlock() {
    QeRWMutexData& d = mRWMutexData;
    d.mMutex.Lock();
    if (d.mThreadIdWriter != kThreadIdInvalid) {
        d.mThreadIdWriter = kThreadIdInvalid;
    } else if (--d.mnReaders > 0) {
        int32_t readers = d.mnReaders;
        d.mMutex.Unlock();
        return readers;
    }
    if (d.mnWriteWaiters > 0) d.mWriteCondition.Signal(false);
    else if (d.mnReadWaiters > 0) d.mReadCondition.Signal(true);
    d.mMutex.Unlock();
    return 0;
}

}  // namespace Qe::Thread
