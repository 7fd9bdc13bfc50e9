// The board's materials by the grind state, with the skate test level's rails in the rail
// database and a board on the level: the rail near the board or not, and a flight that the
// trajectory selector aimed at a rail.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "assets/AssetList.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "packages/vyk/physskateboard/tests/BoardTestSupport.h"
#include "physgrindcollision/GrindCollision.h"
#include "physgrindcollision/GrindData.h"
#include "physsystems/GrindMaterialsManager.h"
#include "physsystems/TrajectorySelector.h"
#include "tools/level/SkateTestLevel.h"
#include "tools/worlddata/LevelArena.h"

namespace Vyk::Physics {
struct TrajectorySelectorTestAccess {
    static void SetTargetingGrind(TrajectorySelector& s, bool on) { s.mTargetingGrind = on; }
};
}  // namespace Vyk::Physics

namespace {

using namespace Vyk::Physics;
namespace level = corvalo::tools::level;
using Vec3 = zt::math::fpu::Vector3Template<float>;

class GrindMaterialsTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        rig = std::make_unique<boardtest::BoardRig>();  // registers the world data types the level needs
        GrindData::Init();
        GrindData::sGameAssetManager = manager;
        constexpr uint32_t kArena = 0x00C07100u;
        ASSERT_NE(LoadArena(kArena, level::SkateTestWorldArena(kArena)), nullptr);
        GrindData::AddSplineData((uint64_t(kArena) << 16) + corvalo::tools::worlddata::LevelArena::kSplineList,
                                 manager->GetRegistryObject<cArena>(kArena)->mRwArena);
        collision = std::make_unique<GrindCollision>(&rig->input, DefaultGrindCollisionTuning());
        selector = std::make_unique<TrajectorySelector>(&rig->world.GetOwner(), &rig->input);
        materials = std::make_unique<GrindMaterialsManager>(&rig->input, rig->board.get(), collision.get(), selector.get());
        rig->board->RestoreMaterialsFromGrind();
    }
    void TearDown() override {
        materials.reset();
        selector.reset();
        collision.reset();
        rig.reset();
        GrindData::ShutDown();
        GameAssetTest::TearDown();
    }
    // The board over the level's rail, or on the open plane by the spawn.
    void Board(bool overTheRail) {
        Vec3 at = overTheRail ? Vec3(0, level::kSkateRailHeight + 0.1f, level::kSkateRailZ) : Vec3(0, 0.1f, 0);
        rig->input.mDeckTransform.wAxis = at;
        collision->FindNearbyPrimitives();
    }
    // One step of the manager in the state.
    void Step(ePhysicsState state) {
        rig->input.mPhysicsState = rig->input.mCurrentPhysicsState = state;
        rig->input.mPhysicsCategory = PhysicsCategoryOf(state);
        materials->Update();
    }
    // The grind set has no static friction on any part.
    bool OnGrindMaterials() { return rig->body().GetPartMaterial(0).m_mus == 0.0f && rig->body().GetPartMaterial(6).m_mus == 0.0f; }

    std::unique_ptr<boardtest::BoardRig> rig;
    std::unique_ptr<GrindCollision> collision;
    std::unique_ptr<TrajectorySelector> selector;
    std::unique_ptr<GrindMaterialsManager> materials;
};

TEST_F(GrindMaterialsTest, TheGrindSetIsUsedWhileAGrindIsGoingOnOrNear) {
    struct Case {
        ePhysicsState state;
        bool overTheRail;
        bool grind;
    };
    const Case cases[] = {
        {PHYSICS_STATE_PHYSICS_AIR, true, true},        {PHYSICS_STATE_KNOWN_AIR, true, true},
        {PHYSICS_STATE_PHYSICS_AIR, false, false},      {PHYSICS_STATE_KNOWN_AIR, false, false},
        {PHYSICS_STATE_GRIND_5050, false, true},        {PHYSICS_STATE_GRIND_BACKSLASH, true, true},
        {PHYSICS_STATE_NONSPECIFIC, false, true},       {PHYSICS_STATE_PHYSICS_GROUND, true, false},
        {PHYSICS_STATE_GROUND_ANIMATION, true, false},  {PHYSICS_STATE_TELEPORTING, true, false},
    };
    for (const Case& c : cases) {
        Board(c.overTheRail);
        ASSERT_EQ(collision->GetNearbyPrimitives().mNumResults > 0, c.overTheRail);
        // From the other set, so that each case shows a switch.
        if (c.grind) rig->board->RestoreMaterialsFromGrind();
        else rig->board->SetMaterialsForGrind();
        Step(c.state);
        EXPECT_EQ(OnGrindMaterials(), c.grind) << c.state << " over the rail " << c.overTheRail;
    }
}

TEST_F(GrindMaterialsTest, TheWipeoutGroundStateLeavesTheMaterialsAlone) {
    for (const bool grind : {true, false}) {
        if (grind) rig->board->SetMaterialsForGrind();
        else rig->board->RestoreMaterialsFromGrind();
        Board(true);
        Step(PHYSICS_STATE_WIPEOUT_GROUND);
        EXPECT_EQ(OnGrindMaterials(), grind);
    }
}

TEST_F(GrindMaterialsTest, ALandingFromAFlightAimedAtARailKeepsTheGrindSetOneStep) {
    Board(false);
    TrajectorySelectorTestAccess::SetTargetingGrind(*selector, true);
    Step(PHYSICS_STATE_KNOWN_AIR);
    EXPECT_FALSE(OnGrindMaterials()) << "no rail near yet";
    EXPECT_TRUE(materials->WasTargetingGrind());
    Step(PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_TRUE(OnGrindMaterials()) << "the landing step";
    EXPECT_FALSE(materials->WasTargetingGrind());
    Step(PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_FALSE(OnGrindMaterials()) << "one step only";

    // Only a known flight counts, and only one that aimed at a rail.
    struct Case {
        ePhysicsState flight;
        bool targeting;
    };
    for (const Case c : {Case{PHYSICS_STATE_PHYSICS_AIR, true}, Case{PHYSICS_STATE_KNOWN_AIR, false}}) {
        TrajectorySelectorTestAccess::SetTargetingGrind(*selector, c.targeting);
        Step(c.flight);
        Step(PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_FALSE(OnGrindMaterials()) << c.flight << " " << c.targeting;
    }
    // A wipeout in between keeps the flag for the step after it.
    TrajectorySelectorTestAccess::SetTargetingGrind(*selector, true);
    Step(PHYSICS_STATE_KNOWN_AIR);
    Step(PHYSICS_STATE_WIPEOUT_GROUND);
    EXPECT_TRUE(materials->WasTargetingGrind());
}

}  // namespace
