// The wipeout and air-state tuning read from vaults our writer builds: the skitching scale by its
// own key, present and absent.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physsystems/Wipeout.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Physics;

const char* const kWithScalar =
    "collection physics_wipeout default\n  GroundDeckAccY = 12.5\n  kDeckAccSkitchScalar = 3.25\n"
    "  DangerZoneAirDelaySteps = 7\n  LandingAngleBySpeedGraph = floats 0 0 0 0 0 1 2 3 4 5 6 7 0 0.1 0.2 0.3 0.4 0.5 0.6 1\n"
    "end\n"
    "collection physics_airstates default\n  AirWheelHeightHigh = 0.2\n  AirWheelHeightLow = 0.05\n  AirNoWheelTime = 0.15\nend\n";
const char* const kWithoutScalar = "collection physics_wipeout default\n  GroundDeckAccY = 12.5\nend\n";

class WipeoutVaultTest : public assets::test::TuningVaultTest {};

TEST_F(WipeoutVaultTest, TheSkitchScaleAndTheChecksComeFromTheVault) {
    Load(kWithScalar, "wipeout/with/data/db/");
    EXPECT_EQ(DeckAccSkitchScalarKey(), Attrib::StringToKey("kDeckAccSkitchScalar"));
    const WipeoutTuning t = WipeoutTuningFromAttributes();
    EXPECT_FLOAT_EQ(t.mDeckAccSkitchScalar, 3.25f);
    EXPECT_FLOAT_EQ(t.mGroundDeckAccY, 12.5f);
    EXPECT_EQ(t.mDangerZoneAirDelaySteps, 7);
    EXPECT_FLOAT_EQ(t.mLandingAngleBySpeedGraph.Evaluate(7.0f), 1.0f);
    EXPECT_FLOAT_EQ(t.mLandingAngleBySpeedGraph.Evaluate(1.5f), 0.15f);
    EXPECT_FLOAT_EQ(t.mGroundDeckAccXZ, 0.0f);  // a field the collection lacks reads 0
    const AirStatesTuning a = AirStatesTuningFromAttributes();
    EXPECT_FLOAT_EQ(a.mAirWheelHeightHigh, 0.2f);
    EXPECT_FLOAT_EQ(a.mAirWheelHeightLow, 0.05f);
    EXPECT_FLOAT_EQ(a.mAirNoWheelTime, 0.15f);
}

// Read from the default data the scale would be 0 and every deck touch while skitching a wipeout.
TEST_F(WipeoutVaultTest, AnAbsentSkitchScaleScalesByOne) {
    Load(kWithoutScalar, "wipeout/without/data/db/");
    const WipeoutTuning t = WipeoutTuningFromAttributes();
    EXPECT_FLOAT_EQ(t.mGroundDeckAccY, 12.5f);
    EXPECT_FLOAT_EQ(t.mDeckAccSkitchScalar, 1.0f);
}

// The demo disc carries our values, the skitching scale among them.
TEST_F(WipeoutVaultTest, TheDemoDiscHoldsOurValues) {
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    const std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Load(sources.c_str(), "wipeout/demo/data/db/");
    const WipeoutTuning read = WipeoutTuningFromAttributes();
    const WipeoutTuning& ours = DefaultWipeoutTuning();
    static_assert(sizeof(WipeoutTuning) % 4 == 0);
    for (size_t i = 0; i < sizeof read / 4; ++i) {
        float a, b;
        std::memcpy(&a, reinterpret_cast<const char*>(&read) + 4 * i, 4);
        std::memcpy(&b, reinterpret_cast<const char*>(&ours) + 4 * i, 4);
        EXPECT_FLOAT_EQ(a, b) << "word " << i;  // the graph and the one integer too
    }
    EXPECT_FLOAT_EQ(read.mDeckAccSkitchScalar, 2.5f);
    const AirStatesTuning air = AirStatesTuningFromAttributes();
    EXPECT_FLOAT_EQ(air.mAirWheelHeightHigh, DefaultAirStatesTuning().mAirWheelHeightHigh);
    EXPECT_FLOAT_EQ(air.mAirWheelHeightLow, DefaultAirStatesTuning().mAirWheelHeightLow);
    EXPECT_FLOAT_EQ(air.mAirNoWheelTime, DefaultAirStatesTuning().mAirNoWheelTime);
}

}  // namespace
