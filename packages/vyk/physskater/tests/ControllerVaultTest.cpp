// The controller with a vault loaded: the demo vault's values (the scripted ride holds with them)
// and a vault whose every class is present with nothing in it, so every tuning value reads 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "physskater/tests/ControllerRig.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace controllertest {
namespace {

class ControllerVaultTest : public assets::test::TuningVaultTest {};

// The level's mixed script: pushes, turns, a held jump and a bail.
void Ride(ControllerRig& r, int steps) {
    static const Attributes push{Push()}, turn{Value("Turn", 0.5f), Value("RawTurn", 0.5f)}, jump{Flag("jump")},
        bail{Flag("Wipeout")}, none;
    for (int i = 0; i < steps; ++i) {
        const int at = r.steps;
        const Attributes& a = at < 120 ? push : at < 180 ? turn : (at >= 200 && at < 220) ? jump : at == 300 ? bail : none;
        r.script.mTrajectoryStep = at < 120 ? Vec3{0.0f, 0.0f, 0.1f} : Vec3{0.0f, 0.0f, 0.0f};
        r.Step(a);
        ASSERT_TRUE(OutputFinite(r.Out())) << at;
    }
}

TEST_F(ControllerVaultTest, WithEveryValueZeroSixHundredStepsGiveNoNaN) {
    const std::string sources = EmptyCollections();
    ASSERT_NE(sources.find("collection physics_heading default"), std::string::npos);
    Load(sources, "controller/zero/data/db/");
    ControllerRig r;
    ASSERT_TRUE(r.controller->HasBody());
    Ride(r, 600);
    r.In().mZSpeed = 5.0f;
    EXPECT_EQ(r.controller->CalculateHeadingAdjustFactor(), 0.0f) << "the zero graphs and range were read";
}

TEST_F(ControllerVaultTest, TheDemoVaultRidesTheScript) {
    Load(ReadText(CORVALO_DEMO_VAULT_SOURCE), "controller/demo/data/db/");
    ControllerRig r;
    const float plane = r.world.SpawnTransform().wAxis.y;
    r.Steps(2);
    const float rest = r.Deck().wAxis.y - plane;
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.1f};
    r.Steps(118, {Push()});
    EXPECT_EQ(r.State(), PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_GT(r.Out().mSkateboardMotion->mDeckSpeed, 3.0f);
    EXPECT_NEAR(r.Deck().wAxis.y - plane, rest, 0.02f);
    r.script.mTrajectoryStep = {0.0f, 0.0f, 0.0f};
    const Mat before = r.Deck();
    r.Steps(60, {Value("Turn", 0.5f), Value("RawTurn", 0.5f)});
    const Mat after = r.Deck();
    const float turned = std::acos(std::clamp(before.zAxis.x * after.zAxis.x + before.zAxis.z * after.zAxis.z, -1.0f, 1.0f));
    EXPECT_GT(turned, 20.0f * 3.14159265f / 180.0f);
    Ride(r, 300);
}

}  // namespace
}  // namespace controllertest
