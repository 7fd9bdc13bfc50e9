#pragma once
// Memory categories as the heaps see them: the category's index and the allocation flags that
// reach a heap. The category table itself belongs to the category allocator.

#include <cstdint>

namespace dizov {

struct MemCategoryID {
    explicit constexpr MemCategoryID(uint32_t catId = 0xFFFFFFFFu) : mCatId(catId) {}
    uint32_t mCatId;  // index in the category table
};

inline constexpr uint32_t kMemCategoryID_Undefined = 0xFFFFFFFFu;

enum : uint32_t {
    kMemFlag_Clear = 0x100,
    kMemFlag_NoFailureCall = 0x200,  // a heap that fails returns null without its own notification
    kMemFlag_NoSmallBlock = 0x400,
    kMemFlag_Mem1 = 0x800,
    kMemFlag_Array = 0x1000000,
};

}  // namespace dizov
