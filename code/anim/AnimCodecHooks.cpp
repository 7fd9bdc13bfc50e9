#include "code/anim/AnimCodecHooks.h"

#include "AnimCodecs/CodecSupport.h"
#include "TwMalloc/ICoreAllocator.h"

namespace Vyk {

void* UserAnimCodecAlloc(uint32_t bytes, const char* name) {
    return ANIM_CODEC::AnimCategoryAllocator()->Alloc(bytes, name, 1, 16, 0);
}

void UserAnimCodecFree(void* memory, uint32_t bytes) {
    if (memory) ANIM_CODEC::AnimCategoryAllocator()->Free(memory, bytes);
}

}  // namespace Vyk
