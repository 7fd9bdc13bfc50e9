// The island interface first, on its own: it includes what it names.
#include "physlowlevel/IIsland.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/worlddata/LevelArena.h"
#include "tools/worlddata/WorldDataWriter.h"

namespace {

using namespace physicstest;
using Vyk::Physics::PredictionFuture;
namespace level = corvalo::tools::level;

// The ground and the spawn are what the world arena holds, not the level's constants.
TEST(PhysicsTestWorld, TheLevelComesOutOfItsWorldArena) {
    namespace worlddata = corvalo::tools::worlddata;
    worlddata::LevelArenaDesc elsewhere;
    elsewhere.boxes = {{{1, 1, 1}, {0, -1, 0}}};
    elsewhere.instances = {{"block", {0}}, {"bare", {}}};
    elsewhere.locations = {{"plaza", {1, 2, 3}}, {level::kSkateSpawnLocator, {7, 0.5f, -2}}};
    worlddata::LevelArenaDesc noSpawn = elsewhere;
    noSpawn.locations.pop_back();
    // An instance whose collision model lists a simple triangle mesh (not a volume) and a box.
    auto triMeshLevel = [] {
        worlddata::WorldDataWriter w(0x00C07203u);
        const uint32_t box = w.Arena().AddObject(didarez::kCollisionVolumeType, worlddata::BoxVolumeBytes({1, 1, 1}, {0, 0, 0}));
        worlddata::TriMeshRecord tri;
        tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        tri.indices = {0, 1, 2};
        worlddata::CollisionModelRecord model;
        model.meshes = {{w.AddTriMesh(tri), 0}, {box, 0}};
        worlddata::InstanceRecord placed;
        placed.name = "mixed";
        placed.cmodel = w.AddCollisionModel(model);
        const uint32_t list = w.AddInstances(didarez::kAssetType_Instance_Environment, {placed});
        w.AddTableOfContents({{"instances", 1, didarez::ZTOBJECTTYPE_INSTANCEDATA, list}}, {});
        return w.Write();
    };
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        size_t volumes;
        bool spawnFound;
        Vec3 spawn;
        bool ok;
    } cases[] = {
        {"the skate level", level::SkateTestWorldArena(), level::kSkateMeshCount, true,
         {level::kSkateSpawnAt[0], level::kSkateSpawnAt[1], level::kSkateSpawnAt[2]}, true},
        {"a locator elsewhere", worlddata::BuildLevelArena(0x00C07201u, elsewhere).file, 1, true, {7, 0.5f, -2}, false},
        {"no spawn locator", worlddata::BuildLevelArena(0x00C07202u, noSpawn).file, 1, false, {0, 0, 0}, false},
        {"a triangle mesh is no volume", triMeshLevel(), 1, false, {0, 0, 0}, false},
        {"no file", {}, 0, false, {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SkateLevel l = LoadSkateLevel(c.image);
        EXPECT_EQ(l.volumes.size(), c.volumes);
        EXPECT_EQ(l.spawnFound, c.spawnFound);
        EXPECT_EQ(l.ok(), c.ok);
        if (c.spawnFound) {
            EXPECT_EQ(l.spawn.wAxis, c.spawn);
        }
    }
    const SkateLevel skate = LoadSkateLevel(level::SkateTestWorldArena());
    for (uint32_t i = 0; i < skate.volumes.size(); ++i)
        EXPECT_EQ(uint32_t(skate.volumes[i]->surfaceID), level::kSkatePieceSurfaces[i]) << level::kSkatePieceNames[i];
}

TEST(PhysicsTestWorld, ABallDroppedAtTheSpawnSettlesOnThePlane) {
    PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    const Vec3 spawn = world.GetOwner().GetPosition();
    EXPECT_EQ(spawn, Vec3(level::kSkateSpawnAt[0], level::kSkateSpawnAt[1], level::kSkateSpawnAt[2]));
    jungletest::PartsBody ball("ball", {{worldtest::Sphere(0.25f), {spawn.x, 2.0f, spawn.z}}});
    world.GetJungle().AddSkaterBody(&ball, 1);
    ball.RegisterParts(world.GetJungle());
    world.Step(150);
    const Vec3 at = ball.GetPosition(0).wAxis;
    EXPECT_NEAR(at.y, 0.25f, 0.03f);
    EXPECT_NEAR(at.x, spawn.x, 0.05f);
    EXPECT_GT(ball.calls, 0) << "the ground's contacts reach the body";
    world.GetJungle().RemoveSkaterBody(&ball);
}

// Straight looks from the spawn find each piece of the level where it stands, with its surface.
TEST(PhysicsTestWorld, EachPieceOfTheLevelIsWhereItsLayoutSays) {
    PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    const float kickerRise = std::tan(level::kSkateKickerDegrees * 3.14159265f / 180.0f);
    struct Case {
        const char* name;
        Vec3 from, velocity;
        Vec3 hit;
        uint16_t surface;
    } cases[] = {
        {"plane", {3, 1, -20}, {0, -1, 0}, {3, 0, -20}, level::kSkatePlaneSurface},
        {"kicker, half way up", {0, 2, 6.5f}, {0, -1, 0}, {0, 1.5f * kickerRise, 6.5f}, level::kSkateKickerSurface},
        {"ledge top", {4.25f, 1, 0}, {0, -1, 0}, {4.25f, level::kSkateLedgeHeight, 0}, level::kSkateLedgeSurface},
        {"ledge side", {2, 0.2f, 1}, {1, 0, 0}, {level::kSkateLedgeMinX, 0.2f, 1}, level::kSkateLedgeSurface},
        {"wall", {0, 1, -3}, {-1, 0, 0}, {level::kSkateWallX, 1, -3}, level::kSkateWallSurface},
        {"over the wall", {0, 2.5f, -3}, {-1, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionFuture holder;
        world.GetPredictor().SetupLookAroundPrediction(holder, c.from, c.velocity, 0.0f, 20.0f, false, 0.0f, 0.0f);
        world.Step();
        ASSERT_TRUE(holder.mIsReady);
        const auto& info = holder.mFutureResult.mCollisionInfo;
        if (c.surface == 0) {
            EXPECT_LT(info.mCollisionT, 0.0f) << "nothing is hit";
            continue;
        }
        ASSERT_GE(info.mCollisionT, 0.0f);
        EXPECT_NEAR(info.mCollisionPos.x, c.hit.x, 1e-3f);
        EXPECT_NEAR(info.mCollisionPos.y, c.hit.y, 1e-3f);
        EXPECT_NEAR(info.mCollisionPos.z, c.hit.z, 1e-3f);
        EXPECT_EQ(info.mSurfaceID, c.surface);
    }
}

// A flight from the spawn over open plane lands within one step of the exact time, with the frame
// rounded up from it.
TEST(PhysicsTestWorld, AFlightFromTheSpawnLandsOnThePlaneWithinAStep) {
    PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    const Vec3 spawn = world.GetOwner().GetPosition();
    struct Case {
        Vec3 velocity;
        float radius;
    } cases[] = {{{0, 4, -3}, 0.1f}, {{2, 6, -1}, 0.2f}, {{-1, 2, -4}, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity.y);
        const Vec3 from(spawn.x, 1.0f, spawn.z);
        PredictionFuture holder;
        world.GetPredictor().SetupFakeBodyPrediction(holder, from, c.velocity, c.radius, 3.0f, false, 0.25f, 0.0f);
        world.Step();
        ASSERT_TRUE(holder.mIsReady);
        const auto& hit = holder.mFutureResult.mCollisionInfo;
        // The centre comes down to the radius: 1 + vy t - 4.9 t^2 = r.
        const float exact = (c.velocity.y + std::sqrt(c.velocity.y * c.velocity.y + 4.0f * 4.9f * (1.0f - c.radius))) / 9.8f;
        EXPECT_NEAR(hit.mCollisionT, exact, 1.0f / 60.0f + 1e-3f);
        EXPECT_EQ(hit.mCollisionFrame, int(std::ceil(hit.mCollisionT * 60.0f - 0.001f)));
        EXPECT_EQ(hit.mSurfaceID, level::kSkatePlaneSurface);
    }
}

}  // namespace
