#pragma once
// The allocation interface handed to every library. Which allocator serves a library is decided
// by its owner; a library given none uses the process-wide default.

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {

enum AllocFlags : unsigned int {
    MEM_TEMP = 0,  // short-lived: placed at the low end of a heap's free space
    MEM_PERM = 1,  // long-lived: placed at the high end
};

class ICoreAllocator {
public:
    virtual ~ICoreAllocator() = default;
    virtual void* Alloc(size_t size, const char* name, unsigned int flags) = 0;
    virtual void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align,
                        unsigned int alignOffset = 0) = 0;
    virtual void Free(void* block, size_t size = 0) = 0;

    // The process-wide default allocator. The category allocator installs itself here when it is
    // created; before that a host-heap allocator stands in.
    static ICoreAllocator* GetDefaultAllocator();
    static void SetDefaultAllocator(ICoreAllocator* allocator);  // null restores the stand-in
};

}  // namespace Qe::Allocator
