#pragma once
// The library's general allocator, as far as the library's other allocators use it: a block and
// its release. The library-wide pointer stays null unless the program installs one.

#include <cstddef>

namespace Qe::Allocator {

class GeneralAllocator {
public:
    virtual ~GeneralAllocator() = default;
    virtual void* Malloc(size_t nSize, int nAllocationFlags = 0) = 0;  // null when out of memory
    virtual void Free(void* p) = 0;
};

inline GeneralAllocator* gpQeGeneralAllocator = nullptr;

}  // namespace Qe::Allocator
