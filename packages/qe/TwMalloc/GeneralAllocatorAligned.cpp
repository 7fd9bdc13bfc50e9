// Aligned allocation: an exact fit when asked for, else an oversized block trimmed at both ends.

#include "TwMalloc/GeneralAllocator.h"

#include <cstring>

#include "TwMalloc/GeneralAllocatorChunk.h"

namespace Qe::Allocator {

using namespace detail;

void* GeneralAllocator::MallocAlignedInternal(size_t nSize, size_t nAlignment, size_t nOffset, int flags) {
    if (nAlignment <= 8 && nOffset == 0) return MallocInternal(nSize, flags);
    if (nSize > kMaxRequest || nAlignment > 0x10000000 || nOffset > 0x10000000) return nullptr;
    if (nAlignment < 16) nAlignment = 16;
    if (nAlignment & (nAlignment - 1)) {
        size_t a = 16;
        while (a < nAlignment) a <<= 1;
        nAlignment = a;
    }
    nOffset = (nOffset + 7) & ~size_t(7);
    uint32_t nb = RequestToChunkSize(nSize);
    auto aligned = [&](Chunk* c) { return (reinterpret_cast<uintptr_t>(BlockOf(c)) + nOffset) % nAlignment == 0; };

    if (flags & kAllocFlagAlignedExactFit) {
        Chunk* bins[2] = {BinAt(1), BinAt(BinIndex(nb))};
        for (Chunk* bin : bins)
            for (Chunk* c = ChunkAt(bin->mpPrevChunk); c != bin; c = ChunkAt(c->mpPrevChunk))
                if (SizeOf(c) == nb && aligned(c)) {
                    Unlink(c);
                    if (c == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
                    SetInUse(c);
                    return BlockOf(c);
                }
    }

    void* p = MallocInternal(nOffset + nb + nAlignment + 16, flags);
    if (!p) return nullptr;
    Chunk* c = ChunkOfBlock(p);
    if (!aligned(c)) {
        uintptr_t block = reinterpret_cast<uintptr_t>(p);
        uintptr_t target = ((block + nOffset + nAlignment - 1) & ~uintptr_t(nAlignment - 1)) - nOffset;
        if (target - 8 - reinterpret_cast<uintptr_t>(c) < kMinChunkSize) target += nAlignment;
        auto* nc = reinterpret_cast<Chunk*>(target - 8);
        uint32_t lead = uint32_t(reinterpret_cast<uint8_t*>(nc) - reinterpret_cast<uint8_t*>(c));
        uint32_t rest = SizeOf(c) - lead;
        c->mnSize = lead | (c->mnSize & kPrevInUse);
        nc->mnSize = rest | kPrevInUse;
        SetInUse(nc);
        FreeInternal(BlockOf(c));
        c = nc;
    }
    uint32_t size = SizeOf(c);
    if (size > nb + kMinChunkSize) FreeTail(c, nb);
    return BlockOf(c);
}

void* GeneralAllocator::MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags) {
    GeneralAllocatorLock lock(this);
    if (nAlignment <= 8 && nAlignmentOffset == 0) return MallocInternal(nSize, nAllocationFlags);  // the common case
    return MallocAlignedInternal(nSize, nAlignment, nAlignmentOffset, nAllocationFlags);
}

}  // namespace Qe::Allocator
