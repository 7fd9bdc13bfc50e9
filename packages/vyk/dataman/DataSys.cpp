#include "dataman/DataSys.h"

#include "TwMalloc/ICoreAllocator.h"

namespace DataSystem {

namespace {
Qe::Allocator::ICoreAllocator* gCoreAllocator = nullptr;  // set at start-up, before the store exists
}

void DataSys_SetCoreAllocator(Qe::Allocator::ICoreAllocator* allocator) { gCoreAllocator = allocator; }

Qe::Allocator::ICoreAllocator* DataSys_GetCoreAllocator() {
    return gCoreAllocator ? gCoreAllocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

void* DataSys_Alloc(size_t size, const char* name, int32_t kind) {
    const unsigned flags = kind == kDataSysAlloc_Temporary ? Qe::Allocator::MEM_TEMP : Qe::Allocator::MEM_PERM;
    return DataSys_GetCoreAllocator()->Alloc(size, name, flags);
}

void DataSys_Free(void* block) {
    if (block) DataSys_GetCoreAllocator()->Free(block);
}

}  // namespace DataSystem
