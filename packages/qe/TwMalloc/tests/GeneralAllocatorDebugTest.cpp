#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/GeneralAllocatorDebug.h"
#include "TwMalloc/TwMallocUtil.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSTime.h"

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

namespace {

using Qe::Allocator::GeneralAllocator;

std::string Describe(const GeneralAllocatorDebug& ga, const void* p) {
    char text[1024];
    ga.DescribeChunk(p, text, sizeof text);
    return text;
}

TEST(GeneralAllocatorDebug, TimedDelayedFreeLetsBlocksGoOnceTheyAreOldEnough) {
    DebugHeap h;
    h.ga.SetDelayedFreePolicy(GeneralAllocatorDebug::kDelayedFreePolicyTime, 5);
    uint8_t* a = U8(h.ga.Malloc(100));
    uint8_t* b = U8(h.ga.Malloc(100));
    uint8_t* c = U8(h.ga.Malloc(100));
    h.ga.Free(a);
    h.ga.Free(b);
    platform::os::AdvanceClock(OSSecondsToTicks(3));
    h.ga.Free(c);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 3u);
    b[40] = 0;  // written after it was freed
    platform::os::AdvanceClock(OSSecondsToTicks(3));
    void* d = h.ga.Malloc(10);  // any use of the allocator lets old blocks go
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 1u) << "a and b are 6 s old, c only 3 s";
    EXPECT_EQ(h.ga.ValidateAddress(c), c) << "still held back";
    ASSERT_EQ(h.traces.size(), 1u);
    EXPECT_EQ(h.traces[0].rfind("GeneralAllocatorDebug::VerifyDelayedFreeFill failure.\n", 0), 0u);
    platform::os::AdvanceClock(OSSecondsToTicks(6));
    h.ga.ClearDelayedFreeList(GeneralAllocatorDebug::kDelayedFreePolicyTime, 5);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 0u);
    EXPECT_EQ(h.traces.size(), 1u) << "the time stamp itself is no fill error";
    h.ga.Free(d);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

TEST(GeneralAllocatorDebug, HeldBackBlocksGiveWayWhenMemoryRunsOut) {
    DebugHeap h;
    h.ga.SetDelayedFreePolicy(GeneralAllocatorDebug::kDelayedFreePolicyCount, 100000);
    std::vector<void*> blocks;
    while (void* p = h.ga.Malloc(10000)) blocks.push_back(p);
    for (void* p : blocks) h.ga.Free(p);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), blocks.size());
    void* big = h.ga.Malloc(kCoreSize / 2);
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 0u);
    EXPECT_TRUE(h.traces.empty());
}

TEST(GeneralAllocatorDebug, BlocksRecordNamePlaceFlagsAndCallStack) {
    DebugHeap h;
    h.ga.SetDebugDataFlags(GeneralAllocatorDebug::kDebugDataFlagsDefault | GeneralAllocatorDebug::kDebugDataFlagCallStack);
    h.ga.SetNextAllocationName("skater");
    h.ga.SetNextAllocationPlace("Skater.cpp", 42);
    uint8_t* p = U8(h.ga.Malloc(100, GeneralAllocator::kAllocFlagHigh | GeneralAllocator::kAllocFlagEndFit));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(h.ga.GetUsableSize(p), 100u);
    char name[32] = {};
    EXPECT_EQ(h.ga.GetDebugData(p, GeneralAllocatorDebug::kDebugDataIdName, name, sizeof name), 7u);
    EXPECT_STREQ(name, "skater");
    void* stack[GeneralAllocatorDebug::kMaxCallStackDepth];
    size_t stackBytes = h.ga.GetDebugData(p, GeneralAllocatorDebug::kDebugDataIdCallStack, stack, sizeof stack);
    EXPECT_GT(stackBytes, 0u);
    EXPECT_EQ(stackBytes % sizeof(void*), 0u);
    std::string text = Describe(h.ga, p);
    EXPECT_NE(text.find("\tname: skater\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tloc: Skater.cpp, 42\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tflags: high end-fit\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tstack: 0x"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');

    // The name and place were for that allocation only.
    uint8_t* q = U8(h.ga.Malloc(100));
    EXPECT_EQ(h.ga.GetDebugData(q, GeneralAllocatorDebug::kDebugDataIdName, nullptr, 0), 0u);
    EXPECT_EQ(Describe(h.ga, q).find("name: "), std::string::npos);
    EXPECT_EQ(Describe(h.ga, q).find("flags:"), std::string::npos) << "plain requests record no flags";

    // The guard still sits right after the caller's bytes.
    p[100] = 0;
    h.ga.Free(p);
    ASSERT_EQ(h.traces.size(), 1u);
    EXPECT_NE(h.traces[0].find("name: skater"), std::string::npos);
    h.ga.Free(q);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

TEST(GeneralAllocatorDebug, RecordsEndInIdThenLengthBeforeTheTotalLength) {
    DebugHeap h;
    h.ga.SetDebugDataFlags(GeneralAllocatorDebug::kDebugDataFlagName);
    std::string longName(300, 'n');
    h.ga.SetNextAllocationName(longName.c_str());
    uint8_t* p = U8(h.ga.Malloc(24));
    size_t usable = h.ga.GeneralAllocator::GetUsableSize(p);
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, p + at, 2);
        return v;
    };
    size_t length = GeneralAllocatorDebug::kMaxRecordedText + 1;  // cut, with its terminator
    EXPECT_EQ(u16(usable - 2), length + 4) << "total";
    EXPECT_EQ(u16(usable - 4), length) << "record length";
    EXPECT_EQ(u16(usable - 6), GeneralAllocatorDebug::kDebugDataIdName) << "record id";
    EXPECT_EQ(p[usable - 7], 0) << "the name's terminator";
    EXPECT_EQ(p[usable - 6 - length], 'n');
    h.ga.Free(p);
}

TEST(GeneralAllocatorDebug, MetricsCountChunksUserAndDebugBytes) {
    DebugHeap h;
    h.ga.SetMetricsEnabled(true);
    void* a = h.ga.Malloc(100);
    void* b = h.ga.Malloc(200);
    size_t bChunk = h.ga.GetBlockSize(b);
    size_t bDebug = h.ga.GetDebugDataLength(b) + 2;
    h.ga.Free(a);
    using M = GeneralAllocatorDebug;
    const auto& user = h.ga.GetMetrics(M::kMetricTypeUser);
    EXPECT_EQ(user.mnAllocCount, 2u);
    EXPECT_EQ(user.mnFreeCount, 1u);
    EXPECT_EQ(user.mnCurrentCount, 1u);
    EXPECT_EQ(user.mnPeakCount, 2u);
    EXPECT_EQ(user.mnCurrentVolume, 200u);
    EXPECT_EQ(user.mnPeakVolume, 300u);
    EXPECT_EQ(user.mnTotalVolume, 300u);
    EXPECT_EQ(h.ga.GetMetrics(M::kMetricTypeAll).mnCurrentVolume, bChunk);
    EXPECT_EQ(h.ga.GetMetrics(M::kMetricTypeDebug).mnCurrentVolume, bDebug);
    EXPECT_EQ(h.ga.GetMetrics(M::kMetricTypeOverhead).mnCurrentVolume, bChunk - 200 - bDebug);
    EXPECT_EQ(h.ga.GetAllocationCountHistorical(), 2u);
    h.ga.Free(b);
    EXPECT_EQ(h.ga.GetMetrics(M::kMetricTypeAll).mnCurrentVolume, 0u);
}

TEST(GeneralAllocatorDebug, PointersThatAreNoLiveBlockAreReportedAndLeftAlone) {
    DebugHeap h;
    uint8_t* p = U8(h.ga.Malloc(100));
    uint8_t* q = U8(h.ga.Malloc(100));
    h.ga.Free(p + 4);
    ASSERT_EQ(h.traces.size(), 1u);
    EXPECT_EQ(h.traces[0].rfind("GeneralAllocatorDebug::Free failure: Bad user pointer.", 0), 0u) << h.traces[0];
    EXPECT_EQ(h.ga.ValidateAddress(p), p) << "the block itself is untouched";
    h.ga.Free(p);
    h.ga.Free(p);  // twice
    EXPECT_EQ(h.traces.size(), 2u);
    EXPECT_EQ(h.ga.Realloc(p, 50), nullptr);
    EXPECT_EQ(h.traces.size(), 3u);

    h.ga.SetDelayedFreePolicy(GeneralAllocatorDebug::kDelayedFreePolicyCount, 10);
    h.ga.Free(q);
    h.ga.Free(q);  // held back, and freed again
    EXPECT_EQ(h.traces.size(), 4u);
    EXPECT_EQ(h.ga.GetDelayedFreeListSize(), 1u);
    h.ga.ClearDelayedFreeList(GeneralAllocatorDebug::kDelayedFreePolicyNone, 0);
    EXPECT_EQ(h.traces.size(), 4u);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

TEST(GeneralAllocatorDebug, FullValidationChecksGuardsAndIgnoresNestedCalls) {
    struct Ctx {
        GeneralAllocatorDebug* ga = nullptr;
        std::vector<std::string> traces;
        std::vector<bool> nested;
    } ctx;
    DebugHeap h;
    ctx.ga = &h.ga;
    h.ga.SetTraceFunction([](const char* text, void* c) {
        auto* x = static_cast<Ctx*>(c);
        x->traces.push_back(text);
        x->nested.push_back(x->ga->ValidateHeap());  // from inside a running validation
    }, &ctx);
    uint8_t* p = U8(h.ga.Malloc(64));
    EXPECT_TRUE(h.ga.ValidateHeap());
    p[70] = 0;  // into the guard, without freeing
    EXPECT_TRUE(h.ga.ValidateHeap(GeneralAllocator::kHeapValidationLevelDetail)) << "guards are a full check";
    EXPECT_FALSE(h.ga.ValidateHeap());
    ASSERT_EQ(ctx.traces.size(), 1u);
    EXPECT_EQ(ctx.traces[0].rfind("GeneralAllocatorDebug::VerifyGuardFill failure.\n", 0), 0u);
    EXPECT_EQ(ctx.nested, std::vector<bool>{true});
    // A broken heap is traced with its error text.
    auto* chunk = reinterpret_cast<GeneralAllocator::Chunk*>(p - 8);
    uint32_t size = chunk->mnSize;
    chunk->mnSize = 0x7FFF0001;
    EXPECT_FALSE(h.ga.ValidateHeap());
    ASSERT_EQ(ctx.traces.size(), 2u);
    EXPECT_EQ(ctx.traces[1].rfind("GeneralAllocatorDebug::ValidateHeap failure: Chunk is corrupted.", 0), 0u) << ctx.traces[1];
    chunk->mnSize = size;
    p[70] = GeneralAllocatorDebug::kFillGuard;
    h.ga.Free(p);
    EXPECT_TRUE(h.ga.ValidateHeap());
}

}  // namespace
