// The writer's level loaded through the arena loader, stepped as the sim world steps it: a box
// settles and stays, a sphere rolls down the ramp into the wall, contact lists name the surfaces,
// runs repeat bit for bit, and steady steps allocate nothing.
#include <gtest/gtest.h>

#include <set>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "tests/support/CountingNew.h"
#include "tools/replay/ByteMutation.h"

namespace {

using namespace jungletest;

struct LevelRun {
    std::vector<Vector3> boxPath, spherePath;
    std::vector<zt::physics::Quaternion> boxTurn;
    std::set<uint32_t> sphereSurfaces, boxSurfaces;
    uint64_t allocationsAfterFirstStep = 0;
    float sphereMaxX = -1e9f;
};

constexpr float kSphereRadius = 0.3f;

LevelRun Simulate(uint32_t steps) {
    LevelRun r;
    auto j = MakeJungle();
    LevelGround g;
    EXPECT_TRUE(g.Add(*j));
    PartsBody box("box", {{worldtest::Box(0.5f, 0.5f, 0.5f), {1.5f, 0.6f, 8.5f}}});
    const float rampY = 4.5f * std::tan(30.0f * 3.14159265f / 180.0f);
    PartsBody sphere("sphere", {{worldtest::Sphere(kSphereRadius), {-4.5f, rampY + kSphereRadius / 0.866f + 0.01f, 0}}});
    j->AddSkaterBody(&box, 1);
    j->AddSkaterBody(&sphere, 1);
    box.RegisterParts(*j);
    sphere.RegisterParts(*j);
    auto allocations = [] { return corvalo::test::HostAllocations() + Vyk::Physics::GetPhysicsNodeAllocations(); };
    for (uint32_t s = 0; s < steps; ++s) {
        const uint64_t before = allocations();
        j->Step(false);
        const Vyk::Physics::ContactInfoList& sphereList = j->GetCollisions(&sphere);
        const Vyk::Physics::ContactInfoList& boxList = j->GetCollisions(&box);
        j->ResolveContactSpyList();
        if (s > 0) r.allocationsAfterFirstStep += allocations() - before;
        for (const auto& c : sphereList) r.sphereSurfaces.insert(c.surfaceID);
        for (const auto& c : boxList) r.boxSurfaces.insert(c.surfaceID);
        r.boxPath.push_back(box.GetPosition(0).wAxis);
        r.boxTurn.push_back(box.Rigid(0)->mQuat);
        r.spherePath.push_back(sphere.GetPosition(0).wAxis);
        r.sphereMaxX = std::max(r.sphereMaxX, r.spherePath.back().x);
    }
    j->RemoveSkaterBody(&box);
    j->RemoveSkaterBody(&sphere);
    return r;
}

TEST(JungleLevel, ABoxSettlesASphereRollsIntoTheWallAndRunsRepeat) {
    const LevelRun a = Simulate(600);
    ASSERT_EQ(a.boxPath.size(), 600u);
    // The box rests on the floor and stays there over the last 300 steps.
    const Vector3 rest = a.boxPath[300];
    EXPECT_NEAR(rest.y, 0.5f, 0.02f);
    for (uint32_t s = 300; s < 600; ++s) {
        const Vector3 d = a.boxPath[s] - rest;
        EXPECT_LT(zt::math::fpu::Magnitude(d), 0.001f) << s;
    }
    // The sphere came down the ramp, reached the wall and did not pass it.
    // It stops within the contact distance of the wall (padding 0.08).
    EXPECT_GT(a.sphereMaxX, corvalo::tools::collision::kLevelWallX - kSphereRadius - Qe::Physics::kPartInstancePadding - 0.01f);
    EXPECT_LT(a.sphereMaxX, corvalo::tools::collision::kLevelWallX - kSphereRadius + 0.02f);
    EXPECT_LT(a.spherePath.back().x, corvalo::tools::collision::kLevelWallX);
    EXPECT_NEAR(a.spherePath.back().y, kSphereRadius, 0.03f);
    using namespace corvalo::tools::collision;
    EXPECT_EQ(a.sphereSurfaces, (std::set<uint32_t>{kLevelFloorSurface, kLevelRampSurface, kLevelWallSurface}));
    EXPECT_EQ(a.boxSurfaces, std::set<uint32_t>{kLevelFloorSurface});
    EXPECT_EQ(a.allocationsAfterFirstStep, 0u);

    const LevelRun b = Simulate(600);
    ASSERT_EQ(b.boxPath.size(), a.boxPath.size());
    EXPECT_EQ(std::memcmp(a.boxPath.data(), b.boxPath.data(), a.boxPath.size() * sizeof(Vector3)), 0);
    EXPECT_EQ(std::memcmp(a.spherePath.data(), b.spherePath.data(), a.spherePath.size() * sizeof(Vector3)), 0);
    EXPECT_EQ(std::memcmp(a.boxTurn.data(), b.boxTurn.data(), a.boxTurn.size() * sizeof(a.boxTurn[0])), 0);
}

}  // namespace

namespace {

// Damaged copies of the level: refused by the loader, or loaded and stepped 60 times without
// reading outside the loaded data (the sanitizer build checks that).
TEST(JungleLevel, DamagedLevelsAreRefusedOrStepCleanly) {
    const std::vector<uint8_t> level = corvalo::tools::collision::LevelArena();
    ASSERT_FALSE(level.empty());
    auto j = MakeJungle();
    uint32_t loaded = 0;
    for (uint32_t seed = 1; seed <= 128; ++seed) {
        std::vector<uint8_t> damaged = seed <= 120 ? corvalo::tools::FlipBits(level, seed, 1 + seed % 3)
                                                   : corvalo::tools::Cut(level, level.size() * (seed - 120) / 9);
        const worldtest::Level l = worldtest::LoadLevelImage(damaged, 3);
        if (!l.ok()) continue;
        ++loaded;
        worldtest::AssemblyMaker maker;
        std::vector<zt::physics::Assembly*> ground;
        for (const Volume* v : l.volumes) {
            ground.push_back(maker.Ground(v));
            ASSERT_TRUE(j->mGroundPool.InsertAssembly(ground.back(), zt::physics::STATIC_BODY));
        }
        {
            PartsBody box("box", {{worldtest::Box(0.5f, 0.5f, 0.5f), {1.5f, 0.6f, 8.5f}}});
            PartsBody ball("ball", {{worldtest::Sphere(0.3f), {-4.5f, 3.0f, 0}}});
            j->AddSkaterBody(&box, 1);
            j->AddSkaterBody(&ball, 1);
            box.RegisterParts(*j);
            ball.RegisterParts(*j);
            for (int s = 0; s < 60; ++s) {
                j->Step(s % 20 == 19);
                j->ResolveContactSpyList();
            }
            (void)j->GetGroundNormal(ball.GetPosition(0).wAxis, Vector3(1, 0, 0), 1.0f);
            (void)j->LineCollisionTest(Vector3(-8, 5, 0), Vector3(8, -1, 0), 0.1f);
        }
        for (zt::physics::Assembly* a : ground) j->mGroundPool.RemoveAssembly(a);
    }
    EXPECT_GT(loaded, 0u) << "no damaged copy loaded";  // some damage lands where the loader cannot see it
    EXPECT_EQ(j->mGroundPool.mNumAssemblies, 0u);
    EXPECT_EQ(j->mActorPool.mNumAssemblies, 0u);
}

}  // namespace
