#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/cCHeap.h"
#include "platform/os/OSMemory.h"
#include "ztcore/ConsoleAddress.h"

using dizov::cCHeap;
using dizov::MemCategoryID;
using dizov::StompAllocatorLite;

namespace {

uint8_t* CarveCore(uint32_t size) { return static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(size, 4096)); }

constexpr uint32_t kPerm = Qe::Allocator::MEM_PERM;
constexpr uint32_t kTemp = Qe::Allocator::MEM_TEMP;

TEST(Heap, PermanentBlocksGoHighAndTemporaryOnesLow) {
    uint8_t* core = CarveCore(1 << 20);
    cCHeap heap("MainHeap", core, 1 << 20);
    auto* perm = static_cast<uint8_t*>(heap.MallocAligned(1000, 16, 0, kPerm, MemCategoryID(0)));
    auto* temp = static_cast<uint8_t*>(heap.MallocAligned(1000, 16, 0, kTemp, MemCategoryID(0)));
    ASSERT_TRUE(perm && temp);
    EXPECT_GT(perm, core + (1 << 19));
    EXPECT_LT(temp, core + (1 << 19));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(perm) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(temp) % 16, 0u);
    EXPECT_TRUE(heap.ValidateHeap());
}

TEST(Heap, KeepsStatisticsByChunkSize) {
    uint8_t* core = CarveCore(1 << 20);
    cCHeap heap("stats", core, 1 << 20);
    EXPECT_EQ(heap.GetHeapSize(), 1u << 20);
    void* a = heap.MallocAligned(100, 8, 0, 0, MemCategoryID(0));
    void* b = heap.MallocAligned(5000, 8, 0, 0, MemCategoryID(0));
    uint32_t both = heap.GetBlockSize(a, false) + heap.GetBlockSize(b, false);
    EXPECT_EQ(heap.GetSizeAlloced(), both);
    heap.Free(a);
    EXPECT_EQ(heap.GetSizeAlloced(), heap.GetBlockSize(b, false));
    EXPECT_EQ(heap.GetHighWaterSize(), both);
    EXPECT_EQ(heap.GetAllocCount(), 2);
    EXPECT_EQ(heap.GetFreeCount(), 1);
    EXPECT_TRUE(heap.Validate(b));
    EXPECT_FALSE(heap.Validate(nullptr));
    EXPECT_GT(heap.GetLargestFreeBlock(), (1u << 20) - 8000);
}

TEST(Heap, NamesAreKeptToOneHundredTwentyEightCharacters) {
    std::string longName(200, 'n');
    uint8_t* core = CarveCore(64 * 1024);
    cCHeap heap(longName.c_str(), core, 64 * 1024);
    EXPECT_EQ(std::string(heap.GetName()), longName.substr(0, 128));
}

struct FailureLog {
    std::vector<bool> fromGeneralAllocator;
    std::vector<uint32_t> secondSizes;
};

bool LogFailure(dizov::IHeap*, uint32_t size, uint32_t size2, uint32_t, void* ctx, bool fromGA) {
    auto* log = static_cast<FailureLog*>(ctx);
    log->fromGeneralAllocator.push_back(fromGA);
    log->secondSizes.push_back(size2 - size);
    return false;
}

TEST(Heap, AFailedRequestNotifiesFromTheAllocatorAndThenFromTheHeap) {
    uint8_t* core = CarveCore(64 * 1024);
    cCHeap heap("small", core, 64 * 1024);
    FailureLog log;
    heap.SetMallocFailureFunction(LogFailure, &log);
    EXPECT_EQ(heap.MallocAligned(1 << 20, 8, 0, 0, MemCategoryID(0)), nullptr);
    ASSERT_EQ(log.fromGeneralAllocator.size(), 2u);
    EXPECT_TRUE(log.fromGeneralAllocator[0]);
    EXPECT_EQ(log.secondSizes[0], 64u);
    EXPECT_FALSE(log.fromGeneralAllocator[1]);
    EXPECT_EQ(log.secondSizes[1], 0u);

    log = {};
    EXPECT_EQ(heap.MallocAligned(1 << 20, 8, 0, dizov::kMemFlag_NoFailureCall, MemCategoryID(0)), nullptr);
    ASSERT_EQ(log.fromGeneralAllocator.size(), 1u) << "only the allocator's notification";
    EXPECT_TRUE(log.fromGeneralAllocator[0]);
}

TEST(Heap, ValidationNoticesAnOverrun) {
    uint8_t* core = CarveCore(1 << 20);
    cCHeap heap("overrun", core, 1 << 20);
    auto* a = static_cast<uint8_t*>(heap.MallocAligned(64, 8, 0, 0, MemCategoryID(0)));
    void* b = heap.MallocAligned(64, 8, 0, 0, MemCategoryID(0));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(heap.ValidateHeap());
    std::memset(a, 0xFF, heap.GetBlockSize(a, false) + 4);
    EXPECT_FALSE(heap.ValidateHeap());
}

TEST(StompHeap, WrapsBlocksInGuardWordsAndClearsThemOnFree) {
    uint8_t* core = CarveCore(1 << 20);
    StompAllocatorLite heap("Debug", core, 1 << 20);
    EXPECT_STREQ(heap.GetName(), "Debug dizov::StompAllocatorLite");
    auto* p = static_cast<uint8_t*>(heap.MallocAligned(30, 16, 0, 0, MemCategoryID(0)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    uint32_t words[2];
    std::memcpy(words, p - 8, 8);
    EXPECT_EQ(words[1], StompAllocatorLite::kLeadingGuard);
    EXPECT_EQ(zt::core::FromConsoleAddress(words[0]), p + 32) << "size rounded up to the alignment";
    uint32_t trailing;
    std::memcpy(&trailing, p + 32, 4);
    EXPECT_EQ(trailing, StompAllocatorLite::kTrailingGuard);
    EXPECT_GE(heap.GetBlockSize(p, true), 32u);
    EXPECT_EQ(heap.GetBlockSize(p, true), heap.GetBlockSize(p, false) - 12);
    EXPECT_TRUE(heap.Validate(p));
    heap.Free(p);
    EXPECT_TRUE(heap.ValidateHeap());
    EXPECT_EQ(heap.GetSizeAlloced(), 0u);
}

}  // namespace
