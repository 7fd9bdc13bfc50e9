#pragma once
// Private to the general allocator's sources: chunk arithmetic, bin indices, the decoding of bin
// links, and the lock guard. Inline so that the allocation paths pay no call for them.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "TwMalloc/GeneralAllocator.h"
#include "platform/os/Host.h"
#include "ztcore/ConsoleAddress.h"

namespace Qe::Allocator {

namespace detail {

using Chunk = GeneralAllocator::Chunk;

inline constexpr uint32_t kPrevInUse = 0x1;
inline constexpr uint32_t kMapped = 0x2;
inline constexpr uint32_t kFastMarks = 0x4 | 0x80000000u;
inline constexpr uint32_t kSizeMask = 0x7FFFFFF8u;
inline constexpr uint32_t kBinLinkBase = 0x10;  // bin head i has link value (i + 1) * 16, below 64 KiB
inline constexpr uint32_t kMaxRequest = 0x7FFFFF00u;
inline constexpr uint32_t kMaxValidatedLinks = 2000000;  // more than any heap can hold: a longer list is a cycle

inline uint32_t SizeOf(const Chunk* c) { return c->mnSize & kSizeMask; }
inline Chunk* At(const void* c, int64_t offset) {
    return reinterpret_cast<Chunk*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(c)) + offset);
}
inline Chunk* NextOf(const Chunk* c) { return At(c, SizeOf(c)); }
inline Chunk* ChunkOfBlock(const void* p) { return At(p, -8); }
inline void* BlockOf(Chunk* c) { return reinterpret_cast<uint8_t*>(c) + 8; }
inline bool InUse(const Chunk* c) { return NextOf(c)->mnSize & kPrevInUse; }
inline void SetInUse(Chunk* c) { NextOf(c)->mnSize |= kPrevInUse; }
inline void SetFoot(Chunk* c, uint32_t size) { At(c, size)->mnPriorSize = size; }

inline uint32_t RequestToChunkSize(size_t n) { return std::max<uint32_t>(uint32_t((n + 11) & ~size_t(7)), GeneralAllocator::kMinChunkSize); }

inline int SmallBinIndex(uint32_t size) { return int(size / 8); }

inline int LargeBinIndex(uint32_t s) {
    if (s / 64 <= 32) return int(56 + s / 64);
    if (s / 512 <= 20) return int(91 + s / 512);
    if (s / 4096 <= 10) return int(110 + s / 4096);
    if (s / 32768 <= 4) return int(119 + s / 32768);
    if (s / 262144 <= 2) return int(124 + s / 262144);
    return 126;
}

inline int BinIndex(uint32_t size) { return size < GeneralAllocator::kSmallRequestLimit ? SmallBinIndex(size) : LargeBinIndex(size); }
inline int FastBinIndex(uint32_t size) { return int(size / 8) - 2; }

// A link read from a chunk: null (rather than an assertion) when a damaged link leaves console memory
// or names no chunk start (chunks lie on multiples of 8).
inline Chunk* ChunkFromAddress(uint32_t address) {
    if (address == 0 || address % 8 || address > platform::os::MemorySize() - sizeof(Chunk)) return nullptr;
    return reinterpret_cast<Chunk*>(platform::os::MemoryBase() + address);
}

inline size_t CoreHeaderSize() { return (sizeof(GeneralAllocator::CoreBlock) + 15) & ~size_t(15); }

inline bool IsFencepost(const Chunk* c) { return SizeOf(c) == 8; }

}  // namespace detail

struct GeneralAllocatorLock {
    explicit GeneralAllocatorLock(const GeneralAllocator* a) : mA(a) { mA->Lock(); }
    ~GeneralAllocatorLock() { mA->Unlock(); }
    const GeneralAllocator* mA;
};

// Links name bin heads by small values and chunks by console address; the allocation paths trust
// them (a heap they would misread is one the checks already call corrupt).
// Both forms are one base plus the link, the base picked without a branch: which form a link
// takes follows the heap's contents and would be mispredicted often.
inline GeneralAllocator::Chunk* GeneralAllocator::ChunkAt(uint32_t link) const {
    static_assert(sizeof(Chunk) == detail::kBinLinkBase);
    uintptr_t binBase = reinterpret_cast<uintptr_t>(mBinHeads.data()) - detail::kBinLinkBase;
    uintptr_t base = link < platform::os::kLowMemorySize ? binBase : reinterpret_cast<uintptr_t>(mpConsoleBase);
    return reinterpret_cast<Chunk*>(base + link);
}

// The checks' reading of a link: null for a value that names no bin head and no chunk start.
inline GeneralAllocator::Chunk* GeneralAllocator::CheckedChunkAt(uint32_t link) const {
    if (link < platform::os::kLowMemorySize) {
        uint32_t i = link / detail::kBinLinkBase;
        return i >= 1 && i <= kNumBins && link % detail::kBinLinkBase == 0 ? const_cast<Chunk*>(&mBinHeads[i - 1]) : nullptr;
    }
    return detail::ChunkFromAddress(link);
}

inline uint32_t GeneralAllocator::LinkOf(const Chunk* c) const {
    uintptr_t p = reinterpret_cast<uintptr_t>(c);
    uintptr_t bins = reinterpret_cast<uintptr_t>(mBinHeads.data());
    uintptr_t base = p - bins < sizeof mBinHeads ? bins - detail::kBinLinkBase : reinterpret_cast<uintptr_t>(mpConsoleBase);
    return uint32_t(p - base);
}

// Fast-bin lists end in 0 and link chunks only.
inline GeneralAllocator::Chunk* GeneralAllocator::FastNext(const Chunk* c) const {
    return c->mpNextChunk ? reinterpret_cast<Chunk*>(mpConsoleBase + c->mpNextChunk) : nullptr;
}
inline uint32_t GeneralAllocator::FastLinkOf(const Chunk* c) const {
    return c ? uint32_t(reinterpret_cast<const uint8_t*>(c) - mpConsoleBase) : 0;
}

inline void GeneralAllocator::Unlink(Chunk* c) {
    Chunk* fd = ChunkAt(c->mpNextChunk);
    Chunk* bk = ChunkAt(c->mpPrevChunk);
    fd->mpPrevChunk = c->mpPrevChunk;
    bk->mpNextChunk = c->mpNextChunk;
}

inline void GeneralAllocator::InsertFront(Chunk* bin, Chunk* c) {
    Chunk* fd = ChunkAt(bin->mpNextChunk);
    c->mpNextChunk = bin->mpNextChunk;
    c->mpPrevChunk = LinkOf(bin);
    fd->mpPrevChunk = LinkOf(c);
    bin->mpNextChunk = LinkOf(c);
}

inline void GeneralAllocator::SetTop(Chunk* c) {
    mpTopChunk = c;
    if (c != BinAt(1)) {
        // The top counts as free for the chunk after it.
        uint32_t size = detail::SizeOf(c);
        Chunk* next = detail::At(c, size);
        next->mnPriorSize = size;
        next->mnSize &= ~detail::kPrevInUse;
        c->mpPrevChunk = c->mpNextChunk = LinkOf(c);  // the top is on no list: it links to itself
        if (mpHighFence) mpHighFence = reinterpret_cast<uint8_t*>(c) + size / 2;
    }
}

inline bool GeneralAllocator::Suits(const Chunk* c, uint32_t nb, bool bHigh) const {
    if (!mpHighFence) return true;
    auto* start = reinterpret_cast<const uint8_t*>(c);
    if (bHigh) return start + detail::SizeOf(c) >= mpHighFence;
    (void)nb;
    return start < mpHighFence;
}

}  // namespace Qe::Allocator
