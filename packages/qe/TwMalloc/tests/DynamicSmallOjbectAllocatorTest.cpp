#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "TwMalloc/DynamicSmallOjbectAllocator.h"
#include "platform/os/OSMemory.h"
#include "thread/Thread.h"

using Qe::Allocator::DynamicSmallOjbectAllocator;
using Qe::Allocator::PageAllocator;

namespace {

constexpr uint32_t kPage = DynamicSmallOjbectAllocator::kPageSize;

// A small-object allocator over `pages` pages of console memory.
struct SmallHeap {
    explicit SmallHeap(uint32_t pages) {
        region = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(pages * kPage, kPage));
        EXPECT_NE(region, nullptr);
        sma.Init(region, pages * kPage);
    }
    uint8_t* region;
    DynamicSmallOjbectAllocator sma;
};

TEST(SmallObjectAllocator, RequestsGoToTheSmallestClassThatHoldsThem) {
    struct Row {
        uint32_t size;
        int bucket;
    } rows[] = {{1, 0}, {16, 0}, {17, 0}, {32, 0}, {33, 1}, {145, 8}, {192, 8}, {193, 9}, {1217, 19}, {2048, 20}, {2049, -1}};
    for (const Row& r : rows) EXPECT_EQ(DynamicSmallOjbectAllocator::BucketOf(r.size), r.bucket) << r.size << " bytes";
}

TEST(SmallObjectAllocator, ServesBlocksOfTheClassSizeAndRefusesWhatItCannotServe) {
    SmallHeap h(8);
    uint8_t* a = static_cast<uint8_t*>(h.sma.Alloc(17, 8, 0, 0));
    uint8_t* b = static_cast<uint8_t*>(h.sma.Alloc(17, 8, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b - a, 32) << "class 0 blocks are 32 bytes apart";
    uint8_t* c = static_cast<uint8_t*>(h.sma.Alloc(145, 16, 0, 0));
    uint8_t* d = static_cast<uint8_t*>(h.sma.Alloc(145, 16, 0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(d - c, 192);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
    EXPECT_EQ(h.sma.Alloc(2049, 8, 0, 0), nullptr);
    EXPECT_EQ(h.sma.Alloc(16, 32, 0, 0), nullptr) << "over-aligned";
    EXPECT_EQ(h.sma.Alloc(0, 8, 0, 0), nullptr);
    EXPECT_EQ(h.sma.GetMemUsage(), 32u * 2 + 192 * 2);
}

TEST(SmallObjectAllocator, PagesHoldAsManyBlocksAsFitAfterTheirHeader) {
    struct Row {
        uint32_t size;
        int blocks;
    } rows[] = {{32, 511}, {2048, 7}, {1216, 13}, {1920, 8}};
    for (const Row& r : rows) {
        SmallHeap h(2);
        for (int i = 0; i < r.blocks; ++i) ASSERT_NE(h.sma.Alloc(r.size, 8, 0, 0), nullptr) << r.size;
        EXPECT_EQ(h.sma.GetNumPages(), 1u) << r.size << ": one page holds " << r.blocks;
        ASSERT_NE(h.sma.Alloc(r.size, 8, 0, 0), nullptr);
        EXPECT_EQ(h.sma.GetNumPages(), 2u) << r.size << ": the next block needs a second page";
    }
}

TEST(SmallObjectAllocator, FreeingThePagesLastBlockGivesThePageToAnyClass) {
    SmallHeap h(1);
    void* a = h.sma.Alloc(64, 8, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(h.sma.Alloc(1024, 8, 0, 0), nullptr) << "the only page belongs to another class";
    EXPECT_TRUE(h.sma.Free(a));
    EXPECT_EQ(h.sma.GetNumPages(), 0u);
    void* b = h.sma.Alloc(1024, 8, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) & ~uintptr_t(kPage - 1), reinterpret_cast<uintptr_t>(h.region));
    EXPECT_EQ(h.sma.GetPagesForBucket(DynamicSmallOjbectAllocator::BucketOf(1024)), 1);
    EXPECT_EQ(h.sma.GetPagesForBucket(DynamicSmallOjbectAllocator::BucketOf(64)), 0);
    EXPECT_EQ(h.sma.GetHighWaterPages(), 1u);
}

TEST(SmallObjectAllocator, FreedBlocksAreReusedFirst) {
    SmallHeap h(2);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(h.sma.Alloc(100, 8, 0, 0));
    EXPECT_TRUE(h.sma.Free(blocks[2]));
    EXPECT_EQ(h.sma.Alloc(100, 8, 0, 0), blocks[2]);
}

TEST(SmallObjectAllocator, RefusesToFreeWhatItDidNotHandOut) {
    SmallHeap h(2);
    void* a = h.sma.Alloc(40, 8, 0, 0);
    ASSERT_NE(a, nullptr);
    int outside = 0;
    EXPECT_FALSE(h.sma.Free(&outside));
    EXPECT_FALSE(h.sma.Free(nullptr));
    EXPECT_FALSE(h.sma.Free(h.region + kPage)) << "a page start is a header, not a block";
    EXPECT_FALSE(h.sma.Free(h.region + 8)) << "inside the header";
    EXPECT_TRUE(h.sma.Contains(a));
    EXPECT_FALSE(h.sma.Contains(h.region + 2 * kPage));
    EXPECT_TRUE(h.sma.Free(a));
}

TEST(SmallObjectAllocator, AnUnalignedRegionUsesOnlyItsWholePages) {
    auto* raw = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(4 * kPage, kPage));
    ASSERT_NE(raw, nullptr);
    DynamicSmallOjbectAllocator sma;
    sma.Init(raw + 100, 3 * kPage);  // pages 1 and 2 are whole; the rest are fragments
    std::vector<void*> blocks;
    while (void* b = sma.Alloc(2048, 8, 0, 0)) {
        EXPECT_GE(static_cast<uint8_t*>(b), raw + kPage);
        EXPECT_LT(static_cast<uint8_t*>(b), raw + 3 * kPage);
        blocks.push_back(b);
    }
    EXPECT_EQ(blocks.size(), 14u) << "two pages of seven";
}

TEST(SmallObjectAllocator, ExhaustionReturnsNullAndRecovers) {
    SmallHeap h(3);
    std::vector<void*> blocks;
    while (void* b = h.sma.Alloc(2000, 8, 0, 0)) blocks.push_back(b);
    EXPECT_EQ(blocks.size(), 3u * 7);
    EXPECT_EQ(h.sma.Alloc(20, 8, 0, 0), nullptr) << "no page left for another class";
    for (void* b : blocks) EXPECT_TRUE(h.sma.Free(b));
    EXPECT_EQ(h.sma.GetNumPages(), 0u);
    EXPECT_EQ(h.sma.GetMemUsage(), 0u);
    EXPECT_NE(h.sma.Alloc(20, 8, 0, 0), nullptr);
}

// Random allocations and frees from several threads, each block filled with a pattern of its own
// and checked before it is freed: overlapping or corrupted blocks show up as a wrong pattern.
TEST(SmallObjectAllocator, SurvivesARandomSoakFromSeveralThreads) {
    SmallHeap h(64);
    struct Ctx {
        DynamicSmallOjbectAllocator* sma;
        std::atomic<int> failures{0};
        std::atomic<int> seed{1};
    } ctx{&h.sma};
    auto body = [](void* p) -> int32_t {
        auto* c = static_cast<Ctx*>(p);
        std::mt19937 rng(uint32_t(c->seed.fetch_add(1)));
        struct Live {
            uint8_t* block;
            uint32_t size;
            uint8_t fill;
        };
        std::vector<Live> live;
        for (int step = 0; step < 4000; ++step) {
            if (live.empty() || rng() % 3 != 0) {
                uint32_t size = 1 + rng() % 2048;
                auto* b = static_cast<uint8_t*>(c->sma->Alloc(size, 8, 0, 0));
                if (!b) continue;
                uint8_t fill = uint8_t(rng());
                std::memset(b, fill, size);
                live.push_back({b, size, fill});
            } else {
                size_t i = rng() % live.size();
                Live l = live[i];
                for (uint32_t k = 0; k < l.size; ++k)
                    if (l.block[k] != l.fill) {
                        c->failures.fetch_add(1);
                        break;
                    }
                if (!c->sma->Free(l.block)) c->failures.fetch_add(1);
                live[i] = live.back();
                live.pop_back();
            }
        }
        for (Live& l : live) c->sma->Free(l.block);
        return 0;
    };
    Qe::Thread::Thread threads[4];
    for (auto& t : threads) t.Begin(body, &ctx);
    for (auto& t : threads) t.WaitForEnd();
    EXPECT_EQ(ctx.failures.load(), 0);
    EXPECT_EQ(h.sma.GetNumPages(), 0u);
    EXPECT_EQ(h.sma.GetMemUsage(), 0u);
}

}  // namespace
