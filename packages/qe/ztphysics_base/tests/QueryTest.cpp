#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <new>
#include <set>
#include <vector>

#include "ztarena_base/Atoms.h"
#include "ztphysics_base/collision/KDTree.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/tests/CollisionTestSupport.h"

using namespace zt::collision;

namespace {

// A plain list of member volumes, walked in order like a mapped array.
struct ListAggregate : Aggregate {
    ListAggregate(const Volume* const* m, uint32_t n) : Aggregate(n, &sTable), members(m), count(n) {
        AABBox all, box;
        for (uint32_t i = 0; i < n; ++i)
            if (m[i]) m[i]->GetBBox(nullptr, 0, box), all = i ? Union(all, box) : box;
        if (n && m[0]) m_AABB.Set(all);
    }
    const Volume* const* members;
    uint32_t count;

    template <typename Query> static bool Walk(const Aggregate& a, Query* q, const Matrix44Affine* m) {
        const auto& self = static_cast<const ListAggregate&>(a);
        for (uint32_t i = q->m_aggIndex; i < self.count; ++i) {
            uint32_t tag, bits;
            MemberTag(q->m_tag, q->m_numTagBits, i, a.m_numTagBits, tag, bits);
            bool added;
            if constexpr (std::is_same_v<Query, VolumeBBoxQuery>) {
                AABBox box;
                self.members[i]->GetBBox(m, 0, box);
                if (!self.members[i]->IsEnabled() || !box.Overlaps(q->m_aabb)) continue;
                added = q->AddVolumeRef(self.members[i], m, box, tag, bits);
            } else {
                added = q->AddVolumeRef(self.members[i], m, tag, bits);
            }
            if (!added) return false;
            q->m_aggIndex = i + 1;
        }
        return true;
    }
    static inline const Aggregate::VTable sTable{ZTCOBJECTTYPE_MESHOPAGGREGATE, nullptr, 4, 0, nullptr,
                                                  Walk<VolumeLineQuery>, Walk<VolumeBBoxQuery>};
};

struct TreeImage {
    explicit TreeImage(uint32_t branches) {
        tree = static_cast<KDTree*>(collisiontest::ConsoleAlloc(sizeof(KDTree) + 32 * branches + 16, 16));
        nodes = reinterpret_cast<KDTree::BranchNode*>(reinterpret_cast<uint8_t*>(tree) + 48);
        tree->m_branchNodes = branches ? nodes : nullptr;
        tree->m_numBranchNodes = branches;
    }
    void Branch(uint32_t i, uint32_t axis, uint32_t c0, uint32_t i0, uint32_t c1, uint32_t i1, float e0, float e1) {
        nodes[i].m_parent = 0u;
        nodes[i].m_axis = axis;
        nodes[i].m_childRefs[0] = {c0, i0};
        nodes[i].m_childRefs[1] = {c1, i1};
        nodes[i].m_extents[0] = e0;
        nodes[i].m_extents[1] = e1;
    }
    KDTree* tree;
    KDTree::BranchNode* nodes;
};

class Query : public ::testing::Test {
protected:
    void SetUp() override { mOld = Aggregate::RegisterVTable(ZTCOBJECTTYPE_MESHOPAGGREGATE, &ListAggregate::sTable); }
    void TearDown() override { Aggregate::RegisterVTable(ZTCOBJECTTYPE_MESHOPAGGREGATE, mOld); }

    // Member lists outlive the tests that made them (aggregates point at them).
    static std::deque<std::vector<const Volume*>>& MemberLists() {
        static std::deque<std::vector<const Volume*>> lists;
        return lists;
    }
    static Volume* Sphere(const Vector3& c, float r) {
        auto* v = SphereVolume::Initialize(collisiontest::ConsoleResource(80), r);
        v->SetRow(3, c);
        return v;
    }
    static Volume* Box(const Vector3& c, const Vector3& h) {
        auto* v = BoxVolume::Initialize(collisiontest::ConsoleResource(80), h.x, h.y, h.z);
        v->SetRow(3, c);
        return v;
    }
    // An aggregate volume over `members`, both in console memory.
    static Volume* Group(std::vector<const Volume*> members) {
        std::vector<const Volume*>* list = &MemberLists().emplace_back(std::move(members));
        void* at = collisiontest::ConsoleAlloc(sizeof(ListAggregate));
        auto* agg = new (at) ListAggregate(list->data(), uint32_t(list->size()));
        return AggregateVolume::Initialize(collisiontest::ConsoleResource(80), agg);
    }
    static VolumeLineQuery* LineQuery(uint32_t stackMax, uint32_t resMax) {
        const auto d = VolumeLineQuery::GetResourceDescriptor(stackMax, resMax);
        zt::Resource r;
        r.m_baseResources[0] = collisiontest::ConsoleAlloc(d.GetBaseResourceDescriptor(0).m_size, 16);
        return VolumeLineQuery::Initialize(r, stackMax, resMax);
    }
    static VolumeBBoxQuery* BoxQuery(uint32_t stackMax, uint32_t resultsMax) {
        const auto d = VolumeBBoxQuery::GetResourceDescriptor(stackMax, resultsMax);
        zt::Resource r;
        r.m_baseResources[0] = collisiontest::ConsoleAlloc(d.GetBaseResourceDescriptor(0).m_size, 16);
        return VolumeBBoxQuery::Initialize(r, stackMax, resultsMax);
    }
    const Aggregate::VTable* mOld = nullptr;
};

TEST_F(Query, DisabledOnlyInputGivesNothingAndFinishes) {
    Volume* s = Sphere({0, 0, 0}, 1);
    s->SetEnabled(0);
    const Volume* inputs[] = {s};
    VolumeLineQuery* q = LineQuery(4, 4);
    q->InitQuery(inputs, nullptr, 1, {-5, 0, 0}, {5, 0, 0}, 0);
    EXPECT_EQ(q->GetIntersections(), 0u);
    EXPECT_TRUE(q->Finished());
    EXPECT_EQ(q->GetStallCount(), 0u);
}

TEST_F(Query, OneHitPerPassTakesThreePasses) {
    const Volume* inputs[] = {Sphere({-2, 0, 0}, 0.5f), Sphere({0, 0, 0}, 0.5f), Sphere({2, 0, 0}, 0.5f)};
    VolumeLineQuery* q = LineQuery(4, 1);
    q->InitQuery(inputs, nullptr, 3, {-5, 0, 0}, {5, 0, 0}, 0);
    std::set<const Volume*> seen;
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(q->GetIntersections(), 1u) << pass;
        seen.insert(q->m_resBuffer[0].vRef.volume);
        EXPECT_EQ(q->m_resBuffer[0].v, q->m_resBuffer[0].vRef.volume);
        if (pass < 2) {
            EXPECT_FALSE(q->Finished()) << pass;
        }
    }
    EXPECT_TRUE(q->Finished());
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Query, EachHitNamesTheInputThatHoldsIt) {
    Volume* inner = Sphere({0, 0, 0}, 0.5f);
    Volume* group = Group({inner});
    const Matrix44Affine moved(1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0);
    const Matrix44Affine* mats[] = {nullptr, &moved, nullptr};
    const Volume* inputs[] = {Sphere({-2, 0, 0}, 0.5f), group, Sphere({4, 0, 0}, 0.5f)};
    VolumeLineQuery* q = LineQuery(4, 8);
    q->InitQuery(inputs, mats, 3, {-5, 0, 0}, {5, 0, 0}, 0);
    ASSERT_EQ(q->GetIntersections(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const auto& h = q->m_resBuffer[i];
        if (h.vRef.volume == inner) {
            EXPECT_EQ(h.v, group);
            EXPECT_NEAR(h.position.x, 1.5f, 1e-5f);  // placed by the group's transform
            EXPECT_EQ(h.vRef.tag, 1u);               // member 0, past the input's 0 bits
            EXPECT_EQ(h.vRef.numTagBits, 2u);
            ASSERT_NE(h.vRef.tm, nullptr);
            EXPECT_EQ(h.vRef.tm, &h.vRef.tmContents);
        } else {
            EXPECT_EQ(h.v, h.vRef.volume);
        }
    }
}

TEST_F(Query, NearestAndAnyHits) {
    const Volume* a = Sphere({1, 0, 0}, 0.5f);
    const Volume* b = Sphere({1, 0, 0}, 0.5f);  // the same place: a tie
    const Volume* c = Sphere({-3, 0, 0}, 0.5f);
    const Volume* inputs[] = {a, b, c};
    VolumeLineQuery* q = LineQuery(4, 2);
    q->InitQuery(inputs, nullptr, 3, {-5, 0, 0}, {5, 0, 0}, 0);
    const auto* nearest = q->GetNearestIntersection();
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->vRef.volume, c);
    EXPECT_NEAR(nearest->lineParam, 0.15f, 1e-5f);

    const Volume* tied[] = {a, b};
    q->InitQuery(tied, nullptr, 2, {-5, 0, 0}, {5, 0, 0}, 0);
    nearest = q->GetNearestIntersection();
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->vRef.volume, b);  // tested first (the last gathered), so found first

    q->InitQuery(inputs, nullptr, 3, {-5, 0, 0}, {5, 0, 0}, 0);
    const auto* any = q->GetAnyIntersection();
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(q->m_resCount, 1u);
    q->InitQuery(inputs, nullptr, 3, {-5, 5, 0}, {5, 5, 0}, 0);
    EXPECT_EQ(q->GetNearestIntersection(), nullptr);
}

// Aggregates nested deeper than the stack (two aggregate members under each) stop a walk for
// stack room while the stack is full; the nearest-hit query ends instead of running for ever,
// and so does a group that contains itself.
TEST_F(Query, WalksThatCannotMoveOnEndTheQuery) {
    std::function<Volume*(int)> tree = [&](int depth) -> Volume* {
        if (depth == 0) return Sphere({0, 0, 0}, 0.5f);
        return Group({tree(depth - 1), tree(depth - 1)});
    };
    const Volume* inputs[] = {tree(4)};
    VolumeLineQuery* q = LineQuery(1, 4);
    q->InitQuery(inputs, nullptr, 1, {-5, 0, 0}, {5, 0, 0}, 0);
    q->GetNearestIntersection();
    EXPECT_TRUE(q->Finished());
    EXPECT_EQ(q->GetStallCount(), 1u);

    std::vector<const Volume*>* selfList = &MemberLists().emplace_back(1);
    void* at = collisiontest::ConsoleAlloc(sizeof(ListAggregate));
    auto* agg = new (at) ListAggregate(selfList->data(), 1);
    Volume* loop = AggregateVolume::Initialize(collisiontest::ConsoleResource(80), agg);
    (*selfList)[0] = loop;
    const Volume* loopInputs[] = {loop, Sphere({0, 0, 0}, 0.5f)};
    VolumeLineQuery* big = LineQuery(8, 4);
    big->InitQuery(loopInputs, nullptr, 2, {-5, 0, 0}, {5, 0, 0}, 0);
    big->GetNearestIntersection();
    EXPECT_TRUE(big->Finished());
    EXPECT_GE(big->GetStallCount(), 1u);

    // With room enough the same tree is walked to the end: all sixteen leaves are hit.
    VolumeLineQuery* roomy = LineQuery(8, 32);
    roomy->InitQuery(inputs, nullptr, 1, {-5, 0, 0}, {5, 0, 0}, 0);
    EXPECT_EQ(roomy->GetIntersections(), 16u);
    EXPECT_TRUE(roomy->Finished());
    EXPECT_EQ(roomy->GetStallCount(), 0u);
    std::set<uint32_t> tags;
    for (uint32_t i = 0; i < 16; ++i) tags.insert(roomy->m_resBuffer[i].vRef.tag);
    EXPECT_EQ(tags.size(), 16u);  // a tag names each leaf uniquely
}

TEST_F(Query, ZeroLengthSegmentHitsOnlyWhatContainsIt) {
    const Volume* inputs[] = {Sphere({0, 0, 0}, 1), Sphere({5, 0, 0}, 1)};
    VolumeLineQuery* q = LineQuery(4, 4);
    q->InitQuery(inputs, nullptr, 2, {0.5f, 0, 0}, {0.5f, 0, 0}, 0);
    ASSERT_EQ(q->GetIntersections(), 1u);
    EXPECT_EQ(q->m_resBuffer[0].vRef.volume, inputs[0]);
    EXPECT_EQ(q->m_resBuffer[0].lineParam, 0.0f);
    TreeImage t(1);
    t.tree->m_numEntries = 2u;
    t.tree->m_bbox.Set(AABBox(0, 0, 0, 2, 2, 2));
    t.Branch(0, 2, 1, 0, 1, 1, 1, 1);
    KDTreeLineQuery point(t.tree, {0.5f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.25f}, 0);
    uint32_t i;
    ASSERT_TRUE(point.GetNext(i));
    EXPECT_EQ(i, 0u);  // only the lower child holds the point
    EXPECT_FALSE(point.GetNext(i));
}

TEST_F(Query, BoxQueryFaceTouchesAggregatesAndResume) {
    const Volume* touching = Box({2, 0, 0}, {1, 1, 1});
    const Volume* apart = Box({5, 0, 0}, {1, 1, 1});
    Volume* group = Group({Sphere({0, 0, 0}, 0.5f), Sphere({0.5f, 0, 0}, 0.5f), Sphere({9, 9, 9}, 0.5f)});
    const Volume* inputs[] = {touching, apart, group};
    VolumeBBoxQuery* q = BoxQuery(4, 2);
    q->InitQuery(inputs, nullptr, 3, AABBox(-1, -1, -1, 1, 1, 1));
    std::set<const Volume*> found;
    uint32_t n;
    while ((n = q->GetOverlaps()) > 0) {
        for (uint32_t i = 0; i < n; ++i) found.insert(q->m_primVRefBuffer[i].volume);
        if (n < 2) break;
    }
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(found.count(touching));
    EXPECT_FALSE(found.count(apart));
}

TEST_F(Query, IdentityTestLooksAtTwoDiagonalsAndThePosition) {
    EXPECT_TRUE(IsIdentity(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()));
    EXPECT_TRUE(IsIdentity(Matrix44Affine(1, 5, 5, 5, 1, 5, 5, 5, 9, 0, 0, 0)));
    EXPECT_FALSE(IsIdentity(Matrix44Affine(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1e-3f, 0)));
    EXPECT_FALSE(IsIdentity(Matrix44Affine(0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0)));
}

class VolumeVolume : public Query {
protected:
    static VolumeVolumeQuery* Make(uint32_t pairs) {
        const auto d = VolumeVolumeQuery::GetResourceDescriptor(4, 4, pairs);
        zt::Resource r;
        r.m_baseResources[0] = collisiontest::ConsoleAlloc(d.GetBaseResourceDescriptor(0).m_size, 16);
        return VolumeVolumeQuery::Initialize(r, 4, 4, pairs);
    }
    // Every (query primitive, input primitive) pair reported, over calls until finished.
    static std::set<std::pair<const Volume*, const Volume*>> Pairs(VolumeVolumeQuery* q, uint32_t* calls = nullptr) {
        std::set<std::pair<const Volume*, const Volume*>> out;
        uint32_t n = 0;
        while (!q->Finished()) {
            ++n;
            q->GetPrimitiveBBoxOverlaps();
            const VolRef1xN* r = q->FirstRecord();
            for (uint32_t k = 0; k < q->m_volRef1xNCount; ++k, r = VolumeVolumeQuery::NextRecord(r))
                for (uint32_t j = 0; j < r->vRefsNCount; ++j) {
                    const Volume* one = r->vRef1->volume;
                    const Volume* other = r->VRefsN()[j]->volume;
                    out.insert(r->volumesSwapped ? std::make_pair(one, other) : std::make_pair(other, one));
                }
        }
        if (calls) *calls = n;
        return out;
    }
};

TEST_F(VolumeVolume, LargerInputIsSearchedWithTheQueryBoxAndRecordsAreSwapped) {
    Volume* querySphere = Sphere({0, 0, 0}, 0.5f);
    Volume* bigGroup = Group({Sphere({0.6f, 0, 0}, 0.5f), Sphere({-0.6f, 0, 0}, 0.5f), Sphere({9, 0, 0}, 3)});
    const Volume* inputs[] = {bigGroup};
    VolumeVolumeQuery* q = Make(16);
    q->InitQuery(inputs, nullptr, 1, querySphere, nullptr, nullptr, 0.01f);
    EXPECT_EQ(q->GetPrimitiveBBoxOverlaps(), 2u);
    ASSERT_EQ(q->m_volRef1xNCount, 1u);
    const VolRef1xN* r = q->FirstRecord();
    EXPECT_EQ(r->volumesSwapped, 1u);
    EXPECT_EQ(r->vRef1->volume, querySphere);
    EXPECT_EQ(r->vRefsNCount, 2u);

    const Volume* small[] = {Sphere({0.3f, 0, 0}, 0.1f)};
    q->InitQuery(small, nullptr, 1, Group({Sphere({0, 0, 0}, 0.5f), Sphere({5, 0, 0}, 0.5f)}), nullptr, nullptr, 0);
    EXPECT_EQ(q->GetPrimitiveBBoxOverlaps(), 1u);
    EXPECT_EQ(q->FirstRecord()->volumesSwapped, 0u);
    EXPECT_EQ(q->FirstRecord()->vRef1->volume, small[0]);
}

TEST_F(VolumeVolume, CulledGroupsAreNeverReported) {
    Volume* a = Sphere({0, 0, 0}, 1);
    Volume* b = Sphere({0.5f, 0, 0}, 1);
    Volume* c = Sphere({-0.5f, 0, 0}, 1);
    a->groupID = 1, b->groupID = 2, c->groupID = 3;
    const auto d = zt::core::arena::BitTable::GetResourceDescriptor(4, 4);
    zt::Resource r;
    r.m_baseResources[0] = collisiontest::ConsoleAlloc(d.GetBaseResourceDescriptor(0).m_size, 4);
    auto* table = zt::core::arena::BitTable::Initialize(r, 4, 4);
    table->SetBit(2, 1);
    const Volume* inputs[] = {b, c};
    VolumeVolumeQuery* q = Make(16);
    q->InitQuery(inputs, nullptr, 2, a, nullptr, table, 0);
    const auto pairs = Pairs(q);
    EXPECT_FALSE(pairs.count({a, b}));
    EXPECT_TRUE(pairs.count({a, c}));
}

// A pair space too small for all pairs: the calls carry on where they stopped and together
// report what one roomy call does.
TEST_F(VolumeVolume, FullPairSpaceResumesInsteadOfDroppingPairs) {
    std::vector<const Volume*> members;
    for (int i = 0; i < 6; ++i) members.push_back(Sphere({float(i) * 0.3f, 0, 0}, 0.4f));
    Volume* query = Group(members);
    std::vector<const Volume*> inputs;
    for (int g = 0; g < 2; ++g) {
        std::vector<const Volume*> group;
        for (int i = 0; i < 3; ++i) group.push_back(Sphere({float(g * 3 + i) * 0.3f, 0.2f, 0}, 0.3f));
        inputs.push_back(Group(group));
    }
    VolumeVolumeQuery* roomy = Make(256);
    roomy->InitQuery(inputs.data(), nullptr, uint32_t(inputs.size()), query, nullptr, nullptr, 0);
    uint32_t roomyCalls = 0;
    const auto all = Pairs(roomy, &roomyCalls);
    ASSERT_GT(all.size(), 8u);
    EXPECT_EQ(roomyCalls, 2u);  // one call per input with pairs
    // Room for one record of up to six entries, not for two.
    VolumeVolumeQuery* tight = Make(5);
    tight->InitQuery(inputs.data(), nullptr, uint32_t(inputs.size()), query, nullptr, nullptr, 0);
    uint32_t calls = 0;
    EXPECT_EQ(Pairs(tight, &calls), all);
    EXPECT_GT(calls, roomyCalls);
    EXPECT_EQ(tight->GetDroppedPairs(), 0u);
}

// ---- KD-tree traversals ----

template <typename Q> std::vector<uint32_t> Drain(Q& q) {
    std::vector<uint32_t> out;
    uint32_t i;
    while (q.GetNext(i)) out.push_back(i);
    return out;
}

TEST(KDTreeTraversal, LeafOnlyTreeAndClipping) {
    TreeImage t(0);
    t.tree->m_numEntries = 5u;
    t.tree->m_bbox.Set(AABBox(0, 0, 0, 1, 1, 1));
    KDTreeLineQuery through(t.tree, {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 0);
    EXPECT_EQ(Drain(through), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    KDTreeLineQuery past(t.tree, {-1, 3, 0.5f}, {2, 3, 0.5f}, 0);
    EXPECT_TRUE(Drain(past).empty());
    KDTreeLineQuery fat(t.tree, {-1, 1.5f, 0.5f}, {2, 1.5f, 0.5f}, 0.6f);
    EXPECT_EQ(Drain(fat).size(), 5u);
    KDTreeBBoxQuery box(t.tree, AABBox(10, 10, 10, 11, 11, 11));  // the tree's own box is not tested
    EXPECT_EQ(Drain(box).size(), 5u);
}

TEST(KDTreeTraversal, NearChildFirstAndBoxRuns) {
    TreeImage t(1);
    t.tree->m_numEntries = 4u;
    t.tree->m_bbox.Set(AABBox(0, 0, 0, 10, 1, 1));
    t.Branch(0, 0, 2, 0, 2, 2, 6, 4);  // child 0 [0,6] entries 0-1, child 1 [4,10] entries 2-3
    KDTreeLineQuery right(t.tree, {11, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, 0);
    EXPECT_EQ(Drain(right), (std::vector<uint32_t>{2, 3, 0, 1}));
    KDTreeLineQuery left(t.tree, {-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0);
    EXPECT_EQ(Drain(left), (std::vector<uint32_t>{0, 1}));
    KDTreeLineQuery clipped(t.tree, {-1, 0.5f, 0.5f}, {11, 0.5f, 0.5f}, 0);
    uint32_t i;
    ASSERT_TRUE(clipped.GetNext(i));
    clipped.ClipEnd(0.2f);  // the far child starts beyond x = 1.4
    ASSERT_TRUE(clipped.GetNext(i));
    EXPECT_FALSE(clipped.GetNext(i));
    KDTreeBBoxQuery both(t.tree, AABBox(5, 0, 0, 5.5f, 1, 1));
    uint32_t first, count;
    ASSERT_TRUE(both.GetNext(first, count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 4u);  // one run over both leaves
    KDTreeBBoxQuery low(t.tree, AABBox(1, 0, 0, 2, 1, 1));
    EXPECT_EQ(Drain(low), (std::vector<uint32_t>{0, 1}));
}

// A chain whose far children are leaves would need a stack element per level; past 32 the
// traversal drops what does not fit, and a branch that loops back stops after its budget.
TEST(KDTreeTraversal, DeepOrLoopingTreesStayInsideTheStack) {
    const uint32_t depth = 40;
    TreeImage t(depth);
    t.tree->m_numEntries = depth + 1;
    t.tree->m_bbox.Set(AABBox(0, 0, 0, 100, 1, 1));
    for (uint32_t i = 0; i < depth; ++i) {
        if (i + 1 < depth) t.Branch(i, 0, KDTree::kBranch, i + 1, 1, i, 100, 0);
        else t.Branch(i, 0, 1, depth, 1, i, 100, 0);
    }
    KDTreeLineQuery q(t.tree, {-1, 0.5f, 0.5f}, {101, 0.5f, 0.5f}, 0);
    const auto got = Drain(q);
    EXPECT_FALSE(got.empty());
    for (uint32_t e : got) EXPECT_LE(e, depth);

    TreeImage loop(1);
    loop.tree->m_numEntries = 2u;
    loop.tree->m_bbox.Set(AABBox(0, 0, 0, 1, 1, 1));
    loop.Branch(0, 1, KDTree::kBranch, 0, KDTree::kBranch, 0, 1, 0);
    KDTreeLineQuery l(loop.tree, {0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0);
    EXPECT_TRUE(Drain(l).empty());
    KDTreeBBoxQuery b(loop.tree, AABBox(0, 0, 0, 1, 1, 1));
    EXPECT_TRUE(Drain(b).empty());
}

}  // namespace
