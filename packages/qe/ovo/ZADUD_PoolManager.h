#pragma once
// Size-class pool allocators of the UI runtime. Blocks come in classes of 4 bytes, each class with
// a last-in-first-out free list; pools are carved upwards and kept until the manager goes; blocks
// above the largest class go to the host. Every byte comes from the host's callbacks (console
// memory), so the links inside free blocks are 32-bit console addresses and a block of 4 bytes
// still holds one.

#include <cstddef>
#include <cstdint>

struct _ZADUD_MemPool {
    _ZADUD_MemPool* mpNextPool;  // older pool
    uint32_t mnPoolSize;         // usable bytes after this header
    uint32_t mnPoolFree;         // bytes not carved yet
    uint32_t mnHostSize;         // bytes taken from the host, header included

    uint8_t* Start() { return reinterpret_cast<uint8_t*>(this) + HeaderSize(); }
    uint32_t Used() const { return mnPoolSize - mnPoolFree; }
    bool PtrIsInThisPool(const void* p);
    _ZADUD_MemPool* GetNextPool() const { return mpNextPool; }
    static constexpr uint32_t HeaderSize() { return (sizeof(_ZADUD_MemPool) + 7u) & ~7u; }
};

class ZADUD_PoolManager {
public:
    // Blocks are carved at 8-byte boundaries so that anything holding a host pointer stays
    // aligned; classes are still multiples of 4.
    static constexpr uint32_t kCarveAlignment = 8;
    static constexpr uint32_t kOutsideHeaderSize = 8;  // {next, previous} console addresses

    // Offsets are byte offsets inside a free block. A manager whose free-list array the host
    // could not give is not `IsValid` and serves nothing.
    ZADUD_PoolManager(uint32_t firstPoolSize, uint32_t overflowPoolSize, uint32_t minimumSize, uint32_t maximumSize,
                      uint32_t nextOffset, bool storeFreeBlockSize, uint32_t sizeOffset, bool trackOutside);
    virtual ~ZADUD_PoolManager();  // returns the array, every pool and every tracked block
    ZADUD_PoolManager(const ZADUD_PoolManager&) = delete;
    ZADUD_PoolManager& operator=(const ZADUD_PoolManager&) = delete;

    static void* operator new(size_t size) noexcept;  // the host's permanent memory; null when out
    static void operator delete(void* memory, size_t size) noexcept;

    bool IsValid() const { return mpaFirstFreeBySize != nullptr; }
    void* Allocate(uint32_t size);               // null only when the host has no memory left
    int Deallocate(void* memory, uint32_t size);  // 1: back on a free list, 0: back to the host
    uint32_t ToNextValidSize(uint32_t size) const;

    void* GetFirstOutsideAllocation() const;  // tracked managers only
    void* GetNextOutsideAllocation(const void* block) const;

    _ZADUD_MemPool* GetFirstPool() const { return mpFirstPool; }
    uint32_t GetMaxSizeAllocation() const { return mnMaxSizeAllocation; }
    uint32_t GetMinimumAllocationSize() const { return mnMinimumAllocationSize; }
    int32_t GetItemsAllocated() const { return mnItemsAllocated; }
    int32_t GetItemsFreed() const { return mnItemsFreed; }
    uint32_t GetAllocationCount() const { return mnAllocations; }  // every block handed out since creation
    bool GetStoreFreeBlockSize() const { return mbStoreFreeBlockSize; }
    uint32_t GetOffsetToStoreSize() const { return mnOffsetToStoreSize; }

protected:
    void* ConsumeFreeBlockBySize(uint32_t size);
    void AddFreeBlockBySize(void* block, uint32_t size);
    _ZADUD_MemPool* SetupPool(uint32_t hostSize);
    static void* ConsumeBytes(_ZADUD_MemPool* pool, uint32_t size);

private:
    uint32_t* mpaFirstFreeBySize;  // console address of each class's first free block
    _ZADUD_MemPool* mpFirstPool;   // newest first
    uint32_t mnOverflowPoolSize;
    uint32_t mnAllocations = 0;
    uint32_t mnMaxSizeAllocation;
    uint32_t mnOffsetToStoreNext;
    uint32_t mnOffsetToStoreSize;
    uint32_t mnMinimumAllocationSize;
    bool mbStoreFreeBlockSize;
    bool mbTrackOutsideAllocations;
    uint32_t mpFirstOutSideAllocation;  // console address of the first header
    int32_t mnItemsAllocated;           // live blocks
    int32_t mnItemsFreed;               // blocks on free lists
};

class OvoValue;

// The pool of collected values. In a live value the word at the flag-word offset has its top bit
// (`mbIsAllocated`) set; in a free block it holds the block size with that bit clear and the
// free-list link lies where the virtual table pointer was. A walk over a pool tells values from
// holes by that word alone.
class OvoValueGC_PoolManager : public ZADUD_PoolManager {
public:
    static void StaticInitialize();  // the smallest and largest value sizes from the size table
    OvoValueGC_PoolManager(uint32_t firstPoolSize, uint32_t overflowPoolSize);

    void* AllocateOvoValueGC(uint32_t size);
    void DeallocateOvoValueGC(void* value, uint32_t size);
    OvoValue* GetFirstOvoValue() const;  // pools newest first, then the outside blocks
    OvoValue* GetNextOvoValue(const OvoValue* value) const;
    OvoValue** GetAllAllocatedOvoValues(int32_t* count) const;  // from pfnMemAlloc; null when out
    static void ReleaseAllocatedOvoValuesArray(OvoValue** values, int32_t count);

private:
    OvoValue* FindInPools(_ZADUD_MemPool* pool, uint32_t offset) const;
    static uint32_t sMinSize;
    static uint32_t sMaxSize;
};

// Both are used under the runtime lock (`gOvoSimThreadMutex`); the pools themselves take no lock.
extern ZADUD_PoolManager* gpNonGCPoolManager;
extern OvoValueGC_PoolManager* gpGCPoolManager;

// Makes both managers: false when the host could not give them (none is left half made).
bool OvoAllocatorInitialize(uint32_t gcInitial, uint32_t gcOverflow, uint32_t nonGcInitial, uint32_t nonGcOverflow);
void OvoAllocatorShutdown();

// Non-collected blocks that remember their size in the word before them.
void* OvoNonGCAllocSaveSize(uint32_t size);
void OvoNonGCFreeSavedSize(void* memory);
