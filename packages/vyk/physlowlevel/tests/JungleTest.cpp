// The physics world's construction, contact lists, spy targets, line tests and ground normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"

namespace {

using namespace jungletest;
using Vyk::Physics::ContactInfo;
using Vyk::Physics::ContactInfoList;
using zt::collision::AABBox;

TEST(Jungle, BuildsTheWorldAsTheSimWorldAsks) {
    auto j = MakeJungle();
    zt::physics::Simulation* sim = j->GetZTSimulation();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim, static_cast<const Jungle&>(*j).GetZTSimulation());
    EXPECT_EQ(sim->m_Gravity.y, -9.8f);
    EXPECT_EQ(sim->m_MaxIteration, 20u);
    EXPECT_EQ(sim->m_MaxPenetrationIteration, 0u);
    EXPECT_EQ(sim->m_SpyFlag, zt::physics::SPY_CONTACTS);
    EXPECT_EQ(j->GetMaxAssemblies_Ground(), 50u);
    EXPECT_EQ(j->GetZTPhysicsWorld(), nullptr);
    EXPECT_FALSE(j->mUseVisualDebugger);
    j->mInitData.gravity = Vector3(0, -1, 0);
    j->mInitData.maxIterations = 7;
    j->UpdateWorldFromAttributes();
    EXPECT_EQ(sim->m_Gravity.y, -1.0f);
    EXPECT_EQ(sim->m_MaxIteration, 7u);
    // No actors: a box that overlaps nothing.
    const AABBox empty = j->GetActorBBox();
    EXPECT_GT(empty.m_min.x, empty.m_max.x);
    EXPECT_FALSE(empty.Overlaps(AABBox(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f)));
    Vyk::Physics::GrabSplineDescriptor d;
    EXPECT_FALSE(j->GetGrabSpline(d, *reinterpret_cast<Vyk::Physics::GrabSpline*>(&d)));
}

TEST(Jungle, TwoPartsOfOneBodyGetMirroredSelfCollidingRecords) {
    auto j = MakeJungle();
    PartsBody body("ragdoll", {{worldtest::Sphere(0.5f), {0, 5, 0}}, {worldtest::Sphere(0.5f), {0.9f, 5, 0}}});
    j->AddSkaterBody(&body, 2);
    ASSERT_EQ(body.mIsland, j.get());
    j->AddSkaterBody(&body, 2);  // already in: nothing
    EXPECT_EQ(j->mActorPool.mNumAssemblies, 1u);
    EXPECT_EQ(j->GetZTSimulation()->m_ActiveRB_Count, 2u);
    body.RegisterParts(*j);
    zt::physics::RigidBody *a = body.Rigid(1), *b = body.Rigid(0);
    a->mVel = Vector3(-1, 0, 0), b->mVel = Vector3(1, 0, 0);
    // A contact of our own between the parts: B is part 0, A part 1, normal from B to A.
    j->mActorGroundCollisionPipeline.DoCollision(false, Qe::Physics::kWorldFeatureFactor, nullptr);
    zt::physics::Contact* c = j->GetZTSimulation()->GetFreeContactBatch(1);
    ASSERT_NE(c, nullptr);
    c->GenerateFromCollision(a, b, Vector3(0.4f, 5, 0), Vector3(0.5f, 5, 0), Vector3(1, 0, 0), 0.5f, 0.3f, 0.0f,
                             0x00070009u);
    j->mSimulationManager.Step();
    j->CreateContactSpyList();
    const ContactInfoList& list = j->GetCollisions(&body);
    ASSERT_EQ(list.size(), 2u);
    const ContactInfo& ra = list[0];
    const ContactInfo& rb = list[1];
    EXPECT_TRUE(ra.isThisBodyA);
    EXPECT_FALSE(rb.isThisBodyA);
    EXPECT_EQ(ra.tag, 1u);
    EXPECT_EQ(rb.tag, 0u);
    EXPECT_EQ(ra.surfaceID, 0x0009u);
    EXPECT_EQ(rb.surfaceID, 0x0007u);
    EXPECT_TRUE(ra.selfColliding && rb.selfColliding);
    EXPECT_EQ(ra.pBodyOther, &body);
    EXPECT_NEAR(ra.normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(rb.normal.x, -1.0f, 1e-5f);
    EXPECT_EQ(ra.relativeVel.x, -rb.relativeVel.x);
    EXPECT_EQ(ra.pContactSpy, rb.pContactSpy);
    EXPECT_EQ(ra.pos.x, rb.pos.x);
    j->ResolveContactSpyList();
    EXPECT_EQ(body.calls, 1);
    EXPECT_EQ(body.lastSize, 2u);
    j->RemoveSkaterBody(&body);
}

TEST(Jungle, GroundContactsNameTheFloorAndAreSelfCollidingOnlyWithoutAnOwner) {
    for (const bool owned : {false, true}) {
        auto j = MakeJungle();
        LevelGround g;
        ASSERT_TRUE(g.Add(*j));
        PartsBody body("board", {{worldtest::Box(0.3f, 0.05f, 0.3f), {7, 0.049f, 7}}});
        if (owned) body.mpOwner = reinterpret_cast<Vyk::Entity*>(&g);
        j->AddSkaterBody(&body, 0);
        body.RegisterParts(*j);
        j->Step(false);
        const ContactInfoList& list = j->GetCollisions(&body);
        ASSERT_GT(list.size(), 0u);
        for (const ContactInfo& r : list) {
            EXPECT_EQ(r.pBodyThis, &body);
            EXPECT_EQ(r.pBodyOther, nullptr);
            EXPECT_EQ(r.surfaceID, corvalo::tools::collision::kLevelFloorSurface);
            EXPECT_TRUE(r.isThisBodyA);
            EXPECT_EQ(r.selfColliding, !owned);
            EXPECT_GT(r.normal.y, 0.99f);
        }
        j->RemoveSkaterBody(&body);
    }
}

TEST(Jungle, ABodyKeepsSixteenRecordsInSpyOrder) {
    auto j = MakeJungle();
    LevelGround g;
    ASSERT_TRUE(g.Add(*j, {0}));
    std::vector<PartSpec> parts;
    for (int i = 0; i < 8; ++i) parts.push_back({worldtest::Box(0.25f, 0.25f, 0.25f), {7, 0.245f, -8.0f + float(i)}});
    PartsBody body("many", parts);
    j->AddSkaterBody(&body, 8);
    body.RegisterParts(*j);
    j->Step(false);
    const zt::physics::Simulation* sim = j->GetZTSimulation();
    ASSERT_GT(sim->m_CS_Count, 16u);
    const ContactInfoList& list = j->GetCollisions(&body);
    ASSERT_EQ(list.size(), 16u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(list[i].pContactSpy, sim->GetContactSpy(i)) << i;
}

TEST(Jungle, CollisionsOfANewBodyAreAnEmptyEntry) {
    auto j = MakeJungle();
    PartsBody body("quiet", {{worldtest::Sphere(0.2f), {0, 3, 0}}});
    EXPECT_TRUE(j->GetCollisions(&body).empty());
    EXPECT_EQ(j->mRigidBodyContacts.count(&body), 1u);
    j->Step(false);
    j->ResolveContactSpyList();
    EXPECT_EQ(body.calls, 0);
}

TEST(Jungle, RemovingASkaterBodyDropsItsSpyTargetsAndItsList) {
    auto j = MakeJungle();
    LevelGround g;
    ASSERT_TRUE(g.Add(*j));
    {
        PartsBody body("leaving", {{worldtest::Box(0.2f, 0.2f, 0.2f), {7, 0.19f, 7}}});
        j->AddSkaterBody(&body, 1);
        body.RegisterParts(*j);
        j->Step(false);
        ASSERT_FALSE(j->GetCollisions(&body).empty());
        zt::physics::RigidBody* rb = body.Rigid(0);
        EXPECT_NE(rb->mState & zt::physics::SPY_BODY, 0u);
        // Destroyed while in the island: it leaves first.
    }
    EXPECT_TRUE(j->mRigidBodyTargets.empty());
    EXPECT_TRUE(j->mRigidBodyContacts.empty());
    EXPECT_EQ(j->mActorPool.mNumAssemblies, 0u);
    EXPECT_EQ(j->GetZTSimulation()->m_ActiveRB_Count, 0u);
    j->Step(false);  // nothing left pointing at the body
    j->ResolveContactSpyList();

    PartsBody none("no assembly", {});
    zt::physics::Assembly* keep = none.mAssembly;
    none.mAssembly = nullptr;
    j->AddSkaterBody(&none, 0);
    EXPECT_EQ(none.mIsland, nullptr);
    none.mAssembly = keep;
}

TEST(Jungle, LineTestsAskTheGroundOnly) {
    auto j = MakeJungle();
    LevelGround g;
    ASSERT_TRUE(g.Add(*j));
    PartsBody body("in the way", {{worldtest::Sphere(0.5f), {2, 1, 0}}});
    j->AddSkaterBody(&body, 1);
    const auto* hit = j->LineCollisionTest(Vector3(0, 1, 0), Vector3(6, 1, 0), 0.0f);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->position.x, 4.0f, 1e-4f);  // the wall, not the sphere
    EXPECT_EQ(hit, &j->mLineTestResult);
    const auto* fast = j->LineCollisionTestFast(Vector3(-3, 5, 0), Vector3(-3, -1, 0), 0.0f);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast, hit);  // one shared record
    for (float ignored : {0.0f, 0.7f, 100.0f}) {
        const auto* cached = j->LineCollisionTestCached(g.maker.Ground(g.level.volumes[0]), Vector3(-3, 5, 0),
                                                        Vector3(-3, -1, 0), ignored);
        ASSERT_NE(cached, nullptr);
        EXPECT_NEAR(cached->position.y, 3.0f * std::tan(30.0f * 3.14159265f / 180.0f), 1e-3f);
    }
    EXPECT_EQ(j->LineCollisionTest(Vector3(0, 3, 0), Vector3(1, 3, 0), 0.1f), nullptr);
    zt::collision::VolumeLineSegIntersectResult mine, before;
    std::memset(&mine, 0x3c, sizeof mine);
    before = mine;
    EXPECT_FALSE(j->LineCollisionTestComprehensive(Vector3(0, 3, 0), Vector3(1, 3, 0), &mine, 0, 0.1f));
    EXPECT_EQ(std::memcmp(&mine, &before, sizeof mine), 0);
    EXPECT_TRUE(j->LineCollisionTestComprehensive(Vector3(8, 1, 8), Vector3(8, -1, 8), &mine, 0, 0.0f));
    EXPECT_EQ(mine.v, g.level.volumes[0]);
    EXPECT_FALSE(j->LineCollisionTestOctree(Vector3(8, 1, 8), Vector3(8, -1, 8), 0.0f, true));
    std::vector<const Volume*> found;
    j->BBoxWorldTestOctree(found, AABBox(3.9f, 0.5f, -1, 4.1f, 1.5f, 1));
    EXPECT_EQ(found, std::vector<const Volume*>{g.level.volumes[2]});
    EXPECT_TRUE(j->SphereActorCollisionTest(Vector3(2, 2.1f, 0), 0.5f));
    EXPECT_FALSE(j->SphereActorCollisionTest(Vector3(2, 2.3f, 0), 0.5f));
    const AABBox box = j->GetActorBBox();
    EXPECT_NEAR(box.m_min.x, 1.5f, 1e-5f);
    EXPECT_NEAR(box.m_max.y, 1.5f, 1e-5f);
    j->RemoveSkaterBody(&body);
}

TEST(Jungle, TriangleSphereSlabTest) {
    zt::collision::GPTriangle t;
    t.Initialize(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), 0, nullptr, 0, Vector3(0, 1, 0), 0, -1, -1, -1);
    EXPECT_TRUE(Jungle::TriangleSphereTestFast(t, Vector3(0.2f, 0.4f, 0.2f), 0.5f));
    EXPECT_FALSE(Jungle::TriangleSphereTestFast(t, Vector3(0.2f, 0.5f, 0.2f), 0.5f));  // strictly below the radius
    EXPECT_FALSE(Jungle::TriangleSphereTestFast(t, Vector3(-0.6f, 0.0f, 0.2f), 0.5f));
    // Near a corner it is generous: outside the corner's reach but inside both edge slabs.
    EXPECT_TRUE(Jungle::TriangleSphereTestFast(t, Vector3(-0.4f, 0.0f, -0.4f), 0.5f));
}

TEST(Jungle, GroundNormalOfFlatGroundARampAndAWall) {
    auto j = MakeJungle();
    LevelGround g;
    ASSERT_TRUE(g.Add(*j, {0}));
    Vector3 n = j->GetGroundNormal(Vector3(7, 0.2f, 7), Vector3(1, 0, 0), 6.0f);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);

    // A 45-degree ramp alone, rising towards -x.
    corvalo::tools::collision::TriangleSoup ramp;
    ramp.vertices = {Vector3(-4, 4, -2), Vector3(-4, 4, 2), Vector3(0, 0, 2), Vector3(0, 0, -2)};
    ramp.triangles.resize(2);
    ramp.triangles[0].v[0] = 0, ramp.triangles[0].v[1] = 1, ramp.triangles[0].v[2] = 2;
    ramp.triangles[1].v[0] = 0, ramp.triangles[1].v[1] = 2, ramp.triangles[1].v[2] = 3;
    const worldtest::Level r = worldtest::LoadLevelImage(corvalo::tools::collision::MeshArena(ramp, 1), 1);
    ASSERT_TRUE(r.ok());
    auto k = MakeJungle();
    ASSERT_TRUE(k->mGroundPool.InsertAssembly(g.maker.Ground(r.volumes[0]), zt::physics::STATIC_BODY));
    n = k->GetGroundNormal(Vector3(-2, 2.2f, 0), Vector3(0, 0, 1), 0.5f);
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-5f);

    // A wall counts only when it faces against the reference direction.
    auto w = MakeJungle();
    ASSERT_TRUE(g.Add(*w, {2}));
    n = w->GetGroundNormal(Vector3(3.8f, 1, 0), Vector3(1, 0, 0), 0.5f);
    EXPECT_NEAR(n.x, -1.0f, 1e-6f);
    n = w->GetGroundNormal(Vector3(3.8f, 1, 0), Vector3(-1, 0, 0), 0.5f);
    EXPECT_EQ(n.y, 1.0f);
    n = w->GetGroundNormal(Vector3(0, 1, 0), Vector3(1, 0, 0), 0.5f);  // nothing near
    EXPECT_EQ(n.y, 1.0f);
}

}  // namespace
