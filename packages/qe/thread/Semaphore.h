#pragma once
// The counting semaphore, with deadline-limited waits.

#include <cstdint>

#include "platform/os/OSSync.h"
#include "thread/AtomicInt.h"
#include "thread/ThreadTypes.h"

namespace Qe::Thread {

struct SemaphoreParameters {
    explicit SemaphoreParameters(int32_t initialCount = 0, bool bIntraProcess = true, const char* pName = nullptr);
    int32_t mInitialCount;
    bool mbIntraProcess;  // no effect on this machine
    char mName[16];       // no effect on this machine
};

struct QeSemaphoreData {
    OSSemaphore mSemaphore;
    AtomicInt32 mnCount;  // zeroed at construction; kept for layout, read by nothing
};

class Semaphore {
public:
    // Null parameters start at 0 when `bDefaultParameters` is set; otherwise the semaphore stays
    // uninitialised until Init.
    explicit Semaphore(const SemaphoreParameters* pParameters = nullptr, bool bDefaultParameters = true);
    explicit Semaphore(int32_t initialCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool Init(const SemaphoreParameters* pParameters);  // false for null parameters
    int32_t Wait(ThreadTime deadline = kTimeoutNone);   // the count after the wait, or kResultTimeout
    int32_t Post(int32_t count = 1);                    // the count after the last signal
    int32_t GetCount() const;

private:
    QeSemaphoreData mSemaphoreData;
};

}  // namespace Qe::Thread
