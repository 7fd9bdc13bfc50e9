#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "ztphysics_base/collision/Octree.h"

using namespace zt::collision;

namespace {

struct Tree {
    explicit Tree(uint32_t n, const AABBox& extent) : memory(Octree::GetResourceDescriptor(n, extent).GetBaseResourceDescriptor(0).m_size) {
        zt::Resource r;
        r.m_baseResources[0] = memory.data();
        tree = Octree::Initialize(r, n, extent);
    }
    std::set<uint32_t> Query(const AABBox& box) const {
        std::set<uint32_t> found;
        Octree::BBoxQuery q(tree, box);
        uint32_t i;
        while (q.GetNext(i)) EXPECT_TRUE(found.insert(i).second) << "item " << i << " reported twice";
        return found;
    }
    uint32_t Depth(uint32_t node) const {
        uint32_t d = 0;
        while (node != 0) node = tree->GetNode(node).m_parent, ++d;
        return d;
    }
    std::vector<uint8_t> memory;
    Octree* tree;
};

AABBox Around(const Vector3& c, float h) { return {c - h, c + h}; }

TEST(Octree, MemoryAndRootBox) {
    EXPECT_EQ(Octree::GetResourceDescriptor(512, AABBox()).GetBaseResourceDescriptor(0).m_size,
              512u * 32 + 257u * 32 + 48);
    EXPECT_EQ(Octree::Initialize(zt::Resource(), 8, AABBox(0, 0, 0, 1, 1, 1)), nullptr);
    Tree t(8, AABBox(0, 0, 0, 100, 1, 50));
    const AABBox& e = t.tree->GetExtent();
    EXPECT_FLOAT_EQ(e.m_min.x, 0);
    EXPECT_FLOAT_EQ(e.m_max.x, 100);
    EXPECT_FLOAT_EQ(e.m_min.y, -49.5f);
    EXPECT_FLOAT_EQ(e.m_max.y, 50.5f);
    EXPECT_FLOAT_EQ(e.m_min.z, -25);
    EXPECT_FLOAT_EQ(e.m_max.z, 75);
    EXPECT_EQ(t.tree->GetMaxNodes(), 5u);
    EXPECT_EQ(t.tree->CountFreeNodes(), 4u);
}

TEST(Octree, StraddlingItemStillGoesIntoAChild) {
    Tree t(8, AABBox(-50, -50, -50, 50, 50, 50));
    ASSERT_TRUE(t.tree->Insert(0, AABBox(-9, 1, 1, 1, 2, 2)));   // 0.09 of the width below the centre
    EXPECT_NE(t.tree->GetEntry(0).m_child, Octree::kStuck);
    EXPECT_EQ(t.tree->GetEntry(0).m_child, 6u);  // deeper in the lower side on x, the upper on y and z
    ASSERT_TRUE(t.tree->Insert(1, AABBox(-11, 1, 1, 11, 2, 2)));  // spans the inner box on x
    EXPECT_EQ(t.tree->GetEntry(1).m_child, Octree::kStuck);
}

TEST(Octree, FourthCornerItemSplitsAndLastRemovalFreesTheNode) {
    Tree t(16, AABBox(0, 0, 0, 64, 64, 64));
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(t.tree->Insert(i, Around({4.0f + i, 4, 4}, 0.5f)));
    EXPECT_EQ(t.tree->CountFreeNodes(), 8u);
    EXPECT_EQ(t.tree->GetNode(0).m_pushCounts[0], 3u);
    EXPECT_TRUE(t.tree->GetNode(0).m_childTypes & 1u);
    ASSERT_TRUE(t.tree->Insert(3, Around({8, 4, 4}, 0.5f)));
    EXPECT_EQ(t.tree->CountFreeNodes(), 7u);
    EXPECT_FALSE(t.tree->GetNode(0).m_childTypes & 1u);
    const uint16_t node = t.tree->GetNode(0).m_childRefs[0];
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(t.tree->GetEntry(i).m_node, node);
    EXPECT_EQ(t.Query(AABBox(0, 0, 0, 64, 64, 64)), (std::set<uint32_t>{0, 1, 2, 3}));
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(t.tree->Remove(i));
    EXPECT_EQ(t.tree->CountFreeNodes(), 8u);
    EXPECT_TRUE(t.tree->GetNode(0).m_childTypes & 1u);
    EXPECT_EQ(t.tree->GetNode(0).m_childRefs[0], Octree::kEnd);
    EXPECT_EQ(t.tree->GetNode(0).m_pushCounts[0], 0u);
}

TEST(Octree, OutsideItemsAndFaceTouches) {
    Tree t(8, AABBox(0, 0, 0, 10, 10, 10));
    ASSERT_TRUE(t.tree->Insert(0, AABBox(20, 20, 20, 21, 21, 21)));
    ASSERT_TRUE(t.tree->Insert(1, AABBox(1, 1, 1, 2, 2, 2)));
    EXPECT_EQ(t.tree->GetEntry(0).m_node, 0u);
    EXPECT_EQ(t.tree->GetEntry(0).m_child, Octree::kStuck);
    EXPECT_EQ(t.Query(AABBox(20.5f, 20.5f, 20.5f, 30, 30, 30)), std::set<uint32_t>{0});
    EXPECT_EQ(t.Query(AABBox(-5, -5, -5, 25, 25, 25)), (std::set<uint32_t>{0, 1}));
    EXPECT_EQ(t.Query(AABBox(2, 1, 1, 3, 2, 2)), std::set<uint32_t>{1});  // touches a face
    EXPECT_TRUE(t.Query(AABBox(2.001f, 1, 1, 3, 2, 2)).empty());
}

TEST(Octree, RefusedInsertsAndRemovesLeaveTheListsAlone) {
    Tree t(4, AABBox(0, 0, 0, 10, 10, 10));
    ASSERT_TRUE(t.tree->Insert(2, AABBox(1, 1, 1, 2, 2, 2)));
    const std::vector<uint8_t> before = t.memory;
    EXPECT_FALSE(t.tree->Insert(4, AABBox(1, 1, 1, 2, 2, 2)));
    EXPECT_FALSE(t.tree->Insert(2, AABBox(5, 5, 5, 6, 6, 6)));
    EXPECT_FALSE(t.tree->Remove(0));
    EXPECT_FALSE(t.tree->Remove(7));
    EXPECT_EQ(t.memory, before);
    EXPECT_TRUE(t.tree->Remove(2));
    EXPECT_FALSE(t.tree->Remove(2));
}

// Identical tiny items keep splitting the same corner; the tree stops at the depth whose worst
// case fits the query stack and still answers correctly.
TEST(Octree, SplittingStopsAtTheDepthTheQueryStackCovers) {
    const uint32_t n = 400;
    Tree t(n, AABBox(0, 0, 0, 1, 1, 1));
    for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(t.tree->Insert(i, AABBox(0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.001f)));
    uint32_t deepest = 0;
    for (uint32_t i = 0; i < n; ++i) deepest = std::max(deepest, t.Depth(t.tree->GetEntry(i).m_node));
    EXPECT_EQ(deepest, Octree::kMaxNodeDepth);
    EXPECT_EQ(t.Query(AABBox(0, 0, 0, 0.01f, 0.01f, 0.01f)).size(), n);
}

// Random inserts, moves and removes; every query equals a scan of the live boxes.
TEST(Octree, SeededSoakMatchesABruteForceScan) {
    const uint32_t n = 300;
    Tree t(n, AABBox(-100, -100, -100, 100, 100, 100));
    std::mt19937 rng(1054);
    std::uniform_real_distribution<float> pos(-120, 120), unit(0, 1);
    std::vector<bool> live(n, false);
    std::vector<AABBox> boxes(n);
    auto randomBox = [&] {
        const Vector3 c(pos(rng), pos(rng), pos(rng));
        const float h = unit(rng) < 0.8f ? 0.5f + 2 * unit(rng) : 30 * unit(rng);
        return AABBox(c - h * unit(rng), c + h * unit(rng));
    };
    for (int step = 0; step < 6000; ++step) {
        const uint32_t i = rng() % n;
        const float op = unit(rng);
        if (!live[i]) {
            boxes[i] = randomBox();
            ASSERT_TRUE(t.tree->Insert(i, boxes[i]));
            live[i] = true;
        } else if (op < 0.5f) {  // move
            ASSERT_TRUE(t.tree->Remove(i));
            boxes[i] = randomBox();
            ASSERT_TRUE(t.tree->Insert(i, boxes[i]));
        } else {
            ASSERT_TRUE(t.tree->Remove(i));
            live[i] = false;
        }
        if (step % 20 == 0) {
            const AABBox q = randomBox();
            std::set<uint32_t> expected;
            for (uint32_t k = 0; k < n; ++k)
                if (live[k] && boxes[k].Overlaps(q)) expected.insert(k);
            ASSERT_EQ(t.Query(q), expected) << "step " << step;
        }
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (live[k]) {
            ASSERT_TRUE(t.tree->Remove(k));
        }
    }
    EXPECT_TRUE(t.Query(AABBox(-1000, -1000, -1000, 1000, 1000, 1000)).empty());
}

}  // namespace
