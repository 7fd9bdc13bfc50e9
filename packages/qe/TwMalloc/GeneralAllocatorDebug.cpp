#include "TwMalloc/GeneralAllocatorDebug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/OSReport.h"
#include "ztcore/ConsoleAddress.h"

namespace Qe::Allocator {

namespace {

uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void WriteU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// The debug area of a live block: its total record length, and the guard's start and length.
struct DebugArea {
    size_t total = 0;
    const uint8_t* guard = nullptr;
    size_t guardLength = 0;
};

DebugArea ReadDebugArea(const uint8_t* block, size_t usable) {
    DebugArea a;
    if (usable < 2) return a;
    a.total = ReadU16(block + usable - 2);
    if (a.total + 2 > usable) {
        a.total = 0;  // damaged: treat as no records
        return a;
    }
    const uint8_t* end = block + usable - 2;
    if (a.total >= 4 && ReadU16(end - 4) == GeneralAllocatorDebug::kDebugDataIdGuard) {
        size_t length = ReadU16(end - 2);
        if (length + 4 <= a.total) {
            a.guard = end - 4 - length;
            a.guardLength = length;
        }
    }
    return a;
}

}  // namespace

GeneralAllocatorDebug::GeneralAllocatorDebug(void* pCore, size_t nCoreSize) : GeneralAllocator(pCore, nCoreSize) {}

GeneralAllocatorDebug::~GeneralAllocatorDebug() { ClearDelayedFreeList(kDelayedFreePolicyNone, 0); }

void GeneralAllocatorDebug::SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum) {
    mfGuardSizeRatio = ratio;
    mnMinGuardSize = minimum;
    mnMaxGuardSize = std::min<uint32_t>(maximum, 0xFFFF - 8);
}

void GeneralAllocatorDebug::SetDelayedFreePolicy(DelayedFreePolicy policy, int32_t value) {
    mDelayedFreePolicy = policy;
    mDelayedFreePolicyValue = value;
    ClearDelayedFreeList(policy, value);
}

void GeneralAllocatorDebug::SetTraceFunction(TraceFunction pFunction, void* pContext) {
    mpTraceFunction = pFunction;
    mpTraceFunctionContext = pContext;
}

void GeneralAllocatorDebug::Trace(const char* pText) const {
    if (!pText) return;
    if (mpTraceFunction) mpTraceFunction(pText, mpTraceFunctionContext);
    else OSReport("%s\n", pText);
}

size_t GeneralAllocatorDebug::GuardSizeFor(size_t nSize) const {
    size_t bySize = size_t(float(nSize) * mfGuardSizeRatio);
    return std::clamp<size_t>(bySize, mnMinGuardSize, std::max(mnMinGuardSize, mnMaxGuardSize));
}

void* GeneralAllocatorDebug::Finish(void* p, size_t nSize, size_t) {
    auto* block = static_cast<uint8_t*>(p);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    std::memset(block, kFillNew, nSize);
    size_t total = 0;
    if (mnDebugDataFlags & kDebugDataFlagGuard) {
        // The guard takes all the room between the data and the record header.
        size_t guardLength = std::min<size_t>(usable - nSize - 2 - 4, 0xFFFF - 4);
        std::memset(block + nSize, kFillGuard, guardLength);
        uint8_t* header = block + nSize + guardLength;
        WriteU16(header, kDebugDataIdGuard);
        WriteU16(header + 2, uint16_t(guardLength));
        total = guardLength + 4;
        // Any bytes left between the records and the length word belong to no record.
        std::memmove(block + usable - 2 - total, block + nSize, total);
    }
    WriteU16(block + usable - 2, uint16_t(total));
    return p;
}

void* GeneralAllocatorDebug::Malloc(size_t nSize, int nAllocationFlags) {
    size_t area = 2 + ((mnDebugDataFlags & kDebugDataFlagGuard) ? GuardSizeFor(nSize) + 4 : 0);
    if (nSize > 0x7FFF0000u) return nullptr;
    Lock();
    void* p = GeneralAllocator::Malloc(nSize + area, nAllocationFlags);
    if (p) Finish(p, nSize, area);
    Unlock();
    return p;
}

void* GeneralAllocatorDebug::MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags) {
    size_t area = 2 + ((mnDebugDataFlags & kDebugDataFlagGuard) ? GuardSizeFor(nSize) + 4 : 0);
    if (nSize > 0x7FFF0000u) return nullptr;
    Lock();
    void* p = GeneralAllocator::MallocAligned(nSize + area, nAlignment, nAlignmentOffset, nAllocationFlags);
    if (p) Finish(p, nSize, area);
    Unlock();
    return p;
}

void* GeneralAllocatorDebug::Calloc(size_t nElementCount, size_t nElementSize, int nAllocationFlags) {
    uint64_t total = uint64_t(nElementCount) * nElementSize;
    if ((nElementSize && total / nElementSize != nElementCount) || total > 0xFFFFFFFFu) return nullptr;
    void* p = Malloc(size_t(total), nAllocationFlags);
    if (p) std::memset(p, 0, size_t(total));
    return p;
}

void* GeneralAllocatorDebug::Realloc(void* p, size_t nNewSize, int nAllocationFlags) {
    if (!p) return Malloc(nNewSize, nAllocationFlags);
    void* q = Malloc(nNewSize, nAllocationFlags);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(nNewSize, GetUsableSize(p)));
    Free(p);
    return q;
}

size_t GeneralAllocatorDebug::GetDebugDataLength(const void* p) const {
    if (!p) return 0;
    return ReadDebugArea(static_cast<const uint8_t*>(p), GeneralAllocator::GetUsableSize(p)).total;
}

size_t GeneralAllocatorDebug::GetUsableSize(const void* p) const {
    size_t usable = GeneralAllocator::GetUsableSize(p);
    if (usable < 2) return 0;
    return usable - 2 - ReadDebugArea(static_cast<const uint8_t*>(p), usable).total;
}

bool GeneralAllocatorDebug::VerifyGuard(const void* p) const {
    auto* block = static_cast<const uint8_t*>(p);
    DebugArea a = ReadDebugArea(block, GeneralAllocator::GetUsableSize(p));
    if (!a.guard) return !(mnDebugDataFlags & kDebugDataFlagGuard) || a.total == 0;
    return MemoryFillCheck(a.guard, std::min(a.guardLength, kGuardCheckLength), kFillGuard);
}

size_t GeneralAllocatorDebug::DescribeChunk(const void* p, char* pBuffer, size_t nCapacity) const {
    if (!pBuffer || nCapacity == 0) return 0;
    size_t chunkSize = GeneralAllocator::GetBlockSize(p);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    char preview[257];
    GetDataPreview(p, chunkSize - 8, preview, sizeof preview);
    int n = std::snprintf(pBuffer, nCapacity, "addr: 0x%08x\tsize: %10u (%8x)\tdata: %s\t%s\n",
                          unsigned(zt::core::ToConsoleAddress(p)), unsigned(chunkSize - 8), unsigned(chunkSize - 8),
                          preview, usable ? "" : " \t");
    return n < 0 ? 0 : std::min(size_t(n), nCapacity - 1);
}

void GeneralAllocatorDebug::ReallyFree(void* p) { GeneralAllocator::Free(p); }

void GeneralAllocatorDebug::Free(void* p) {
    if (!p) return;
    Lock();
    if (!VerifyGuard(p)) {
        char description[1024];
        DescribeChunk(p, description, sizeof description);
        std::string text = std::string("GeneralAllocatorDebug::VerifyGuardFill failure.\n") + description;
        if (text.size() < 766) Trace(text.c_str());
        else Trace("GeneralAllocatorDebug::VerifyGuardFill failure.\n");
    }
    size_t usable = GeneralAllocator::GetUsableSize(p);
    if (mDelayedFreePolicy == kDelayedFreePolicyNone) {
        std::memset(p, kFillFree, usable);
        ReallyFree(p);
        Unlock();
        return;
    }
    // Kept filled until the policy lets it go; the first word links the list.
    std::memset(p, kFillDelayedFree, usable);
    std::memset(p, 0, sizeof(void*));
    if (mpDelayedTail) std::memcpy(mpDelayedTail, &p, sizeof p);
    else mpDelayedHead = p;
    mpDelayedTail = p;
    ++mDelayedFreeListSize;
    mDelayedFreeVolume += uint32_t(GeneralAllocator::GetBlockSize(p));
    ClearDelayedFreeList(mDelayedFreePolicy, mDelayedFreePolicyValue);
    Unlock();
}

void GeneralAllocatorDebug::ClearDelayedFreeList(DelayedFreePolicy policy, int32_t value) {
    Lock();
    auto keep = [&] {
        switch (policy) {
            case kDelayedFreePolicyCount: return int64_t(mDelayedFreeListSize) <= value;
            case kDelayedFreePolicyVolume: return int64_t(mDelayedFreeVolume) <= value;
            default: return false;
        }
    };
    while (mpDelayedHead && !keep()) {
        auto* block = static_cast<uint8_t*>(mpDelayedHead);
        void* next;
        std::memcpy(&next, block, sizeof next);
        mpDelayedHead = next;
        if (!next) mpDelayedTail = nullptr;
        --mDelayedFreeListSize;
        mDelayedFreeVolume -= uint32_t(GeneralAllocator::GetBlockSize(block));
        size_t usable = GeneralAllocator::GetUsableSize(block);
        size_t from = kDelayedFillCheckStart - 8;  // chunk offset 16 is block offset 8
        if (usable > from && !MemoryFillCheck(block + from, std::min(usable - from, kDelayedFillCheckLength), kFillDelayedFree)) {
            char description[1024];
            DescribeChunk(block, description, sizeof description);
            std::string text = std::string("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.\n") + description;
            if (text.size() < 766) Trace(text.c_str());
            else Trace("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.\n");
        }
        ReallyFree(block);
    }
    Unlock();
}

}  // namespace Qe::Allocator
