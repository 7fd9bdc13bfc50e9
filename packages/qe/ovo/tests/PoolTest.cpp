#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

namespace ovotest {
namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallHost();
        FailHostAfter(-1);
        RegisterTestKinds();
        mBefore = LiveHostBlocks();
    }
    void TearDown() override {
        FailHostAfter(-1);
        UseSizedFree(true);
        EXPECT_EQ(LiveHostBlocks(), mBefore) << "the manager kept host memory after it went";
    }
    int mBefore = 0;
};

// The non-collected pool's settings: 4 to 256 bytes, links in word 0, tracked outside blocks.
ZADUD_PoolManager* MakeGeneral(uint32_t first = 0x1000, uint32_t overflow = 0x1000) {
    return new ZADUD_PoolManager(first, overflow, 4, 256, 0, false, 0, true);
}

TEST_F(PoolTest, SizesRoundUpToTheirClass) {
    ZADUD_PoolManager* pool = MakeGeneral();
    ASSERT_TRUE(pool && pool->IsValid());
    struct Case {
        uint32_t size, size_class;
    };
    for (const Case c : {Case{0, 4}, {1, 4}, {4, 4}, {5, 8}, {9, 12}, {255, 256}, {256, 256}, {257, 260}})
        EXPECT_EQ(pool->ToNextValidSize(c.size), c.size_class) << c.size;
    delete pool;
}

TEST_F(PoolTest, SmallSizesShareTheirClassFreeList) {
    ZADUD_PoolManager* pool = MakeGeneral();
    void* one = pool->Allocate(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pool->Deallocate(one, 1), 1);
    EXPECT_EQ(pool->Allocate(4), one) << "1 and 4 bytes are one class";
    void* five = pool->Allocate(5);
    EXPECT_EQ(pool->Deallocate(five, 5), 1);
    EXPECT_NE(pool->Allocate(4), five) << "5 bytes are the 8-byte class";
    EXPECT_EQ(pool->Allocate(8), five);
    delete pool;
}

TEST_F(PoolTest, FreedBlocksComeBackLastInFirstOut) {
    ZADUD_PoolManager* pool = MakeGeneral();
    void* a = pool->Allocate(24);
    void* b = pool->Allocate(24);
    void* c = pool->Allocate(24);
    pool->Deallocate(a, 24);
    pool->Deallocate(c, 24);
    EXPECT_EQ(pool->GetItemsFreed(), 2);
    EXPECT_EQ(pool->Allocate(21), c);
    EXPECT_EQ(pool->Allocate(24), a);
    EXPECT_NE(pool->Allocate(24), b);
    EXPECT_EQ(pool->GetItemsFreed(), 0);
    EXPECT_EQ(pool->GetItemsAllocated(), 4);
    delete pool;
}

TEST_F(PoolTest, OversizeBlocksGoToTheOutsideList) {
    ZADUD_PoolManager* pool = MakeGeneral();
    const int hostBefore = LiveHostBlocks();
    void* big = pool->Allocate(300);
    ASSERT_NE(big, nullptr);
    void* bigger = pool->Allocate(1000);
    EXPECT_EQ(LiveHostBlocks(), hostBefore + 2);
    std::set<void*> listed;
    for (void* p = pool->GetFirstOutsideAllocation(); p; p = pool->GetNextOutsideAllocation(p)) listed.insert(p);
    EXPECT_EQ(listed, (std::set<void*>{big, bigger}));
    EXPECT_EQ(pool->Deallocate(big, 300), 0) << "an oversize block goes back to the host";
    EXPECT_EQ(pool->GetFirstOutsideAllocation(), bigger);
    EXPECT_EQ(pool->GetNextOutsideAllocation(bigger), nullptr);
    EXPECT_EQ(LiveHostBlocks(), hostBefore + 1);
    delete pool;  // takes the remaining oversize block with it
}

TEST_F(PoolTest, FullPoolsTakeOverflowPoolsAndBlocksNeverOverlap) {
    ZADUD_PoolManager* pool = MakeGeneral(256, 512);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 200; ++i) {
        auto* p = static_cast<uint8_t*>(pool->Allocate(uint32_t(4 + (i % 7) * 12)));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(zt::core::IsInConsoleMemory(p)) << "pool blocks must be console memory";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << "blocks holding host pointers stay aligned";
        blocks.push_back(p);
    }
    int pools = 0;
    for (_ZADUD_MemPool* p = pool->GetFirstPool(); p; p = p->GetNextPool()) ++pools;
    EXPECT_GT(pools, 5);
    std::vector<std::pair<uint8_t*, uint8_t*>> ranges;
    for (size_t i = 0; i < blocks.size(); ++i) ranges.push_back({blocks[i], blocks[i] + 4 + (i % 7) * 12});
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) EXPECT_LE(ranges[i - 1].second, ranges[i].first);
    delete pool;
}

TEST_F(PoolTest, HostOutOfMemoryGivesNull) {
    ZADUD_PoolManager* pool = MakeGeneral(64, 64);
    ASSERT_NE(pool, nullptr);
    FailHostAfter(0);
    EXPECT_EQ(pool->Allocate(300), nullptr);
    void* p = nullptr;
    for (int i = 0; i < 20 && (p = pool->Allocate(16)); ++i) {}
    EXPECT_EQ(p, nullptr) << "once the first pool is full and the host has nothing, allocation fails";
    FailHostAfter(-1);
    EXPECT_NE(pool->Allocate(16), nullptr);
    delete pool;

    FailHostAfter(1);  // the manager object only: its free-list array fails
    ZADUD_PoolManager* half = MakeGeneral();
    ASSERT_NE(half, nullptr);
    EXPECT_FALSE(half->IsValid());
    EXPECT_EQ(half->Allocate(8), nullptr);
    delete half;

    for (int fail = 0; fail < 6; ++fail) {
        FailHostAfter(fail);
        const bool ok = OvoAllocatorInitialize(0x1000, 0x1000, 0x1000, 0x1000);
        FailHostAfter(-1);
        if (ok) {
            OvoAllocatorShutdown();
            continue;
        }
        EXPECT_EQ(gpNonGCPoolManager, nullptr);
        EXPECT_EQ(gpGCPoolManager, nullptr);
    }
}

TEST_F(PoolTest, AnEmptySizedFreeSlotFallsBackToThePlainFree) {
    UseSizedFree(false);
    ZADUD_PoolManager* pool = MakeGeneral();
    pool->Deallocate(pool->Allocate(400), 400);
    delete pool;
}

TEST_F(PoolTest, SizeRecordingBlocksReturnTheirSizeAndItsWord) {
    ASSERT_TRUE(OvoAllocatorInitialize(0x1000, 0x1000, 0x1000, 0x1000));
    auto* memory = static_cast<uint8_t*>(OvoNonGCAllocSaveSize(40));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(memory - 4), 40u);
    OvoNonGCFreeSavedSize(memory);
    EXPECT_NE(gpNonGCPoolManager->Allocate(40), memory - 4) << "44 bytes went back, not 40";
    EXPECT_EQ(gpNonGCPoolManager->Allocate(44), memory - 4);
    OvoAllocatorShutdown();
}

TEST_F(PoolTest, ShutdownLeavesNoFreeListPointingIntoFreedPools) {
    ASSERT_TRUE(OvoAllocatorInitialize(0x1000, 0x1000, 0x1000, 0x1000));
    OvoInteger::Create(1)->ForceDelete();
    OvoFloat::Create(1.0f)->ForceDelete();
    OvoString::Create("s")->ForceDelete();
    EXPECT_NE(OvoInteger::spFirstFree, 0u);
    OvoAllocatorShutdown();
    EXPECT_EQ(OvoInteger::spFirstFree, 0u);
    EXPECT_EQ(OvoFloat::spFirstFree, 0u);
    EXPECT_EQ(StringPool::spFirstFree, nullptr);
}

}  // namespace
}  // namespace ovotest
