#include "thread/Semaphore.h"

#include <cstring>

namespace Qe::Thread {

SemaphoreParameters::SemaphoreParameters(int32_t initialCount, bool bIntraProcess, const char* pName)
    : mInitialCount(initialCount), mbIntraProcess(bIntraProcess), mName{} {
    if (pName) std::strncpy(mName, pName, sizeof mName - 1);
}

Semaphore::Semaphore(const SemaphoreParameters* pParameters, bool bDefaultParameters)
    : mSemaphoreData{{}, AtomicInt32(0)} {
    if (pParameters) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        SemaphoreParameters defaults;
        Init(&defaults);
    }
}

Semaphore::Semaphore(int32_t initialCount) : mSemaphoreData{{}, AtomicInt32(0)} {
    SemaphoreParameters parameters(initialCount);
    Init(&parameters);
}

bool Semaphore::Init(const SemaphoreParameters* pParameters) {
    if (!pParameters) return false;
    OSInitSemaphore(&mSemaphoreData.mSemaphore, pParameters->mInitialCount);
    return true;
}

int32_t Semaphore::Wait(ThreadTime deadline) {
    if (deadline == kTimeoutNone) return OSWaitSemaphore(&mSemaphoreData.mSemaphore) - 1;
    // Polled, so that the wait ends on the thread clock.
    for (;;) {
        int32_t previous = OSTryWaitSemaphore(&mSemaphoreData.mSemaphore);
        if (previous >= 1) return previous - 1;
        if (deadline == kTimeoutImmediate || GetThreadTime() >= deadline) return kResultTimeout;
        ThreadSleep(1);
    }
}

int32_t Semaphore::Post(int32_t count) {
    if (count <= 0) return GetCount();
    int32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) previous = OSSignalSemaphore(&mSemaphoreData.mSemaphore);
    return previous + 1;
}

int32_t Semaphore::GetCount() const { return OSGetSemaphoreCount(const_cast<OSSemaphore*>(&mSemaphoreData.mSemaphore)); }

}  // namespace Qe::Thread
