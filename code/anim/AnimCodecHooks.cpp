#include "code/anim/AnimCodecHooks.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk {

namespace {
Qe::Allocator::ICoreAllocator* CodecAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}
}  // namespace

void* UserAnimCodecAlloc(uint32_t bytes, const char* name) { return CodecAllocator()->Alloc(bytes, name, 1, 16, 0); }

void UserAnimCodecFree(void* memory, uint32_t bytes) {
    if (memory) CodecAllocator()->Free(memory, bytes);
}

}  // namespace Vyk
