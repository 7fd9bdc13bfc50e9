#pragma once
// The skate test level: its collision in a physics world, its rails in the rail database (loaded
// through the game asset manager), and a processed input whose deck the tests pose over them. Extra rails go into arenas of their
// own, after the level's in asset order.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/AssetList.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindData.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/worlddata/LevelArena.h"
#include "ztmath/Matrix.h"

namespace grindtest {

using namespace Vyk::Physics;
namespace level = corvalo::tools::level;
using Vec = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
using Points = std::vector<std::array<float, 3>>;

inline constexpr float kDt = 1.0f / 60.0f;
// The level's rail runs along x at this height and z; its ledge edge along z at x = 4.
inline const Vec kRailTop(0.0f, level::kSkateRailHeight, level::kSkateRailZ);
inline const Vec kLedgeEdge(level::kSkateLedgeMinX, level::kSkateLedgeHeight, 0.0f);

// Rows: right, up, forward, position.
inline Mat DeckPose(const Vec& forward, const Vec& up, const Vec& position) {
    namespace fpu = zt::math::fpu;
    const Vec z = forward * (1.0f / fpu::Magnitude(forward));
    Vec x = fpu::Cross(up, z);
    x = x * (1.0f / fpu::Magnitude(x));
    const Vec y = fpu::Cross(z, x);
    return Mat(x, y, z, position);
}

// The forward direction at `degrees` from +x towards +z.
inline Vec Yawed(float degrees) {
    const float r = degrees * 0.017453292f;
    return Vec(std::cos(r), 0.0f, std::sin(r));
}

class GrindLevelTest : public assets::test::GameAssetTest {
protected:
    static constexpr uint32_t kLevelArena = 0x00C07100u;

    void SetUp() override {
        GameAssetTest::SetUp();
        world = std::make_unique<physicstest::PhysicsTestWorld>();  // the level's collision, and its arena types
        ASSERT_TRUE(world->ok());
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
        ASSERT_NE(LoadArena(kLevelArena, level::SkateTestWorldArena(kLevelArena)), nullptr);
        GrindData::AddSplineData((uint64_t(kLevelArena) << 16) + corvalo::tools::worlddata::LevelArena::kSplineList,
                                 manager->GetRegistryObject<cArena>(kLevelArena)->mRwArena);
        ASSERT_EQ(GrindData::GetSplineDataCount(), 1u);
        std::memset(static_cast<void*>(&input), 0, sizeof(input));
        input.mDeckTransform = DeckPose(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 1, 0));
        input.mGroundNormal = input.mUpVector = Vec(0, 1, 0);
        input.mTimeDelta = kDt;
        OnGround();
    }
    void TearDown() override {
        GrindData::ShutDown();
        world.reset();
        GameAssetTest::TearDown();
    }

    // Each rail a spline set of its own, in arenas after the level's.
    void AddRails(const std::vector<Points>& rails) {
        for (const Points& r : rails) {
            corvalo::tools::worlddata::LevelArenaDesc desc;
            desc.idBase = 0x30000 + 0x1000 * mNextRail;
            desc.rails = {r};
            const uint32_t arena = 0xC200 + mNextRail;
            const auto built = corvalo::tools::worlddata::BuildLevelArena(arena, desc);
            ASSERT_NE(LoadArena(arena, built.file), nullptr);
            GrindData::AddSplineData(desc.idBase + corvalo::tools::worlddata::LevelArena::kSplineList,
                                     manager->GetRegistryObject<cArena>(arena)->mRwArena);
            ++mNextRail;
        }
    }

    void SetState(ePhysicsState state) {
        input.mPhysicsState = input.mCurrentPhysicsState = state;
        input.mPhysicsCategory = PhysicsCategoryOf(state);
    }
    void OnGround() { SetState(PHYSICS_STATE_PHYSICS_GROUND); }
    void Moving(const Vec& velocity) {
        input.mVelocity = velocity;
        input.mDeckSpeed = zt::math::fpu::Magnitude(velocity);
    }

    std::unique_ptr<physicstest::PhysicsTestWorld> world;
    ProcessedPhysIn input;
    uint32_t mNextRail = 0;
};

}  // namespace grindtest
