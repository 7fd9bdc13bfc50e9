#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "managedocttree/ManagedOctTree.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using Box = zt::collision::AABBox;

// Counts the blocks it hands out over the system allocator.
class CountingAllocator : public zt::IResourceAllocator {
public:
    zt::Resource DoAllocate(const zt::ResourceDescriptor& d, const char* name) override {
        ++live;
        lastSize = d.GetSize();
        return inner.DoAllocate(d, name);
    }
    void DoFree(const zt::Resource& r) override {
        --live;
        inner.DoFree(r);
    }
    zt::SystemAllocatorGeneric inner;
    int live = 0;
    uint32_t lastSize = 0;
};

template <uint32_t N> using Tree = Vyk::cManagedOctTree<const int*, N>;

// Items are addresses into one array; item k stands for the value k.
int gItems[600];
const int* Item(int k) { return &gItems[k]; }

Box Cube(float x, float y, float z, float h) { return {x - h, y - h, z - h, x + h, y + h, z + h}; }
const Box kWorld(-100, -100, -100, 100, 100, 100);

template <uint32_t N> std::vector<uint32_t> Slots(const typename Tree<N>::tManagedOctTreeCollisionInfo& info) {
    return {info.Indices.begin(), info.Indices.end()};
}
template <typename List> std::vector<uint32_t> Slots(const List& list) { return {list.begin(), list.end()}; }

class ManagedOctTree : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(allocator.live, 0) << "every block is given back"; }
    CountingAllocator allocator;
};

TEST_F(ManagedOctTree, SlotsAreReusedLastFreedFirstAndTheHighWaterMarkStays) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    EXPECT_EQ(allocator.lastSize, 256u * 32 + (256u / 2 + 1) * 32 + 48);
    const int *P = Item(0), *Q = Item(1), *R = Item(2), *S = Item(3), *U = Item(4), *W = Item(5);
    EXPECT_EQ(tree.Insert(P, Cube(0, 0, 0, 1)), 0u);
    EXPECT_EQ(tree.Insert(Q, Cube(0, 0, 0, 1)), 1u);
    EXPECT_EQ(tree.Insert(R, Cube(0, 0, 0, 1)), 2u);
    EXPECT_EQ(tree.Remove(Q), 1u);
    EXPECT_EQ(tree.Insert(S, Cube(0, 0, 0, 1)), 1u);
    EXPECT_EQ(tree.Remove(P), 0u);
    EXPECT_EQ(tree.Remove(R), 2u);
    EXPECT_EQ(tree.Insert(U, Cube(0, 0, 0, 1)), 2u);
    EXPECT_EQ(tree.Insert(W, Cube(0, 0, 0, 1)), 0u);
    EXPECT_EQ(tree.GetEntryFillIndex(), 3u);
    EXPECT_EQ(tree.Remove(Q), 256u) << "not in the tree";
    EXPECT_EQ(tree.GetEntryIndex(Q), 256u);
    EXPECT_EQ(tree.GetEntryIndex(S), 1u);
    EXPECT_TRUE(tree.IsValidEntry(S));
    EXPECT_FALSE(tree.IsValidEntry(nullptr));
    tree.DeInit(&allocator);
}

TEST_F(ManagedOctTree, AFullTreeRefusesTheNextInsertWithN) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(tree.Insert(Item(k), Cube(float(k % 50), 0, 0, 0.5f)), uint32_t(k));
    EXPECT_EQ(tree.Insert(Item(256), Cube(0, 0, 0, 1)), 256u);
    EXPECT_EQ(tree.GetEntryIndex(Item(256)), 256u);
    tree.Remove(Item(7));
    EXPECT_EQ(tree.Insert(Item(256), Cube(0, 0, 0, 1)), 7u) << "a freed slot is taken again";
    tree.DeInit(&allocator);

    Tree<512> big(nullptr);
    big.Init(kWorld, &allocator);
    for (int k = 0; k < 512; ++k) ASSERT_EQ(big.Insert(Item(k), Cube(0, 0, 0, 1)), uint32_t(k));
    EXPECT_EQ(big.Insert(Item(512), Cube(0, 0, 0, 1)), 512u);
    big.DeInit(&allocator);
}

TEST_F(ManagedOctTree, QueriesAreSortedAndDataFollowsTheSlots) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    // Slot 0 is a big box filed high in the tree, slots 1-5 small ones deep inside: the octree
    // reports them in its own order.
    for (int k = 0; k < 5; ++k) tree.Insert(Item(10 + k), Cube(50, 50, 50, 0.1f));
    tree.Insert(Item(20), Cube(0, 0, 0, 90));
    tree.Insert(Item(21), Cube(-50, -50, -50, 0.1f));
    tree.Remove(Item(10));
    tree.Insert(Item(22), Cube(0, 0, 0, 80));  // takes slot 0
    Tree<256>::tManagedOctTreeCollisionInfo info;
    tree.GetCollisions(Cube(50, 50, 50, 1), info);
    EXPECT_EQ(Slots<256>(info), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(info.Data.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(info.Data[i], tree.GetEntry(info.Indices[i]));
    tree.DeInit(&allocator);
}

TEST_F(ManagedOctTree, EnterAndExitSetsAreTheSetDifferences) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    for (int k = 0; k < 10; ++k) tree.Insert(Item(k), Cube(float(k), 0, 0, 0.1f));
    const struct {
        std::vector<uint32_t> previous, current, exited, entered;
    } cases[] = {
        {{1, 4, 7}, {4, 9}, {1, 7}, {9}},
        {{}, {2}, {}, {2}},
        {{2}, {}, {2}, {}},
        {{3, 5}, {3, 5}, {}, {}},
    };
    for (const auto& c : cases) {
        Tree<256>::tSlotList previous;
        for (uint32_t s : c.previous) previous.push_back(s);
        Tree<256>::tManagedOctTreeCollisionInfo current, entered, exited;
        for (uint32_t s : c.current) current.Indices.push_back(s);
        tree.GenerateEnterExitData(previous, current, entered, exited);
        EXPECT_EQ(Slots(exited.Indices), c.exited);
        EXPECT_EQ(Slots(entered.Indices), c.entered);
        ASSERT_EQ(exited.Data.size(), c.exited.size());
        for (uint32_t i = 0; i < c.exited.size(); ++i) EXPECT_EQ(exited.Data[i], Item(int(c.exited[i])));
        for (uint32_t i = 0; i < c.entered.size(); ++i) EXPECT_EQ(entered.Data[i], Item(int(c.entered[i])));
    }
    tree.DeInit(&allocator);
}

TEST_F(ManagedOctTree, RemovalErasesTheSlotFromThePreviousListsThatHoldIt) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    for (int k = 0; k < 8; ++k) tree.Insert(Item(k), Cube(0, 0, 0, 1));
    Tree<256>::tSlotList previous[2];
    for (uint32_t s : {2u, 5u, 6u, 5u}) previous[0].push_back(s);
    for (uint32_t s : {1u, 6u}) previous[1].push_back(s);
    bool removed[2] = {false, true};
    EXPECT_EQ(tree.Remove(Item(5), previous, 2, removed), 5u);
    EXPECT_EQ(Slots(previous[0]), (std::vector<uint32_t>{2, 6, 5})) << "first occurrence only, order kept";
    EXPECT_EQ(Slots(previous[1]), (std::vector<uint32_t>{1, 6}));
    EXPECT_TRUE(removed[0]);
    EXPECT_FALSE(removed[1]);
    EXPECT_EQ(tree.GetEntry(5), nullptr);
    EXPECT_EQ(tree.GetEntryIndex(Item(5)), 256u);
    tree.Remove(5u, previous, 2, removed);  // a free slot: nothing happens
    EXPECT_EQ(tree.Insert(Item(9), Cube(0, 0, 0, 1)), 5u);
    EXPECT_EQ(tree.Insert(Item(10), Cube(0, 0, 0, 1)), 8u) << "the slot was freed once";
    tree.DeInit(&allocator);
}

TEST_F(ManagedOctTree, ResetKeepsTheMemoryAndAFreshTreeHasTheDefaultBox) {
    Tree<256> fresh(nullptr);
    const Box& b = fresh.GetBoundingBox();
    EXPECT_EQ(b.m_min.x, -1000.0f);
    EXPECT_EQ(b.m_min.y, -1000.0f);
    EXPECT_EQ(b.m_max.z, 1000.0f);
    Tree<256>::tManagedOctTreeCollisionInfo none;
    fresh.Insert(Item(1), Cube(0, 0, 0, 1));
    fresh.GetCollisions(Cube(0, 0, 0, 5), none);
    EXPECT_TRUE(none.Indices.empty()) << "no octree before Init";

    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    const void* memory = tree.GetOctTreeMemory();
    for (int k = 0; k < 5; ++k) tree.Insert(Item(k), Cube(0, 0, 0, 1));
    tree.Reset();
    EXPECT_EQ(tree.GetOctTreeMemory(), memory);
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(tree.GetBoundingBox().m_max.x, 100.0f);
    EXPECT_EQ(tree.GetEntryFillIndex(), 0u);
    for (uint32_t s = 0; s < 256; ++s) EXPECT_EQ(tree.GetEntry(s), nullptr);
    Tree<256>::tManagedOctTreeCollisionInfo info;
    tree.GetCollisions(Cube(0, 0, 0, 5), info);
    EXPECT_TRUE(info.Indices.empty());
    EXPECT_EQ(tree.Insert(Item(9), Cube(0, 0, 0, 1)), 0u);
    tree.DeInit(&allocator);
    EXPECT_EQ(tree.GetOctTree(), nullptr);
    EXPECT_EQ(tree.GetEntryFillIndex(), 0u);
}

// An owner whose refinement turns every overlap down.
class Rejecting : public Tree<256> {
public:
    Rejecting() : Tree<256>(nullptr) {}
    bool CollisionValid(const Box&, const int* const&) const override { return false; }
    bool CollisionValid(const zt::collision::Volume&, const Matrix&, const int* const&) const override { return false; }
};

TEST_F(ManagedOctTree, ARefinementRejectingEverythingEmptiesQueries) {
    Rejecting tree;
    tree.Init(kWorld, &allocator);
    tree.Insert(Item(0), Cube(0, 0, 0, 1));
    Tree<256>::tManagedOctTreeCollisionInfo box, volume, entered, exited;
    tree.GetCollisions(Cube(0, 0, 0, 2), box);
    alignas(16) uint8_t memory[80];
    auto* sphere = zt::collision::SphereVolume::Initialize(zt::Resource(memory), 1.0f);
    const zt::collision::Matrix44Affine at(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0);
    Tree<256>::tSlotList previous;
    tree.GetCollisions(*sphere, at, previous, volume, entered, exited, false);
    EXPECT_TRUE(box.Indices.empty());
    EXPECT_TRUE(volume.Indices.empty());
    EXPECT_TRUE(entered.Indices.empty());
    tree.DeInit(&allocator);
}

TEST_F(ManagedOctTree, UnusableBoxesHoldASlotButNeverMatch) {
    Tree<256> tree(nullptr);
    tree.Init(kWorld, &allocator);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(tree.Insert(Item(0), Box(nan, 0, 0, 1, 1, 1)), 0u);
    EXPECT_EQ(tree.Insert(Item(1), Box(2, 0, 0, 1, 1, 1)), 1u);  // inverted in x
    EXPECT_EQ(tree.Insert(Item(2), Box(0, 0, 0, std::numeric_limits<float>::infinity(), 1, 1)), 2u);
    Tree<256>::tManagedOctTreeCollisionInfo info;
    tree.GetCollisions(kWorld, info);
    EXPECT_TRUE(info.Indices.empty());
    EXPECT_EQ(tree.Remove(Item(1)), 1u);
    tree.DeInit(&allocator);
}

// Seeded random inserts, removals and queries against a linear scan of the same boxes.
template <uint32_t N> void AgainstBruteForce(CountingAllocator& allocator, uint32_t seed) {
    auto tree = std::make_unique<Tree<N>>(nullptr);
    tree->Init(kWorld, &allocator);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> where(-95.0f, 95.0f), size(0.05f, 12.0f);
    std::vector<Box> boxes(N);
    std::vector<bool> held(N, false);
    typename Tree<N>::tSlotList previous;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t op = random() % 10;
        if (op < 5) {
            const int k = int(random() % N);
            if (tree->GetEntryIndex(Item(k)) != N) continue;
            const Box b = Cube(where(random), where(random), where(random), size(random));
            const uint32_t slot = tree->Insert(Item(k), b);
            ASSERT_LT(slot, N);
            boxes[slot] = b;
            held[slot] = true;
        } else if (op < 7) {
            const int k = int(random() % N);
            const uint32_t slot = tree->Remove(Item(k));
            if (slot != N) held[slot] = false;
        } else {
            const Box q = Cube(where(random), where(random), where(random), size(random) * 2.0f);
            typename Tree<N>::tManagedOctTreeCollisionInfo current, entered, exited;
            tree->GetCollisions(q, previous, current, entered, exited);
            std::vector<uint32_t> expected;
            for (uint32_t s = 0; s < N; ++s)
                if (held[s] && boxes[s].Overlaps(q)) expected.push_back(s);
            ASSERT_EQ(Slots(current.Indices), expected) << "round " << round;
            std::vector<uint32_t> prev(previous.begin(), previous.end()), in, out;
            std::set_difference(expected.begin(), expected.end(), prev.begin(), prev.end(), std::back_inserter(in));
            std::set_difference(prev.begin(), prev.end(), expected.begin(), expected.end(), std::back_inserter(out));
            EXPECT_EQ(Slots(entered.Indices), in);
            EXPECT_EQ(Slots(exited.Indices), out);
            previous = current.Indices;
        }
    }
    tree->DeInit(&allocator);
}

TEST_F(ManagedOctTree, QueriesMatchALinearScan) {
    for (uint32_t seed : {1u, 2u, 3u}) AgainstBruteForce<256>(allocator, seed);
    for (uint32_t seed : {4u, 5u}) AgainstBruteForce<512>(allocator, seed);
}

// A tree filed again over a new box keeps each held entry in its slot, with the boxes the caller
// gives; freed slots stay free and take the next insert; one block stays in use. A tree never
// given memory only takes the box.
TEST_F(ManagedOctTree, ReboundFilesTheHeldEntriesAgainInTheirSlotsOverTheNewBox) {
    Tree<16> tree(nullptr);
    tree.Init(kWorld, &allocator);
    const Box boxes[4] = {Cube(0, 0, 0, 1), Cube(50, 0, 0, 1), Cube(-50, 0, 0, 1), Cube(1500, 0, 0, 1)};
    for (int k = 0; k < 4; ++k) ASSERT_EQ(tree.Insert(Item(k), boxes[k]), uint32_t(k));
    tree.Remove(Item(1));
    int asked = 0;
    const Box wide(-2000, -10, -2000, 2000, 10, 2000);
    tree.Rebound(wide, &allocator, [&](const int* item) {
        ++asked;
        return boxes[item - Item(0)];
    });
    EXPECT_EQ(asked, 3) << "the freed slot is not asked for";
    EXPECT_EQ(allocator.live, 1);
    EXPECT_EQ(tree.GetBoundingBox().m_max.x, 2000.0f);
    const struct {
        Box query;
        std::vector<uint32_t> slots;
    } cases[] = {
        {Cube(0, 0, 0, 2), {0}}, {Cube(50, 0, 0, 2), {}}, {Cube(-50, 0, 0, 2), {2}}, {Cube(1500, 0, 0, 2), {3}}, {Cube(0, 0, 0, 3000), {0, 2, 3}},
    };
    for (const auto& c : cases) {
        Tree<16>::tManagedOctTreeCollisionInfo info;
        tree.GetCollisions(c.query, info);
        EXPECT_EQ(Slots<16>(info), c.slots) << c.query.m_min.x;
    }
    EXPECT_EQ(tree.Insert(Item(5), Cube(5, 0, 0, 1)), 1u) << "the freed slot is reused";
    tree.DeInit(&allocator);

    Tree<16> bare(nullptr);
    bare.Rebound(wide, nullptr, [](const int*) { return Box(0, 0, 0, 0, 0, 0); });
    EXPECT_EQ(bare.GetBoundingBox().m_min.z, -2000.0f);
    EXPECT_EQ(bare.GetOctTree(), nullptr);
}

}  // namespace
