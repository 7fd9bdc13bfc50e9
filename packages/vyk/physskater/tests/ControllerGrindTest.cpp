// The controller with the grind manager and the five grind states over the skate test level's
// rail, loaded into the rail database by the game asset manager.

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <memory>
#include <vector>

#include "packages/vyk/physsystems/tests/GrindTestSupport.h"
#include "physskater/tests/ControllerRig.h"
#include "physsystems/GrindManager.h"

namespace {

using namespace controllertest;
namespace level = corvalo::tools::level;

class ControllerGrindTest : public grindtest::GrindLevelTest {
protected:
    void SetUp() override {
        GrindLevelTest::SetUp();
        r = std::make_unique<ControllerRig>();
    }
    void TearDown() override {
        r.reset();
        GrindLevelTest::TearDown();
    }
    std::unique_ptr<ControllerRig> r;
};

// The board put down on the rail, rolling along it: the controller's grind manager finds the
// rail in its input phase, the state changer starts the 50-50 and the controller runs the object
// in its slot, whose output says it grinds the level's rail.
TEST_F(ControllerGrindTest, AGrindStartsThroughTheController) {
    r->Steps(2);
    ASSERT_EQ(r->State(), PHYSICS_STATE_PHYSICS_GROUND);
    Skateboard& board = *r->controller->GetSkateboard();
    board.TeleportReset(grindtest::DeckPose(Vec3(1, 0, 0), Vec3(0, 1, 0),
                                            Vec3(0.0f, level::kSkateRailHeight + 0.03f, level::kSkateRailZ)));
    board.SetVelocity(Vec3(3, 0, 0));
    r->Step();
    const GrindInvestigation& g = r->In().mGrindInvestigation;
    ASSERT_TRUE(g.mIsGrindPossible);
    EXPECT_EQ(r->State(), PHYSICS_STATE_GRIND_5050);
    EXPECT_EQ(r->controller->GetPhysicsState(), r->controller->GetStateObject(PHYSICS_STATE_GRIND_5050));
    const PhysOut_Grinds& o = *r->Out().mGrinds;
    EXPECT_TRUE(o.mIsGrinding);
    EXPECT_EQ(o.mGrindSubstate, GRIND_SUBSTATE_CONTACT);
    EXPECT_EQ(o.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(o.mGrindPathedGuid, g.mGrindPrimitive.mSplineGuid);
    EXPECT_NEAR(o.mGrindPosition.z, level::kSkateRailZ, 0.05f);
    EXPECT_STREQ(r->controller->GetPhysicsState()->GetTypeString(), "Grind 5050 Contact");
    EXPECT_TRUE(OutputFinite(r->Out()));
}

}  // namespace
