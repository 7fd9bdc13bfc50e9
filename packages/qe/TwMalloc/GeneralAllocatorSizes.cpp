// Questions about blocks and free space: usable and chunk sizes, the largest free block.

#include "TwMalloc/GeneralAllocator.h"

#include "TwMalloc/GeneralAllocatorChunk.h"

namespace Qe::Allocator {

using namespace detail;

bool GeneralAllocator::IsInFastBin(const void* p) const {
    const Chunk* c = ChunkOfBlock(p);
    return (c->mnSize & kFastMarks) == kFastMarks;
}

size_t GeneralAllocator::GetUsableSize(const void* p) const {
    if (!p) return 0;
    const Chunk* c = ChunkOfBlock(p);
    if (c->mnSize & kMapped) return SizeOf(c) - 8;
    if (!InUse(c) || (c->mnSize & kFastMarks) == kFastMarks) return 0;
    return SizeOf(c) - 4;
}

size_t GeneralAllocator::GetLargestFreeBlock(bool bClearCache) {
    GeneralAllocatorLock lock(this);
    if (!mpTopChunk) return 0;
    if (bClearCache && (mnMaxFastBinChunkSize & 1)) ClearFastBins();
    size_t largest = SizeOf(mpTopChunk);
    for (int i = kNumBins - 1; i >= 2; --i) {
        Chunk* bin = BinAt(i);
        Chunk* c = ChunkAt(bin->mpPrevChunk);
        if (c == bin) continue;
        // The small end of a large bin: a quick answer that may fall short of the bin's largest.
        largest = std::max<size_t>(largest, SizeOf(c));
        break;
    }
    Chunk* unsorted = BinAt(1);
    for (Chunk* c = ChunkAt(unsorted->mpNextChunk); c != unsorted; c = ChunkAt(c->mpNextChunk))
        largest = std::max<size_t>(largest, SizeOf(c));
    if (!bClearCache && largest < (mnMaxFastBinChunkSize & ~1u)) {
        for (int i = kNumFastBins - 1; i >= 0; --i)
            if (mpFastBinArray[i]) {
                largest = std::max<size_t>(largest, SizeOf(mpFastBinArray[i]));
                break;
            }
    }
    return largest;
}

}  // namespace Qe::Allocator
