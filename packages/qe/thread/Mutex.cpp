#include "thread/Mutex.h"

#include <atomic>
#include <cstring>

namespace Qe::Thread {

namespace {

void CopyName(char (&to)[16], const char* from) {
    to[0] = '\0';
    if (from) {
        std::strncpy(to, from, sizeof to - 1);
        to[sizeof to - 1] = '\0';
    }
}

}  // namespace

MutexParameters::MutexParameters(bool bIntraProcess, const char* pName) : mbIntraProcess(bIntraProcess) {
    CopyName(mName, pName);
}

Mutex::Mutex(const MutexParameters* pParameters, bool bDefaultParameters) : mMutexData{} {
    if (pParameters) {
        Init(pParameters);
    } else if (bDefaultParameters) {
        MutexParameters defaults;
        Init(&defaults);
    }
}

bool Mutex::Init(const MutexParameters* pParameters) {
    if (!pParameters) return false;
    OSInitMutex(&mMutexData);
    return true;
}

int32_t Mutex::Lock(ThreadTime deadline) {
    if (deadline == kTimeoutNone) {
        OSLockMutex(&mMutexData);
    } else {
        // Polled, so that the wait ends on the thread clock.
        while (!OSTryLockMutex(&mMutexData)) {
            if (deadline == kTimeoutImmediate || GetThreadTime() >= deadline) return kResultTimeout;
            ThreadSleep(1);
        }
    }
    return mMutexData.count;  // ours now: nobody else changes it
}

int32_t Mutex::Unlock() {
    int32_t count = GetLockCount();
    OSUnlockMutex(&mMutexData);
    return count - 1;
}

int32_t Mutex::GetLockCount() const {
    // Only the owner changes the count; a reader from outside sees a whole value.
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(mMutexData.count)).load(std::memory_order_relaxed);
}

}  // namespace Qe::Thread
