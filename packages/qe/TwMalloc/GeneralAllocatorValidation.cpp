// Heap validation: address lookup, the checks of chunks, bins and core blocks, and the block walk.

#include "TwMalloc/GeneralAllocator.h"

#include "TwMalloc/GeneralAllocatorChunk.h"
#include "TwMalloc/TwMallocUtil.h"

namespace Qe::Allocator {

using namespace detail;

const void* GeneralAllocator::ValidateAddress(const void* p, int32_t addressType) const {
    GeneralAllocatorLock lock(this);
    if (!p) return nullptr;
    const CoreBlock* b = CoreBlockOf(p);
    if (!b) return nullptr;
    if (addressType == kAddressTypeSpecified) return p;
    auto* q = static_cast<const uint8_t*>(p);
    auto* end = reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;
    for (auto* c = reinterpret_cast<const Chunk*>(b->mpCore); reinterpret_cast<const uint8_t*>(c) < end; c = NextOf(c)) {
        uint32_t size = SizeOf(c);
        if (size < kMinChunkSize) return nullptr;  // a broken chain: nothing to trust past here
        auto* start = reinterpret_cast<const uint8_t*>(c);
        if (q >= start + size) continue;
        bool inUse = c != mpTopChunk && InUse(c) && (c->mnSize & kFastMarks) != kFastMarks;
        const void* block = start + 8;
        if (!inUse || q < block) return nullptr;
        if (addressType == kAddressTypeAllocated && q != block) return nullptr;
        return block;
    }
    return nullptr;
}

struct GeneralAllocator::CheckTally {
    int count = 0;
    int32_t first = -1;
    bool Check(bool ok, int32_t code) {
        if (!ok) {
            if (first < 0) first = code;
            ++count;
        }
        return ok;
    }
};

// A chunk whose size keeps it, and so its successor's header, inside its core block: only then
// may the checks read past it.
bool GeneralAllocator::ChunkSpanOk(const Chunk* c) const {
    const CoreBlock* b = CoreBlockOf(c);
    uint32_t size = SizeOf(c);
    return b && size >= kMinChunkSize &&
           reinterpret_cast<const uint8_t*>(c) + size <= reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;
}

void GeneralAllocator::CheckChunk(const Chunk* c, CheckTally& t) const {
    if (mnCheckChunkReentrancyCount >= 2) return;
    ++mnCheckChunkReentrancyCount;
    struct Leave {
        int32_t& n;
        ~Leave() { --n; }
    } leave{mnCheckChunkReentrancyCount};
    if (c->mnSize & kMapped) return;
    const CoreBlock* b = CoreBlockOf(c);
    if (!t.Check(b != nullptr, kGAErrorChunkOutsideHeap)) return;
    uint32_t size = SizeOf(c);
    auto* start = reinterpret_cast<const uint8_t*>(c);
    auto* end = reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;  // the fenceposts
    // It and its successor lie in the block, so it cannot reach beyond the fencepost.
    if (!t.Check(size >= kMinChunkSize && size % 8 == 0 && start + size <= end, kGAErrorCorruptedChunk)) return;
    if (!(c->mnSize & kPrevInUse))
        t.Check(c->mnPriorSize >= kMinChunkSize && c->mnPriorSize % 8 == 0 && c->mnPriorSize <= size_t(start - b->mpCore),
                kGAErrorCorruptedChunk);
    bool isFree = c == mpTopChunk || (!InUse(c) && (c->mnSize & kFastMarks) != kFastMarks);
    if (isFree) t.Check(NextOf(c)->mnPriorSize == size, kGAErrorCorruptedChunk);
    if (c == mpTopChunk) {
        t.Check(c->mpPrevChunk == LinkOf(c) && c->mpNextChunk == LinkOf(c), kGAErrorCorruptedHeap);
        t.Check((c->mnSize & kPrevInUse) != 0, kGAErrorCorruptedChunk);
    }
}

void GeneralAllocator::CheckFreeChunk(const Chunk* c, CheckTally& t) const {
    CheckChunk(c, t);
    if (!ChunkSpanOk(c)) return;  // already counted: nothing past it can be trusted
    uint32_t size = SizeOf(c);
    const Chunk* next = NextOf(c);
    t.Check(!InUse(c), kGAErrorCorruptedChunk);
    t.Check(!(c->mnSize & kMapped), kGAErrorCorruptedChunk);
    t.Check(reinterpret_cast<uintptr_t>(c) % 8 == 0, kGAErrorCorruptedChunk);
    t.Check(next->mnPriorSize == size, kGAErrorCorruptedChunk);
    t.Check((c->mnSize & kPrevInUse) != 0, kGAErrorCorruptedChunk);  // free neighbours merge
    if (next != mpTopChunk && !IsFencepost(next))
        t.Check(ChunkSpanOk(next) && InUse(next), kGAErrorCorruptedChunk);
    else
        t.Check(next != mpTopChunk, kGAErrorCorruptedChunk);  // a free chunk next to the top merges into it
    const Chunk* fd = CheckedChunkAt(c->mpNextChunk);
    const Chunk* bk = CheckedChunkAt(c->mpPrevChunk);
    t.Check(fd && bk && fd->mpPrevChunk == LinkOf(c) && bk->mpNextChunk == LinkOf(c), kGAErrorCorruptedHeap);
}

void GeneralAllocator::CheckUsedChunk(const Chunk* c, CheckTally& t) const {
    CheckChunk(c, t);
    if (!ChunkSpanOk(c)) return;
    t.Check(c == mpTopChunk || InUse(c), kGAErrorCorruptedChunk);
    if (!(c->mnSize & kPrevInUse)) {
        // The free predecessor, only where the prior size keeps it inside the same block.
        const CoreBlock* b = CoreBlockOf(c);
        size_t before = size_t(reinterpret_cast<const uint8_t*>(c) - b->mpCore);
        bool ok = c->mnPriorSize >= kMinChunkSize && c->mnPriorSize <= before &&
                  SizeOf(At(c, -int64_t(c->mnPriorSize))) == c->mnPriorSize;
        t.Check(ok, kGAErrorCorruptedChunk);
    }
    const Chunk* next = NextOf(c);
    if (IsFencepost(next)) return;
    CheckChunk(next, t);
    if (next == mpTopChunk) t.Check((next->mnSize & kPrevInUse) && SizeOf(next) >= kMinChunkSize, kGAErrorCorruptedChunk);
}

// Every chunk of every core block in address order: sizes that tile the block exactly up to its
// fenceposts, in-use bits that agree with the neighbours, no two free chunks side by side, the
// top met once, and as many free bytes as the bins hold. Stops at the first fault.
void GeneralAllocator::CheckFullWalk(CheckTally& t, size_t nFreeInBins) const {
    size_t freeInCores = 0;
    bool topSeen = false;
    for (const CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock) {
        auto* end = reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;
        bool prevFree = false;
        uint32_t prevSize = 0;
        auto* c = reinterpret_cast<const Chunk*>(b->mpCore);
        if (!t.Check(c->mnSize & kPrevInUse, kGAErrorCorruptedChunk)) return;
        while (reinterpret_cast<const uint8_t*>(c) < end) {
            uint32_t size = SizeOf(c);
            if (!t.Check(size >= kMinChunkSize && size % 8 == 0 && reinterpret_cast<const uint8_t*>(c) + size <= end,
                         kGAErrorCorruptedChunk))
                return;
            bool prevInUseBit = c->mnSize & kPrevInUse;
            if (!t.Check(prevInUseBit != prevFree, kGAErrorCorruptedChunk)) return;
            if (!t.Check(!prevFree || c->mnPriorSize == prevSize, kGAErrorCorruptedChunk)) return;
            bool fast = (c->mnSize & kFastMarks) == kFastMarks;
            bool isFree = c == mpTopChunk || (!InUse(c) && !fast);
            if (c == mpTopChunk) topSeen = true;
            if (!t.Check(!(isFree && prevFree), kGAErrorCorruptedHeap)) return;  // free neighbours should have merged
            if (isFree && c != mpTopChunk) freeInCores += size;
            prevFree = isFree;
            prevSize = size;
            c = NextOf(c);
        }
        if (!t.Check(reinterpret_cast<const uint8_t*>(c) == end && IsFencepost(c), kGAErrorCorruptedChunk)) return;
        if (!t.Check(!prevFree || c->mnPriorSize == prevSize, kGAErrorCorruptedChunk)) return;
    }
    t.Check(topSeen, kGAErrorCorruptedHeap);
    t.Check(nFreeInBins == freeInCores, kGAErrorCorruptedHeap);
}

int GeneralAllocator::CheckState(HeapValidationLevel level, int32_t* pFirstError) const {
    GeneralAllocatorLock lock(this);
    CheckTally t;
    // Nothing to check until the heap has core.
    if (level > kHeapValidationLevelNone && mpTopChunk && mpTopChunk != BinAt(1)) {
        uint32_t limit = mnMaxFastBinChunkSize & ~1u;
        t.Check(limit <= RequestToChunkSize(80), kGAErrorCorruptedHeap);
        if (level >= kHeapValidationLevelDetail) {
            bool anyFast = false;
            for (int i = 0; i < kNumFastBins; ++i) {
                if (mpFastBinArray[i]) t.Check(limit != 0 && i <= FastBinIndex(limit), kGAErrorCorruptedHeap);
                uint32_t links = 0;
                for (const Chunk* c = mpFastBinArray[i]; c; c = ChunkFromAddress(c->mpNextChunk)) {
                    if (!t.Check(ChunkBelongs(c), kGAErrorChunkOutsideHeap) || !t.Check(++links <= kMaxValidatedLinks, kGAErrorCorruptedHeap))
                        break;
                    anyFast = true;
                    t.Check((c->mnSize & kFastMarks) == kFastMarks && FastBinIndex(SizeOf(c)) == i, kGAErrorCorruptedChunk);
                }
            }
            t.Check(!anyFast || (mnMaxFastBinChunkSize & 1), kGAErrorCorruptedHeap);
            t.Check(mnTopPad < 100000, kGAErrorCorruptedHeap);
            t.Check(mpInitialTopChunk != nullptr, kGAErrorCorruptedHeap);
            t.Check(mnPageSize && !(mnPageSize & (mnPageSize - 1)), kGAErrorCorruptedHeap);

            // Checks the run of chunks in use that follows a free chunk (or the top).
            auto checkUsedRun = [&](const Chunk* freeChunk) {
                if (!ChunkSpanOk(freeChunk)) return;
                for (const Chunk* u = NextOf(freeChunk); !IsFencepost(u) && u != mpTopChunk; u = NextOf(u)) {
                    if (!ChunkSpanOk(u)) {
                        t.Check(false, kGAErrorCorruptedChunk);
                        return;
                    }
                    if (!InUse(u) && (u->mnSize & kFastMarks) != kFastMarks) return;  // the next free chunk
                    CheckUsedChunk(u, t);
                }
            };

            size_t freeInBins = 0;
            for (int i = 1; i < kNumBins; ++i) {
                const Chunk* bin = BinAt(i);
                bool bitSet = i < 2 || (mBinBitmap[i / 32] & (1u << (i % 32)));
                const Chunk* prev = bin;
                uint32_t lastSize = ~0u;
                uint32_t links = 0;
                bool intact = true;
                for (const Chunk* c = CheckedChunkAt(bin->mpNextChunk); c != bin; c = CheckedChunkAt(c->mpNextChunk)) {
                    // Checked before it is read: a corrupted link may point anywhere, or round in a circle.
                    if (!t.Check(c && ChunkBelongs(c), kGAErrorChunkOutsideHeap) ||
                        !t.Check(++links <= kMaxValidatedLinks, kGAErrorCorruptedHeap)) {
                        intact = false;
                        break;
                    }
                    t.Check(bitSet, kGAErrorCorruptedHeap);
                    t.Check(CheckedChunkAt(c->mpPrevChunk) == prev, kGAErrorCorruptedHeap);
                    if (!t.Check(c != mpTopChunk, kGAErrorCorruptedHeap)) {
                        intact = false;
                        break;
                    }
                    CheckFreeChunk(c, t);
                    uint32_t size = SizeOf(c);
                    if (i >= 2) {
                        t.Check(BinIndex(size) == i, kGAErrorCorruptedHeap);
                        t.Check(size <= lastSize, kGAErrorCorruptedHeap);  // large bins are sorted, largest first
                        lastSize = size;
                    }
                    checkUsedRun(c);
                    freeInBins += size;
                    prev = c;
                }
                if (intact) t.Check(CheckedChunkAt(bin->mpPrevChunk) == prev, kGAErrorCorruptedHeap);
            }
            CheckChunk(mpTopChunk, t);
            checkUsedRun(mpTopChunk);
            t.Check(mnMMapCount == 0 && mnMMapMallocTotal == 0, kGAErrorCorruptedHeap);
            if (level >= kHeapValidationLevelFull && t.count == 0) CheckFullWalk(t, freeInBins);
        }
    }
    if (t.count && pFirstError) *pFirstError = t.first;
    return t.count;
}


bool GeneralAllocator::ValidateHeapInternal(HeapValidationLevel level) const { return CheckState(level) == 0; }

bool GeneralAllocator::ValidateHeap(HeapValidationLevel level) const {
    GeneralAllocatorLock lock(this);
    if (mbHeapValidationActive) return true;
    mbHeapValidationActive = true;
    bool valid = ValidateHeapInternal(level);
    mbHeapValidationActive = false;
    return valid;
}

bool GeneralAllocator::WalkBlocks(bool (*pFunction)(const void* pBlock, bool bInUse, void* pContext), void* pContext) const {
    GeneralAllocatorLock lock(this);
    for (const CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock) {
        auto* end = reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;
        for (auto* c = reinterpret_cast<const Chunk*>(b->mpCore); reinterpret_cast<const uint8_t*>(c) < end; c = NextOf(c)) {
            uint32_t size = SizeOf(c);
            if (size < kMinChunkSize || reinterpret_cast<const uint8_t*>(c) + size > end) return false;
            bool inUse = c != mpTopChunk && InUse(c) && (c->mnSize & kFastMarks) != kFastMarks;
            if (!pFunction(BlockOf(const_cast<Chunk*>(c)), inUse, pContext)) return true;
        }
    }
    return true;
}

}  // namespace Qe::Allocator
