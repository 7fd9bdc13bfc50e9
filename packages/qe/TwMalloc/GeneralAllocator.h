#pragma once
// The library's general allocator, as far as the stack allocator's default block functions use
// it: a block and its release.

#include <cstddef>

namespace Qe::Allocator {

class GeneralAllocator {
public:
    virtual ~GeneralAllocator() = default;
    virtual void* Malloc(size_t nSize, int nAllocationFlags = 0) = 0;  // null when out of memory
    virtual void Free(void* p) = 0;
};

}  // namespace Qe::Allocator
