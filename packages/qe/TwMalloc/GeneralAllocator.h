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
    using AssertionFailureFunction = void (*)(const char* pExpression, void* pContext);
    using TraceFunction = void (*)(const char* pText, void* pContext);
    using InitCallbackFunction = void (*)(GeneralAllocator* pAllocator, bool bStarting, void* pContext);

    // One entry of the process-wide list of functions told when an allocator starts (after its
    // first Init) and stops (in Shutdown). The node stays the caller's and must outlive its
    // registration.
    struct InitCallbackNode {
        InitCallbackFunction mpFunction;
        void* mpContext;
        InitCallbackNode* mpNext;
    };
    static void AddInitCallback(InitCallbackNode* pNode);
    static bool RemoveInitCallback(InitCallbackNode* pNode);  // false when it was not registered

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
    // The chunk size (inline: heaps ask it for every block they count).
    size_t GetBlockSize(const void* p, bool bUsableSize = false) const {
        (void)bUsableSize;
        return reinterpret_cast<const Chunk*>(static_cast<const uint8_t*>(p) - 8)->mnSize & 0x7FFFFFF8u;
    }
    size_t GetLargestFreeBlock(bool bClearCache = false);

    bool AddCore(void* pCore, size_t nCoreSize, bool bShouldFreeCore = false, bool bShouldTrimCore = false,
                 CoreFreeFunction pCoreFreeFunction = nullptr, void* pCoreFreeFunctionContext = nullptr);
    size_t TrimCore(size_t nPadding = 0);

    void SetOption(int option, int64_t value);
    void SetMallocFailureFunction(MallocFailureFunction pFunction, void* pContext);
    // Kept for callers that set one; the default assertion function always stays.
    void SetAssertionFailureFunction(AssertionFailureFunction pFunction, void* pContext);
    // Where traces go (the report channel by default); null restores the default.
    void SetTraceFunction(TraceFunction pFunction, void* pContext);
    void Trace(const char* pText) const;
    // Traces the failed expression's text and a line feed, then stops through TwM_DebugBreak.
    static void AssertionFailureFunctionDefault(const char* pExpression, void* pContext);

    void SetName(const char* pName) { mpName = pName; }
    const char* GetName() const { return mpName; }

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

    // True when the heap is valid. A call made from inside a running validation (from a trace it
    // produced, say) answers true at once.
    bool ValidateHeap(HeapValidationLevel level = kHeapValidationLevelFull) const;
    // The number of failed checks at `level` (0: valid); the first failure's error code (GAError)
    // goes to *pFirstError, which is left alone when nothing fails.
    int CheckState(HeapValidationLevel level, int32_t* pFirstError = nullptr) const;
    // The start of the block in use that `p` names (the address itself for kAddressTypeSpecified),
    // or null.
    const void* ValidateAddress(const void* p, int32_t addressType = kAddressTypeAllocated) const;

    // A text of the chunk of block `p`, parts separated by the field delimiter (tab):
    // "addr: 0x%08x", "size: %10u (%8x)", "data: <preview>", "attr: ..." for internal or mapped
    // chunks, " " for a chunk that is not in use; then, with bAppendRecordDelimiter, a line feed.
    // Each part only when it fits. Returns the characters written.
    virtual size_t DescribeChunk(const void* p, char* pBuffer, size_t nCapacity, bool bAppendRecordDelimiter = true) const;

    uint32_t GetMaxFastBinChunkSize() const { return mnMaxFastBinChunkSize & ~1u; }
    const void* GetHighFence() const { return mpHighFence; }
    bool IsInFastBin(const void* p) const;  // for tests of placement

protected:
    void Lock() const {
        if (mpMutex) OSLockMutex(mpMutex);
    }
    void Unlock() const {
        if (mpMutex) OSUnlockMutex(mpMutex);
    }
    // The heap checks behind ValidateHeap, run with the lock held and the nesting guard set.
    virtual bool ValidateHeapInternal(HeapValidationLevel level) const;
    // The parts of DescribeChunk common to every allocator, appended at pBuffer[n].
    size_t DescribeChunkParts(const void* p, char* pBuffer, size_t nCapacity, size_t n) const;
    // Calls pFunction for every chunk of every core block in address order (the top and fast-bin
    // chunks count as not in use) until it returns false; false when the chain is broken.
    bool WalkBlocks(bool (*pFunction)(const void* pBlock, bool bInUse, void* pContext), void* pContext) const;
    static size_t AppendPart(char* pBuffer, size_t nCapacity, size_t n, const char* pFormat, ...)
        __attribute__((format(printf, 4, 5)));

    uint8_t mcTraceFieldDelimiter = '\t';
    uint8_t mcTraceRecordDelimiter = '\n';

private:
    friend struct GeneralAllocatorLock;
    struct CheckTally;
    bool ChunkSpanOk(const Chunk* c) const;
    void CheckChunk(const Chunk* c, CheckTally& t) const;
    void CheckFreeChunk(const Chunk* c, CheckTally& t) const;
    void CheckUsedChunk(const Chunk* c, CheckTally& t) const;
    void CheckFullWalk(CheckTally& t, size_t nFreeInBins) const;
    void RunInitCallbacks(bool bStarting);
    Chunk* BinAt(int i) { return &mBinHeads[i]; }
    const Chunk* BinAt(int i) const { return &mBinHeads[i]; }
    Chunk* ChunkAt(uint32_t link) const;
    Chunk* CheckedChunkAt(uint32_t link) const;
    uint32_t LinkOf(const Chunk* c) const;
    Chunk* FastNext(const Chunk* c) const;
    uint32_t FastLinkOf(const Chunk* c) const;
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
    void FreeTail(Chunk* c, uint32_t nb);
    bool FreeCore(CoreBlock* b, bool bShutdown);
    void AddCoreLocked(void* pCore, size_t size, bool bShouldFree, bool bShouldFreeOnShutdown, bool bShouldTrim,
                       CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext);
    bool AddSystemCore(size_t nNeeded);  // a new top of at least nNeeded bytes of core
    void* TakeTopStart(uint32_t nb);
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
    uint8_t* mpConsoleBase = nullptr;  // where console address 0 lies, for the bin links
    mutable int32_t mnCheckChunkReentrancyCount = 0;
    mutable bool mbHeapValidationActive = false;
    int32_t mnMMapCount = 0;  // mapped allocation is never performed: these stay 0
    uint32_t mnMMapMallocTotal = 0;
    MallocFailureFunction mpMallocFailureFunction = nullptr;
    void* mpMallocFailureFunctionContext = nullptr;
    uint32_t mnMaxMallocFailureCount = 256;
    AssertionFailureFunction mpAssertionFailureFunction = AssertionFailureFunctionDefault;
    void* mpAssertionFailureFunctionContext = this;
    TraceFunction mpTraceFunction = nullptr;  // null: TraceFunctionDefault
    void* mpTraceFunctionContext = nullptr;
    Chunk* mpInitialTopChunk = nullptr;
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
    const char* mpName = nullptr;
    int8_t mNotifyInitState = 0;  // 1 once the init callbacks were told of the start
};

}  // namespace Qe::Allocator
