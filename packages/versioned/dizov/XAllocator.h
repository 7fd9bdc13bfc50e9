#pragma once
// The category allocator: five heaps over the console's two arenas, one allocator per memory
// category (a core allocator for libraries and a resource allocator for engine resources), a
// small-object allocator that serves small requests before any heap, and the swap callbacks of
// the container categories that share the Mem1Container heap.
//
// It is made once per process (Instance) and never destroyed: objects torn down at exit may still
// give blocks back. The plain global operator new and delete stay the host's; game code always
// allocates with a category through the operators at the end of this file.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dizov/MemCategoryID.h"
#include "TwMalloc/ICoreAllocator.h"

namespace zt {
class IResourceAllocator;
}

namespace dizov {

class IHeap;

struct tHeapInfo {
    const char* mName;
    uint32_t mID;
    eHeapType mHeapType;
    eMemType mMemType;
    void* mHeapBase;
    uint32_t mHeapSize;
    uint32_t mAllocSize;
    uint32_t mNumAllocs;
    uint32_t mNumFrees;
};

struct tMemStats {
    uint32_t mAllocSize;
    uint32_t mHighWaterSize;
    uint32_t mNumAllocs;
    uint32_t mNumFrees;
};

struct tCategoryInfo {
    const char* mName;
    MemCategoryID mMemCategoryID;
    uint32_t mLimit;  // recorded, not enforced
    uint32_t mMemFlagsMask;
    uint32_t mMemFlagsOR;
    tMemStats mMemStats[kMemType_Num];
    tMemStats mMemStatsSmallBlock;
};

// (heap name, requested size, second size, the heap's free bytes, user pointer, whether the
// general allocator asked).
using AllocFailureFunction = void (*)(const char* pHeapName, uint32_t nSize, uint32_t nSize2, uint32_t nFree,
                                      void* pUserPtr, bool bFromGeneralAllocator);

class IMemoryLog {
public:
    virtual ~IMemoryLog() = default;
    virtual void Dump() = 0;
};

using SwapCallback = void (*)();

// Told of every block a category allocator hands out (category, the caller's tag or null, the
// size asked for) and of every block given back, on the allocating thread and before a freed
// block can be reused. The heaps keep no tags; this is how tools and tests account for them.
// Nothing in the game installs one.
class IAllocationObserver {
public:
    virtual ~IAllocationObserver() = default;
    virtual void OnAlloc(MemCategoryID category, const char* pName, uint32_t size, const void* pBlock) = 0;
    virtual void OnFree(const void* pBlock) = 0;
};

class XAllocator {
public:
    class Internal;

    static XAllocator* Instance();  // made on first use, in static storage
    static XAllocator* Get();       // null until made

    XAllocator();
    virtual ~XAllocator();
    XAllocator(const XAllocator&) = delete;
    XAllocator& operator=(const XAllocator&) = delete;

    Qe::Allocator::ICoreAllocator* GetCoreAllocator(MemCategoryID category);
    zt::IResourceAllocator* GetResourceAllocator(MemCategoryID category);  // the same object's resource side
    Qe::Allocator::ICoreAllocator* GetDefaultCoreAllocator();

    // Installs this allocator as the process default, the engine's default resource allocator and
    // the engine's memory functions; may be called again at any time.
    void SetAsDefaultAllocator();
    void UnsetAsDefaultAllocator();

    // Container categories: registering appends to the category's two lists (false when a list
    // cannot grow). Swapping a category in first swaps every other category out.
    bool RegisterContainerCategorySwapCallbacks(MemCategoryID category, SwapCallback pSwapIn, SwapCallback pSwapOut);
    void SwapInContainerCategory(MemCategoryID category);
    void SwapOutContainerCategory(MemCategoryID category);

    void Free(void* pBlock);                      // any block of any category; null does nothing
    uint32_t GetBlockSize(const void* pBlock);   // whole block size; only for blocks of this allocator

    // Nothing installs these by default; a failed allocation then simply yields null.
    void SetAllocFailureFunction(AllocFailureFunction pFunction, void* pUserPtr);
    void SetMemoryLog(IMemoryLog* pLog);
    // One observer at a time; null removes it. The caller keeps it alive until it is removed.
    void SetAllocationObserver(IAllocationObserver* pObserver);

    uint32_t GetNumHeaps() const;
    const tHeapInfo* GetHeapInfo(uint32_t heapId) const;  // null past the last heap
    uint32_t GetNumCategories() const;
    const tCategoryInfo* GetCategoryInfo(MemCategoryID category) const;
    bool IsSmallBlock(const void* pBlock) const;  // the block lies in the small-object region

private:
    Internal* mImpl;
};

// Frees what a category allocation returned, by address alone.
void Free(void* pBlock);

// Destroys an object made with a category operator new and gives its memory back.
template <typename T> void Delete(T* pObject) {
    if (!pObject) return;
    void* block = pObject;
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(pObject);  // the complete object
    pObject->~T();
    Free(block);
}

}  // namespace dizov

// Category-taking allocation. All return null on failure, so a new-expression that fails
// constructs nothing. The debug flags, file and line of the container-library forms are ignored.
void* operator new(size_t size, const char* pName, unsigned int flags, Qe::Allocator::ICoreAllocator* pAllocator) noexcept;
void* operator new(size_t size, dizov::MemCategoryID category, const char* pName, unsigned int flags) noexcept;
void* operator new[](size_t size, dizov::MemCategoryID category, const char* pName, unsigned int flags) noexcept;
void* operator new[](size_t size, dizov::MemCategoryID category, const char* pName, unsigned int flags,
                     unsigned int alignment, unsigned int alignmentOffset) noexcept;
void* operator new[](size_t size, const char* pName, int flags, unsigned int debugFlags, const char* pFile,
                     int line) noexcept;
void* operator new[](size_t size, size_t alignment, size_t alignmentOffset, const char* pName, int flags,
                     unsigned int debugFlags, const char* pFile, int line) noexcept;

void* DIzov_QESTL_Category_Alloc(size_t size, uint32_t categoryIndex, const char* pName, unsigned int flags);
void* DIzov_QESTL_Category_AlignAlloc(size_t size, uint32_t categoryIndex, size_t alignment, size_t alignmentOffset,
                                      const char* pName, unsigned int flags);
void DIzov_QESTL_Category_Free(void* pBlock, size_t size, uint32_t categoryIndex);
