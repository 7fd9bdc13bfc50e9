// The actor-ground pipeline: which parts it instances, which triangles it gathers, how many
// contacts it makes and how they reach the simulation.
#include <gtest/gtest.h>

#include "QePhysicsWorld/CollisionPipelines.h"
#include "QePhysicsWorld/tests/WorldTestSupport.h"
#include "tools/collision/AggregateWriter.h"
#include "ztphysics_base/tests/AggregateTestSupport.h"

namespace {

using namespace Qe::Physics;
using worldtest::AssemblyMaker;
using zt::collision::Volume;

struct Scene {
    SimulationManager manager{zt::GetDefaultAllocator()};
    GroundPool ground{zt::GetDefaultAllocator(), manager};
    ActorPool actors{manager};
    ActorGroundCollisionPipeline pipeline{manager, actors, ground};
    AssemblyMaker maker;
    worldtest::Level level = worldtest::LoadLevel();

    Scene() { manager.mSimulation->m_Gravity = Vector3(0, -9.8f, 0); }
    void InsertLevel() {
        for (const Volume* v : level.volumes) ASSERT_TRUE(ground.InsertAssembly(maker.Ground(v), zt::physics::STATIC_BODY));
    }
    CollisionJobData& Job() { return *pipeline.mCollisionJobData; }
    zt::physics::Simulation& Sim() { return *manager.mSimulation; }
};

// `n` boxes of half size 0.25 in a row along z at x0, resting 1 cm into the floor.
std::vector<AssemblyMaker::PartDesc> BoxRow(uint32_t n, float x0, uint32_t surface = 5) {
    std::vector<AssemblyMaker::PartDesc> parts;
    for (uint32_t i = 0; i < n; ++i) {
        Volume v = worldtest::Box(0.25f, 0.25f, 0.25f);
        v.surfaceID = surface;
        parts.push_back({v, Vector3(x0, 0.24f, -9.0f + 1.0f * float(i))});
    }
    return parts;
}

TEST(ActorGroundPipeline, WithoutAggregateGroundTheStepHasNoContacts) {
    Scene s;
    Volume slab = worldtest::Box(10, 0.5f, 10);
    slab.SetTransform(worldtest::At(Vector3(0, -0.5f, 0)));
    ASSERT_TRUE(s.ground.InsertAssembly(s.maker.Ground(&slab), zt::physics::STATIC_BODY));
    ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor(BoxRow(2, 8.0f)), zt::physics::ACTIVE_BODY, 2));
    ASSERT_NE(s.Sim().GetFreeContactBatch(3), nullptr);  // last step's contacts
    s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
    EXPECT_EQ(s.Sim().m_CT_Count, 0u);
    EXPECT_EQ(s.Job().numStaticMeshes, 0u);
}

TEST(ActorGroundPipeline, ContactsCarryBothSurfacesAndPointFromGroundToPart) {
    Scene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor(BoxRow(1, 8.0f, 5)), zt::physics::ACTIVE_BODY, 1));
    s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
    ASSERT_GT(s.Sim().m_CT_Count, 0u);
    EXPECT_EQ(s.Job().numStaticMeshes, 3u);
    const zt::physics::RigidBody* ground = s.ground.Begin()[0]->m_partList[0].m_body;
    for (uint32_t i = 0; i < s.Sim().m_CT_Count; ++i) {
        const zt::physics::Contact& c = s.Sim().m_CT_Stack[i];
        EXPECT_EQ(c.mTag, 5u << 16 | corvalo::tools::collision::kLevelFloorSurface);
        EXPECT_EQ(c.mBodyB, ground);
        EXPECT_NEAR(c.mRi.y, 1.0f, 1e-4f);
        EXPECT_NEAR(c.mPosA.y, -0.01f, 1e-4f);  // the box's bottom face, not its centre
        EXPECT_NEAR(c.mPosB.y, 0.0f, 1e-4f);
    }
}

TEST(ActorGroundPipeline, AfterTheFirstOfTwoActorsLeavesTheStepHandlesOne) {
    Scene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    zt::physics::Assembly* first = s.maker.Actor(BoxRow(2, 8.0f));
    zt::physics::Assembly* second = s.maker.Actor(BoxRow(3, 6.0f, 9));
    ASSERT_TRUE(s.actors.InsertAssembly(first, zt::physics::ACTIVE_BODY, 2));
    ASSERT_TRUE(s.actors.InsertAssembly(second, zt::physics::ACTIVE_BODY, 1));
    s.actors.RemoveAssembly(first);
    s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
    EXPECT_EQ(s.Job().numActiveAssemblies, 1u);
    EXPECT_EQ(s.Job().activeAssemblies[0], second);
    EXPECT_EQ(s.Job().assemblyData[0].numCritParts, 1);
    ASSERT_GT(s.Sim().m_CT_Count, 0u);
    for (uint32_t i = 0; i < s.Sim().m_CT_Count; ++i) EXPECT_EQ(s.Sim().m_CT_Stack[i].mTag >> 16, 9u);
}

TEST(ActorGroundPipeline, DisabledPartsLeaveTheCriticalRangeOnTheirOwnParts) {
    struct Case {
        const char* what;
        uint32_t parts;
        int crit;
        uint32_t disabled;
        int expectCrit;
    };
    const Case cases[] = {
        {"ragdoll, all critical", 24, 24, 5, 23},
        {"board, none critical", 7, 0, 4, 0},
        {"a part behind the critical range", 7, 3, 5, 3},
        {"a negative count", 4, -2, 1, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        ASSERT_TRUE(s.level.ok());
        s.InsertLevel();
        std::vector<AssemblyMaker::PartDesc> parts;
        for (uint32_t i = 0; i < c.parts; ++i)
            parts.push_back({worldtest::Sphere(0.1f), Vector3(-8.0f + 0.5f * float(i % 8), 1.0f + float(i / 8), 6.0f)});
        zt::physics::Assembly* a = s.maker.Actor(parts);
        const_cast<Volume*>(a->m_partList[c.disabled].m_volume)->SetEnabled(0);
        ASSERT_TRUE(s.actors.InsertAssembly(a, zt::physics::ACTIVE_BODY, c.crit));
        s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
        const CollisionJobAssemblyData& d = s.Job().assemblyData[0];
        EXPECT_EQ(d.numPartInstances, c.parts - 1) << c.what;
        EXPECT_EQ(d.numCritParts, c.expectCrit) << c.what;
        EXPECT_EQ(d.partInstanceToPartMap[c.disabled], c.disabled + 1) << c.what;
        EXPECT_EQ(d.partInstanceToPartMap[c.disabled - 1], c.disabled - 1) << c.what;
    }
}

TEST(ActorGroundPipeline, AnAggregatePartInstancesAtMostTwentyFiveMembersAndCountsTheRest) {
    std::vector<Volume> members;
    for (uint32_t i = 0; i < 31; ++i) {
        Volume v = worldtest::Sphere(0.05f);
        v.SetTransform(worldtest::At(Vector3(0.1f * float(i), 0, 0)));
        if (i == 3) v.SetEnabled(0);
        members.push_back(v);
    }
    worldtest::OpenArenas();
    const collisiontest::Loaded agg = collisiontest::LoadAggregate(
        zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, corvalo::tools::collision::SimpleMappedArrayBytes(members));
    ASSERT_TRUE(agg.ok());
    Scene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    zt::physics::Assembly* a = s.maker.Actor({{*agg.volume, Vector3(-8, 1, 6)}});
    ASSERT_TRUE(s.actors.InsertAssembly(a, zt::physics::ACTIVE_BODY, 1));
    s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
    const CollisionJobAssemblyData& d = s.Job().assemblyData[0];
    EXPECT_EQ(d.numPartInstances, 25u);
    EXPECT_EQ(d.numDroppedInstances, 5u);  // 30 enabled
    EXPECT_NEAR(d.partInstances[3].mPos.x, -8.0f + 0.4f, 1e-5f);  // member 3 is skipped
    EXPECT_NEAR(s.Job().partBBoxes[0][0].m_min.x, -8.05f, 1e-4f);
}

TEST(ActorGroundPipeline, PartBoxesSweepOneStepOfMotion) {
    AssemblyMaker maker;
    SimulationManager m(zt::GetDefaultAllocator());
    ActorPool pool(m);
    zt::physics::Assembly* a = maker.Actor({{worldtest::Box(0.5f, 0.5f, 0.5f), {0, 0, 0}}});
    ASSERT_TRUE(pool.InsertAssembly(a, zt::physics::ACTIVE_BODY, 1));
    zt::physics::RigidBody* body = a->m_partList[0].m_body;
    body->mVel = Vector3(60, 0, -30);
    body->mForce = Vector3(0, 0, 0);
    const AABBox swept = CalculatePartBBox(*a->m_partList[0].m_volume, a->m_partList[0].GetTransform(), body);
    EXPECT_NEAR(swept.m_max.x, 1.5f, 1e-5f);
    EXPECT_NEAR(swept.m_min.x, -0.5f, 1e-5f);
    EXPECT_NEAR(swept.m_min.z, -1.0f, 1e-5f);
    // A cube's extents agree, so turning grows nothing; a flat box grows by its spread.
    body->mVel = Vector3(0, 0, 0);
    body->mOmega = Vector3(0, 30, 0);
    EXPECT_NEAR(CalculatePartBBox(*a->m_partList[0].m_volume, a->m_partList[0].GetTransform(), body).m_max.y, 0.5f, 1e-5f);
    const Volume flat = worldtest::Box(1.0f, 0.25f, 1.0f);
    EXPECT_NEAR(CalculatePartBBox(flat, a->m_partList[0].GetTransform(), body).m_max.y, 0.25f + 1.5f * 0.5f, 1e-4f);
}

TEST(ActorGroundPipeline, NormalStepsStopAtFiftyContactsAndWipeoutsGoOnWithActorPairs) {
    for (const bool wipeout : {false, true}) {
        Scene s;
        ASSERT_TRUE(s.level.ok());
        s.InsertLevel();
        ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor(BoxRow(18, 8.0f)), zt::physics::ACTIVE_BODY, 18));
        // A board-like second actor resting on the first one's last box.
        std::vector<AssemblyMaker::PartDesc> board = {{worldtest::Box(0.3f, 0.05f, 0.3f), Vector3(8.0f, 0.53f, 8.0f)}};
        ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor(board), zt::physics::ACTIVE_BODY, 0));
        s.pipeline.DoCollision(wipeout, kWorldFeatureFactor, nullptr);
        const uint32_t first = s.Job().contactCache[0].numContacts;
        if (!wipeout) {
            EXPECT_EQ(first, 50u);
        } else {
            EXPECT_GT(first, 50u);
            EXPECT_LE(first, 200u);
        }
        // Actor-actor contacts only in a wipeout step.
        const ContactCache& second = s.Job().contactCache[1];
        uint32_t withActor = 0;
        for (uint32_t i = 0; i < second.numContacts; ++i)
            if (second.contacts[i].mBodyB == s.actors.Begin()[0]->m_partList[17].m_body) ++withActor;
        EXPECT_EQ(withActor > 0, wipeout);
        EXPECT_EQ(s.Sim().m_CT_Count, first + second.numContacts);
        EXPECT_EQ(s.pipeline.GetDroppedContacts(), 0u);
    }
}

TEST(ActorGroundPipeline, ContactsPastTheSimulationsCapacityAreCounted) {
    Scene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    for (uint32_t a = 0; a < 4; ++a)
        ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor(BoxRow(18, -8.0f + 3.0f * float(a))),
                                            zt::physics::ACTIVE_BODY, 18));
    s.pipeline.DoCollision(true, kWorldFeatureFactor, nullptr);
    uint32_t made = 0;
    for (uint32_t a = 0; a < 4; ++a) made += s.Job().contactCache[a].numContacts;
    ASSERT_GT(made, 200u);
    EXPECT_EQ(s.Sim().m_CT_Count, 200u);
    EXPECT_EQ(s.Job().numDroppedContacts, made - 200u);
    EXPECT_EQ(s.pipeline.GetDroppedContacts(), made - 200u);
}

TEST(ActorGroundPipeline, APartTriangleKeepsAtMostSevenPointPairs) {
    // A cylinder standing on its cap gives the floor more than seven point pairs.
    Scene s;
    ASSERT_TRUE(s.level.ok());
    s.InsertLevel();
    Volume cyl(zt::collision::VOLUMETYPECYLINDER);
    cyl.radius = 0.0f;
    cyl.cylinderData.hh = 0.2f;
    cyl.cylinderData.innerRadius = 0.5f;
    zt::collision::Matrix44Affine upright = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    upright.yAxis = Vector3(0, 0, -1), upright.zAxis = Vector3(0, 1, 0);
    cyl.SetTransform(upright);
    zt::physics::Assembly* a = s.maker.Actor({{cyl, Vector3(6.5f, 0.19f, 8.5f)}});
    ASSERT_TRUE(s.actors.InsertAssembly(a, zt::physics::ACTIVE_BODY, 1));
    s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
    const CollisionJobData& job = s.Job();
    ASSERT_GT(job.triangleCache[0].numTriangleInstances, 0u);
    uint32_t expected = 0, raw = 0;
    for (uint32_t t = 0; t < job.triangleCache[0].numTriangleInstances; ++t) {
        zt::collision::GPInstance::ContactPoints cp;
        const float tol = kPartInstancePadding;
        if (!zt::collision::ComputeContactPoints(job.assemblyData[0].partInstances[0],
                                                 job.triangleCache[0].triangleInstances[t], tol, cp, true,
                                                 kWorldFeatureFactor, 0.01f))
            continue;
        raw = std::max(raw, cp.numPoints);
        expected += std::min<uint32_t>(cp.numPoints, kMaxPairsPerPartTriangle);
    }
    ASSERT_GT(raw, kMaxPairsPerPartTriangle);
    EXPECT_EQ(job.contactCache[0].numContacts, expected);
}

// A wheel-like capsule lying across the shared edge of two floor triangles of one plane: each
// triangle alone would give it contacts, yet it gets one set, its segment's two ends, so that it
// is not pushed more at one end than at the other, and pushed straight up: the edge under it is
// no edge of the floor. Across the edge and along it, both ways round, level and rolled a little.
TEST(ActorGroundPipeline, APartAcrossTwoTrianglesOfOnePlaneGetsOneSetOfContacts) {
    struct Case {
        const char* what;
        bool alongX;  // the capsule's axis: along x (across the edge x = 0) or along z (on it)
        float x, z;
        float roll;  // radians about the axis across the capsule's, one end lower
    };
    const Case cases[] = {
        {"across the edge x = 0", true, 0.0f, 2.5f, 0.0f},
        {"across it off centre", true, 0.02f, 2.5f, 0.0f},
        {"lying along the edge", false, 0.0f, 2.5f, 0.0f},
        {"across it rolled", true, 0.01f, 2.5f, 0.008f},
        {"along it rolled", false, 0.0f, 2.5f, -0.008f},
    };
    const float hh = 0.05f, r = 0.03f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        ASSERT_TRUE(s.level.ok());
        s.InsertLevel();
        Volume wheel = worldtest::Capsule(r, hh);
        const float cr = std::cos(c.roll), sr = std::sin(c.roll);
        zt::collision::Matrix44Affine turn = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        if (c.alongX) turn.xAxis = Vector3(0, 0, -1), turn.yAxis = Vector3(-sr, cr, 0), turn.zAxis = Vector3(cr, sr, 0);
        else turn.yAxis = Vector3(0, cr, -sr), turn.zAxis = Vector3(0, sr, cr);
        wheel.SetTransform(turn);
        ASSERT_TRUE(s.actors.InsertAssembly(s.maker.Actor({{wheel, Vector3(c.x, r - 0.005f, c.z)}}),
                                            zt::physics::ACTIVE_BODY, 1));
        s.pipeline.DoCollision(false, kWorldFeatureFactor, nullptr);
        const ContactCache& cache = s.Job().contactCache[0];
        ASSERT_EQ(cache.numContacts, 2u);
        EXPECT_EQ(cache.contacts[0].mLine, 1u) << "one line";
        const float spanX = std::fabs(cache.contacts[0].mPosB.x - cache.contacts[1].mPosB.x);
        const float spanZ = std::fabs(cache.contacts[0].mPosB.z - cache.contacts[1].mPosB.z);
        EXPECT_NEAR(c.alongX ? spanX : spanZ, 2.0f * hh * std::cos(c.roll), 0.002f) << "the segment's two ends";
        EXPECT_NEAR(0.5f * (cache.contacts[0].mPosB.x + cache.contacts[1].mPosB.x), c.x, 0.002f);
        EXPECT_NEAR(0.5f * (cache.contacts[0].mPosB.z + cache.contacts[1].mPosB.z), c.z, 0.002f);
        for (const zt::physics::Contact& k : {cache.contacts[0], cache.contacts[1]}) {
            EXPECT_NEAR(k.mRi.x, 0.0f, 1e-6f) << "straight up";
            EXPECT_NEAR(k.mRi.z, 0.0f, 1e-6f) << "straight up";
            EXPECT_NEAR(k.mPosB.x, k.mPosA.x, 1e-5f) << "the floor's point under the wheel's";
            EXPECT_NEAR(k.mPosB.z, k.mPosA.z, 1e-5f) << "the floor's point under the wheel's";
        }
    }
}

}  // namespace
