// The balance and engagement tuning read from vaults our writer builds, with values present and
// absent, and the demo disc's.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "physsystems/GrindBalance.h"
#include "physsystems/GrindEngagement.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Physics;

const char* const kSet =
    "collection physics_grinds default\n"
    "  ExitTiltGraph = floats 0 0 0 0 0 1 2 3 4 5 6 7 0 10 20 30 40 50 60 70\n"
    "  GroundEngageGraph = floats 0 0 0 0 -1 0 1 2 0.1 0.2 0.3 0.4\n"
    "end\n"
    "collection physics_wipeout default\n  GrindImpactWipeoutSpeed = 4.5\nend\n";
const char* const kWithout = "collection physics_grinds default\n  BoardTestTop = 0.05\nend\n"
                             "collection physics_wipeout default\n  GroundDeckAccY = 12.5\nend\n";

class GrindTuningVaultTest : public assets::test::TuningVaultTest {};

TEST_F(GrindTuningVaultTest, TheLeanAndTheEngagementComeFromTheVault) {
    Load(kSet, "grindtuning/set/data/db/");
    const GrindBalanceTuning b = GrindBalanceTuningFromAttributes();
    EXPECT_FLOAT_EQ(b.mExitTiltGraph.Evaluate(2.5f), 25.0f);
    EXPECT_FLOAT_EQ(b.mExitTiltGraph.Evaluate(9.0f), 70.0f);
    const GrindEngagementTuning e = GrindEngagementTuningFromAttributes();
    EXPECT_FLOAT_EQ(e.mGroundEngageGraph.Evaluate(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(e.mGroundEngageGraph.Evaluate(-3.0f), 0.1f);
    EXPECT_FLOAT_EQ(e.mGrindImpactWipeoutSpeed, 4.5f);
}

// The default data's zeros would make every grind start a wipeout and no ledge ever lean.
TEST_F(GrindTuningVaultTest, ValuesTheCollectionsLackAreOurs) {
    Load(kWithout, "grindtuning/without/data/db/");
    const GrindEngagementTuning e = GrindEngagementTuningFromAttributes();
    EXPECT_EQ(e.mGrindImpactWipeoutSpeed, DefaultGrindEngagementTuning().mGrindImpactWipeoutSpeed);
    EXPECT_GT(e.mGrindImpactWipeoutSpeed, 0.0f);
    for (float x : {-1.0f, 0.25f, 0.75f, 1.0f})
        EXPECT_EQ(e.mGroundEngageGraph.Evaluate(x), DefaultGrindEngagementTuning().mGroundEngageGraph.Evaluate(x));
    const GrindBalanceTuning b = GrindBalanceTuningFromAttributes();
    for (float t : {0.0f, 1.2f, 3.3f, 10.0f})
        EXPECT_EQ(b.mExitTiltGraph.Evaluate(t), DefaultGrindBalanceTuning().mExitTiltGraph.Evaluate(t));
}

TEST_F(GrindTuningVaultTest, TheDemoDiscHoldsOurValues) {
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    const std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Load(sources.c_str(), "grindtuning/demo/data/db/");
    const GrindBalanceTuning b = GrindBalanceTuningFromAttributes();
    const GrindBalanceTuning& ob = DefaultGrindBalanceTuning();
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(b.mExitTiltGraph.mX[i], ob.mExitTiltGraph.mX[i]) << i;
        EXPECT_FLOAT_EQ(b.mExitTiltGraph.mY[i], ob.mExitTiltGraph.mY[i]) << i;
    }
    const GrindEngagementTuning e = GrindEngagementTuningFromAttributes();
    const GrindEngagementTuning& oe = DefaultGrindEngagementTuning();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(e.mGroundEngageGraph.mX[i], oe.mGroundEngageGraph.mX[i]) << i;
        EXPECT_FLOAT_EQ(e.mGroundEngageGraph.mY[i], oe.mGroundEngageGraph.mY[i]) << i;
    }
    EXPECT_FLOAT_EQ(e.mGrindImpactWipeoutSpeed, oe.mGrindImpactWipeoutSpeed);
}

}  // namespace
