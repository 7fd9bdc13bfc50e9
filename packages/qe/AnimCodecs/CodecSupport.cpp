#include "AnimCodecs/CodecSupport.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace ANIM_CODEC {

Qe::Allocator::ICoreAllocator* AnimCategoryAllocator() {
    dizov::XAllocator* categories = dizov::XAllocator::Get();
    Qe::Allocator::ICoreAllocator* a = categories ? categories->GetCoreAllocator(dizov::kMemCategory_Anim) : nullptr;
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

}  // namespace ANIM_CODEC
