#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/GeneralAllocatorDebug.h"
#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/OSMemory.h"

using Qe::Allocator::GeneralAllocatorDebug;
using Qe::Allocator::MemoryFillCheck;

namespace {

constexpr uint32_t kCoreSize = 1 << 20;

struct DebugHeap {
    DebugHeap() : ga(OSAllocFromMEM2ArenaLo(kCoreSize, 4096), kCoreSize) {
        ga.SetOption(GeneralAllocatorDebug::kOptionSystemAlloc, 0);
        ga.SetTraceFunction([](const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); },
                            &traces);
    }
    GeneralAllocatorDebug ga;
    std::vector<std::string> traces;
};

uint8_t* U8(void* p) { return static_cast<uint8_t*>(p); }

TEST(GeneralAllocatorDebug, NewBlocksAreFilledAndFollowedByAGuard) {
    DebugHeap h;
    for (size_t size : {1u, 13u, 100u, 4000u}) {
        uint8_t* p = U8(h.ga.Malloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(h.ga.GetUsableSize(p), size);
        EXPECT_TRUE(MemoryFillCheck(p, size, GeneralAllocatorDebug::kFillNew));
        size_t area = h.ga.GetDebugDataLength(p);
        EXPECT_GE(area, 8u + 4) << "at least the minimum guard and its record header";
        EXPECT_TRUE(MemoryFillCheck(p + size, area - 4, GeneralAllocatorDebug::kFillGuard));
    }
    uint8_t* a = U8(h.ga.MallocAligned(40, 64));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    EXPECT_EQ(h.ga.GetUsableSize(a), 40u);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

TEST(GeneralAllocatorDebug, WithoutTheGuardFlagBlocksCarryOnlyTheLengthWord) {
    DebugHeap h;
    h.ga.SetDebugDataFlags(0);
    void* p = h.ga.Malloc(50);
    EXPECT_EQ(h.ga.GetDebugDataLength(p), 0u);
    EXPECT_GE(h.ga.GetUsableSize(p), 50u);
    h.ga.Free(p);
    EXPECT_TRUE(h.traces.empty());
}

TEST(GeneralAllocatorDebug, AnOverrunIntoTheGuardIsReportedWhenTheBlockIsFreed) {
    DebugHeap h;
    uint8_t* p = U8(h.ga.Malloc(64));
    void* keep = h.ga.Malloc(64);
    h.ga.Free(keep);
    EXPECT_TRUE(h.traces.empty()) << "a clean block frees silently";
    p[64] = 0;  // one byte too far
    h.ga.Free(p);
    ASSERT_EQ(h.traces.size(), 1u);
    EXPECT_EQ(h.traces[0].rfind("GeneralAllocatorDebug::VerifyGuardFill failure.\naddr: 0x", 0), 0u) << h.traces[0];
    EXPECT_NE(h.traces[0].find("size: "), std::string::npos);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

TEST(GeneralAllocatorDebug, FreedBlocksAreFilled) {
    DebugHeap h;
    void* before = h.ga.Malloc(300);
    uint8_t* p = U8(h.ga.Malloc(300));
    void* after = h.ga.Malloc(300);
    size_t usable = h.ga.GeneralAllocator::GetUsableSize(p);
    h.ga.Free(p);
    // The allocator's own links take the first 8 bytes and the boundary tag the last 4.
    EXPECT_TRUE(MemoryFillCheck(p + 8, usable - 12, GeneralAllocatorDebug::kFillFree));
    h.ga.Free(before);
    h.ga.Free(after);
}

TEST(GeneralAllocatorDebug, DelayedFreeKeepsBlocksAndCatchesWritesAfterFree) {
    DebugHeap h;
    h.ga.SetDelayedFreePolicy(GeneralAllocatorDebug::kDelayedFreePolicyCount, 2);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(U8(h.ga.Malloc(200)));
    h.ga.Free(blocks[0]);
    h.ga.Free(blocks[1]);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 2u);
    EXPECT_EQ(h.ga.ValidateAddress(blocks[0]), blocks[0]) << "still held back";
    blocks[0][100] = 1;  // written after it was freed
    h.ga.Free(blocks[2]);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 2u);
    EXPECT_EQ(h.ga.ValidateAddress(blocks[0]), nullptr) << "the oldest went back";
    ASSERT_EQ(h.traces.size(), 1u);
    EXPECT_EQ(h.traces[0].rfind("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.\n", 0), 0u);
    h.ga.ClearDelayedFreeList(GeneralAllocatorDebug::kDelayedFreePolicyNone, 0);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 0u);
    EXPECT_EQ(h.traces.size(), 1u);
    h.ga.Free(blocks[3]);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

}  // namespace
