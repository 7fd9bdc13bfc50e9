#pragma once
// Memory categories as the heaps see them: the category's index and the allocation flags that
// reach a heap. The category table itself is in MemCategoryMap.h.

#include <concepts>
#include <cstdint>

namespace dizov {

uint32_t GetMemCategoryIndex(const char* pName);  // the Default category's 0 for an unknown name

struct MemCategoryID {
    constexpr MemCategoryID() : mCatId(0xFFFFFFFFu) {}
    explicit constexpr MemCategoryID(uint32_t catId) : mCatId(catId) {}
    // By name; a template so that MemCategoryID(0) stays an index.
    template <std::same_as<char> Char>
    explicit MemCategoryID(const Char* pName) : mCatId(GetMemCategoryIndex(pName)) {}
    constexpr bool operator==(const MemCategoryID&) const = default;
    uint32_t mCatId;  // index in the category table
};

inline constexpr uint32_t kMemCategoryID_Undefined = 0xFFFFFFFFu;
inline constexpr MemCategoryID kMemCategoryID_Default{0};

enum : uint32_t {
    kMemFlag_Clear = 0x100,          // the block is zero-filled after a successful allocation
    kMemFlag_NoFailureCall = 0x200,  // a heap that fails returns null without its own notification
    kMemFlag_NoSmallBlock = 0x400,   // the small-object allocator is not tried
    kMemFlag_Mem1 = 0x800,           // the MEM1 heap serves instead of the category's heap
    kMemFlag_Array = 0x1000000,      // set by the array forms of operator new; no heap reads it
};

enum eHeapType : uint32_t {
    kHeapType_Default = 0,
    kHeapType_StompDetectLite = 1,
    kHeapType_MEM1 = 2,
    kHeapType_MEM2 = 3,
    kHeapType_Num = 4,
};

enum eMemType : uint32_t {
    kMemType_Heap = 0,
    kMemType_Num = 1,
};

}  // namespace dizov
