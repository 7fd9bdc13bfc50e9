#pragma once
// The boundary-tag heap under every heap of the game: bins by chunk size, fast bins for small
// chunks, a top chunk carved from its ends, and a high fence that keeps long-lived (high) and
// short-lived (low) blocks at opposite ends of the free space.
//
// Chunks live in console memory. Their headers keep the console's 32-bit layout: prior size,
// size with flag bits, and two bin links that are console addresses, so the minimum chunk is
// 16 bytes and a block starts 8 bytes after its chunk. Link values below 64 KiB (low memory,
// never part of a heap) name the allocator's own bin heads.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/os/OSSync.h"

namespace Qe::Allocator {

class GeneralAllocator {
public:
    struct Chunk {
        uint32_t mnPriorSize;  // size of the previous chunk while it is free
        uint32_t mnSize;       // size | flag bits
        uint32_t mpPrevChunk;  // bin links (free chunks only), console addresses
        uint32_t mpNextChunk;
    };
    static_assert(sizeof(Chunk) == 16);

    using CoreFreeFunction = void (*)(GeneralAllocator* pAllocator, void* pCore, size_t nSize, void* pContext);
    using MallocFailureFunction = bool (*)(GeneralAllocator* pAllocator, size_t nMallocRequestedSize,
                                           size_t nAllocatorRequestedSize, void* pContext);

    // Records at the start of each block of core. Native-sized: the first chunk follows it at the
    // next multiple of 16.
    struct CoreBlock {
        uint8_t* mpCore;
        uint32_t mnSize;
        uint32_t mnReservedSize;
        bool mbMMappedMemory;
        bool mbShouldFree;
        bool mbShouldFreeOnShutdown;
        bool mbShouldTrim;
        CoreFreeFunction mpCoreFreeFunction;
        void* mpCoreFreeFunctionContext;
        CoreBlock* mpPrevCoreBlock;
        CoreBlock* mpNextCoreBlock;
    };

    enum : uint32_t {
        kAllocFlagHigh = 0x1,
        kAllocFlagEndFit = 0x2,
        kAllocFlagAlignedExactFit = 0x4,
        kAllocFlagRetried = 0x40000000,
    };

    enum Option : int32_t {
        kOptionNone = 0,
        kOptionMutex = 1,
        kOptionHighFence = 2,
        kOptionSystemAlloc = 3,
        kOptionNewCoreSize = 4,
        kOptionCoreIncrementSize = 5,
        kOptionMaxFastBinDataSize = 6,
        kOptionTrimThreshold = 7,
        kOptionTopPad = 8,
        kOptionMMapThreshold = 9,
        kOptionMMapMaxAllowed = 10,
        kOptionMMapTopDown = 11,
        kOptionTraceInternalMemory = 12,
        kOptionMaxMallocFailureCount = 13,
    };

    static constexpr uint32_t kMinChunkSize = 16;
    static constexpr uint32_t kSmallRequestLimit = 512;  // chunk sizes below this have exact bins
    static constexpr int kNumFastBins = 10;
    static constexpr int kNumBins = 128;

    GeneralAllocator(void* pCore = nullptr, size_t nCoreSize = 0, bool bShouldFreeCore = false,
                     bool bShouldTrimCore = false, CoreFreeFunction pCoreFreeFunction = nullptr,
                     void* pCoreFreeFunctionContext = nullptr);
    virtual ~GeneralAllocator();
    GeneralAllocator(const GeneralAllocator&) = delete;
    GeneralAllocator& operator=(const GeneralAllocator&) = delete;

    bool Init(void* pCore = nullptr, size_t nCoreSize = 0, bool bShouldFreeCore = false, bool bShouldTrimCore = false,
              CoreFreeFunction pCoreFreeFunction = nullptr, void* pCoreFreeFunctionContext = nullptr);
    bool Shutdown();

    void* Malloc(size_t nSize, int nAllocationFlags = 0);
    void* MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset = 0, int nAllocationFlags = 0);
    void* Realloc(void* p, size_t nNewSize, int nAllocationFlags = 0);
    void* Calloc(size_t nElementCount, size_t nElementSize, int nAllocationFlags = 0);
    void Free(void* p);

    size_t GetUsableSize(const void* p) const;  // 0 for null or a free block
    size_t GetBlockSize(const void* p, bool bUsableSize = false) const;  // the chunk size
    size_t GetLargestFreeBlock(bool bClearCache = false);

    bool AddCore(void* pCore, size_t nCoreSize, bool bShouldFreeCore = false, bool bShouldTrimCore = false,
                 CoreFreeFunction pCoreFreeFunction = nullptr, void* pCoreFreeFunctionContext = nullptr);
    size_t TrimCore(size_t nPadding = 0);

    void SetOption(int option, int64_t value);
    void SetMallocFailureFunction(MallocFailureFunction pFunction, void* pContext);

    enum HeapValidationLevel : int32_t {
        kHeapValidationLevelNone = 0,
        kHeapValidationLevelBasic = 1,   // the allocator's own settings
        kHeapValidationLevelDetail = 2,  // fast bins, bins, bitmap, links
        kHeapValidationLevelFull = 3,    // every chunk of every core block, boundary tags included
    };
    enum AddressType : int32_t {
        kAddressTypeSpecified = -1,  // any address inside a core block
        kAddressTypeOwned = 0,       // any address inside a block in use
        kAddressTypeAllocated = 1,   // exactly the start of a block in use
    };

    bool ValidateHeap(HeapValidationLevel level = kHeapValidationLevelFull) const;  // true when valid
    // The start of the block in use that `p` names (the address itself for kAddressTypeSpecified),
    // or null.
    const void* ValidateAddress(const void* p, int32_t addressType = kAddressTypeAllocated) const;

    uint32_t GetMaxFastBinChunkSize() const { return mnMaxFastBinChunkSize & ~1u; }
    const void* GetHighFence() const { return mpHighFence; }
    bool IsInFastBin(const void* p) const;  // for tests of placement

protected:
    void Lock() const;
    void Unlock() const;

private:
    friend struct GeneralAllocatorLock;
    Chunk* BinAt(int i) { return &mBinHeads[i]; }
    const Chunk* BinAt(int i) const { return &mBinHeads[i]; }
    Chunk* ChunkAt(uint32_t link) const;
    uint32_t LinkOf(const Chunk* c) const;
    void Unlink(Chunk* c);
    void InsertFront(Chunk* bin, Chunk* c);  // at the mpNextChunk end
    void PlaceInBin(Chunk* c);
    void SetTop(Chunk* c);
    bool Suits(const Chunk* c, uint32_t nb, bool bHigh) const;
    void* MallocInternal(size_t nSize, int flags);
    void* MallocOnce(uint32_t nb, bool bHigh);
    void* SplitAndReturn(Chunk* victim, uint32_t nb, bool bSmall);
    void FreeInternal(void* p);
    Chunk* FreeChunk(Chunk* c);  // coalesce and place; returns the merged chunk
    bool FreeCore(CoreBlock* b, bool bShutdown);
    void FindAndSetNewTopChunk();
    void ClearFastBins();
    void* MallocAlignedInternal(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int flags);
    void* ReallocInternal(void* p, size_t nNewSize, int flags);
    bool ChunkBelongs(const Chunk* c) const;
    const CoreBlock* CoreBlockOf(const void* p) const;

    bool mbInitialized = false;
    uint32_t mnMaxFastBinChunkSize = 0;  // bit 0x1: some fast bin may hold chunks
    std::array<Chunk*, kNumFastBins> mpFastBinArray{};
    std::array<Chunk, kNumBins> mBinHeads{};  // bin 1: unsorted, and the pseudo top (size 0)
    std::array<uint32_t, 4> mBinBitmap{};
    Chunk* mpTopChunk = nullptr;
    Chunk* mpLastRemainderChunk = nullptr;
    CoreBlock mHeadCoreBlock{};
    uint8_t* mpHighFence = nullptr;  // null: no high/low separation
    bool mbHighFenceInternallyDisabled = false;
    bool mbSystemAllocEnabled = true;
    MallocFailureFunction mpMallocFailureFunction = nullptr;
    void* mpMallocFailureFunctionContext = nullptr;
    uint32_t mnMaxMallocFailureCount = 256;
    uint32_t mnTrimThreshold = 0x40000;
    uint32_t mnTopPad = 0x10000;
    uint32_t mnPageSize = 4096;
    uint32_t mnNewCoreSize = 0x800000;
    uint32_t mnCoreIncrementSize = 0x200000;
    uint32_t mnMMapThreshold = 0x20000;
    int32_t mnMMapMaxAllowed = 0x10000;
    bool mbMMapTopDown = false;
    bool mbTraceInternalMemory = false;
    OSMutex* mpMutex = nullptr;  // null while thread safety is off
    OSMutex mpMutexData{};
};

}  // namespace Qe::Allocator
