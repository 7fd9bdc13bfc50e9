#include "TwMalloc/GeneralAllocator.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/Host.h"
#include "ztcore/ConsoleAddress.h"

namespace Qe::Allocator {

namespace {

using Chunk = GeneralAllocator::Chunk;

constexpr uint32_t kPrevInUse = 0x1;
constexpr uint32_t kMapped = 0x2;
constexpr uint32_t kFastMarks = 0x4 | 0x80000000u;
constexpr uint32_t kSizeMask = 0x7FFFFFF8u;
constexpr uint32_t kBinLinkBase = 0x10;  // bin head i has link value (i + 1) * 16, below 64 KiB
constexpr uint32_t kMaxRequest = 0x7FFFFF00u;
constexpr uint32_t kMaxValidatedLinks = 2000000;  // more than any heap can hold: a longer list is a cycle

uint32_t SizeOf(const Chunk* c) { return c->mnSize & kSizeMask; }
Chunk* At(const void* c, int64_t offset) {
    return reinterpret_cast<Chunk*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(c)) + offset);
}
Chunk* NextOf(const Chunk* c) { return At(c, SizeOf(c)); }
Chunk* ChunkOfBlock(const void* p) { return At(p, -8); }
void* BlockOf(Chunk* c) { return reinterpret_cast<uint8_t*>(c) + 8; }
bool InUse(const Chunk* c) { return NextOf(c)->mnSize & kPrevInUse; }
void SetInUse(Chunk* c) { NextOf(c)->mnSize |= kPrevInUse; }
void SetFoot(Chunk* c, uint32_t size) { At(c, size)->mnPriorSize = size; }

uint32_t RequestToChunkSize(size_t n) { return std::max<uint32_t>(uint32_t((n + 11) & ~size_t(7)), GeneralAllocator::kMinChunkSize); }

int SmallBinIndex(uint32_t size) { return int(size / 8); }

int LargeBinIndex(uint32_t s) {
    if (s / 64 <= 32) return int(56 + s / 64);
    if (s / 512 <= 20) return int(91 + s / 512);
    if (s / 4096 <= 10) return int(110 + s / 4096);
    if (s / 32768 <= 4) return int(119 + s / 32768);
    if (s / 262144 <= 2) return int(124 + s / 262144);
    return 126;
}

int BinIndex(uint32_t size) { return size < GeneralAllocator::kSmallRequestLimit ? SmallBinIndex(size) : LargeBinIndex(size); }
int FastBinIndex(uint32_t size) { return int(size / 8) - 2; }

// A link read from a chunk: null (rather than an assertion) when a damaged link leaves console memory
// or names no chunk start (chunks lie on multiples of 8).
Chunk* ChunkFromAddress(uint32_t address) {
    if (address == 0 || address % 8 || address > platform::os::MemorySize() - sizeof(Chunk)) return nullptr;
    return reinterpret_cast<Chunk*>(platform::os::MemoryBase() + address);
}

size_t CoreHeaderSize() { return (sizeof(GeneralAllocator::CoreBlock) + 15) & ~size_t(15); }

// The process-wide list of init callbacks and the lock that guards it.
GeneralAllocator::InitCallbackNode* gpInitCallbackNode = nullptr;

OSMutex* InitCallbackMutex() {
    static OSMutex mutex;
    static bool ready = (OSInitMutex(&mutex), true);
    (void)ready;
    return &mutex;
}

}  // namespace

void GeneralAllocator::AddInitCallback(InitCallbackNode* pNode) {
    if (!pNode) return;
    OSLockMutex(InitCallbackMutex());
    pNode->mpNext = gpInitCallbackNode;
    gpInitCallbackNode = pNode;
    OSUnlockMutex(InitCallbackMutex());
}

bool GeneralAllocator::RemoveInitCallback(InitCallbackNode* pNode) {
    OSLockMutex(InitCallbackMutex());
    bool found = false;
    for (InitCallbackNode** link = &gpInitCallbackNode; *link; link = &(*link)->mpNext)
        if (*link == pNode) {
            *link = pNode->mpNext;
            pNode->mpNext = nullptr;
            found = true;
            break;
        }
    OSUnlockMutex(InitCallbackMutex());
    return found;
}

void GeneralAllocator::RunInitCallbacks(bool bStarting) {
    // Run outside the allocator's own lock, so a callback may allocate from it.
    OSLockMutex(InitCallbackMutex());
    for (InitCallbackNode* node = gpInitCallbackNode; node; node = node->mpNext)
        if (node->mpFunction) node->mpFunction(this, bStarting, node->mpContext);
    OSUnlockMutex(InitCallbackMutex());
}

void GeneralAllocator::SetAssertionFailureFunction(AssertionFailureFunction, void*) {}

void GeneralAllocator::SetTraceFunction(TraceFunction pFunction, void* pContext) {
    mpTraceFunction = pFunction;
    mpTraceFunctionContext = pFunction ? pContext : nullptr;
}

void GeneralAllocator::Trace(const char* pText) const {
    if (!pText) return;
    if (mpTraceFunction) mpTraceFunction(pText, mpTraceFunctionContext);
    else TraceFunctionDefault(pText, nullptr);
}

void GeneralAllocator::AssertionFailureFunctionDefault(const char* pExpression, void* pContext) {
    if (auto* allocator = static_cast<const GeneralAllocator*>(pContext)) {
        allocator->Trace(pExpression);
        allocator->Trace("\n");
    } else {
        TraceFunctionDefault(pExpression, nullptr);
    }
    TwM_DebugBreak();
}

struct GeneralAllocatorLock {
    explicit GeneralAllocatorLock(const GeneralAllocator* a) : mA(a) { mA->Lock(); }
    ~GeneralAllocatorLock() { mA->Unlock(); }
    const GeneralAllocator* mA;
};

GeneralAllocator::GeneralAllocator(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                                   CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    Init(pCore, nCoreSize, bShouldFreeCore, bShouldTrimCore, pCoreFreeFunction, pCoreFreeFunctionContext);
}

GeneralAllocator::~GeneralAllocator() { Shutdown(); }

void GeneralAllocator::Lock() const {
    if (mpMutex) OSLockMutex(mpMutex);
}
void GeneralAllocator::Unlock() const {
    if (mpMutex) OSUnlockMutex(mpMutex);
}

Chunk* GeneralAllocator::ChunkAt(uint32_t link) const {
    if (link < platform::os::kLowMemorySize) {
        uint32_t i = link / kBinLinkBase;
        return i >= 1 && i <= kNumBins && link % kBinLinkBase == 0 ? const_cast<Chunk*>(&mBinHeads[i - 1]) : nullptr;
    }
    return ChunkFromAddress(link);
}

uint32_t GeneralAllocator::LinkOf(const Chunk* c) const {
    if (c >= &mBinHeads[0] && c < &mBinHeads[0] + kNumBins) return uint32_t(c - &mBinHeads[0] + 1) * kBinLinkBase;
    return zt::core::ToConsoleAddress(c);
}

bool GeneralAllocator::Init(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                            CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    if (!mbInitialized) {
        SetOption(kOptionMutex, 1);
        GeneralAllocatorLock lock(this);
        mpFastBinArray.fill(nullptr);
        for (int i = 0; i < kNumBins; ++i) {
            mBinHeads[i] = Chunk{};
            mBinHeads[i].mpPrevChunk = mBinHeads[i].mpNextChunk = LinkOf(&mBinHeads[i]);
        }
        mBinBitmap.fill(0);
        mpTopChunk = BinAt(1);
        mpLastRemainderChunk = nullptr;
        mHeadCoreBlock = CoreBlock{};
        mHeadCoreBlock.mpPrevCoreBlock = mHeadCoreBlock.mpNextCoreBlock = &mHeadCoreBlock;
        mpHighFence = nullptr;
        mnMaxFastBinChunkSize = RequestToChunkSize(64);
        mnMMapMaxAllowed = 0x10000;
        mnMMapThreshold = 0x20000;
        mnTrimThreshold = 0x40000;
        mnTopPad = 0x10000;
        mnPageSize = 4096;
        mpInitialTopChunk = BinAt(1);
        mbInitialized = true;
    }
    if (pCore || nCoreSize) AddCore(pCore, nCoreSize, bShouldFreeCore, bShouldTrimCore, pCoreFreeFunction, pCoreFreeFunctionContext);
    if (mNotifyInitState == 0) {
        mNotifyInitState = 1;
        RunInitCallbacks(true);
    }
    return true;
}

bool GeneralAllocator::Shutdown() {
    if (!mbInitialized) return true;
    if (mNotifyInitState == 1) {
        mNotifyInitState = 0;
        RunInitCallbacks(false);
    }
    {
        GeneralAllocatorLock lock(this);
        if (mnMaxFastBinChunkSize & 1) ClearFastBins();
        for (CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock;) {
            CoreBlock* next = b->mpNextCoreBlock;
            if (b->mbShouldFreeOnShutdown && b->mpCoreFreeFunction)
                b->mpCoreFreeFunction(this, b, b->mnSize, b->mpCoreFreeFunctionContext);
            b = next;
        }
        mHeadCoreBlock.mpPrevCoreBlock = mHeadCoreBlock.mpNextCoreBlock = &mHeadCoreBlock;
        mpTopChunk = BinAt(1);
        mpHighFence = nullptr;
    }
    mpMutex = nullptr;
    mbInitialized = false;
    return true;
}

void GeneralAllocator::SetOption(int option, int64_t value) {
    auto pageRound = [&](int64_t v) { return uint32_t((std::max<int64_t>(v, mnPageSize) + mnPageSize - 1) & ~int64_t(mnPageSize - 1)); };
    switch (option) {
        case kOptionMutex:
            if (value) {
                if (!mpMutex) {
                    OSInitMutex(&mpMutexData);
                    mpMutex = &mpMutexData;
                }
            } else if (mpMutex) {
                OSMutex* m = mpMutex;
                OSLockMutex(m);
                mpMutex = nullptr;
                OSUnlockMutex(m);
            }
            break;
        case kOptionHighFence: {
            GeneralAllocatorLock lock(this);
            if (value && !mbHighFenceInternallyDisabled) {
                mpHighFence = reinterpret_cast<uint8_t*>(mpTopChunk) + SizeOf(mpTopChunk) / 2;
                if (mpTopChunk == BinAt(1)) mpHighFence = reinterpret_cast<uint8_t*>(1);  // on, placed when core comes
            } else {
                mpHighFence = nullptr;
            }
            break;
        }
        case kOptionSystemAlloc: mbSystemAllocEnabled = value != 0; break;
        case kOptionNewCoreSize: mnNewCoreSize = value ? pageRound(value) : 0x800000; break;
        case kOptionCoreIncrementSize:
            mnCoreIncrementSize = value ? std::min(pageRound(value), mnNewCoreSize) : 0x200000;
            break;
        case kOptionMaxFastBinDataSize: {
            GeneralAllocatorLock lock(this);
            if (mnMaxFastBinChunkSize & 1) ClearFastBins();
            mnMaxFastBinChunkSize = value > 0 ? RequestToChunkSize(size_t(std::min<int64_t>(value, 80))) : 0;
            break;
        }
        case kOptionTrimThreshold: mnTrimThreshold = uint32_t(value); break;
        case kOptionTopPad: mnTopPad = uint32_t(value); break;
        case kOptionMMapThreshold: mnMMapThreshold = uint32_t(value); break;
        case kOptionMMapMaxAllowed: mnMMapMaxAllowed = int32_t(value); break;
        case kOptionMMapTopDown: mbMMapTopDown = value != 0; break;
        case kOptionTraceInternalMemory: mbTraceInternalMemory = value != 0; break;
        case kOptionMaxMallocFailureCount: mnMaxMallocFailureCount = uint32_t(value); break;
        default: break;
    }
}

void GeneralAllocator::SetMallocFailureFunction(MallocFailureFunction pFunction, void* pContext) {
    mpMallocFailureFunction = pFunction;
    mpMallocFailureFunctionContext = pContext;
}

void GeneralAllocator::Unlink(Chunk* c) {
    Chunk* fd = ChunkAt(c->mpNextChunk);
    Chunk* bk = ChunkAt(c->mpPrevChunk);
    fd->mpPrevChunk = c->mpPrevChunk;
    bk->mpNextChunk = c->mpNextChunk;
}

void GeneralAllocator::InsertFront(Chunk* bin, Chunk* c) {
    Chunk* fd = ChunkAt(bin->mpNextChunk);
    c->mpNextChunk = bin->mpNextChunk;
    c->mpPrevChunk = LinkOf(bin);
    fd->mpPrevChunk = LinkOf(c);
    bin->mpNextChunk = LinkOf(c);
}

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

void GeneralAllocator::SetTop(Chunk* c) {
    mpTopChunk = c;
    if (c != BinAt(1)) {
        // The top counts as free for the chunk after it.
        uint32_t size = SizeOf(c);
        Chunk* next = At(c, size);
        next->mnPriorSize = size;
        next->mnSize &= ~kPrevInUse;
        c->mpPrevChunk = c->mpNextChunk = LinkOf(c);  // the top is on no list: it links to itself
        if (mpHighFence) mpHighFence = reinterpret_cast<uint8_t*>(c) + size / 2;
    }
}

bool GeneralAllocator::Suits(const Chunk* c, uint32_t nb, bool bHigh) const {
    if (!mpHighFence) return true;
    auto* start = reinterpret_cast<const uint8_t*>(c);
    if (bHigh) return start + SizeOf(c) >= mpHighFence;
    (void)nb;
    return start < mpHighFence;
}

bool GeneralAllocator::AddCore(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                               CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    if (!pCore) return false;  // no system core on this machine: heaps live in console memory
    if (nCoreSize < 64) return false;
    size_t size = nCoreSize & ~size_t(mnPageSize - 1);
    size &= ~size_t(15);
    if (size < CoreHeaderSize() + kMinChunkSize + 16 || size > kSizeMask) return false;
    if (!zt::core::IsInConsoleMemory(pCore, uint32_t(size))) return false;
    GeneralAllocatorLock lock(this);
    auto* block = static_cast<CoreBlock*>(pCore);
    *block = CoreBlock{};
    block->mpCore = static_cast<uint8_t*>(pCore) + CoreHeaderSize();
    block->mnSize = block->mnReservedSize = uint32_t(size);
    block->mbShouldFree = bShouldFreeCore;
    block->mbShouldFreeOnShutdown = bShouldFreeCore;
    block->mbShouldTrim = bShouldTrimCore;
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

bool GeneralAllocator::IsInFastBin(const void* p) const {
    const Chunk* c = ChunkOfBlock(p);
    return (c->mnSize & kFastMarks) == kFastMarks;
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

void* GeneralAllocator::MallocOnce(uint32_t nb, bool bHigh) {
    bool small = nb < kSmallRequestLimit;
    uint32_t fastLimit = mnMaxFastBinChunkSize & ~1u;
    for (;;) {
        // 1. Fast bins.
        if (nb <= fastLimit && !bHigh) {
            Chunk*& head = mpFastBinArray[FastBinIndex(nb)];
            if (Chunk* victim = head) {
                head = victim->mpNextChunk ? static_cast<Chunk*>(zt::core::FromConsoleAddress(victim->mpNextChunk)) : nullptr;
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
        // 6. The bitmap: the next bins upwards.
        for (int i = idx + 1; i < kNumBins; ++i) {
            uint32_t& word = mBinBitmap[i / 32];
            uint32_t bit = 1u << (i % 32);
            if (!(word & bit)) {
                if (word >> (i % 32) == 0) i = (i / 32 + 1) * 32 - 1;  // nothing more in this word
                continue;
            }
            Chunk* bin = BinAt(i);
            Chunk* victim = ChunkAt(bin->mpPrevChunk);
            if (victim == bin) {
                word &= ~bit;
                continue;
            }
            while (victim != bin && !Suits(victim, nb, bHigh)) victim = ChunkAt(victim->mpPrevChunk);
            if (victim == bin) continue;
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
            Chunk* victim = top;
            Chunk* newTop = At(top, nb);
            newTop->mnSize = (topSize - nb) | kPrevInUse;
            victim->mnSize = nb | (top->mnSize & kPrevInUse);
            SetTop(newTop);
            return BlockOf(victim);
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
        c->mpNextChunk = head ? zt::core::ToConsoleAddress(head) : 0;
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
            Chunk* next = c->mpNextChunk ? static_cast<Chunk*>(zt::core::FromConsoleAddress(c->mpNextChunk)) : nullptr;
            c->mnSize &= ~kFastMarks;
            FreeChunk(c);
            c = next;
        }
    }
    mnMaxFastBinChunkSize &= ~1u;
}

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
    if (size > nb + kMinChunkSize) {
        Chunk* tail = At(c, nb);
        c->mnSize = nb | (c->mnSize & kPrevInUse);
        tail->mnSize = (size - nb) | kPrevInUse;
        SetInUse(tail);
        FreeInternal(BlockOf(tail));
    }
    return BlockOf(c);
}

void* GeneralAllocator::MallocAligned(size_t nSize, size_t nAlignment, size_t nAlignmentOffset, int nAllocationFlags) {
    GeneralAllocatorLock lock(this);
    return MallocAlignedInternal(nSize, nAlignment, nAlignmentOffset, nAllocationFlags);
}

void* GeneralAllocator::ReallocInternal(void* p, size_t nNewSize, int flags) {
    if (!p) return MallocInternal(nNewSize, flags);
    if (nNewSize > kMaxRequest) return nullptr;
    Chunk* c = ChunkOfBlock(p);
    if (c->mnSize & kMapped) return nullptr;
    uint32_t nb = RequestToChunkSize(nNewSize);
    uint32_t size = SizeOf(c);
    auto splitSurplus = [&](Chunk* chunk) {
        uint32_t have = SizeOf(chunk);
        if (have - nb >= kMinChunkSize) {
            Chunk* tail = At(chunk, nb);
            chunk->mnSize = nb | (chunk->mnSize & kPrevInUse);
            tail->mnSize = (have - nb) | kPrevInUse;
            SetInUse(tail);
            FreeInternal(BlockOf(tail));
        }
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

size_t GeneralAllocator::GetUsableSize(const void* p) const {
    if (!p) return 0;
    const Chunk* c = ChunkOfBlock(p);
    if (c->mnSize & kMapped) return SizeOf(c) - 8;
    if (!InUse(c) || (c->mnSize & kFastMarks) == kFastMarks) return 0;
    return SizeOf(c) - 4;
}

size_t GeneralAllocator::GetBlockSize(const void* p, bool) const { return SizeOf(ChunkOfBlock(p)); }

size_t GeneralAllocator::GetLargestFreeBlock(bool bClearCache) {
    GeneralAllocatorLock lock(this);
    if (!mpTopChunk) return 0;
    if (bClearCache && (mnMaxFastBinChunkSize & 1)) ClearFastBins();
    size_t largest = SizeOf(mpTopChunk);
    for (int i = kNumBins - 1; i >= 2; --i) {
        Chunk* bin = BinAt(i);
        Chunk* c = ChunkAt(bin->mpPrevChunk);
        if (c == bin) continue;
        // Large bins keep their largest chunk at the mpNextChunk end (small bins are exact).
        largest = std::max<size_t>(largest, SizeOf(ChunkAt(bin->mpNextChunk)));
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

namespace {

bool IsFencepost(const Chunk* c) { return SizeOf(c) == 8; }

}  // namespace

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
    const Chunk* fd = ChunkAt(c->mpNextChunk);
    const Chunk* bk = ChunkAt(c->mpPrevChunk);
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
                for (const Chunk* c = ChunkAt(bin->mpNextChunk); c != bin; c = ChunkAt(c->mpNextChunk)) {
                    // Checked before it is read: a corrupted link may point anywhere, or round in a circle.
                    if (!t.Check(c && ChunkBelongs(c), kGAErrorChunkOutsideHeap) ||
                        !t.Check(++links <= kMaxValidatedLinks, kGAErrorCorruptedHeap)) {
                        intact = false;
                        break;
                    }
                    t.Check(bitSet, kGAErrorCorruptedHeap);
                    t.Check(ChunkAt(c->mpPrevChunk) == prev, kGAErrorCorruptedHeap);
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
                if (intact) t.Check(ChunkAt(bin->mpPrevChunk) == prev, kGAErrorCorruptedHeap);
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

size_t GeneralAllocator::AppendPart(char* pBuffer, size_t nCapacity, size_t n, const char* pFormat, ...) {
    if (n >= nCapacity) return n;
    char part[512];
    va_list args;
    va_start(args, pFormat);
    int length = std::vsnprintf(part, sizeof part, pFormat, args);
    va_end(args);
    // Only a part that fits whole, with room for the terminator.
    if (length < 0 || size_t(length) >= sizeof part || n + size_t(length) >= nCapacity) return n;
    std::memcpy(pBuffer + n, part, size_t(length) + 1);
    return n + size_t(length);
}

size_t GeneralAllocator::DescribeChunkParts(const void* p, char* pBuffer, size_t nCapacity, size_t n) const {
    const Chunk* c = ChunkOfBlock(p);
    uint32_t size = SizeOf(c);
    uint32_t dataSize = size >= 8 ? size - 8 : 0;
    char d = char(mcTraceFieldDelimiter);
    n = AppendPart(pBuffer, nCapacity, n, "addr: 0x%08x%c", unsigned(zt::core::ToConsoleAddress(p)), d);
    n = AppendPart(pBuffer, nCapacity, n, "size: %10u (%8x)%c", unsigned(dataSize), unsigned(dataSize), d);
    char preview[256];
    GetDataPreview(p, dataSize, preview, sizeof preview);
    n = AppendPart(pBuffer, nCapacity, n, "data: %s%c", preview, d);
    bool fast = (c->mnSize & kFastMarks) == kFastMarks;
    bool internal = (c->mnSize & 0x4) && !fast;  // a bookkeeping block of the debug allocator
    bool mapped = c->mnSize & kMapped;
    if (internal || mapped) n = AppendPart(pBuffer, nCapacity, n, "attr: %s %s%c", internal ? "internal" : "", mapped ? "mapped" : "", d);
    bool inUse = c != mpTopChunk && !fast && CoreBlockOf(c) && InUse(c);
    if (!inUse) n = AppendPart(pBuffer, nCapacity, n, " %c", d);
    return n;
}

size_t GeneralAllocator::DescribeChunk(const void* p, char* pBuffer, size_t nCapacity, bool bAppendRecordDelimiter) const {
    if (!pBuffer || nCapacity == 0) return 0;
    pBuffer[0] = '\0';
    if (!p) return 0;
    GeneralAllocatorLock lock(this);
    size_t n = DescribeChunkParts(p, pBuffer, nCapacity, 0);
    if (bAppendRecordDelimiter) n = AppendPart(pBuffer, nCapacity, n, "%c", char(mcTraceRecordDelimiter));
    return n;
}

}  // namespace Qe::Allocator
