#include "TwMalloc/NonLocalAllocator.h"

#include <algorithm>

namespace Qe::Allocator {

void NonLocalAllocator::SetOption(int32_t option, int32_t value) {
    switch (option) {
        case kOptionEnableThreadSafety:
            if (value) {
                if (!mpMutex) {
                    OSInitMutex(&mMutexStorage);
                    mpMutex = &mMutexStorage;
                }
            } else if (mpMutex) {
                // Whoever holds it finishes first.
                OSMutex* mutex = mpMutex;
                OSLockMutex(mutex);
                mpMutex = nullptr;
                OSUnlockMutex(mutex);
            }
            break;
        case kOptionMaxMallocFailureCount:
            mnMaxMallocFailureCount = value;
            break;
        case kOptionEnableDebugReads:
            mbEnableDebugReads = value != 0;
            break;
        case kOptionEnableDebugWrites:
            mbEnableDebugWrites = value != 0;
            break;
        case kOptionMinSplitSize:
            mMinSplitSize = uint32_t(std::max<int32_t>(value, 16));
            break;
        default:
            break;
    }
}

int32_t NonLocalAllocator::GetOption(int32_t option) const {
    switch (option) {
        case kOptionEnableThreadSafety: return mpMutex ? 1 : 0;
        case kOptionEnableHighAllocation: return 1;
        case kOptionMaxMallocFailureCount: return mnMaxMallocFailureCount;
        case kOptionEnableDebugReads: return mbEnableDebugReads ? 1 : 0;
        case kOptionEnableDebugWrites: return mbEnableDebugWrites ? 1 : 0;
        case kOptionMinSplitSize: return int32_t(mMinSplitSize);
        default: return 0;
    }
}

}  // namespace Qe::Allocator
