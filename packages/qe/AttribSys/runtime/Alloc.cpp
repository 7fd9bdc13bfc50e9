#include "AttribSys/runtime/Alloc.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk {

namespace {
size_t sBytesInUse = 0;

Qe::Allocator::ICoreAllocator* AttribAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    return categories ? categories->GetCoreAllocator(dizov::kMemCategory_Attrib) : nullptr;
}
}  // namespace

void* UserAttribAlloc(size_t size, const char* name) {
    Qe::Allocator::ICoreAllocator* allocator = AttribAllocator();
    // 8-byte alignment: nodes and values hold 64-bit keys.
    void* block = allocator ? allocator->Alloc(size, name, 0, 8) : nullptr;
    if (block) sBytesInUse += size;
    return block;
}

void UserAttribFree(void* address, size_t size, const char*) {
    if (!address) return;
    sBytesInUse -= size;
    if (Qe::Allocator::ICoreAllocator* allocator = AttribAllocator()) allocator->Free(address, size);
}

size_t UserAttribBytesInUse() { return sBytesInUse; }

}  // namespace Vyk


namespace Attrib {

namespace {
long long sAccountedBytes = 0;
}  // namespace

void AllocationAccounting(size_t bytes, bool allocated) {
    sAccountedBytes += allocated ? static_cast<long long>(bytes) : -static_cast<long long>(bytes);
}

long long AllocationAccountingBalance() { return sAccountedBytes; }

}  // namespace Attrib
