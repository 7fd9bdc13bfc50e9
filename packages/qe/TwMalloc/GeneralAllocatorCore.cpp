// Core blocks: adding core, giving it back (trim), choosing a new top chunk, and finding the block an
// address lies in.

#include "TwMalloc/GeneralAllocator.h"

#include "TwMalloc/GeneralAllocatorChunk.h"
#include "platform/os/OSMemory.h"

namespace Qe::Allocator {

using namespace detail;

bool GeneralAllocator::AddCore(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                               CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    if (!pCore) {
        if (!nCoreSize) return false;
        GeneralAllocatorLock lock(this);
        return AddSystemCore(nCoreSize);
    }
    if (nCoreSize < 64) return false;
    size_t size = nCoreSize & ~size_t(mnPageSize - 1);
    size &= ~size_t(15);
    if (size < CoreHeaderSize() + kMinChunkSize + 16 || size > kSizeMask) return false;
    if (!zt::core::IsInConsoleMemory(pCore, uint32_t(size))) return false;
    GeneralAllocatorLock lock(this);
    AddCoreLocked(pCore, size, bShouldFreeCore, bShouldFreeCore, bShouldTrimCore, pCoreFreeFunction, pCoreFreeFunctionContext);
    return true;
}

// The block becomes one free chunk ending in a double fencepost, and the new top.
void GeneralAllocator::AddCoreLocked(void* pCore, size_t size, bool bShouldFree, bool bShouldFreeOnShutdown, bool bShouldTrim,
                                     CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    mpConsoleBase = platform::os::MemoryBase();
    auto* block = static_cast<CoreBlock*>(pCore);
    *block = CoreBlock{};
    block->mpCore = static_cast<uint8_t*>(pCore) + CoreHeaderSize();
    block->mnSize = block->mnReservedSize = uint32_t(size);
    block->mbShouldFree = bShouldFree;
    block->mbShouldFreeOnShutdown = bShouldFreeOnShutdown;
    block->mbShouldTrim = bShouldTrim;
    block->mpCoreFreeFunction = pCoreFreeFunction;
    block->mpCoreFreeFunctionContext = pCoreFreeFunctionContext;
    block->mpPrevCoreBlock = &mHeadCoreBlock;
    block->mpNextCoreBlock = mHeadCoreBlock.mpNextCoreBlock;
    mHeadCoreBlock.mpNextCoreBlock->mpPrevCoreBlock = block;
    mHeadCoreBlock.mpNextCoreBlock = block;

    uint8_t* end = static_cast<uint8_t*>(pCore) + size;
    auto* chunk = reinterpret_cast<Chunk*>(block->mpCore);
    uint32_t chunkSize = uint32_t(end - 16 - block->mpCore);
    chunk->mnPriorSize = 0;
    chunk->mnSize = chunkSize | kPrevInUse;
    auto* post1 = reinterpret_cast<Chunk*>(end - 16);
    auto* post2 = reinterpret_cast<Chunk*>(end - 8);
    post1->mnPriorSize = chunkSize;
    post1->mnSize = 8;
    post2->mnPriorSize = 8;
    post2->mnSize = 8 | kPrevInUse;

    Chunk* oldTop = mpTopChunk;
    bool fenceOn = mpHighFence != nullptr;
    SetTop(chunk);
    if (fenceOn) mpHighFence = reinterpret_cast<uint8_t*>(chunk) + chunkSize / 2;
    if (oldTop != BinAt(1)) {
        // The old top becomes an ordinary free chunk.
        oldTop->mnSize |= kPrevInUse;
        InsertFront(BinAt(1), oldTop);
    }
}


namespace {

// System core is console memory from the high end of an arena (MEM2 first), so that it stays in
// reach of the heap's 32-bit links.
void* TakeSystemMemory(uint32_t size, uint32_t pageSize) {
    if (void* p = OSAllocFromMEM2ArenaHi(size, pageSize)) return p;
    return OSAllocFromMEM1ArenaHi(size, pageSize);
}

// An arena only takes back the block at its high end; one that something else was taken below
// stays out of use.
void ReturnSystemCore(GeneralAllocator*, void* pCore, size_t nSize, void*) {
    auto* p = static_cast<uint8_t*>(pCore);
    if (p == OSGetMEM2ArenaHi()) OSSetMEM2ArenaHi(p + nSize);
    else if (p == OSGetMEM1ArenaHi()) OSSetMEM1ArenaHi(p + nSize);
}

}  // namespace

bool GeneralAllocator::AddSystemCore(size_t nNeeded) {
    if (!mbSystemAllocEnabled || nNeeded > kSizeMask) return false;
    auto pageUp = [&](size_t n) { return (n + mnPageSize - 1) & ~size_t(mnPageSize - 1); };
    size_t need = pageUp(nNeeded);
    size_t request = std::max(need, pageUp(mnNewCoreSize));
    void* core;
    while (!(core = TakeSystemMemory(uint32_t(request), mnPageSize))) {
        if (request == need) return false;
        request = std::max(need, (request / 4 * 3) & ~size_t(mnPageSize - 1));  // shrink by a quarter
    }
    bool first = true;
    int blocks = 0;
    for (CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock, ++blocks)
        if (b->mpCoreFreeFunction == ReturnSystemCore) first = false;
    AddCoreLocked(core, request, !first, true, !first, ReturnSystemCore, nullptr);
    // Two blocks of core have no one middle: the fence goes for good.
    if (mpHighFence && blocks >= 1) {
        mpHighFence = nullptr;
        mbHighFenceInternallyDisabled = true;
    }
    return true;
}

bool GeneralAllocator::FreeCore(CoreBlock* b, bool bShutdown) {
    if (!(b->mbShouldFree || (bShutdown && b->mbShouldFreeOnShutdown))) return false;
    // Core here is console memory that only its owner can take back, through its free function.
    if (!b->mpCoreFreeFunction) return false;
    b->mpCoreFreeFunction(this, b, b->mnSize, b->mpCoreFreeFunctionContext);
    return true;
}

void GeneralAllocator::FindAndSetNewTopChunk() {
    Chunk* best = nullptr;
    for (CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock) {
        auto* end = reinterpret_cast<uint8_t*>(b) + b->mnSize - 16;
        for (auto* c = reinterpret_cast<Chunk*>(b->mpCore); reinterpret_cast<uint8_t*>(c) < end; c = NextOf(c)) {
            if (c == mpTopChunk || InUse(c) || (c->mnSize & kFastMarks) == kFastMarks) continue;
            if (SizeOf(c) > 0x2000 || reinterpret_cast<uint8_t*>(NextOf(c)) == end) {
                best = c;
                break;
            }
            if (!best || SizeOf(c) > SizeOf(best)) best = c;
        }
        if (best && (SizeOf(best) > 0x2000 || reinterpret_cast<uint8_t*>(NextOf(best)) == end)) break;
    }
    if (!best) {
        mpTopChunk = BinAt(1);
        return;
    }
    Unlink(best);
    if (best == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
    SetTop(best);
}

size_t GeneralAllocator::TrimCore(size_t) {
    size_t released = 0;
    for (CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock;) {
        CoreBlock* next = b->mpNextCoreBlock;
        auto* post = reinterpret_cast<Chunk*>(reinterpret_cast<uint8_t*>(b) + b->mnSize - 16);
        if (b->mbShouldFree && !(post->mnSize & kPrevInUse)) {
            Chunk* last = At(post, -int64_t(post->mnPriorSize));
            if (reinterpret_cast<uint8_t*>(last) == b->mpCore) {
                // The whole block is one free chunk: take it out and give the block back.
                bool wasTop = last == mpTopChunk;
                if (!wasTop) Unlink(last);
                if (last == mpLastRemainderChunk) mpLastRemainderChunk = nullptr;
                b->mpPrevCoreBlock->mpNextCoreBlock = b->mpNextCoreBlock;
                b->mpNextCoreBlock->mpPrevCoreBlock = b->mpPrevCoreBlock;
                uint32_t size = b->mnSize;
                if (FreeCore(b, false)) {
                    released += size;
                    if (wasTop) {
                        mpTopChunk = BinAt(1);
                        FindAndSetNewTopChunk();
                    }
                } else {
                    b->mpPrevCoreBlock->mpNextCoreBlock = b;
                    b->mpNextCoreBlock->mpPrevCoreBlock = b;
                    if (!wasTop) InsertFront(BinAt(1), last);
                }
            }
        }
        b = next;
    }
    return released;
}

bool GeneralAllocator::ChunkBelongs(const Chunk* c) const {
    auto* p = reinterpret_cast<const uint8_t*>(c);
    for (const CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock) {
        auto* end = reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16;
        if (p >= b->mpCore && p < end) return true;
    }
    return false;
}

const GeneralAllocator::CoreBlock* GeneralAllocator::CoreBlockOf(const void* p) const {
    auto* q = static_cast<const uint8_t*>(p);
    for (const CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock; b = b->mpNextCoreBlock)
        if (q >= b->mpCore && q < reinterpret_cast<const uint8_t*>(b) + b->mnSize - 16) return b;
    return nullptr;
}

}  // namespace Qe::Allocator
