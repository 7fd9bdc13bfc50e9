#pragma once
// Arrays for the animation command system: 32-byte aligned, with room to spare at the end.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"

namespace xvectoralloc {

class XVectorAllocator {
public:
    static constexpr uint32_t kAlignment = 32;
    static constexpr uint32_t kSlack = 64;  // bytes added to every array

    // The size rounded up to 32, plus the slack, through the allocator's aligned Alloc.
    void* PrivateAlloc(uint32_t size, unsigned int flags, const char* name);
    void PrivateFree(void* memory);  // null does nothing

    Qe::Allocator::AllocFlags mAllocFlag = Qe::Allocator::MEM_TEMP;  // what users pass to PrivateAlloc
    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
};

template <typename T> struct XVectorPtr {
    T* mVector = nullptr;
};

// The same array seen as another element type.
template <typename To, typename From> XVectorPtr<To> vector_cast(XVectorPtr<From> from) {
    return XVectorPtr<To>{reinterpret_cast<To*>(from.mVector)};
}

}  // namespace xvectoralloc
