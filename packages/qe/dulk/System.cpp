#include "dulk/System.h"

#include "platform/os/OSSync.h"

namespace Dulk {

namespace {

// Initialised on first use, so the lock exists before any broker or engine call can reach it.
OSMutex* MutexHandle() {
    static OSMutex* const sMutex = [] {
        static OSMutex mutex;
        OSInitMutex(&mutex);
        return &mutex;
    }();
    return sMutex;
}

}  // namespace

Result System::Lock() {
    OSLockMutex(MutexHandle());
    return 0;
}

Result System::Unlock() {
    OSUnlockMutex(MutexHandle());
    return 0;
}

}  // namespace Dulk
