// The camera-take runtime's memory hooks: its objects live in the VAZ memory category, tagged
// with the runtime's class names.
#include "VAZ/VazAlloc.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk {

void* UserVAZAlloc(size_t size, const char* name) {
    Qe::Allocator::ICoreAllocator* allocator = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_VAZ);
    return allocator ? allocator->Alloc(size, name, Qe::Allocator::MEM_PERM, 8) : nullptr;
}

void UserVAZFree(void* block) {
    if (!block) return;
    if (Qe::Allocator::ICoreAllocator* allocator = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_VAZ))
        allocator->Free(block);
}

}  // namespace Vyk
