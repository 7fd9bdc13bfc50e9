#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "TwMalloc/PoolStack.h"
#include "tests/support/TestPlatform.h"

using Qe::Allocator::PoolStack;
using Qe::Allocator::PoolStackElement;

namespace {

std::vector<std::string> gDestroyed;

struct Node : PoolStackElement {
    explicit Node(std::string n) : name(std::move(n)) {}
    ~Node() override { gDestroyed.push_back(name); }
    std::string name;
};

struct BigNode : Node {
    explicit BigNode(std::string n) : Node(std::move(n)) {}
    alignas(16) float weights[12] = {};
};

// Counts what the pool asks of its allocator.
struct Counting : Qe::Allocator::ICoreAllocator {
    std::vector<size_t> sizes;
    std::vector<std::string> names;
    int frees = 0;
    ICoreAllocator* host = GetDefaultAllocator();
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override {
        sizes.push_back(size);
        names.push_back(name);
        return host->Alloc(size, name, flags, align, offset);
    }
    void Free(void* block, size_t size) override {
        if (block) ++frees;
        host->Free(block, size);
    }
};

TEST(PoolStack, PushPopClearAndRelease) {
    gDestroyed.clear();
    Counting allocator;
    {
        PoolStack<Node> pool(1024, 8, &allocator, 0, "AnimationPool");
        EXPECT_EQ(allocator.sizes, (std::vector<size_t>{8 * sizeof(Node*), 1024}));
        EXPECT_EQ(allocator.names[1], "AnimationPool");

        Node* a = pool.Push<Node>("a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->mPoolAllocated, 1);
        uint32_t location = pool.GetLocation();
        EXPECT_EQ(location, sizeof(Node));
        BigNode* b = pool.Push<BigNode>("b");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(BigNode), 0u);
        EXPECT_TRUE(pool.ContainsFast(a));
        EXPECT_TRUE(pool.ContainsFast(b));
        pool.Pop();
        EXPECT_EQ(pool.GetLocation(), location);
        EXPECT_EQ(pool.GetNbElements(), 1u);
        EXPECT_FALSE(pool.ContainsFast(b));
        EXPECT_EQ(gDestroyed, (std::vector<std::string>{"b"}));

        pool.Push<Node>("c");
        pool.Push<BigNode>("d");
        pool.Clear();
        EXPECT_EQ(gDestroyed, (std::vector<std::string>{"b", "a", "c", "d"}));
        EXPECT_EQ(pool.GetNbElements(), 0u);
        EXPECT_EQ(pool.GetLocation(), 0u);
        pool.Push<Node>("e");
    }
    EXPECT_EQ(gDestroyed.back(), "e");
    EXPECT_EQ(allocator.frees, 2);
}

TEST(PoolStack, AFullPoolRefusesThePush) {
    PoolStack<Node> pool(sizeof(Node) * 2, 2, nullptr, 0, "Small");
    EXPECT_NE(pool.Push<Node>("1"), nullptr);
    EXPECT_NE(pool.Push<Node>("2"), nullptr);
    {
        corvalo::test::ExpectAssertions expect;
        EXPECT_EQ(pool.Push<Node>("3"), nullptr);
        EXPECT_EQ(expect.count(), 1);
    }
    PoolStack<Node> roomy(4096, 1, nullptr, 0, "OneElement");
    EXPECT_NE(roomy.Push<Node>("1"), nullptr);
    corvalo::test::ExpectAssertions expect;
    EXPECT_EQ(roomy.Push<Node>("2"), nullptr);
}

// Deleting a pooled node only destroys it; a node from the heap is also freed.
TEST(PoolStack, DeletingANodeFreesOnlyHeapNodes) {
    gDestroyed.clear();
    PoolStack<Node> pool(256, 4, nullptr, 0, "Pool");
    Node* pooled = pool.Push<Node>("pooled");
    pool.Pop();  // the pool lets go of it first, as its owner would
    Node* again = pool.Push<Node>("again");
    EXPECT_EQ(again, pooled);
    Node* heap = new BigNode("heap");
    EXPECT_EQ(heap->mPoolAllocated, 0);
    delete heap;
    EXPECT_EQ(gDestroyed, (std::vector<std::string>{"pooled", "heap"}));
}

}  // namespace
