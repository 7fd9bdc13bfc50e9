// The world layer's simulation manager, pools, triangle gathering and branch-free tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "QePhysicsWorld/ClusteredMeshBBoxQueryIterator.h"
#include "QePhysicsWorld/OverlapTests.h"
#include "QePhysicsWorld/Pools.h"
#include "QePhysicsWorld/tests/WorldTestSupport.h"
#include "ztphysics_base/collision/AggregateWalk.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"

namespace {

using namespace Qe::Physics;
using worldtest::At;
using zt::collision::Volume;

// Records what the simulation manager asks for.
class RecordingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int = 0) override {
        names.push_back(name);
        this->flags.push_back(flags);
        void* p = std::aligned_alloc(align < 16 ? 16 : align, (size + 255) / 256 * 256);
        live.insert(p);
        return p;
    }
    void Free(void* block, size_t = 0) override {
        live.erase(block);
        std::free(block);
    }
    std::vector<std::string> names;
    std::vector<unsigned> flags;
    std::set<void*> live;
};

TEST(SimulationManager, BuildsTheSimulationWithFixedLimitsAndFreesItsBlocks) {
    RecordingAllocator alloc;
    {
        SimulationManager m(&alloc);
        ASSERT_NE(m.mSimulation, nullptr);
        EXPECT_EQ(m.GetMaxRigidBodies(), 100u);
        EXPECT_EQ(m.GetMaxJoints(), 30u);
        EXPECT_EQ(m.GetMaxDrives(), 50u);
        EXPECT_EQ(m.GetMaxContacts(), 200u);
        EXPECT_EQ(m.mSimulation->m_SpyFlag, zt::physics::SPY_CONTACTS);
        EXPECT_EQ(m.mSimulation->m_CT_Max, 200u);
        EXPECT_FALSE(m.mProxyMode);
        ASSERT_EQ(alloc.names.size(), 2u);
        EXPECT_EQ(alloc.names[0], "Qe::Physics::SimulationManager Simulation");
        EXPECT_EQ(alloc.names[1], "Qe::Physics::SimulationManager Simulation Workspace");
        EXPECT_EQ(alloc.flags[0], 1u);
        EXPECT_EQ(alloc.live.size(), 2u);
    }
    EXPECT_TRUE(alloc.live.empty());
    {
        SimulationManager proxy(&alloc);
        proxy.mProxyMode = true;  // someone else owns the blocks now
    }
    EXPECT_EQ(alloc.live.size(), 2u);
    for (void* p : std::set<void*>(alloc.live)) alloc.Free(p);
}

TEST(WorldBase, ModesFollowTheBracketCalls) {
    RecordingAllocator alloc;
    WorldBase w(&alloc);
    EXPECT_EQ(w.mNextFreeObjectID, 0u);
    const std::array<std::pair<void (WorldBase::*)(), WorldBase::Mode>, 6> calls = {{
        {&WorldBase::BeginModify, WorldBase::MODE_MODIFY},
        {&WorldBase::EndModify, WorldBase::MODE_IDLE},
        {&WorldBase::BeginQuery, WorldBase::MODE_QUERY},
        {&WorldBase::EndQuery, WorldBase::MODE_IDLE},
        {&WorldBase::BeginUpdate, WorldBase::MODE_UPDATE},
        {&WorldBase::EndUpdate, WorldBase::MODE_IDLE},
    }};
    for (const auto& [call, mode] : calls) {
        (w.*call)();
        EXPECT_EQ(w.mCurrentMode, mode);
    }
}

struct GroundScene {
    SimulationManager manager{zt::GetDefaultAllocator()};
    GroundPool pool{zt::GetDefaultAllocator(), manager};
    worldtest::AssemblyMaker maker;
    worldtest::Level level = worldtest::LoadLevel();

    void InsertLevel() {
        for (const Volume* v : level.volumes) ASSERT_TRUE(pool.InsertAssembly(maker.Ground(v), zt::physics::STATIC_BODY));
    }
};

TEST(GroundPool, RefusesAFiftyFirstAssemblyAndRemovesInOrder) {
    GroundScene s;
    ASSERT_TRUE(s.level.ok());
    std::vector<zt::physics::Assembly*> added;
    for (uint32_t i = 0; i < 50; ++i) {
        added.push_back(s.maker.Ground(s.level.volumes[i % 3]));
        ASSERT_TRUE(s.pool.InsertAssembly(added.back(), zt::physics::STATIC_BODY)) << i;
    }
    EXPECT_EQ(s.manager.mSimulation->m_StaticRB_Count, 50u);
    zt::physics::Assembly* extra = s.maker.Ground(s.level.volumes[0]);
    EXPECT_FALSE(s.pool.InsertAssembly(extra, zt::physics::STATIC_BODY));
    EXPECT_EQ(s.pool.mNumAssemblies, 50u);
    EXPECT_EQ(extra->m_partList[0].m_body, nullptr);
    EXPECT_EQ(s.manager.mSimulation->m_StaticRB_Count, 50u);
    EXPECT_EQ(s.pool.GetMaxAssemblies(), 50u);

    s.pool.RemoveAssembly(added[1]);
    s.pool.RemoveAssembly(extra);  // not in the pool
    EXPECT_EQ(s.pool.mNumAssemblies, 49u);
    EXPECT_EQ(s.pool.Begin()[0], added[0]);
    EXPECT_EQ(s.pool.Begin()[1], added[2]);
    EXPECT_EQ(added[1]->m_partList[0].m_body, nullptr);
    EXPECT_EQ(s.manager.mSimulation->m_StaticRB_Count, 49u);
    EXPECT_TRUE(s.pool.InsertAssembly(extra, zt::physics::STATIC_BODY));
}

TEST(GroundPool, LineTestsFindTheNearestOrAnyHitAndLeaveAMissUntouched) {
    GroundScene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    zt::collision::VolumeLineSegIntersectResult r{};
    // Down through the ramp onto the floor below it: the ramp is nearer.
    ASSERT_TRUE(s.pool.DoLineTest(Vector3(-3, 5, 0), Vector3(-3, -1, 0), r, 0.0f, false));
    EXPECT_EQ(r.v, s.level.volumes[1]);
    EXPECT_NEAR(r.position.y, 3.0f * std::tan(30.0f * 3.14159265f / 180.0f), 1e-3f);
    ASSERT_TRUE(s.pool.DoLineTest(Vector3(-3, 5, 0), Vector3(-3, -1, 0), r, 0.0f, true));
    EXPECT_TRUE(r.v == s.level.volumes[0] || r.v == s.level.volumes[1]);
    // Towards the wall along x.
    ASSERT_TRUE(s.pool.DoLineTest(Vector3(2, 1, 0), Vector3(6, 1, 0), r, 0.0f, false));
    EXPECT_EQ(r.v, s.level.volumes[2]);
    EXPECT_NEAR(r.position.x, 4.0f, 1e-4f);

    zt::collision::VolumeLineSegIntersectResult untouched;
    std::memset(&untouched, 0x5a, sizeof untouched);
    zt::collision::VolumeLineSegIntersectResult miss = untouched;
    EXPECT_FALSE(s.pool.DoLineTest(Vector3(0, 5, 0), Vector3(0, 3, 0), miss, 0.1f, false));  // nothing in reach
    EXPECT_FALSE(s.pool.DoLineTest(Vector3(50, 5, 0), Vector3(50, -5, 0), miss, 0.0f, false));  // no candidate
    EXPECT_EQ(std::memcmp(&miss, &untouched, sizeof miss), 0);
}

TEST(GroundPool, MovableLineTestSeesOnlyMovableGeometry) {
    GroundScene s;
    ASSERT_TRUE(s.level.ok());
    ASSERT_TRUE(s.pool.InsertAssembly(s.maker.Ground(s.level.volumes[0]), zt::physics::STATIC_BODY));
    EXPECT_FALSE(s.pool.DoMovableLineTest(Vector3(1, 1, 1), Vector3(1, -1, 1), nullptr, 0.0f));
    ASSERT_TRUE(s.pool.InsertAssembly(s.maker.Ground(s.level.volumes[2], true), zt::physics::STATIC_BODY));
    EXPECT_FALSE(s.pool.DoMovableLineTest(Vector3(1, 1, 1), Vector3(1, -1, 1), nullptr, 0.0f));
    zt::collision::VolumeLineSegIntersectResult r{};
    EXPECT_TRUE(s.pool.DoMovableLineTest(Vector3(3, 1, 0), Vector3(5, 1, 0), nullptr, 0.0f));
    EXPECT_TRUE(s.pool.DoMovableLineTest(Vector3(3, 1, 0), Vector3(5, 1, 0), &r, 0.0f));
    EXPECT_EQ(r.v, s.level.volumes[2]);
}

TEST(GroundPool, BoxAndVolumeTestsUseTheCandidateBoxes) {
    GroundScene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    std::vector<const Volume*> found;
    s.pool.DoBBoxTest(found, AABBox(3.5f, -0.5f, -1, 4.5f, 1.5f, 1));  // the floor's box and the wall's
    EXPECT_EQ(found, (std::vector<const Volume*>{s.level.volumes[0], s.level.volumes[2]}));
    s.pool.DoBBoxTest(found, AABBox(30, 0, 0, 31, 1, 1));
    EXPECT_EQ(found.size(), 2u);  // appends only

    Volume near = worldtest::Sphere(0.5f);
    near.SetTransform(At(Vector3(3.7f, 1.0f, 0.0f)));  // through the wall
    EXPECT_TRUE(s.pool.DoVolumeTest(&near));
    Volume above = worldtest::Sphere(0.3f);
    above.SetTransform(At(Vector3(-5.0f, 0.5f, 0.0f)));  // under the ramp: inside its box, clear of it
    EXPECT_FALSE(s.pool.DoVolumeTest(&above));
    above.SetTransform(At(Vector3(80.0f, 2.0f, 8.0f)));  // no candidate at all
    EXPECT_FALSE(s.pool.DoVolumeTest(&above));
}

// Triangles as sorted corner lists, for comparing gatherings.
using TriangleKey = std::array<float, 9>;
TriangleKey KeyOf(const Vector3& a, const Vector3& b, const Vector3& c) {
    std::array<Vector3, 3> p = {a, b, c};
    std::sort(p.begin(), p.end(), [](const Vector3& l, const Vector3& r) {
        return std::tie(l.x, l.y, l.z) < std::tie(r.x, r.y, r.z);
    });
    return {p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z};
}

TEST(GroundPool, GatheringStopsShortOfOneHundredThirtyWithoutSplittingAUnit) {
    GroundScene s;
    const worldtest::Level dense = worldtest::LoadLevelImage(
        corvalo::tools::collision::MeshArena(corvalo::tools::collision::FlatGrid(40, 20.0f, 0.0f, 7), 7), 1);
    ASSERT_TRUE(dense.ok());
    ASSERT_TRUE(s.pool.InsertAssembly(s.maker.Ground(dense.volumes[0]), zt::physics::STATIC_BODY));
    TriangleCache cache;
    const AABBox box(-10, -1, -10, 10, 1, 10);
    s.pool.GetTrianglesInBBox(box, cache);
    // Units are quads: the gathering stops with 128, never half a unit.
    EXPECT_EQ(cache.numTriangleInstances, 128u);
    std::set<TriangleKey> keys;
    for (uint32_t i = 0; i < cache.numTriangleInstances; ++i) {
        const zt::collision::GPTriangle& t = cache.triangleInstances[i];
        EXPECT_TRUE(AABoxTriangleOverlapTestOpt(box, t));
        EXPECT_EQ(t.mUserTag >> 16, 7u);
        EXPECT_NEAR(t.mFaceNormals[0].y, 1.0f, 1e-6f);
        keys.insert(KeyOf(t.mPos, t.mFaceNormals[1], t.mFaceNormals[2]));
    }
    EXPECT_EQ(keys.size(), 128u);
    // A small box: only what touches it.
    s.pool.GetTrianglesInBBox(AABBox(0.1f, -0.1f, 0.1f, 0.4f, 0.1f, 0.4f), cache);
    EXPECT_EQ(cache.numTriangleInstances, 2u);
    s.pool.GetTrianglesInBBox(AABBox(0.1f, 0.2f, 0.1f, 0.4f, 0.5f, 0.4f), cache);
    EXPECT_EQ(cache.numTriangleInstances, 0u);
}

// Every triangle the mesh's own box walk reports, against the iterator's unit-by-unit gathering.
std::set<TriangleKey> IteratorTriangles(const zt::collision::ClusteredMesh* mesh, const AABBox& box) {
    std::set<TriangleKey> out;
    ClusteredMeshBBoxQueryIterator it(mesh, box);
    while (it.QueryRange()) {
        const uint32_t size = it.GetCluster().GetUnitSize(it.GetUnitOffset(), mesh->mClusterParams);
        zt::collision::GPTriangle made[3];
        uint32_t n = 0;
        if (size) it.GetCluster().UnitGetOverlappingGPInstances(it.GetUnitOffset(), box, nullptr, made, n, mesh->mClusterParams);
        for (uint32_t k = 0; k < n; ++k) out.insert(KeyOf(made[k].mPos, made[k].mFaceNormals[1], made[k].mFaceNormals[2]));
        it.NextUnit(size);
    }
    return out;
}
std::set<TriangleKey> WalkTriangles(const Volume* volume, const AABBox& box) {
    std::set<TriangleKey> out;
    zt::collision::VolumeBBoxQuery* q = collisiontest::BoxQuery(8, 64);
    const Volume* inputs[1] = {volume};
    q->InitQuery(inputs, nullptr, 1, box);
    while (!q->Finished()) {
        const uint32_t n = q->GetOverlaps();
        for (uint32_t i = 0; i < n; ++i) {
            const zt::collision::VolRef& ref = q->m_primVRefBuffer[i];
            if (ref.volume->Type() != zt::collision::VOLUMETYPETRIANGLE) continue;
            Vector3 p[3];
            zt::collision::AsTriangle(*ref.volume).GetPoints(p[0], p[1], p[2], ref.tm);
            AABBox tb = zt::collision::PointsBox(p, 3);
            if (tb.Overlaps(box)) out.insert(KeyOf(p[0], p[1], p[2]));
        }
    }
    return out;
}

TEST(ClusteredMeshBBoxQueryIterator, TakesTheReferenceWidthFromTheMeshFlag) {
    for (const bool wide : {false, true}) {
        corvalo::tools::collision::MeshOptions o;
        o.wideReferences = wide;
        o.leafSize = 3;
        const worldtest::Level m = worldtest::LoadLevelImage(
            corvalo::tools::collision::MeshArena(corvalo::tools::collision::FlatGrid(24, 12.0f, 0.5f, 3), 3,
                                                 0x00C06000u, o),
            1);
        ASSERT_TRUE(m.ok()) << wide;
        const auto* mesh = static_cast<const zt::collision::ClusteredMesh*>(
            static_cast<const zt::collision::AggregateVolume*>(m.volumes[0])->GetAggregate());
        ASSERT_GT(uint32_t(mesh->mNumClusters), 1u);  // runs cross clusters
        EXPECT_EQ((uint32_t(mesh->mClusterParams.mFlags) & 0x4) != 0, wide);
        for (const AABBox& box : {AABBox(-6, 0, -6, 6, 1, 6), AABBox(-1.2f, 0, 0.3f, 2.7f, 1, 4.1f),
                                  AABBox(5.2f, 0, -6, 6, 1, -5.1f)}) {
            const std::set<TriangleKey> a = IteratorTriangles(mesh, box), b = WalkTriangles(m.volumes[0], box);
            EXPECT_FALSE(a.empty());
            EXPECT_EQ(a, b) << wide;
        }
    }
}

zt::collision::GPTriangle Tri(const Vector3& a, const Vector3& b, const Vector3& c) {
    zt::collision::GPTriangle t;
    Vector3 n = Cross(b - a, c - a);
    n = n * (1.0f / zt::math::fpu::Sqrt(Dot(n, n)));
    t.Initialize(a, b, c, 0, nullptr, 0, n, 0.0f, -1, -1, -1);
    return t;
}

TEST(OverlapTests, BoxTriangleSeparatingAxes) {
    const AABBox box(-1, -1, -1, 1, 1, 1);
    struct Case {
        const char* what;
        Vector3 a, b, c;
        bool overlap;
    };
    const Case cases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, true},
        {"cuts through", {-5, 0, -5}, {5, 0, -5}, {0, 0, 5}, true},
        {"touches a face", {1, -3, -3}, {1, 3, -3}, {1, 0, 3}, true},
        {"beyond a face", {1.01f, -3, -3}, {1.01f, 3, -3}, {1.01f, 0, 3}, false},
        {"past a corner, only an edge axis separates", {1.5f, 1.5f, -3}, {1.5f, 1.5f, 3}, {3, 0.2f, 0}, false},
        {"plane misses the box", {3.3f, 0, 0}, {0, 3.3f, 0}, {0, 0, 3.3f}, false},
        {"plane touches a corner", {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, true},
        {"large triangle around the box", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(AABoxTriangleOverlapTestOpt(box, Tri(c.a, c.b, c.c)), c.overlap) << c.what;
}

TEST(OverlapTests, SphereAndCapsuleAgainstASphereAreStrict) {
    using namespace collision_ppq;
    const float r1 = 1.0f, r14 = 1.4f, zero = 0.0f, quarter = 0.25f;
    EXPECT_FALSE(SphereSphereOverlap_Branchless(Vector3(0, 0, 0), r14, Vector3(2.4f, 0, 0), r1, zero));
    EXPECT_TRUE(SphereSphereOverlap_Branchless(Vector3(0, 0, 0), r14, Vector3(2.39f, 0, 0), r1, zero));
    EXPECT_TRUE(SphereSphereOverlap_Branchless(Vector3(0, 0, 0), r14, Vector3(2.6f, 0, 0), r1, quarter));
    const float h = 2.0f, rc = 0.5f;
    const Vector3 axis(0, 1, 0);
    EXPECT_TRUE(CapsuleSphereOverlap_Branchless(Vector3(0, 0, 0), axis, h, rc, Vector3(1.4f, 1.9f, 0), r1, zero));
    EXPECT_FALSE(CapsuleSphereOverlap_Branchless(Vector3(0, 0, 0), axis, h, rc, Vector3(1.5f, 1.9f, 0), r1, zero));
    EXPECT_FALSE(CapsuleSphereOverlap_Branchless(Vector3(0, 0, 0), axis, h, rc, Vector3(0, 3.5f, 0), r1, zero));
    EXPECT_TRUE(CapsuleSphereOverlap_Branchless(Vector3(0, 0, 0), axis, h, rc, Vector3(0, -3.49f, 0), r1, zero));
}

struct ActorScene {
    SimulationManager manager{zt::GetDefaultAllocator()};
    ActorPool pool{manager};
    worldtest::AssemblyMaker maker;
};

TEST(ActorPool, RemovingTheFirstOfTwoActorsMovesTheSecondUp) {
    ActorScene s;
    zt::physics::Assembly* a = s.maker.Actor({{worldtest::Box(0.5f, 0.5f, 0.5f), {0, 1, 0}},
                                              {worldtest::Box(0.5f, 0.5f, 0.5f), {0, 2, 0}}},
                                             1, 1);
    zt::physics::Assembly* b = s.maker.Actor({{worldtest::Sphere(0.3f), {5, 1, 0}}});
    ASSERT_TRUE(s.pool.InsertAssembly(a, zt::physics::ACTIVE_BODY, 2));
    ASSERT_TRUE(s.pool.InsertAssembly(b, zt::physics::ACTIVE_BODY, 0));
    zt::physics::Simulation& sim = *s.manager.mSimulation;
    EXPECT_EQ(sim.m_ActiveRB_Count, 3u);
    EXPECT_EQ(sim.m_ActiveJT_Count, 1u);
    EXPECT_EQ(sim.m_ActiveDR_Count, 1u);
    s.pool.RemoveAssembly(a);
    EXPECT_EQ(s.pool.mNumAssemblies, 1u);
    EXPECT_EQ(*s.pool.Begin(), b);
    EXPECT_EQ(s.pool.GetNumCritParts(0), 0);
    EXPECT_EQ(sim.m_ActiveRB_Count, 1u);
    EXPECT_EQ(sim.m_ActiveJT_Count, 0u);
    EXPECT_EQ(sim.m_ActiveDR_Count, 0u);
    EXPECT_EQ(a->m_partList[0].m_body, nullptr);
}

TEST(ActorPool, RefusesActorsPastItsTablesAndOversizedActors) {
    ActorScene s;
    for (uint32_t i = 0; i < kMaxActors; ++i)
        ASSERT_TRUE(s.pool.InsertAssembly(s.maker.Actor({{worldtest::Sphere(0.2f), {float(i), 1, 0}}}),
                                          zt::physics::ACTIVE_BODY, 1));
    zt::physics::Assembly* ninth = s.maker.Actor({{worldtest::Sphere(0.2f), {9, 1, 0}}});
    EXPECT_FALSE(s.pool.InsertAssembly(ninth, zt::physics::ACTIVE_BODY, 1));
    EXPECT_EQ(ninth->m_partList[0].m_body, nullptr);
    EXPECT_EQ(s.manager.mSimulation->m_ActiveRB_Count, kMaxActors);

    ActorScene t;
    std::vector<worldtest::AssemblyMaker::PartDesc> parts(26, {worldtest::Sphere(0.1f), {0, 1, 0}});
    EXPECT_FALSE(t.pool.InsertAssembly(t.maker.Actor(parts), zt::physics::ACTIVE_BODY, 26));
    parts.resize(25);
    EXPECT_TRUE(t.pool.InsertAssembly(t.maker.Actor(parts), zt::physics::ACTIVE_BODY, 25));
}

TEST(ActorPool, BoxesAndTheSphereTestFollowTheParts) {
    ActorScene s;
    ASSERT_TRUE(s.pool.InsertAssembly(s.maker.Actor({{worldtest::Sphere(1.0f), {0, 0, 0}},
                                                     {worldtest::Box(0.5f, 0.5f, 0.5f), {3, 0, 0}}}),
                                      zt::physics::ACTIVE_BODY, 2));
    const AABBox b = s.pool.GetBBox(0);
    EXPECT_NEAR(b.m_min.x, -1.0f, 1e-5f);
    EXPECT_NEAR(b.m_max.x, 3.5f, 1e-5f);
    EXPECT_NEAR(b.m_max.y, 1.0f, 1e-5f);
    EXPECT_TRUE(s.pool.DoBBoxTest(AABBox(3.4f, 0, 0, 4, 1, 1)));
    EXPECT_FALSE(s.pool.DoBBoxTest(AABBox(3.6f, 0, 0, 4, 1, 1)));
    // The sphere part counts with 1.4 times its radius; boxes never hit.
    EXPECT_FALSE(s.pool.SphereActorCollisionTest(Vector3(0, 2.4f, 0), 1.0f));
    EXPECT_TRUE(s.pool.SphereActorCollisionTest(Vector3(0, 2.39f, 0), 1.0f));
    EXPECT_FALSE(s.pool.SphereActorCollisionTest(Vector3(3, 0.9f, 0), 0.5f));
    ActorScene capsule;
    ASSERT_TRUE(capsule.pool.InsertAssembly(capsule.maker.Actor({{worldtest::Capsule(0.2f, 1.0f), {0, 0, 0}}}),
                                            zt::physics::ACTIVE_BODY, 1));
    EXPECT_TRUE(capsule.pool.SphereActorCollisionTest(Vector3(0, 0.55f, 0), 0.26f));  // 1.5 x 0.2 + 0.26
    EXPECT_FALSE(capsule.pool.SphereActorCollisionTest(Vector3(0, 0.57f, 0), 0.26f));
}

}  // namespace
