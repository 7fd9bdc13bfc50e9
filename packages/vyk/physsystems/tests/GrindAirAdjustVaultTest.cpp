// The grind air adjustment's tuning read from vaults our writer builds: physics_grinds_air with
// the deck and truck sizes of physicsdeck and physicstrucks.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/assets/tests/TuningVaultTest.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindAirAdjust.h"
#include "scaffold/GlobalAttributeCollection.h"

namespace {

using namespace Vyk::Physics;

const char* const kFull =
    "collection physics_grinds_air default\n  KickOffsetScale = 0.4\n  AirAdjustLift = 1.5\n  FramesToTest = 8\n"
    "  MaxTotalOffset = 0.3\n  MaxOffsetPerFrame = 0.05\n  MaxAngleStep = 4\n  ReachFactors = [1.1, 1.6, 0.9, 0.7]\n"
    "  AngleAssistFactors = [0.2, 0.3, 0.4, 0.6]\n  AngleRanges = [31, 36, 21, 22]\nend\n"
    "collection physicsdeck default\n  DeckFlatLength = 0.55\n  DeckKickLength = 0.16\n  DeckKickAngle = 22\nend\n"
    "collection physicstrucks default\n  TruckOffset = -0.04\n  TruckHeight = -0.06\nend\n";
// Fields the collections lack, and arrays shorter than four, keep our values.
const char* const kPartial =
    "collection physics_grinds_air default\n  FramesToTest = 40\n  ReachFactors = [2.0, 3.0]\nend\n"
    "collection physicstrucks default\n  TruckHeight = -0.07\nend\n";

class GrindAirAdjustVaultTest : public assets::test::TuningVaultTest {};

TEST_F(GrindAirAdjustVaultTest, EveryValueComesFromTheVault) {
    Load(kFull, "grindair/full/data/db/");
    const GrindAirAdjustTuning t = GrindAirAdjustTuningFromAttributes();
    EXPECT_FLOAT_EQ(t.mKickOffsetScale, 0.4f);
    EXPECT_FLOAT_EQ(t.mAirAdjustLift, 1.5f);
    EXPECT_EQ(t.mFramesToTest, 8);
    EXPECT_FLOAT_EQ(t.mMaxTotalOffset, 0.3f);
    EXPECT_FLOAT_EQ(t.mMaxOffsetPerFrame, 0.05f);
    EXPECT_FLOAT_EQ(t.mMaxAngleStep, 4.0f);
    const float reach[4] = {1.1f, 1.6f, 0.9f, 0.7f}, assist[4] = {0.2f, 0.3f, 0.4f, 0.6f}, ranges[4] = {31, 36, 21, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(t.mReachFactors[i], reach[i]) << i;
        EXPECT_FLOAT_EQ(t.mAngleAssistFactors[i], assist[i]) << i;
        EXPECT_FLOAT_EQ(t.mAngleRanges[i], ranges[i]) << i;
    }
    EXPECT_FLOAT_EQ(t.mDeckFlatLength, 0.55f);
    EXPECT_FLOAT_EQ(t.mDeckKickLength, 0.16f);
    EXPECT_FLOAT_EQ(t.mDeckKickAngle, 22.0f);
    EXPECT_FLOAT_EQ(t.mTruckOffset, -0.04f);
    EXPECT_FLOAT_EQ(t.mTruckHeight, -0.06f);

    // Built without a tuning record, the adjustment takes its targets from the vault.
    const ProcessedPhysIn in;
    const GrindAirAdjust a(nullptr, &in);
    EXPECT_EQ(a.GetNumFramesToTest(), 8);
    EXPECT_FLOAT_EQ(a.GetTargets(GRIND_AIR_BOARDSLIDE).mMaxDistance, (0.275f - 0.04f) * 1.6f);
    EXPECT_FLOAT_EQ(a.GetTargets(GRIND_AIR_5_0_BACK).mAngleAssistFactor, 0.6f);
    EXPECT_FLOAT_EQ(a.GetOffsetPos(GRIND_AIR_CONTACT_BACK_TRUCK).y, -0.06f);
}

TEST_F(GrindAirAdjustVaultTest, WhatTheVaultLacksStaysOurs) {
    Load(kPartial, "grindair/partial/data/db/");
    const GrindAirAdjustTuning t = GrindAirAdjustTuningFromAttributes();
    const GrindAirAdjustTuning& ours = DefaultGrindAirAdjustTuning();
    EXPECT_EQ(t.mFramesToTest, 40);
    EXPECT_FLOAT_EQ(t.mReachFactors[0], 2.0f);
    EXPECT_FLOAT_EQ(t.mReachFactors[1], 3.0f);
    EXPECT_FLOAT_EQ(t.mReachFactors[2], ours.mReachFactors[2]);
    EXPECT_FLOAT_EQ(t.mReachFactors[3], ours.mReachFactors[3]);
    EXPECT_FLOAT_EQ(t.mMaxTotalOffset, ours.mMaxTotalOffset);
    EXPECT_FLOAT_EQ(t.mDeckKickAngle, ours.mDeckKickAngle);
    EXPECT_FLOAT_EQ(t.mTruckOffset, ours.mTruckOffset);
    EXPECT_FLOAT_EQ(t.mTruckHeight, -0.07f);
    // More frames than the prediction holds are cut to what it holds.
    const ProcessedPhysIn in;
    const GrindAirAdjust a(nullptr, &in);
    EXPECT_EQ(a.GetNumFramesToTest(), GrindAirAdjust::kMaxFramesToTest);
}

// The demo disc carries our values.
TEST_F(GrindAirAdjustVaultTest, TheDemoDiscHoldsOurValues) {
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    ASSERT_TRUE(file) << CORVALO_DEMO_SKATER_DB;
    const std::string sources((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Load(sources.c_str(), "grindair/demo/data/db/");
    const GrindAirAdjustTuning read = GrindAirAdjustTuningFromAttributes();
    const GrindAirAdjustTuning& ours = DefaultGrindAirAdjustTuning();
    static_assert(sizeof(GrindAirAdjustTuning) % 4 == 0);
    for (size_t i = 0; i < sizeof read / 4; ++i) {
        uint32_t a, b;
        std::memcpy(&a, reinterpret_cast<const char*>(&read) + 4 * i, 4);
        std::memcpy(&b, reinterpret_cast<const char*>(&ours) + 4 * i, 4);
        EXPECT_EQ(a, b) << "word " << i;
    }
}

}  // namespace
