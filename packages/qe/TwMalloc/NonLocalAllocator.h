#pragma once
// The options of the allocator for memory the processor does not address directly. Only the
// option interface exists in this program; no allocation goes through it.

#include <cstdint>

#include "platform/os/OSSync.h"

namespace Qe::Allocator {

class NonLocalAllocator {
public:
    enum Option : int32_t {
        kOptionNone = 0,
        kOptionEnableThreadSafety = 1,  // a non-zero value creates the lock, 0 drops it
        kOptionEnableHighAllocation = 2,
        kOptionMaxMallocFailureCount = 3,
        kOptionEnableDebugReads = 4,
        kOptionEnableDebugWrites = 5,
        kOptionUnused6 = 6,
        kOptionMinSplitSize = 7,
    };

    NonLocalAllocator() = default;
    NonLocalAllocator(const NonLocalAllocator&) = delete;
    NonLocalAllocator& operator=(const NonLocalAllocator&) = delete;

    void SetOption(int32_t option, int32_t value);  // options above 7 do nothing
    int32_t GetOption(int32_t option) const;        // 0 for options above 7

private:
    OSMutex mMutexStorage{};
    OSMutex* mpMutex = nullptr;  // null while the allocator is not thread-safe
    int32_t mnMaxMallocFailureCount = 0;
    bool mbEnableDebugReads = false;
    bool mbEnableDebugWrites = false;
    uint32_t mMinSplitSize = 16;
};

}  // namespace Qe::Allocator
