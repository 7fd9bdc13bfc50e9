#include "TwMalloc/GeneralAllocatorDebug.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/Host.h"
#include "ztcore/ConsoleAddress.h"

namespace Qe::Allocator {

namespace {

constexpr size_t kRecordHeader = 4;  // id, length
constexpr size_t kMaxArea = 0xFFFF;  // the total length is a 16-bit word

uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void WriteU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

size_t TextLength(const char* p) { return p ? std::min(std::strlen(p), GeneralAllocatorDebug::kMaxRecordedText) : 0; }

// One record of a block's debug area, found by walking back from the total length word.
struct Record {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// The total length of the block's debug area, 0 when the word cannot be one.
size_t AreaTotal(const uint8_t* block, size_t usable) {
    if (usable < 2) return 0;
    size_t total = ReadU16(block + usable - 2);
    return total + 2 <= usable ? total : 0;
}

Record FindRecord(const uint8_t* block, size_t usable, uint16_t id) {
    size_t remaining = AreaTotal(block, usable);
    const uint8_t* end = block + usable - 2;
    while (remaining >= kRecordHeader) {
        uint16_t rid = ReadU16(end - 4);
        size_t length = ReadU16(end - 2);
        if (length + kRecordHeader > remaining) break;  // damaged: nothing further to trust
        if (rid == id) return {end - kRecordHeader - length, length};
        end -= kRecordHeader + length;
        remaining -= kRecordHeader + length;
    }
    return {};
}

// Chunk offsets to block offsets: a block starts 8 bytes into its chunk.
constexpr size_t kTimeOffset = 8;

}  // namespace

// What one allocation records.
struct GeneralAllocatorDebug::Request {
    size_t size;
    int flags;
    uint32_t records;
    const char* name;
    const char* file;
    int line;
    int group;
    void* stack[kMaxCallStackDepth];
    size_t stackDepth;
};

GeneralAllocatorDebug::GeneralAllocatorDebug(void* pCore, size_t nCoreSize) : GeneralAllocator(pCore, nCoreSize) {
    mbInitializedDebug = true;
}

GeneralAllocatorDebug::~GeneralAllocatorDebug() { ClearDelayedFreeList(kDelayedFreePolicyNone, 0); }

void GeneralAllocatorDebug::SetGuardSize(float ratio, uint32_t minimum, uint32_t maximum) {
    mfGuardSizeRatio = ratio;
    mnMinGuardSize = minimum;
    mnMaxGuardSize = std::min<uint32_t>(maximum, 0xFFFF - 8);
}

void GeneralAllocatorDebug::SetDelayedFreePolicy(DelayedFreePolicy policy, int32_t value) {
    Lock();
    // Blocks held under the time policy carry a stamp where the others carry fill: let them all
    // go when the kind of policy changes.
    if ((policy == kDelayedFreePolicyTime) != (mDelayedFreePolicy == kDelayedFreePolicyTime))
        ClearDelayedFreeList(kDelayedFreePolicyNone, 0);
    mDelayedFreePolicy = policy;
    mDelayedFreePolicyValue = value;
    ClearDelayedFreeList(policy, value);
    Unlock();
}

size_t GeneralAllocatorDebug::GuardSizeFor(size_t nSize) const {
    size_t bySize = size_t(float(nSize) * mfGuardSizeRatio);
    return std::clamp<size_t>(bySize, mnMinGuardSize, std::max(mnMinGuardSize, mnMaxGuardSize));
}

size_t GeneralAllocatorDebug::AreaFor(const Request& r) const {
    size_t area = 2;
    if (r.records & kDebugDataFlagName && r.name) area += kRecordHeader + TextLength(r.name) + 1;
    if (r.records & kDebugDataFlagPlace && r.file) area += kRecordHeader + 4 + TextLength(r.file) + 1;
    if (r.records & kDebugDataFlagAllocationFlags && (r.flags & (kAllocFlagHigh | kAllocFlagEndFit)))
        area += kRecordHeader + 4;
    if (r.records & kDebugDataFlagGroup) area += kRecordHeader + 4;
    if (r.stackDepth) area += kRecordHeader + r.stackDepth * sizeof(void*);
    if (r.records & kDebugDataFlagGuard) area += kRecordHeader + GuardSizeFor(r.size);
    return std::min(area, kMaxArea);
}

void GeneralAllocatorDebug::Finish(void* p, const Request& r) {
    auto* block = static_cast<uint8_t*>(p);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    std::memset(block, kFillNew, r.size);
    // Records are written backwards from the length word; the guard last, so that it starts
    // right after the caller's bytes and takes all the slack.
    uint8_t* end = block + usable - 2;
    size_t room = std::min(usable - 2 - r.size, kMaxArea);
    size_t total = 0;
    auto put = [&](uint16_t id, const void* a, size_t na, const void* b, size_t nb, size_t zeros) {
        size_t length = na + nb + zeros;
        if (total + kRecordHeader + length > room) return;
        uint8_t* data = end - total - kRecordHeader - length;
        if (na) std::memcpy(data, a, na);
        if (nb) std::memcpy(data + na, b, nb);
        if (zeros) std::memset(data + na + nb, 0, zeros);
        WriteU16(data + length, id);
        WriteU16(data + length + 2, uint16_t(length));
        total += kRecordHeader + length;
    };
    if (r.records & kDebugDataFlagName && r.name) put(kDebugDataIdName, r.name, TextLength(r.name), nullptr, 0, 1);
    if (r.records & kDebugDataFlagPlace && r.file) {
        uint32_t line = uint32_t(r.line);
        put(kDebugDataIdPlace, &line, 4, r.file, TextLength(r.file), 1);
    }
    if (r.records & kDebugDataFlagAllocationFlags && (r.flags & (kAllocFlagHigh | kAllocFlagEndFit))) {
        uint32_t flags = uint32_t(r.flags);
        put(kDebugDataIdAllocationFlags, &flags, 4, nullptr, 0, 0);
    }
    if (r.records & kDebugDataFlagGroup) {
        uint32_t group = uint32_t(r.group);
        put(kDebugDataIdGroup, &group, 4, nullptr, 0, 0);
    }
    if (r.stackDepth) put(kDebugDataIdCallStack, r.stack, r.stackDepth * sizeof(void*), nullptr, 0, 0);
    if (r.records & kDebugDataFlagGuard && room >= total + kRecordHeader) {
        size_t guardLength = room - total - kRecordHeader;
        uint8_t* guard = end - total - kRecordHeader - guardLength;
        std::memset(guard, kFillGuard, guardLength);
        WriteU16(guard + guardLength, kDebugDataIdGuard);
        WriteU16(guard + guardLength + 2, uint16_t(guardLength));
        total += kRecordHeader + guardLength;
    }
    // Without a guard the slack stays the caller's: the records sit against the length word.
    WriteU16(end, uint16_t(total));
}

void* GeneralAllocatorDebug::Allocate(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags) {
    if (nSize > 0x7FFF0000u) return nullptr;
    Lock();
    Request r{};
    r.size = nSize;
    r.flags = nAllocationFlags;
    r.records = mnNextDebugDataFlags;
    r.name = mpNextAllocationName;
    r.file = mpNextAllocationFile;
    r.line = mnNextAllocationLine;
    r.group = mnCurrentGroupId;
    if (r.records & kDebugDataFlagCallStack) r.stackDepth = GetCallStack(r.stack, kMaxCallStackDepth, 2);
    mnNextDebugDataFlags = mnDebugDataFlags;
    mpNextAllocationName = nullptr;
    mpNextAllocationFile = nullptr;
    mnNextAllocationLine = 0;
    if (mDelayedFreePolicy == kDelayedFreePolicyTime && mDelayedFreeListSize)
        ClearDelayedFreeList(mDelayedFreePolicy, mDelayedFreePolicyValue);
    size_t area = AreaFor(r);
    auto attempt = [&] {
        return nAlignment ? GeneralAllocator::MallocAligned(nSize + area, nAlignment, nAlignmentOffset, nAllocationFlags)
                          : GeneralAllocator::Malloc(nSize + area, nAllocationFlags);
    };
    void* p = attempt();
    if (!p && mDelayedFreeListSize) {
        // Blocks held back for checking must not make a request fail.
        ClearDelayedFreeList(kDelayedFreePolicyNone, 0);
        p = attempt();
    }
    if (p) {
        Finish(p, r);
        ++mnAllocationCountHistorical;
        CountMetrics(p, true);
    }
    Unlock();
    return p;
}

void* GeneralAllocatorDebug::Malloc(size_t nSize, int nAllocationFlags) { return Allocate(nSize, 0, 0, nAllocationFlags); }

void* GeneralAllocatorDebug::MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags) {
    return Allocate(nSize, std::max<size_t>(nAlignment, 1), nAlignmentOffset, nAllocationFlags);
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
    Lock();
    void* q = nullptr;
    if (CheckUserPointer(p, "Realloc")) {
        q = Malloc(nNewSize, nAllocationFlags);
        if (q) {
            std::memcpy(q, p, std::min(nNewSize, GetUsableSize(p)));
            Free(p);
        }
    }
    Unlock();
    return q;
}

size_t GeneralAllocatorDebug::GetDebugDataLength(const void* p) const {
    if (!p) return 0;
    return AreaTotal(static_cast<const uint8_t*>(p), GeneralAllocator::GetUsableSize(p));
}

size_t GeneralAllocatorDebug::GetUsableSize(const void* p) const {
    size_t usable = GeneralAllocator::GetUsableSize(p);
    if (usable < 2) return 0;
    return usable - 2 - AreaTotal(static_cast<const uint8_t*>(p), usable);
}

size_t GeneralAllocatorDebug::GetDebugData(const void* p, uint16_t id, void* pBuffer, size_t nCapacity) const {
    if (!p) return 0;
    Lock();
    Record rec = FindRecord(static_cast<const uint8_t*>(p), GeneralAllocator::GetUsableSize(p), id);
    if (rec.data && pBuffer) std::memcpy(pBuffer, rec.data, std::min(rec.length, nCapacity));
    Unlock();
    return rec.length;
}

bool GeneralAllocatorDebug::VerifyGuard(const void* p) const {
    auto* block = static_cast<const uint8_t*>(p);
    Record guard = FindRecord(block, GeneralAllocator::GetUsableSize(p), kDebugDataIdGuard);
    if (!guard.data) return true;
    return MemoryFillCheck(guard.data, std::min(guard.length, kGuardCheckLength), kFillGuard);
}

bool GeneralAllocatorDebug::VerifyDelayedFill(const void* p) const {
    auto* block = static_cast<const uint8_t*>(p);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    size_t from = (mDelayedFreePolicy == kDelayedFreePolicyTime ? kDelayedFillCheckStartTime : kDelayedFillCheckStart) - 8;
    if (usable <= from) return true;
    return MemoryFillCheck(block + from, std::min(usable - from, kDelayedFillCheckLength), kFillDelayedFree);
}

size_t GeneralAllocatorDebug::DescribeChunk(const void* p, char* pBuffer, size_t nCapacity, bool bAppendRecordDelimiter) const {
    if (!pBuffer || nCapacity == 0) return 0;
    pBuffer[0] = '\0';
    if (!p) return 0;
    Lock();
    size_t n = DescribeChunkParts(p, pBuffer, nCapacity, 0);
    char d = char(mcTraceFieldDelimiter);
    auto* block = static_cast<const uint8_t*>(p);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    if (usable && !IsDelayed(p)) {
        Record name = FindRecord(block, usable, kDebugDataIdName);
        if (name.data && name.length && name.data[name.length - 1] == 0)
            n = AppendPart(pBuffer, nCapacity, n, "name: %s%c", reinterpret_cast<const char*>(name.data), d);
        Record place = FindRecord(block, usable, kDebugDataIdPlace);
        if (place.data && place.length > 4 && place.data[place.length - 1] == 0)
            n = AppendPart(pBuffer, nCapacity, n, "loc: %s, %d%c", reinterpret_cast<const char*>(place.data + 4),
                           int(ReadU32(place.data)), d);
        Record flags = FindRecord(block, usable, kDebugDataIdAllocationFlags);
        if (flags.data && flags.length == 4) {
            uint32_t f = ReadU32(flags.data);
            n = AppendPart(pBuffer, nCapacity, n, "flags:%s%s%c", (f & kAllocFlagHigh) ? " high" : "",
                           (f & kAllocFlagEndFit) ? " end-fit" : "", d);
        }
        Record stack = FindRecord(block, usable, kDebugDataIdCallStack);
        if (stack.data && stack.length) {
            void* addresses[kMaxCallStackDepth];
            size_t count = std::min(stack.length / sizeof(void*), kMaxCallStackDepth);
            std::memcpy(addresses, stack.data, count * sizeof(void*));
            char text[kMaxCallStackDepth * 21 + 1];
            DescribeCallStack(addresses, count, text, sizeof text);
            n = AppendPart(pBuffer, nCapacity, n, "stack: %s%c", text, d);
        }
    }
    if (bAppendRecordDelimiter) n = AppendPart(pBuffer, nCapacity, n, "%c", char(mcTraceRecordDelimiter));
    Unlock();
    return n;
}

void GeneralAllocatorDebug::ReportFailure(const char* pMessage, const void* p, bool) const {
    char description[1024];
    DescribeChunk(p, description, sizeof description);
    std::string text = std::string(pMessage) + "\n" + description;
    if (text.size() < 766) Trace(text.c_str());
    else Trace((std::string(pMessage) + "\n").c_str());
}

uint32_t GeneralAllocatorDebug::DelayedLink(const void* p) const {
    return p ? zt::core::ToConsoleAddress(static_cast<const uint8_t*>(p) - 8) : 0;
}

uint8_t* GeneralAllocatorDebug::DelayedAt(uint32_t link) {
    return link ? static_cast<uint8_t*>(zt::core::FromConsoleAddress(link)) + 8 : nullptr;
}

bool GeneralAllocatorDebug::IsDelayed(const void* p) const {
    if (!mDelayedFreeListSize) return false;
    // A delayed block's links name neighbours that name it back; a live block's first bytes would
    // have to match that by chance.
    const auto* c = reinterpret_cast<const Chunk*>(static_cast<const uint8_t*>(p) - 8);
    uint32_t self = DelayedLink(p);
    auto linksBack = [&](uint32_t link, bool next) {
        if (link == 0) return (next ? mDelayedFreeChunkListHead.mpPrevChunk : mDelayedFreeChunkListHead.mpNextChunk) == self;
        // A live block's bytes are anything: only an address inside console memory is followed.
        if (link < platform::os::kLowMemorySize || link > platform::os::MemorySize() - sizeof(Chunk)) return false;
        if (!ValidateAddress(static_cast<uint8_t*>(zt::core::FromConsoleAddress(link)) + 8)) return false;
        const auto* n = static_cast<const Chunk*>(zt::core::FromConsoleAddress(link));
        return (next ? n->mpPrevChunk : n->mpNextChunk) == self;
    };
    return linksBack(c->mpNextChunk, true) && linksBack(c->mpPrevChunk, false);
}

bool GeneralAllocatorDebug::CheckUserPointer(const void* p, const char* pWhere) const {
    if (mnPtrValidationDisabled > 0) return true;
    bool good = ValidateAddress(p, kAddressTypeAllocated) == p && !IsDelayed(p);
    if (!good) {
        char text[128];
        TwM_Snprintf(text, sizeof text, "GeneralAllocatorDebug::%s failure: %s (0x%08x)", pWhere,
                     kGAErrorText[kGAErrorBadUserPtr], unsigned(zt::core::ToConsoleAddress(p)));
        Trace(text);
    }
    return good;
}

void GeneralAllocatorDebug::CountMetrics(const void* p, bool bAllocation) {
    if (!mbMetricsEnabled) return;
    uint64_t chunk = GeneralAllocator::GetBlockSize(p);
    uint64_t user = GetUsableSize(p);
    uint64_t debug = GetDebugDataLength(p) + 2;
    uint64_t volumes[kMetricTypeCount] = {chunk, user, debug, chunk - user - debug};
    for (int i = 0; i < kMetricTypeCount; ++i) {
        Metrics& m = mAllocationMetrics[i];
        if (bAllocation) {
            ++m.mnAllocCount;
            ++m.mnCurrentCount;
            m.mnCurrentVolume += volumes[i];
            m.mnTotalVolume += volumes[i];
            m.mnPeakCount = std::max(m.mnPeakCount, m.mnCurrentCount);
            m.mnPeakVolume = std::max(m.mnPeakVolume, m.mnCurrentVolume);
        } else {
            ++m.mnFreeCount;
            if (m.mnCurrentCount) --m.mnCurrentCount;  // blocks from before metrics were on
            m.mnCurrentVolume -= std::min(m.mnCurrentVolume, volumes[i]);
        }
    }
}

void GeneralAllocatorDebug::ReallyFree(void* p) { GeneralAllocator::Free(p); }

void GeneralAllocatorDebug::AppendDelayed(void* p) {
    auto* c = reinterpret_cast<Chunk*>(static_cast<uint8_t*>(p) - 8);
    uint32_t self = DelayedLink(p);
    uint32_t last = mDelayedFreeChunkListHead.mpPrevChunk;
    c->mpPrevChunk = last;
    c->mpNextChunk = 0;
    if (last) reinterpret_cast<Chunk*>(DelayedAt(last) - 8)->mpNextChunk = self;
    else mDelayedFreeChunkListHead.mpNextChunk = self;
    mDelayedFreeChunkListHead.mpPrevChunk = self;
    ++mDelayedFreeListSize;
    mDelayedFreeVolume += uint32_t(GeneralAllocator::GetBlockSize(p));
}

void* GeneralAllocatorDebug::PopDelayed() {
    uint8_t* block = DelayedAt(mDelayedFreeChunkListHead.mpNextChunk);
    if (!block) return nullptr;
    auto* c = reinterpret_cast<Chunk*>(block - 8);
    mDelayedFreeChunkListHead.mpNextChunk = c->mpNextChunk;
    if (c->mpNextChunk) reinterpret_cast<Chunk*>(DelayedAt(c->mpNextChunk) - 8)->mpPrevChunk = 0;
    else mDelayedFreeChunkListHead.mpPrevChunk = 0;
    --mDelayedFreeListSize;
    mDelayedFreeVolume -= uint32_t(GeneralAllocator::GetBlockSize(block));
    return block;
}

void GeneralAllocatorDebug::Free(void* p) {
    if (!p) return;
    Lock();
    if (!CheckUserPointer(p, "Free")) {
        Unlock();
        return;
    }
    if (!VerifyGuard(p)) ReportFailure("GeneralAllocatorDebug::VerifyGuardFill failure.", p, false);
    CountMetrics(p, false);
    size_t usable = GeneralAllocator::GetUsableSize(p);
    if (mDelayedFreePolicy == kDelayedFreePolicyNone) {
        std::memset(p, kFillFree, usable);
        ReallyFree(p);
        Unlock();
        return;
    }
    // Kept filled until the policy lets it go; the first two words link the list, and under the
    // time policy the third holds when it was freed.
    std::memset(p, kFillDelayedFree, usable);
    if (mDelayedFreePolicy == kDelayedFreePolicyTime && usable >= kTimeOffset + 4)
        WriteU32(static_cast<uint8_t*>(p) + kTimeOffset, GetTwMallocDebugTime());
    AppendDelayed(p);
    ClearDelayedFreeList(mDelayedFreePolicy, mDelayedFreePolicyValue);
    Unlock();
}

void GeneralAllocatorDebug::ClearDelayedFreeList(DelayedFreePolicy policy, int32_t value) {
    Lock();
    uint32_t now = policy == kDelayedFreePolicyTime ? GetTwMallocDebugTime() : 0;
    auto keep = [&] {
        switch (policy) {
            case kDelayedFreePolicyCount: return int64_t(mDelayedFreeListSize) <= value;
            case kDelayedFreePolicyVolume: return int64_t(mDelayedFreeVolume) <= value;
            case kDelayedFreePolicyTime: {
                // Oldest first: the first block young enough ends the run.
                const uint8_t* oldest = DelayedAt(mDelayedFreeChunkListHead.mpNextChunk);
                if (GeneralAllocator::GetUsableSize(oldest) < kTimeOffset + 4) return false;
                return int64_t(now) - int64_t(ReadU32(oldest + kTimeOffset)) <= value;
            }
            default: return false;
        }
    };
    while (mDelayedFreeListSize && !keep()) {
        void* block = PopDelayed();
        if (!VerifyDelayedFill(block)) ReportFailure("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.", block, true);
        ReallyFree(block);
    }
    Unlock();
}

bool GeneralAllocatorDebug::ValidateHeapInternal(HeapValidationLevel level) const {
    int32_t error = kGAErrorUnknown;
    int failures = CheckState(level, &error);
    if (failures) {
        char text[160];
        TwM_Snprintf(text, sizeof text, "GeneralAllocatorDebug::ValidateHeap failure: %s (%d)", GetGAErrorText(error), failures);
        Trace(text);
        return false;
    }
    if (level < kHeapValidationLevelFull) return true;
    struct Walk {
        const GeneralAllocatorDebug* self;
        int failures = 0;
    } walk{this};
    WalkBlocks(
        [](const void* block, bool inUse, void* ctx) {
            auto* w = static_cast<Walk*>(ctx);
            if (!inUse) return true;
            if (w->self->IsDelayed(block)) {
                if (!w->self->VerifyDelayedFill(block)) {
                    ++w->failures;
                    w->self->ReportFailure("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.", block, true);
                }
            } else if (!w->self->VerifyGuard(block)) {
                ++w->failures;
                w->self->ReportFailure("GeneralAllocatorDebug::VerifyGuardFill failure.", block, false);
            }
            return true;
        },
        &walk);
    return walk.failures == 0;
}

}  // namespace Qe::Allocator
