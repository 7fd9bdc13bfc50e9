#pragma once
// The general allocator with debugging: fills that show new, freed and overrun memory, a guard
// area after every block that is checked when the block is freed, and an optional delayed free
// that keeps freed blocks filled for a while so that writes after free are caught.
//
// A block's debug area sits at the end of its usable space, read backwards from the end: a 16-bit
// total length of the area, then records, each ending in its 16-bit id and 16-bit data length
// (id first) after its data. The guard is record 11, its data the guard fill.

#include <cstddef>
#include <cstdint>

#include "TwMalloc/GeneralAllocator.h"

namespace Qe::Allocator {

class GeneralAllocatorDebug : public GeneralAllocator {
public:
    enum : uint32_t { kDebugDataFlagGuard = 0x800 };
    enum : uint16_t { kDebugDataIdGuard = 11 };
    enum DelayedFreePolicy : int32_t {
        kDelayedFreePolicyNone = 0,
        kDelayedFreePolicyCount = 1,   // keep at most `value` blocks
        kDelayedFreePolicyVolume = 2,  // keep at most `value` bytes of chunks
    };
    static constexpr uint8_t kFillFree = 0xDD;
    static constexpr uint8_t kFillDelayedFree = 0xDE;
    static constexpr uint8_t kFillNew = 0xCD;
    static constexpr uint8_t kFillGuard = 0xAB;
    static constexpr size_t kGuardCheckLength = 64;
    static constexpr size_t kDelayedFillCheckStart = 16;  // past the chunk header and its list link
    static constexpr size_t kDelayedFillCheckLength = 256;

    using TraceFunction = void (*)(const char* pText, void* pContext);

    explicit GeneralAllocatorDebug(void* pCore = nullptr, size_t nCoreSize = 0);
    ~GeneralAllocatorDebug() override;

    void SetDebugDataFlags(uint32_t flags) { mnDebugDataFlags = flags; }
    void SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum);
    void SetDelayedFreePolicy(DelayedFreePolicy policy, int32_t value);
    void SetTraceFunction(TraceFunction pFunction, void* pContext);

    void* Malloc(size_t nSize, int nAllocationFlags = 0);
    void* MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset = 0, int nAllocationFlags = 0);
    void* Calloc(size_t nElementCount, size_t nElementSize, int nAllocationFlags = 0);
    void* Realloc(void* p, size_t nNewSize, int nAllocationFlags = 0);  // always moves, so stale pointers show
    void Free(void* p);
    size_t GetUsableSize(const void* p) const;  // what the caller asked for room for
    size_t GetDebugDataLength(const void* p) const;  // the block's debug area, 0 without one
    // Frees delayed blocks the policy no longer keeps (all of them for kDelayedFreePolicyNone),
    // checking each one's fill first.
    void ClearDelayedFreeList(DelayedFreePolicy policy, int32_t value);
    uint32_t GetDelayedFreeListSize() const { return mDelayedFreeListSize; }
    // A one-line description of the block's chunk: address, size, a data preview.
    size_t DescribeChunk(const void* p, char* pBuffer, size_t nCapacity) const;

private:
    void* Finish(void* p, size_t nSize, size_t nDebugArea);
    size_t GuardSizeFor(size_t nSize) const;
    bool VerifyGuard(const void* p) const;
    void ReallyFree(void* p);
    void Trace(const char* pText) const;

    uint32_t mnDebugDataFlags = kDebugDataFlagGuard;
    float mfGuardSizeRatio = 0.0f;
    uint32_t mnMinGuardSize = 8;
    uint32_t mnMaxGuardSize = 10000;
    DelayedFreePolicy mDelayedFreePolicy = kDelayedFreePolicyNone;
    int32_t mDelayedFreePolicyValue = 0;
    void* mpDelayedHead = nullptr;  // oldest delayed block; each links to the next through its first word
    void* mpDelayedTail = nullptr;
    uint32_t mDelayedFreeListSize = 0;
    uint32_t mDelayedFreeVolume = 0;
    TraceFunction mpTraceFunction = nullptr;
    void* mpTraceFunctionContext = nullptr;
};

}  // namespace Qe::Allocator
