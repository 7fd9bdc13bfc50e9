#include "dizov/XVectorAllocator.h"

namespace xvectoralloc {

void* XVectorAllocator::PrivateAlloc(uint32_t size, unsigned int flags, const char* name) {
    const uint64_t total = ((uint64_t(size) + kAlignment - 1) & ~uint64_t(kAlignment - 1)) + kSlack;
    if (!mAllocator || total > UINT32_MAX) return nullptr;
    return mAllocator->Alloc(size_t(total), name, flags, kAlignment, 0);
}

void XVectorAllocator::PrivateFree(void* memory) {
    if (memory && mAllocator) mAllocator->Free(memory, 0);
}

}  // namespace xvectoralloc
