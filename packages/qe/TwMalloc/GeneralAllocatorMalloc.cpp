// Malloc and Free: the fast bins, the bins and their consolidation, and carving from the top chunk.

#include "TwMalloc/GeneralAllocator.h"

#include <bit>

#include "TwMalloc/GeneralAllocatorChunk.h"

namespace Qe::Allocator {

using namespace detail;

void GeneralAllocator::PlaceInBin(Chunk* c) {
    uint32_t size = SizeOf(c);
    int i = BinIndex(size);
    Chunk* bin = BinAt(i);
    if (size < kSmallRequestLimit) {
        InsertFront(bin, c);
    } else {
        // Largest at the mpNextChunk end.
        Chunk* fwd = ChunkAt(bin->mpNextChunk);
        Chunk* last = ChunkAt(bin->mpPrevChunk);
        if (fwd == bin || size < SizeOf(last)) {
            Chunk* after = last;  // insert between `last` and the head
            c->mpPrevChunk = LinkOf(after);
            c->mpNextChunk = LinkOf(bin);
            after->mpNextChunk = LinkOf(c);
            bin->mpPrevChunk = LinkOf(c);
        } else {
            while (SizeOf(fwd) > size) fwd = ChunkAt(fwd->mpNextChunk);
            Chunk* bck = ChunkAt(fwd->mpPrevChunk);
            c->mpNextChunk = LinkOf(fwd);
            c->mpPrevChunk = LinkOf(bck);
            fwd->mpPrevChunk = LinkOf(c);
            bck->mpNextChunk = LinkOf(c);
        }
    }
    mBinBitmap[i / 32] |= 1u << (i % 32);
}

void* GeneralAllocator::SplitAndReturn(Chunk* victim, uint32_t nb, bool bSmall) {
    uint32_t size = SizeOf(victim);
    uint32_t remainderSize = size - nb;
    if (remainderSize < kMinChunkSize) {
        SetInUse(victim);
        return BlockOf(victim);
    }
    Chunk* remainder = At(victim, nb);
    victim->mnSize = nb | (victim->mnSize & kPrevInUse);
    remainder->mnSize = remainderSize | kPrevInUse;
    SetFoot(remainder, remainderSize);
    InsertFront(BinAt(1), remainder);
    if (bSmall) mpLastRemainderChunk = remainder;
    return BlockOf(victim);
}

// The top's first nb bytes; the top moves up.
void* GeneralAllocator::TakeTopStart(uint32_t nb) {
    Chunk* victim = mpTopChunk;
    uint32_t topSize = SizeOf(victim);
    Chunk* newTop = At(victim, nb);
    newTop->mnSize = (topSize - nb) | kPrevInUse;
    victim->mnSize = nb | (victim->mnSize & kPrevInUse);
    SetTop(newTop);
    return BlockOf(victim);
}

void* GeneralAllocator::MallocOnce(uint32_t nb, bool bHigh) {
    bool small = nb < kSmallRequestLimit;
    uint32_t fastLimit = mnMaxFastBinChunkSize & ~1u;
    for (;;) {
        // 1. Fast bins.
        if (nb <= fastLimit && !bHigh) {
            Chunk*& head = mpFastBinArray[FastBinIndex(nb)];
            if (Chunk* victim = head) {
                head = FastNext(victim);
                victim->mnSize &= ~kFastMarks;
                return BlockOf(victim);
            }
        }
        // 2. Exact small bin.
        int idx;
        if (small) {
            idx = SmallBinIndex(nb);
            Chunk* bin = BinAt(idx);
            Chunk* victim = ChunkAt(bin->mpPrevChunk);
            if (victim != bin && Suits(victim, nb, bHigh)) {
                SetInUse(victim);
                Unlink(victim);
                return BlockOf(victim);
            }
        } else {
            // 3.
            idx = LargeBinIndex(nb);
            if (mnMaxFastBinChunkSize & 1) ClearFastBins();
        }
        // 4. The unsorted bin, oldest first.
        Chunk* unsorted = BinAt(1);
        for (Chunk* victim; (victim = ChunkAt(unsorted->mpPrevChunk)) != unsorted;) {
            uint32_t size = SizeOf(victim);
            if (small && victim == mpLastRemainderChunk && ChunkAt(victim->mpPrevChunk) == unsorted &&
                size > nb + kMinChunkSize && Suits(victim, nb, bHigh)) {
                Chunk* remainder = At(victim, nb);
                uint32_t remainderSize = size - nb;
                unsorted->mpNextChunk = unsorted->mpPrevChunk = LinkOf(remainder);
                remainder->mpNextChunk = remainder->mpPrevChunk = LinkOf(unsorted);
                mpLastRemainderChunk = remainder;
                victim->mnSize = nb | (victim->mnSize & kPrevInUse);
                remainder->mnSize = remainderSize | kPrevInUse;
                SetFoot(remainder, remainderSize);
                return BlockOf(victim);
            }
            Unlink(victim);
            if (size == nb && Suits(victim, nb, bHigh)) {
                SetInUse(victim);
                return BlockOf(victim);
            }
            PlaceInBin(victim);
        }
        // 5. The request's own large bin, smallest first.
        if (!small) {
            Chunk* bin = BinAt(idx);
            for (Chunk* victim = ChunkAt(bin->mpPrevChunk); victim != bin; victim = ChunkAt(victim->mpPrevChunk)) {
                if (SizeOf(victim) >= nb && Suits(victim, nb, bHigh)) {
                    Unlink(victim);
                    return SplitAndReturn(victim, nb, false);
                }
            }
        }
        // 6. The bitmap: the next bins upwards, a word of bins at a time.
        for (int i = idx + 1; i < kNumBins;) {
            int w = i / 32;
            uint32_t pending = mBinBitmap[w] & (~0u << (i % 32));
            if (!pending) {
                i = (w + 1) * 32;
                continue;
            }
            i = w * 32 + std::countr_zero(pending);
            Chunk* bin = BinAt(i);
            Chunk* victim = ChunkAt(bin->mpPrevChunk);
            if (victim == bin) {
                mBinBitmap[w] &= ~(1u << (i % 32));
                ++i;
                continue;
            }
            while (victim != bin && !Suits(victim, nb, bHigh)) victim = ChunkAt(victim->mpPrevChunk);
            if (victim == bin) {
                ++i;
                continue;
            }
            Unlink(victim);
            return SplitAndReturn(victim, nb, small);
        }
        // 7. The top chunk.
        Chunk* top = mpTopChunk;
        uint32_t topSize = SizeOf(top);
        if (topSize >= nb + kMinChunkSize) {
            if (bHigh && mpHighFence) {
                Chunk* victim = At(top, topSize - nb);
                top->mnSize = (topSize - nb) | (top->mnSize & kPrevInUse);
                victim->mnSize = nb;  // the top before it is free
                SetInUse(victim);
                SetTop(top);
                return BlockOf(victim);
            }
            return TakeTopStart(nb);
        }
        // 8. Fast chunks may make room.
        if (mnMaxFastBinChunkSize & 1) {
            ClearFastBins();
            continue;
        }
        return nullptr;
    }
}

void* GeneralAllocator::MallocInternal(size_t nSize, int flags) {
    if (nSize > kMaxRequest) return nullptr;
    uint32_t nb = RequestToChunkSize(nSize);
    for (uint32_t failures = 0;; ++failures) {
        bool high = (flags & kAllocFlagHigh) != 0;
        if (void* p = MallocOnce(nb, high)) return p;
        // 9. The other side of the fence.
        if (mpHighFence)
            if (void* p = MallocOnce(nb, !high)) return p;
        // 10. New core from the system, cut from its start.
        if (mbSystemAllocEnabled && AddSystemCore(size_t(nb) + CoreHeaderSize() + 16 + kMinChunkSize)) return TakeTopStart(nb);
        // 11. The failure function, with the mutex released however deep it is held.
        if (!mpMallocFailureFunction || failures >= mnMaxMallocFailureCount) return nullptr;
        int32_t depth = 0;
        if (mpMutex)
            while (mpMutex->thread == OSGetCurrentThread() && mpMutex->count > 0) {
                OSUnlockMutex(mpMutex);
                ++depth;
            }
        bool retry = mpMallocFailureFunction(this, nSize, nSize + 64, mpMallocFailureFunctionContext);
        for (int32_t i = 0; i < depth; ++i) OSLockMutex(mpMutex);
        if (!retry) return nullptr;
    }
}

void* GeneralAllocator::Malloc(size_t nSize, int nAllocationFlags) {
    GeneralAllocatorLock lock(this);
    return MallocInternal(nSize, nAllocationFlags);
}

GeneralAllocator::Chunk* GeneralAllocator::FreeChunk(Chunk* c) {
    uint32_t size = SizeOf(c);
    Chunk* next = At(c, size);
    bool becomesTop = false;
    if (!(c->mnSize & kPrevInUse)) {
        Chunk* prev = At(c, -int64_t(c->mnPriorSize));
        size += SizeOf(prev);
        if (prev == mpTopChunk) becomesTop = true;
        else Unlink(prev);
        if (prev == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
        c = prev;
    }
    if (next == mpTopChunk) {
        size += SizeOf(next);
        becomesTop = true;
    } else if (!InUse(next)) {
        size += SizeOf(next);
        Unlink(next);
        if (next == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
    }
    c->mnSize = size | (c->mnSize & kPrevInUse);
    if (becomesTop) {
        SetTop(c);
        return c;
    }
    SetFoot(c, size);
    At(c, size)->mnSize &= ~kPrevInUse;
    InsertFront(BinAt(1), c);
    return c;
}

void GeneralAllocator::FreeInternal(void* p) {
    if (!p) return;
    Chunk* c = ChunkOfBlock(p);
    if (c->mnSize & kMapped) return;
    uint32_t size = SizeOf(c);
    if (size <= (mnMaxFastBinChunkSize & ~1u) && (!mpHighFence || reinterpret_cast<uint8_t*>(c) < mpHighFence)) {
        Chunk*& head = mpFastBinArray[FastBinIndex(size)];
        c->mpNextChunk = FastLinkOf(head);
        c->mnSize |= kFastMarks;
        head = c;
        mnMaxFastBinChunkSize |= 1;
        return;
    }
    Chunk* merged = FreeChunk(c);
    uint32_t mergedSize = SizeOf(merged);
    const Chunk* after = At(merged, mergedSize);
    // A large free run that reaches the end of its core may let the whole block go.
    if (mergedSize >= 0x10000 && mergedSize >= mnTrimThreshold && SizeOf(after) == 8 && !(after->mnSize & kPrevInUse))
        if (const CoreBlock* b = CoreBlockOf(merged);
            b && reinterpret_cast<const uint8_t*>(after) == reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16)
            TrimCore(0);
}

// Cuts chunk c (in use) to nb bytes and frees the rest as a chunk of its own.
void GeneralAllocator::FreeTail(Chunk* c, uint32_t nb) {
    uint32_t size = SizeOf(c);
    Chunk* tail = At(c, nb);
    c->mnSize = nb | (c->mnSize & kPrevInUse);
    tail->mnSize = (size - nb) | kPrevInUse;
    SetInUse(tail);
    FreeInternal(BlockOf(tail));
}

void GeneralAllocator::Free(void* p) {
    GeneralAllocatorLock lock(this);
    FreeInternal(p);
}

void GeneralAllocator::ClearFastBins() {
    uint32_t limit = mnMaxFastBinChunkSize & ~1u;
    if (limit == 0) return;
    for (int i = 0; i <= FastBinIndex(limit) && i < kNumFastBins; ++i) {
        Chunk* c = mpFastBinArray[i];
        mpFastBinArray[i] = nullptr;
        while (c) {
            Chunk* next = FastNext(c);
            c->mnSize &= ~kFastMarks;
            FreeChunk(c);
            c = next;
        }
    }
    mnMaxFastBinChunkSize &= ~1u;
}

}  // namespace Qe::Allocator
