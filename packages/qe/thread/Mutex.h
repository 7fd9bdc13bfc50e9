#pragma once
// The recursive mutex: an owner and a lock count, with deadline-limited locking.

#include <cstdint>

#include "platform/os/OSSync.h"
#include "thread/ThreadTypes.h"

namespace Qe::Thread {

struct MutexParameters {
    explicit MutexParameters(bool bIntraProcess = true, const char* pName = nullptr);
    bool mbIntraProcess;  // no effect on this machine
    char mName[16];       // no effect on this machine
};

using QeMutexData = OSMutex;

class Mutex {
public:
    // Null parameters use the defaults only when `bDefaultParameters` is set; otherwise the
    // mutex stays uninitialised until Init.
    explicit Mutex(const MutexParameters* pParameters = nullptr, bool bDefaultParameters = true);
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Init(const MutexParameters* pParameters);  // false for null parameters
    int32_t Lock(ThreadTime deadline = kTimeoutNone);  // the lock count after locking, or kResultTimeout
    int32_t Unlock();                                 // the lock count after unlocking
    int32_t GetLockCount() const;                     // 0 when free

private:
    QeMutexData mMutexData;
};

}  // namespace Qe::Thread
