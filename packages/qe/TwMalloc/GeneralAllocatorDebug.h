#pragma once
// The general allocator with debugging: fills that show new, freed and overrun memory, a guard
// area after every block that is checked when the block is freed, records of each allocation's
// name, place, flags and call stack, allocation metrics, checks of the pointers it is handed, and
// an optional delayed free that keeps freed blocks filled for a while (by count, volume or time)
// so that writes after free are caught.
//
// A block's debug area sits at the end of its usable space, read backwards from the end: a 16-bit
// total length of the area, then records, each ending in its 16-bit id and 16-bit data length
// (id first) after its data. The guard is record 11, the first in memory, right after the
// caller's bytes, and takes up the block's slack.

#include <cstddef>
#include <cstdint>

#include "TwMalloc/GeneralAllocator.h"

namespace Qe::Allocator {

class GeneralAllocatorDebug : public GeneralAllocator {
public:
    enum DebugDataId : uint16_t {
        kDebugDataIdName = 1,            // the allocation's name, NUL-terminated
        kDebugDataIdPlace = 2,           // 32-bit line, then the file name, NUL-terminated
        kDebugDataIdCallStack = 3,       // return addresses (native pointers), innermost first
        kDebugDataIdAllocationFlags = 4, // the request's 32-bit allocation flags
        kDebugDataIdGroup = 5,           // the 32-bit group id current at allocation
        kDebugDataIdGuard = 11,          // the guard fill
    };
    // Which records new blocks get: bit (1 << id).
    enum : uint32_t {
        kDebugDataFlagName = 1u << kDebugDataIdName,
        kDebugDataFlagPlace = 1u << kDebugDataIdPlace,
        kDebugDataFlagCallStack = 1u << kDebugDataIdCallStack,
        kDebugDataFlagAllocationFlags = 1u << kDebugDataIdAllocationFlags,
        kDebugDataFlagGroup = 1u << kDebugDataIdGroup,
        kDebugDataFlagGuard = 1u << kDebugDataIdGuard,  // 0x800
        kDebugDataFlagsDefault = kDebugDataFlagName | kDebugDataFlagPlace | kDebugDataFlagAllocationFlags | kDebugDataFlagGuard,
    };
    enum DelayedFreePolicy : int32_t {
        kDelayedFreePolicyNone = 0,
        kDelayedFreePolicyCount = 1,   // keep at most `value` blocks
        kDelayedFreePolicyVolume = 2,  // keep at most `value` bytes of chunks
        kDelayedFreePolicyTime = 3,    // keep blocks for `value` seconds of console time
    };
    enum MetricType : int32_t {
        kMetricTypeAll = 0,       // whole chunks
        kMetricTypeUser = 1,      // the bytes callers asked for
        kMetricTypeDebug = 2,     // debug areas with their length word
        kMetricTypeOverhead = 3,  // the rest: headers and rounding
        kMetricTypeCount = 4,
    };
    struct Metrics {
        uint64_t mnAllocCount;
        uint64_t mnFreeCount;
        uint64_t mnCurrentCount;
        uint64_t mnPeakCount;
        uint64_t mnCurrentVolume;
        uint64_t mnPeakVolume;
        uint64_t mnTotalVolume;  // of every allocation ever counted
    };
    static constexpr uint8_t kFillFree = 0xDD;
    static constexpr uint8_t kFillDelayedFree = 0xDE;
    static constexpr uint8_t kFillNew = 0xCD;
    static constexpr uint8_t kFillGuard = 0xAB;
    static constexpr size_t kGuardCheckLength = 64;
    static constexpr size_t kDelayedFillCheckStart = 16;      // chunk offset: past the header and list links
    static constexpr size_t kDelayedFillCheckStartTime = 20;  // and past the time stamp
    static constexpr size_t kDelayedFillCheckLength = 256;
    static constexpr size_t kMaxCallStackDepth = 16;
    static constexpr size_t kMaxRecordedText = 127;  // longer names and file names are cut

    explicit GeneralAllocatorDebug(void* pCore = nullptr, size_t nCoreSize = 0);
    ~GeneralAllocatorDebug() override;

    // The records every new block gets; also resets the next allocation's.
    void SetDebugDataFlags(uint32_t flags) { mnDebugDataFlags = mnNextDebugDataFlags = flags; }
    uint32_t GetDebugDataFlags() const { return mnDebugDataFlags; }
    // The records of the next allocation only.
    void SetNextDebugDataFlags(uint32_t flags) { mnNextDebugDataFlags = flags; }
    // The name and place of the next allocation only (the text is copied into the block).
    void SetNextAllocationName(const char* pName) { mpNextAllocationName = pName; }
    void SetNextAllocationPlace(const char* pFile, int nLine) {
        mpNextAllocationFile = pFile;
        mnNextAllocationLine = nLine;
    }
    void SetCurrentGroupId(int nGroupId) { mnCurrentGroupId = nGroupId; }
    int GetCurrentGroupId() const { return mnCurrentGroupId; }
    // Nested: pointer checks stay off until every disable has been matched by an enable.
    void SetPtrValidationEnabled(bool bEnabled) { mnPtrValidationDisabled += bEnabled ? -1 : 1; }

    void SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum);
    void SetDelayedFreePolicy(DelayedFreePolicy policy, int32_t value);

    void* Malloc(size_t nSize, int nAllocationFlags = 0);
    void* MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset = 0, int nAllocationFlags = 0);
    void* Calloc(size_t nElementCount, size_t nElementSize, int nAllocationFlags = 0);
    void* Realloc(void* p, size_t nNewSize, int nAllocationFlags = 0);  // always moves, so stale pointers show
    // A pointer that is not a live block of this allocator (or one already freed and held back)
    // is reported and left alone.
    void Free(void* p);
    size_t GetUsableSize(const void* p) const;  // what the caller asked for room for
    size_t GetDebugDataLength(const void* p) const;  // the block's debug area, 0 without one
    // Copies up to nCapacity bytes of record `id` of block p; returns the record's data length,
    // or 0 when the block has no such record.
    size_t GetDebugData(const void* p, uint16_t id, void* pBuffer, size_t nCapacity) const;
    // Frees delayed blocks the policy no longer keeps (all of them for kDelayedFreePolicyNone),
    // checking each one's fill first.
    void ClearDelayedFreeList(DelayedFreePolicy policy, int32_t value);
    uint32_t GetDelayedFreeListSize() const { return mDelayedFreeListSize; }
    uint32_t GetDelayedFreeVolume() const { return mDelayedFreeVolume; }

    void SetMetricsEnabled(bool bEnabled) { mbMetricsEnabled = bEnabled; }
    const Metrics& GetMetrics(MetricType type) const { return mAllocationMetrics[type]; }
    uint64_t GetAllocationCountHistorical() const { return mnAllocationCountHistorical; }

    // The base description, then "name: ", "loc: <file>, <line>", "flags:" with " high" and
    // " end-fit", and "stack: " with the recorded return addresses, as far as the block has them.
    size_t DescribeChunk(const void* p, char* pBuffer, size_t nCapacity, bool bAppendRecordDelimiter = true) const override;

protected:
    // The base checks, then the guard of every live block and the fill of every delayed one;
    // failures are traced.
    bool ValidateHeapInternal(HeapValidationLevel level) const override;

private:
    struct Request;
    void* Allocate(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags);
    size_t AreaFor(const Request& r) const;
    void Finish(void* p, const Request& r);
    size_t GuardSizeFor(size_t nSize) const;
    bool VerifyGuard(const void* p) const;
    bool VerifyDelayedFill(const void* p) const;
    bool IsDelayed(const void* p) const;
    bool CheckUserPointer(const void* p, const char* pWhere) const;
    void ReportFailure(const char* pMessage, const void* p, bool bDelayed) const;
    void CountMetrics(const void* p, bool bAllocation);
    void ReallyFree(void* p);
    void AppendDelayed(void* p);
    void* PopDelayed();
    uint32_t DelayedLink(const void* p) const;  // 0 for the list head
    uint8_t* DelayedAt(uint32_t link);

    bool mbInitializedDebug = false;
    uint32_t mnDebugDataFlags = kDebugDataFlagsDefault;
    uint32_t mnNextDebugDataFlags = kDebugDataFlagsDefault;
    const char* mpNextAllocationName = nullptr;
    const char* mpNextAllocationFile = nullptr;
    int mnNextAllocationLine = 0;
    int mnCurrentGroupId = 0;
    int mnPtrValidationDisabled = 0;
    float mfGuardSizeRatio = 0.0f;
    uint32_t mnMinGuardSize = 8;
    uint32_t mnMaxGuardSize = 10000;
    DelayedFreePolicy mDelayedFreePolicy = kDelayedFreePolicyNone;
    int32_t mDelayedFreePolicyValue = 0;
    // Delayed blocks in order of freeing, oldest at mpNextChunk of the head. Blocks link through
    // their chunk's bin-link words as console addresses; 0 names this head.
    Chunk mDelayedFreeChunkListHead{0, 16, 0, 0};
    uint32_t mDelayedFreeListSize = 0;
    uint32_t mDelayedFreeVolume = 0;
    bool mbMetricsEnabled = false;
    uint64_t mnAllocationCountHistorical = 0;
    Metrics mAllocationMetrics[kMetricTypeCount] = {};
};

}  // namespace Qe::Allocator
