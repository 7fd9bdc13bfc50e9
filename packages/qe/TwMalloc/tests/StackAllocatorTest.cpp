#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "TwMalloc/StackAllocator.h"
#include "tests/support/TestPlatform.h"

using Qe::Allocator::StackAllocator;

namespace {

// Block functions that record what was asked and can enlarge or refuse blocks.
struct Blocks {
    std::vector<size_t> requested;
    std::set<void*> live;
    int freed = 0;
    size_t extra = 0;  // added to the size reported back
    bool refuse = false;

    static void* Allocate(size_t size, size_t* sizeOut, void* ctx) {
        auto* b = static_cast<Blocks*>(ctx);
        b->requested.push_back(size);
        if (b->refuse) {
            *sizeOut = 0;
            return nullptr;
        }
        void* p = std::malloc(size + b->extra);
        b->live.insert(p);
        *sizeOut = size + b->extra;
        return p;
    }
    static void Free(void* p, void* ctx) {
        auto* b = static_cast<Blocks*>(ctx);
        EXPECT_EQ(b->live.erase(p), 1u) << "a block freed twice or never handed out";
        ++b->freed;
        std::free(p);
    }
};

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

TEST(StackAllocator, MallocRoundsToEightAndFreeObjectsRewinds) {
    Blocks blocks;
    StackAllocator stack(nullptr, 0, &Blocks::Allocate, &Blocks::Free, &blocks);
    ASSERT_EQ(blocks.requested, std::vector<size_t>{0x2000});
    void* a = stack.Malloc(1);
    void* b = stack.Malloc(13);
    void* c = stack.Malloc(8);
    EXPECT_EQ(Bytes(b) - Bytes(a), 8);
    EXPECT_EQ(Bytes(c) - Bytes(b), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    stack.FreeObjects(b);
    EXPECT_EQ(stack.Malloc(40), b);
    stack.Shutdown();
    EXPECT_EQ(blocks.freed, 1);
    EXPECT_EQ(stack.GetCurrentBlock(), nullptr);
}

struct BlockSizeCase {
    size_t request;
    size_t expectedBlock;
};

class NewBlockSize : public ::testing::TestWithParam<BlockSizeCase> {};

// A new block is max(8 KiB, request + 0x1008) when no object is being built.
TEST_P(NewBlockSize, FollowsTheRule) {
    Blocks blocks;
    alignas(8) static uint8_t first[64];
    StackAllocator stack(first, sizeof first, &Blocks::Allocate, &Blocks::Free, &blocks);
    EXPECT_TRUE(blocks.requested.empty());  // the caller's memory is the first block
    void* p = stack.Malloc(GetParam().request);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(blocks.requested.size(), 1u);
    EXPECT_EQ(blocks.requested[0], GetParam().expectedBlock);
    EXPECT_EQ(stack.GetBlockForAddress(p), stack.GetCurrentBlock());
    EXPECT_EQ(stack.GetBlockForAddress(first + 32), reinterpret_cast<StackAllocator::Block*>(first));
    stack.Shutdown();
    EXPECT_EQ(blocks.freed, 1);  // the caller's own block is not handed to the free function
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewBlockSize,
                         ::testing::Values(BlockSizeCase{100, 0x2000}, BlockSizeCase{0xFF8, 0x2000},
                                           BlockSizeCase{0x1000, 0x2008}, BlockSizeCase{0x3001, 0x4010}));

TEST(StackAllocator, AnEnlargedBlockIsUsedToItsEnd) {
    Blocks blocks;
    blocks.extra = 0x100;
    StackAllocator stack(nullptr, 0, &Blocks::Allocate, &Blocks::Free, &blocks);
    StackAllocator::Block* block = stack.GetCurrentBlock();
    EXPECT_EQ(Bytes(block->mpEnd) - Bytes(block), 0x2100);
    const uint8_t* data = Bytes(stack.Malloc(0));
    while (Bytes(stack.GetCurrentObjectBegin()) + 8 <= block->mpEnd) stack.Malloc(8);
    EXPECT_EQ(stack.GetCurrentBlock(), block);
    EXPECT_EQ(blocks.requested.size(), 1u);
    stack.Malloc(8);
    EXPECT_EQ(blocks.requested.size(), 2u);
    EXPECT_NE(stack.GetCurrentBlock(), block);
    stack.FreeObjects(data);  // in an older block: the newer one goes back
    EXPECT_EQ(stack.GetCurrentBlock(), block);
    EXPECT_EQ(blocks.freed, 1);
    EXPECT_EQ(stack.Malloc(8), data);
}

TEST(StackAllocator, BookmarksCutBackAcrossBlocks) {
    Blocks blocks;
    StackAllocator stack(nullptr, 256, &Blocks::Allocate, &Blocks::Free, &blocks);
    void* before = stack.Malloc(16);
    ASSERT_TRUE(stack.PushBookmark());
    const void* mark = stack.GetCurrentObjectBegin();
    stack.Malloc(100);
    ASSERT_TRUE(stack.PushBookmark());
    for (int i = 0; i < 4; ++i) ASSERT_NE(stack.Malloc(0x1800), nullptr);
    EXPECT_EQ(blocks.requested.size(), 5u);
    stack.PopBookmark();  // back into the first block: every later block goes
    EXPECT_EQ(blocks.freed, 4);
    EXPECT_EQ(blocks.live.size(), 1u);
    stack.PopBookmark();
    EXPECT_NE(stack.GetCurrentObjectBegin(), mark);  // the first bookmark took room of its own
    EXPECT_EQ(Bytes(stack.Malloc(8)), Bytes(before) + 16);
    stack.PopBookmark();  // none left: nothing happens
    EXPECT_EQ(Bytes(stack.GetCurrentObjectBegin()), Bytes(before) + 24);
}

TEST(StackAllocator, CuttingBelowABookmarkDropsIt) {
    Blocks blocks;
    StackAllocator stack(nullptr, 0, &Blocks::Allocate, &Blocks::Free, &blocks);
    void* a = stack.Malloc(32);
    ASSERT_TRUE(stack.PushBookmark());
    stack.Malloc(64);
    stack.FreeObjects(a);  // the bookmark lay above a
    void* b = stack.Malloc(200);
    EXPECT_EQ(b, a);
    stack.PopBookmark();  // dropped already: the new allocation stays
    EXPECT_EQ(Bytes(stack.GetCurrentObjectBegin()), Bytes(a) + 200);
}

TEST(StackAllocator, FailuresAreReportedNotFatal) {
    Blocks blocks;
    StackAllocator stack(nullptr, 64, &Blocks::Allocate, &Blocks::Free, &blocks);
    blocks.refuse = true;
    EXPECT_EQ(stack.Malloc(100), nullptr);
    EXPECT_NE(stack.Malloc(8), nullptr);  // the current block still serves
    int outside = 0;
    {
        corvalo::test::ExpectAssertions expect;
        stack.FreeObjectsEx(&outside);
        EXPECT_EQ(expect.count(), 1);
    }
    EXPECT_NE(stack.GetCurrentBlock(), nullptr);

    StackAllocator refused;
    EXPECT_FALSE(refused.Init(nullptr, 0, &Blocks::Allocate, &Blocks::Free, &blocks));
    EXPECT_EQ(refused.Malloc(8), nullptr);
}

TEST(StackAllocator, InitChecksItsSizes) {
    alignas(8) uint8_t memory[64];
    for (size_t size : {size_t(0), size_t(11)}) {
        corvalo::test::ExpectAssertions expect;
        StackAllocator stack;
        stack.Init(memory, size);
        EXPECT_EQ(expect.count(), 1) << size;
    }
}

// Nothing in the program installs a general allocator, so the default block functions give
// nothing and a stack left to them has no block.
TEST(StackAllocator, DefaultBlockFunctionsGiveNothingWithoutAGeneralAllocator) {
    ASSERT_EQ(Qe::Allocator::gpQeGeneralAllocator, nullptr);
    size_t obtained = 1;
    EXPECT_EQ(StackAllocator::DefaultStackAllocationFunction(64, &obtained, nullptr), nullptr);
    EXPECT_EQ(obtained, 0u);
    StackAllocator stack(nullptr, 0);
    EXPECT_EQ(stack.GetCurrentBlock(), nullptr);
    EXPECT_EQ(stack.Malloc(8), nullptr);
}

}  // namespace
