// Realloc and Calloc.

#include "TwMalloc/GeneralAllocator.h"

#include <cstring>

#include "TwMalloc/GeneralAllocatorChunk.h"

namespace Qe::Allocator {

using namespace detail;

void* GeneralAllocator::ReallocInternal(void* p, size_t nNewSize, int flags) {
    if (!p) return MallocInternal(nNewSize, flags);
    if (nNewSize > kMaxRequest) return nullptr;
    Chunk* c = ChunkOfBlock(p);
    if (c->mnSize & kMapped) return nullptr;
    uint32_t nb = RequestToChunkSize(nNewSize);
    uint32_t size = SizeOf(c);
    auto splitSurplus = [&](Chunk* chunk) {
        if (SizeOf(chunk) - nb >= kMinChunkSize) FreeTail(chunk, nb);
        return BlockOf(chunk);
    };
    if (nb <= size) return splitSurplus(c);
    Chunk* next = At(c, size);
    if (next == mpTopChunk && size + SizeOf(next) >= nb + kMinChunkSize) {
        uint32_t total = size + SizeOf(next);
        Chunk* newTop = At(c, nb);
        newTop->mnSize = (total - nb) | kPrevInUse;
        c->mnSize = nb | (c->mnSize & kPrevInUse);
        SetTop(newTop);
        return p;
    }
    if (next != mpTopChunk && !InUse(next) && size + SizeOf(next) >= nb) {
        Unlink(next);
        if (next == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
        c->mnSize = (size + SizeOf(next)) | (c->mnSize & kPrevInUse);
        SetInUse(c);
        return splitSurplus(c);
    }
    void* q = MallocInternal(nNewSize, flags);
    if (!q) return nullptr;
    Chunk* nc = ChunkOfBlock(q);
    if (nc == next) {
        c->mnSize = (size + SizeOf(nc)) | (c->mnSize & kPrevInUse);
        return splitSurplus(c);
    }
    std::memcpy(q, p, size - 4);
    FreeInternal(p);
    return q;
}

void* GeneralAllocator::Realloc(void* p, size_t nNewSize, int nAllocationFlags) {
    GeneralAllocatorLock lock(this);
    return ReallocInternal(p, nNewSize, nAllocationFlags);
}

void* GeneralAllocator::Calloc(size_t nElementCount, size_t nElementSize, int nAllocationFlags) {
    uint64_t total = uint64_t(nElementCount) * nElementSize;
    if (nElementSize && total / nElementSize != nElementCount) return nullptr;
    if (total > 0xFFFFFFFFu) return nullptr;
    GeneralAllocatorLock lock(this);
    void* p = MallocInternal(size_t(total), nAllocationFlags);
    if (p) std::memset(p, 0, SizeOf(ChunkOfBlock(p)) - 4);
    return p;
}

}  // namespace Qe::Allocator
