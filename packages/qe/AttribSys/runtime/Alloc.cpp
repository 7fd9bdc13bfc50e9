#include "AttribSys/runtime/Alloc.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk {

namespace {
Qe::Allocator::ICoreAllocator* AttribAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Attrib) : nullptr;
}
}  // namespace

void* UserAttribAlloc(size_t size, const char* name) {
    Qe::Allocator::ICoreAllocator* allocator = AttribAllocator();
    // 8-byte alignment: nodes and values hold 64-bit keys.
    return allocator ? allocator->Alloc(size, name, 0, 8) : nullptr;
}

void UserAttribFree(void* address, size_t size, const char*) {
    if (!address) return;
    if (Qe::Allocator::ICoreAllocator* allocator = AttribAllocator()) allocator->Free(address, size);
}

}  // namespace Vyk
