#pragma once
// The read-write mutex: readers share it, a writer holds it alone, and a release prefers a
// waiting writer over waiting readers.

#include <cstdint>

#include "thread/Condition.h"
#include "thread/Mutex.h"
#include "thread/ThreadTypes.h"

namespace Qe::Thread {

struct RWMutexParameters {
    explicit RWMutexParameters(bool bIntraProcess = true, const char* pName = nullptr);
    bool mbIntraProcess;  // no effect on this machine
    char mName[16];       // no effect on this machine
};

struct QeRWMutexData {
    QeRWMutexData();
    int32_t mnReadWaiters;      // mMutex
    int32_t mnWriteWaiters;     // mMutex
    int32_t mnReaders;          // mMutex
    ThreadId mThreadIdWriter;   // mMutex: null when no writer holds it
    Mutex mMutex;
    Condition mReadCondition;
    Condition mWriteCondition;
};

class RWMutex {
public:
    enum LockType : int32_t { kLockTypeNone = 0, kLockTypeRead = 1, kLockTypeWrite = 2 };

    explicit RWMutex(const RWMutexParameters* pParameters = nullptr, bool bDefaultParameters = true);
    RWMutex(const RWMutex&) = delete;
    RWMutex& operator=(const RWMutex&) = delete;

    bool Init(const RWMutexParameters* pParameters);  // false for null parameters
    // Read: the reader count after locking. Write: 1. Other types: 0. Time-out: kResultTimeout.
    int32_t Lock(LockType lockType, ThreadTime deadline = kTimeoutNone);
    int32_t Unlock();  // the readers still holding it

private:
    QeRWMutexData mRWMutexData;
};

}  // namespace Qe::Thread
