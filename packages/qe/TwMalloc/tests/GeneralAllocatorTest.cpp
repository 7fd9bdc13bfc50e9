#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TwMalloc/GeneralAllocator.h"
#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSTime.h"
#include "thread/Thread.h"
#include "ztcore/ConsoleAddress.h"

using Qe::Allocator::GeneralAllocator;

namespace {

// A general allocator over a fresh block of console memory.
struct Heap {
    explicit Heap(uint32_t size, bool fence = true) : size(size) {
        core = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(size, 4096));
        EXPECT_NE(core, nullptr);
        ga = std::make_unique<GeneralAllocator>(core, size);
        ga->SetOption(GeneralAllocator::kOptionSystemAlloc, 0);
        if (fence) ga->SetOption(GeneralAllocator::kOptionHighFence, 1);
    }
    uint8_t* End() const { return core + size; }
    uint32_t size;
    uint8_t* core;
    std::unique_ptr<GeneralAllocator> ga;
};

uint8_t* U8(void* p) { return static_cast<uint8_t*>(p); }

TEST(GeneralAllocator, ChunkSizesRoundRequestsUpWithAFourByteHeader) {
    Heap h(1 << 20);
    struct Row {
        size_t request;
        size_t chunk;
    } rows[] = {{0, 16}, {1, 16}, {12, 16}, {13, 24}, {20, 24}, {21, 32}, {100, 104}, {1000, 1008}, {5000, 5008}};
    for (const Row& r : rows) {
        void* p = h.ga->Malloc(r.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(h.ga->GetBlockSize(p), r.chunk) << r.request << " bytes";
        EXPECT_EQ(h.ga->GetUsableSize(p), r.chunk - 4);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    }
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, TheFenceKeepsHighBlocksAtTheEndAndLowOnesAtTheStart) {
    Heap h(1 << 20);
    void* high = h.ga->Malloc(1024, GeneralAllocator::kAllocFlagHigh);
    void* low = h.ga->Malloc(1024);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(U8(high) - 8 + h.ga->GetBlockSize(high), h.End() - 16) << "ends at the fencepost";
    EXPECT_LT(U8(low) - h.core, 128) << "first chunk of the core";
    uint8_t* lowEnd = U8(low) - 8 + h.ga->GetBlockSize(low);
    uint8_t* highStart = U8(high) - 8;
    EXPECT_EQ(static_cast<const uint8_t*>(h.ga->GetHighFence()), lowEnd + (highStart - lowEnd) / 2);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, OnlyBlocksBelowTheFenceGoToFastBins) {
    Heap h(1 << 20);
    void* high = h.ga->Malloc(40, GeneralAllocator::kAllocFlagHigh);
    void* low = h.ga->Malloc(40);
    void* guard = h.ga->Malloc(40);  // keeps the low block off the top
    ASSERT_TRUE(high && low && guard);
    h.ga->Free(high);
    h.ga->Free(low);
    EXPECT_TRUE(h.ga->IsInFastBin(low));
    EXPECT_FALSE(h.ga->IsInFastBin(high));
    EXPECT_EQ(h.ga->Malloc(40), low) << "fast bins are served first";
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, AlignedRequestsHonourAlignmentAndOffset) {
    Heap h(1 << 20);
    struct Row {
        size_t align, offset, expectAlign, expectOffset;
    } rows[] = {{24, 0, 32, 0}, {16, 4, 16, 8}, {64, 0, 64, 0}, {4096, 0, 4096, 0}, {128, 16, 128, 16}, {8, 0, 8, 0}};
    for (const Row& r : rows) {
        for (int i = 0; i < 3; ++i) {
            void* p = h.ga->MallocAligned(100 + i * 50, r.align, r.offset);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + r.expectOffset) % r.expectAlign, 0u)
                << "alignment " << r.align << " offset " << r.offset;
            EXPECT_GE(h.ga->GetUsableSize(p), size_t(100 + i * 50));
        }
        EXPECT_TRUE(h.ga->ValidateHeap());
    }
}

TEST(GeneralAllocator, ExactFitReusesAnAlignedFreeChunkWhole) {
    Heap h(1 << 20);
    void* a = h.ga->MallocAligned(200, 64, 0);
    void* keep = h.ga->Malloc(16);
    ASSERT_TRUE(a && keep);
    h.ga->Free(a);
    EXPECT_EQ(h.ga->MallocAligned(200, 64, 0, GeneralAllocator::kAllocFlagAlignedExactFit), a);
}

TEST(GeneralAllocator, ReallocShrinksInPlaceGrowsAndKeepsContents) {
    Heap h(1 << 20);
    auto* p = U8(h.ga->Malloc(1000));
    for (int i = 0; i < 1000; ++i) p[i] = uint8_t(i);
    EXPECT_EQ(h.ga->Realloc(p, 100), p);
    EXPECT_EQ(h.ga->GetBlockSize(p), 104u);
    void* blocker = h.ga->Malloc(50);
    auto* q = U8(h.ga->Realloc(p, 5000));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], uint8_t(i));
    EXPECT_GE(h.ga->GetUsableSize(q), 5000u);
    EXPECT_EQ(h.ga->Realloc(nullptr, 10) != nullptr, true);
    EXPECT_EQ(h.ga->Realloc(q, size_t(1) << 31), nullptr) << "too large";
    EXPECT_GE(h.ga->GetUsableSize(q), 5000u) << "a failed realloc leaves the block alone";
    h.ga->Free(blocker);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, CallocClearsAndRefusesOverflowingProducts) {
    Heap h(1 << 20);
    auto* dirty = U8(h.ga->Malloc(400));
    std::memset(dirty, 0xEE, 400);
    h.ga->Free(dirty);
    auto* z = U8(h.ga->Calloc(10, 40));
    ASSERT_NE(z, nullptr);
    for (size_t i = 0; i < h.ga->GetUsableSize(z); ++i) ASSERT_EQ(z[i], 0) << i;
    EXPECT_EQ(h.ga->Calloc(0x10000, 0x10001), nullptr);
    EXPECT_EQ(h.ga->Calloc(size_t(1) << 33, 1), nullptr);
}

TEST(GeneralAllocator, FastBinLimitFollowsTheOption) {
    Heap h(1 << 20);
    EXPECT_EQ(h.ga->GetMaxFastBinChunkSize(), 72u);
    h.ga->SetOption(GeneralAllocator::kOptionMaxFastBinDataSize, 200);
    EXPECT_EQ(h.ga->GetMaxFastBinChunkSize(), 88u);
    h.ga->SetOption(GeneralAllocator::kOptionMaxFastBinDataSize, 0);
    EXPECT_EQ(h.ga->GetMaxFastBinChunkSize(), 0u);
    void* a = h.ga->Malloc(20);
    void* b = h.ga->Malloc(20);
    h.ga->Free(a);
    EXPECT_FALSE(h.ga->IsInFastBin(a));
    h.ga->Free(b);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, ExhaustionReturnsNullAndTheFailureFunctionIsCalledAtMostItsLimit) {
    Heap h(64 * 1024);
    struct Ctx {
        int calls = 0;
    } ctx;
    h.ga->SetMallocFailureFunction([](GeneralAllocator*, size_t size, size_t size64, void* c) {
        EXPECT_EQ(size64, size + 64);
        ++static_cast<Ctx*>(c)->calls;
        return true;
    }, &ctx);
    EXPECT_EQ(h.ga->Malloc(100000), nullptr);
    EXPECT_EQ(ctx.calls, 256);
    h.ga->SetOption(GeneralAllocator::kOptionMaxMallocFailureCount, 5);
    ctx.calls = 0;
    EXPECT_EQ(h.ga->Malloc(100000), nullptr);
    EXPECT_EQ(ctx.calls, 5);
    h.ga->SetMallocFailureFunction(nullptr, nullptr);
    std::vector<void*> blocks;
    while (void* p = h.ga->Malloc(1000)) blocks.push_back(p);
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_TRUE(h.ga->ValidateHeap());
    for (void* p : blocks) h.ga->Free(p);
    EXPECT_TRUE(h.ga->ValidateHeap());
    EXPECT_NE(h.ga->Malloc(40000), nullptr) << "freed blocks coalesce again";
}

TEST(GeneralAllocator, AFailureFunctionThatFreesMemoryLetsTheRequestSucceed) {
    Heap h(64 * 1024);
    struct Ctx {
        GeneralAllocator* ga;
        std::vector<void*> blocks;
    } ctx{h.ga.get(), {}};
    while (void* p = h.ga->Malloc(1000)) ctx.blocks.push_back(p);
    h.ga->SetMallocFailureFunction([](GeneralAllocator* a, size_t, size_t, void* c) {
        auto* x = static_cast<Ctx*>(c);
        if (x->blocks.empty()) return false;
        a->Free(x->blocks.back());  // the allocator's mutex is free here
        x->blocks.pop_back();
        return true;
    }, &ctx);
    EXPECT_NE(h.ga->Malloc(3000), nullptr);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, LargestFreeBlockAndCoreChecks) {
    Heap h(1 << 20);
    size_t fresh = h.ga->GetLargestFreeBlock();
    EXPECT_GT(fresh, (1u << 20) - 256);
    void* a = h.ga->Malloc(100000);
    void* b = h.ga->Malloc(100);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(h.ga->GetLargestFreeBlock(), fresh - h.ga->GetBlockSize(a) - h.ga->GetBlockSize(b));
    GeneralAllocator empty;
    uint8_t* tiny = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(4096, 4096));
    EXPECT_FALSE(empty.AddCore(tiny, 63));
    EXPECT_TRUE(empty.AddCore(tiny, 4096));
    EXPECT_NE(empty.Malloc(100), nullptr);
}

// The answer takes the chunk at the small end of the highest non-empty bin: a quick figure that
// may fall short of the bin's largest chunk, never above any free chunk.
TEST(GeneralAllocator, LargestFreeBlockReadsTheSmallEndOfTheHighestBin) {
    Heap h(64 << 10, false);
    void* a = h.ga->Malloc(1092);  // chunks of 1096 and 1144 bytes share one large bin
    void* g1 = h.ga->Malloc(100);
    void* b = h.ga->Malloc(1140);
    void* g2 = h.ga->Malloc(100);
    ASSERT_TRUE(a && g1 && b && g2);
    ASSERT_EQ(h.ga->GetBlockSize(a), 1096u);
    ASSERT_EQ(h.ga->GetBlockSize(b), 1144u);
    // Leave the top smaller than both.
    size_t top = h.ga->GetLargestFreeBlock();
    void* rest = h.ga->Malloc(top - 512 - 8);
    ASSERT_NE(rest, nullptr);
    ASSERT_LT(h.ga->GetLargestFreeBlock(), 1096u);
    h.ga->Free(a);
    h.ga->Free(b);
    // A request neither chunk can serve sorts both out of the unsorted bin into their bin.
    EXPECT_EQ(h.ga->Malloc(1200), nullptr);
    EXPECT_EQ(h.ga->GetLargestFreeBlock(), 1096u);
    EXPECT_EQ(h.ga->GetLargestFreeBlock(true), 1096u);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, AnEntirelyFreeCoreThatMayBeFreedIsGivenBack) {
    Heap h(256 * 1024);
    struct Ctx {
        std::vector<void*> given;
    } ctx;
    std::vector<void*> filler;  // the first core, used up
    while (void* p = h.ga->Malloc(1000)) filler.push_back(p);
    uint8_t* second = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(512 * 1024, 4096));
    ASSERT_TRUE(h.ga->AddCore(second, 512 * 1024, true, true, [](GeneralAllocator*, void* core, size_t size, void* c) {
        EXPECT_EQ(size, 512u * 1024);
        static_cast<Ctx*>(c)->given.push_back(core);
    }, &ctx));
    void* a = h.ga->Malloc(300000);  // only the new core can hold it
    ASSERT_NE(a, nullptr);
    EXPECT_GT(static_cast<uint8_t*>(a), second);
    void* small = h.ga->Malloc(1000);
    ASSERT_NE(small, nullptr);
    EXPECT_GT(static_cast<uint8_t*>(small), second);
    h.ga->Free(a);
    EXPECT_TRUE(ctx.given.empty()) << "a block of the core is still in use";
    h.ga->Free(small);
    ASSERT_EQ(ctx.given.size(), 1u);
    EXPECT_EQ(ctx.given[0], second);
    EXPECT_TRUE(h.ga->ValidateHeap());
    for (void* p : filler) h.ga->Free(p);
    void* b = h.ga->Malloc(100000);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(static_cast<uint8_t*>(b), h.End()) << "served from the first core again";
    EXPECT_EQ(h.ga->Malloc(300000), nullptr) << "the given-back core is gone";
    EXPECT_TRUE(h.ga->ValidateHeap());
}

// System core comes from the high end of the MEM2 arena; these measure it there.
size_t TakenFromArena(const uint8_t* hiBefore) { return size_t(hiBefore - static_cast<uint8_t*>(OSGetMEM2ArenaHi())); }

TEST(SystemCore, AnAllocatorWithoutCoreTakesItFromTheArenaAndGivesItBackAtShutdown) {
    auto* hi = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
    {
        GeneralAllocator ga;
        ga.SetOption(GeneralAllocator::kOptionNewCoreSize, 64 << 10);
        void* small = ga.Malloc(100);
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(zt::core::IsInConsoleMemory(small, 100));
        EXPECT_EQ(TakenFromArena(hi), 64u << 10) << "a request smaller than the core size takes the core size";
        // Larger than the core size: a block of its own, whole pages.
        void* large = ga.Malloc(200000);
        ASSERT_NE(large, nullptr);
        size_t second = TakenFromArena(hi) - (64 << 10);
        EXPECT_EQ(second % 4096, 0u);
        EXPECT_GE(second, 200000u);
        EXPECT_LT(second, 200000u + 2 * 4096);
        std::memset(large, 0x5A, 200000);
        EXPECT_TRUE(ga.ValidateHeap());
        EXPECT_TRUE(ga.AddCore(nullptr, 100000));
        EXPECT_EQ(TakenFromArena(hi) - (64 << 10) - second, 102400u) << "AddCore without an address: whole pages";
    }
    EXPECT_EQ(TakenFromArena(hi), 0u);
}

TEST(SystemCore, SwitchedOffItGivesNothing) {
    auto* hi = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
    GeneralAllocator ga;
    ga.SetOption(GeneralAllocator::kOptionSystemAlloc, 0);
    EXPECT_EQ(ga.Malloc(100), nullptr);
    EXPECT_FALSE(ga.AddCore(nullptr, 100000));
    EXPECT_EQ(TakenFromArena(hi), 0u);
}

TEST(SystemCore, ARequestTheArenaCannotMeetShrinksByQuarters) {
    auto* hi = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
    size_t room = size_t(hi - static_cast<uint8_t*>(OSGetMEM2ArenaLo()));
    GeneralAllocator ga;
    ga.SetOption(GeneralAllocator::kOptionNewCoreSize, int64_t(room + room / 8));
    ASSERT_NE(ga.Malloc(100), nullptr);
    EXPECT_LE(TakenFromArena(hi), room);
    EXPECT_GE(TakenFromArena(hi), room / 2);
    EXPECT_TRUE(ga.ValidateHeap());
    ga.Shutdown();
    EXPECT_EQ(TakenFromArena(hi), 0u);
    // More than the whole arena: nothing.
    GeneralAllocator greedy;
    EXPECT_EQ(greedy.Malloc(room + 4096), nullptr);
    EXPECT_EQ(TakenFromArena(hi), 0u);
}

TEST(SystemCore, LaterBlocksAreTrimmedWhenFreeAndTheFirstStays) {
    auto* hi = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
    GeneralAllocator ga;
    ga.SetOption(GeneralAllocator::kOptionNewCoreSize, 64 << 10);
    void* a = ga.Malloc(100);
    void* b = ga.Malloc(600000);  // a second block, above the trim threshold
    ASSERT_TRUE(a && b);
    ga.Free(b);
    EXPECT_EQ(TakenFromArena(hi), 64u << 10) << "the second block went back";
    EXPECT_TRUE(ga.ValidateHeap());
    ga.Free(a);
    EXPECT_EQ(TakenFromArena(hi), 64u << 10) << "the first block stays until shutdown";
    EXPECT_NE(ga.Malloc(1000), nullptr);
    EXPECT_TRUE(ga.ValidateHeap());
}

TEST(SystemCore, ASecondBlockSwitchesTheFenceOffForGood) {
    GeneralAllocator ga;
    ga.SetOption(GeneralAllocator::kOptionNewCoreSize, 64 << 10);
    ga.SetOption(GeneralAllocator::kOptionHighFence, 1);
    ASSERT_NE(ga.Malloc(100), nullptr);
    EXPECT_NE(ga.GetHighFence(), nullptr) << "one block keeps the fence";
    ASSERT_NE(ga.Malloc(100000), nullptr);
    EXPECT_EQ(ga.GetHighFence(), nullptr);
    ga.SetOption(GeneralAllocator::kOptionHighFence, 1);
    EXPECT_EQ(ga.GetHighFence(), nullptr);
    void* high = ga.Malloc(200, GeneralAllocator::kAllocFlagHigh);
    EXPECT_NE(high, nullptr);
    EXPECT_TRUE(ga.ValidateHeap());
}

TEST(GeneralAllocator, AFreshHeapIsValidAtEveryLevel) {
    Heap h(1 << 20);
    for (auto level : {GeneralAllocator::kHeapValidationLevelNone, GeneralAllocator::kHeapValidationLevelBasic,
                       GeneralAllocator::kHeapValidationLevelDetail, GeneralAllocator::kHeapValidationLevelFull})
        EXPECT_TRUE(h.ga->ValidateHeap(level)) << level;
}

TEST(GeneralAllocator, ValidateAddressFindsBlocksInUseByKind) {
    Heap h(1 << 20);
    void* a = h.ga->Malloc(300);
    void* b = h.ga->Malloc(300);
    void* fast = h.ga->Malloc(20);
    void* c = h.ga->Malloc(300);
    ASSERT_TRUE(a && b && fast && c);
    EXPECT_EQ(h.ga->ValidateAddress(a, GeneralAllocator::kAddressTypeAllocated), a);
    EXPECT_EQ(h.ga->ValidateAddress(U8(a) + 4, GeneralAllocator::kAddressTypeAllocated), nullptr);
    EXPECT_EQ(h.ga->ValidateAddress(U8(a) + 4, GeneralAllocator::kAddressTypeOwned), a);
    EXPECT_EQ(h.ga->ValidateAddress(U8(a) + 4, GeneralAllocator::kAddressTypeSpecified), U8(a) + 4);
    h.ga->Free(b);
    h.ga->Free(fast);
    ASSERT_TRUE(h.ga->IsInFastBin(fast));
    EXPECT_EQ(h.ga->ValidateAddress(b), nullptr) << "freed";
    EXPECT_EQ(h.ga->ValidateAddress(fast), nullptr) << "in a fast bin";
    int local = 0;
    EXPECT_EQ(h.ga->ValidateAddress(&local, GeneralAllocator::kAddressTypeSpecified), nullptr);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, ValidationFindsAnOverrunIntoTheNextHeader) {
    Heap h(1 << 20);
    void* a = h.ga->Malloc(300);
    void* b = h.ga->Malloc(300);
    void* c = h.ga->Malloc(300);
    ASSERT_TRUE(a && b && c);
    h.ga->Free(b);
    EXPECT_TRUE(h.ga->ValidateHeap());
    std::memset(U8(a), 0x55, 300 + 8);
    EXPECT_FALSE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, ValidationFindsABrokenBinLink) {
    Heap h(1 << 20);
    void* a = h.ga->Malloc(600);
    void* b = h.ga->Malloc(600);
    void* c = h.ga->Malloc(600);
    void* d = h.ga->Malloc(600);
    ASSERT_TRUE(a && b && c && d);
    h.ga->Free(a);
    h.ga->Free(c);
    EXPECT_TRUE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail));
    // Writes after free over the freed chunk's links: into console memory, outside it, in a circle.
    uint32_t saved[2];
    std::memcpy(saved, c, 8);
    for (uint32_t bad : {0x11111111u, 0xFFFFFFF0u, 0x20u}) {
        uint32_t links[2] = {bad, bad};
        std::memcpy(c, links, 8);
        EXPECT_FALSE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail)) << std::hex << bad;
    }
    uint32_t self[2] = {saved[0], zt::core::ToConsoleAddress(U8(c) - 8)};
    std::memcpy(c, self, 8);
    EXPECT_FALSE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail)) << "a list that loops";
    std::memcpy(c, saved, 8);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

// A reference model of the live blocks, checked against the allocator after every step.
struct Model {
    struct Live {
        uint8_t* p;
        size_t size;
        uint8_t fill;
        size_t align;
    };
    std::vector<Live> live;

    static bool Intact(const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.fill) return false;
        return true;
    }
};

void Soak(GeneralAllocator& ga, uint32_t seed, int steps, bool validateEveryStep, int* failures) {
    std::mt19937 rng(seed);
    Model m;
    auto sizeOf = [&] {
        switch (rng() % 4) {
            case 0: return size_t(rng() % 24);
            case 1: return size_t(rng() % 600);
            case 2: return size_t(rng() % 5000);
            default: return size_t(rng() % 70000);
        }
    };
    for (int step = 0; step < steps; ++step) {
        unsigned op = rng() % 10;
        int flags = rng() % 2 ? int(GeneralAllocator::kAllocFlagHigh) : 0;
        if (op < 4 || m.live.empty()) {
            size_t size = sizeOf();
            void* p = ga.Malloc(size, flags);
            if (p) {
                uint8_t fill = uint8_t(rng());
                std::memset(p, fill, size);
                m.live.push_back({U8(p), size, fill, 8});
            }
        } else if (op < 5) {
            size_t align = size_t(8) << (rng() % 7);
            size_t size = sizeOf();
            void* p = ga.MallocAligned(size, align, 0, flags | GeneralAllocator::kAllocFlagAlignedExactFit);
            if (p) {
                if (reinterpret_cast<uintptr_t>(p) % align) ++*failures;
                uint8_t fill = uint8_t(rng());
                std::memset(p, fill, size);
                m.live.push_back({U8(p), size, fill, align});
            }
        } else if (op < 7) {
            size_t i = rng() % m.live.size();
            Model::Live& l = m.live[i];
            size_t size = sizeOf();
            if (!Model::Intact(l)) ++*failures;
            void* q = ga.Realloc(l.p, size, flags);
            if (q) {
                auto* b = U8(q);
                for (size_t k = 0; k < std::min(size, l.size); ++k)
                    if (b[k] != l.fill) {
                        ++*failures;
                        break;
                    }
                std::memset(b, l.fill, size);
                l = {b, size, l.fill, 8};
            } else if (!Model::Intact(l)) {
                ++*failures;
            }
        } else {
            size_t i = rng() % m.live.size();
            if (!Model::Intact(m.live[i])) ++*failures;
            if (!ga.ValidateAddress(m.live[i].p)) ++*failures;
            ga.Free(m.live[i].p);
            m.live[i] = m.live.back();
            m.live.pop_back();
        }
        if (validateEveryStep && !ga.ValidateHeap()) {
            ++*failures;
            return;
        }
    }
    for (auto& l : m.live) {
        if (!Model::Intact(l)) ++*failures;
        ga.Free(l.p);
    }
}

TEST(GeneralAllocator, SurvivesASeededSoakValidatedAfterEveryStep) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Heap h(4 << 20, seed != 3);
        int failures = 0;
        Soak(*h.ga, seed, 3000, true, &failures);
        EXPECT_EQ(failures, 0) << "seed " << seed;
        EXPECT_TRUE(h.ga->ValidateHeap());
        EXPECT_GT(h.ga->GetLargestFreeBlock(true), (4u << 20) - 256) << "everything came back together";
    }
}

TEST(GeneralAllocator, SurvivesASoakFromSeveralThreads) {
    Heap h(16 << 20);
    struct Ctx {
        GeneralAllocator* ga;
        std::atomic<int> failures{0};
        std::atomic<uint32_t> seed{100};
    } ctx{h.ga.get()};
    Qe::Thread::Thread threads[4];
    for (auto& t : threads)
        t.Begin([](void* p) -> int32_t {
            auto* c = static_cast<Ctx*>(p);
            int failures = 0;
            Soak(*c->ga, c->seed.fetch_add(1), 3000, false, &failures);
            c->failures += failures;
            return 0;
        }, &ctx);
    for (auto& t : threads) t.WaitForEnd();
    EXPECT_EQ(ctx.failures.load(), 0);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

}  // namespace

namespace {

TEST(DataPreview, ShowsBytesInHexThenAsText) {
    const uint8_t bytes[] = {0x41, 0x42, 0x01};
    char buffer[20];
    Qe::Allocator::GetDataPreview(bytes, sizeof bytes, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string("41 42 01\tAB.") + std::string(7, ' '));
    const uint8_t quotes[] = {'"', '\'', '#', 0xFF, '~', 0x7F};
    char small[10];  // room for two bytes
    Qe::Allocator::GetDataPreview(quotes, sizeof quotes, small, sizeof small);
    EXPECT_EQ(std::string(small), "22 27\t.. ");
    char tiny[4] = "xyz";
    Qe::Allocator::GetDataPreview(bytes, sizeof bytes, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "");
}

TEST(DataPreview, FillCheckComparesEveryByte) {
    uint8_t block[64];
    std::memset(block, 0xAB, sizeof block);
    EXPECT_TRUE(Qe::Allocator::MemoryFillCheck(block, sizeof block, 0xAB));
    block[63] = 0;
    EXPECT_FALSE(Qe::Allocator::MemoryFillCheck(block, sizeof block, 0xAB));
    EXPECT_TRUE(Qe::Allocator::MemoryFillCheck(block, 63, 0xAB));
}

}  // namespace

namespace {

using Qe::Allocator::kGAErrorText;

TEST(GeneralAllocator, InitCallbacksSeeEachAllocatorStartAndStopOnce) {
    struct Event {
        GeneralAllocator* allocator;
        bool starting;
    };
    std::vector<Event> events;
    GeneralAllocator::InitCallbackNode node{
        [](GeneralAllocator* a, bool starting, void* ctx) { static_cast<std::vector<Event>*>(ctx)->push_back({a, starting}); },
        &events, nullptr};
    GeneralAllocator::AddInitCallback(&node);
    auto* core = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(64 * 1024, 4096));
    {
        GeneralAllocator ga(core, 32 * 1024);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].allocator, &ga);
        EXPECT_TRUE(events[0].starting);
        ga.Init(core + 32 * 1024, 32 * 1024);  // a second Init only adds core
        EXPECT_EQ(events.size(), 1u);
        ga.Shutdown();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_FALSE(events[1].starting);
    }
    EXPECT_EQ(events.size(), 2u) << "the destructor's Shutdown finds it stopped";
    EXPECT_TRUE(GeneralAllocator::RemoveInitCallback(&node));
    EXPECT_FALSE(GeneralAllocator::RemoveInitCallback(&node));
    GeneralAllocator other;
    EXPECT_EQ(events.size(), 2u) << "a removed node is not told";
}

TEST(GeneralAllocator, ErrorTextsByCode) {
    struct Row {
        int32_t code;
        const char* text;
    } rows[] = {{Qe::Allocator::kGAErrorUnknown, "Unknown error."},
                {Qe::Allocator::kGAErrorUninitializedHeap, "Heap is unintialized."},
                {Qe::Allocator::kGAErrorCorruptedChunk, "Chunk is corrupted."},
                {Qe::Allocator::kGAErrorChunkOutsideHeap, "Chunk doesn't belong to heap."},
                {Qe::Allocator::kGAErrorBadUserPtr, "Bad user pointer."},
                {Qe::Allocator::kGAErrorInvalidInput, "Invalid input."},
                {16, "Unknown error."},
                {-1, "Unknown error."}};
    for (const Row& r : rows) EXPECT_STREQ(Qe::Allocator::GetGAErrorText(r.code), r.text) << r.code;
    EXPECT_STREQ(kGAErrorText[4], "Heap structures are corrupted.");
}

TEST(GeneralAllocator, CheckStateCountsFailuresAndNamesTheFirstError) {
    Heap h(1 << 20);
    void* a = h.ga->Malloc(300);
    void* b = h.ga->Malloc(300);
    void* c = h.ga->Malloc(300);
    ASSERT_TRUE(a && b && c);
    h.ga->Free(b);
    int32_t error = -1;
    EXPECT_EQ(h.ga->CheckState(GeneralAllocator::kHeapValidationLevelFull, &error), 0);
    EXPECT_EQ(error, -1) << "left alone when nothing fails";
    // The freed chunk's size word damaged: its footer no longer matches.
    auto* bChunk = reinterpret_cast<GeneralAllocator::Chunk*>(U8(b) - 8);
    uint32_t saved = bChunk->mnSize;
    bChunk->mnSize = 1000 | 1;
    EXPECT_GT(h.ga->CheckState(GeneralAllocator::kHeapValidationLevelDetail, &error), 0);
    EXPECT_EQ(error, Qe::Allocator::kGAErrorCorruptedChunk);
    EXPECT_TRUE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelBasic)) << "basic checks only the settings";
    bChunk->mnSize = saved;
    // Bin links that leave every core block: the list no longer links back.
    uint32_t links[2];
    std::memcpy(links, b, 8);
    uint32_t outside[2] = {0x20000, 0x20000};
    std::memcpy(b, outside, 8);
    error = -1;
    EXPECT_GT(h.ga->CheckState(GeneralAllocator::kHeapValidationLevelDetail, &error), 0);
    EXPECT_EQ(error, Qe::Allocator::kGAErrorCorruptedHeap);
    std::memcpy(b, links, 8);
    // Settings out of range.
    h.ga->SetOption(GeneralAllocator::kOptionTopPad, 200000);
    EXPECT_FALSE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail));
    h.ga->SetOption(GeneralAllocator::kOptionTopPad, 0x10000);
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, AFastBinChunkWithADamagedSizeFailsTheDetailChecks) {
    Heap h(1 << 20);
    void* a = h.ga->Malloc(20);
    void* keep = h.ga->Malloc(20);
    ASSERT_TRUE(a && keep);
    h.ga->Free(a);
    ASSERT_TRUE(h.ga->IsInFastBin(a));
    EXPECT_TRUE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail));
    auto* chunk = reinterpret_cast<GeneralAllocator::Chunk*>(U8(a) - 8);
    chunk->mnSize += 8;  // now claims the next fast bin's size
    EXPECT_FALSE(h.ga->ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail));
    chunk->mnSize -= 8;
    EXPECT_TRUE(h.ga->ValidateHeap());
    uint32_t next = chunk->mpNextChunk;
    chunk->mpNextChunk = 0x20000;  // a fast-bin link to a chunk of no core block
    int32_t error = -1;
    EXPECT_GT(h.ga->CheckState(GeneralAllocator::kHeapValidationLevelDetail, &error), 0);
    EXPECT_EQ(error, Qe::Allocator::kGAErrorChunkOutsideHeap);
    chunk->mpNextChunk = next;
    EXPECT_TRUE(h.ga->ValidateHeap());
}

TEST(GeneralAllocator, DescribeChunkWritesThePartsThatFit) {
    Heap h(1 << 20);
    auto* p = U8(h.ga->Malloc(20));
    void* keep = h.ga->Malloc(100);
    ASSERT_TRUE(p && keep);
    std::memcpy(p, "ABC", 3);
    char preview[256];
    Qe::Allocator::GetDataPreview(p, 16, preview, sizeof preview);
    char expected[512];
    std::snprintf(expected, sizeof expected, "addr: 0x%08x\tsize: %10u (%8x)\tdata: %s\t\n", zt::core::ToConsoleAddress(p),
                  16u, 16u, preview);
    char text[600];
    EXPECT_EQ(h.ga->DescribeChunk(p, text, sizeof text), std::strlen(expected));
    EXPECT_STREQ(text, expected);
    EXPECT_EQ(h.ga->DescribeChunk(p, text, sizeof text, false), std::strlen(expected) - 1) << "no record delimiter";
    char small[50];  // room for the address, the size and the delimiter, not the preview
    h.ga->DescribeChunk(p, small, sizeof small);
    std::snprintf(expected, sizeof expected, "addr: 0x%08x\tsize: %10u (%8x)\t\n", zt::core::ToConsoleAddress(p), 16u, 16u);
    EXPECT_STREQ(small, expected);
    h.ga->SetOption(GeneralAllocator::kOptionMaxFastBinDataSize, 0);
    auto* big = U8(h.ga->Malloc(600));
    void* after = h.ga->Malloc(16);
    h.ga->Free(big);
    h.ga->DescribeChunk(big, text, sizeof text);
    std::string described(text);
    EXPECT_EQ(described.substr(described.size() - 4), "\t \t\n") << "a free chunk is marked with a space";
    (void)after;
}

TEST(TwMallocUtil, CallStackTextStopsWhenRoomRunsShort) {
    const void* addresses[] = {reinterpret_cast<const void*>(0x10), reinterpret_cast<const void*>(0x80001234),
                               reinterpret_cast<const void*>(0x2000)};
    char text[64];
    EXPECT_EQ(Qe::Allocator::DescribeCallStack(addresses, 3, text, sizeof text), 32u);
    EXPECT_STREQ(text, "0x00000010 0x80001234 0x00002000");
    char shorter[25];  // after the first address fewer than 20 characters remain
    EXPECT_EQ(Qe::Allocator::DescribeCallStack(addresses, 3, shorter, sizeof shorter), 10u);
    EXPECT_STREQ(shorter, "0x00000010");
    void* frames[8];
    EXPECT_GT(Qe::Allocator::GetCallStack(frames, 8, 0), 0u);
}

TEST(TwMallocUtil, DebugTimeFollowsTheConsoleClock) {
    uint32_t seconds = Qe::Allocator::GetTwMallocDebugTime();
    uint64_t units = Qe::Allocator::GetTwMallocDebugTimeUs();
    platform::os::AdvanceClock(OSSecondsToTicks(3));
    uint32_t laterSeconds = Qe::Allocator::GetTwMallocDebugTime();
    uint64_t laterUnits = Qe::Allocator::GetTwMallocDebugTimeUs();
    EXPECT_GE(laterSeconds - seconds, 3u);
    EXPECT_LE(laterSeconds - seconds, 4u);
    EXPECT_GE(laterUnits - units, 300000u) << "10 us units";
    EXPECT_LT(laterUnits - units, 310000u);
    EXPECT_EQ(Qe::Allocator::GetPageSize(), 4096u);
}

TEST(DataPreview, MakesASixteenBitCopyWhenAskedFor) {
    const uint8_t bytes[] = {0x41, 0x42, 0x01};
    char buffer[20];
    char16_t wide[20];
    Qe::Allocator::GetDataPreview(bytes, sizeof bytes, buffer, sizeof buffer, wide);
    EXPECT_EQ(std::u16string(wide), u"41 42 01\tAB.       ");
}

}  // namespace
