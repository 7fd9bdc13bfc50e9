// The demo disc's air-state tuning reaches the states through the schema's types.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physstates/PhysState_AirTuning.h"

namespace {

using namespace Vyk::Physics;

std::string DemoSources() {
    std::ifstream file(CORVALO_DEMO_SKATER_DB);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(AirTuningVault, TheDemoValuesAreOursAndReadFieldByField) {
    assets::test::StartOnce();
    std::string sources = DemoSources();
    ASSERT_FALSE(sources.empty()) << CORVALO_DEMO_SKATER_DB;
    std::string error;
    {
        // The demo disc holds our values, so a game with it flies as one without it.
        Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "air/data/db/", error);
        ASSERT_NE(vault, nullptr) << error;
        const AirFlightTuning a = AirFlightTuningFromAttributes();
        const AirFlightTuning& d = DefaultAirFlightTuning();
        EXPECT_EQ(a.mAirLandingAlignRate, d.mAirLandingAlignRate);
        EXPECT_EQ(a.mAirLandingAlignMaxAngle, d.mAirLandingAlignMaxAngle);
        EXPECT_EQ(a.mAirUseCOMCorrection, d.mAirUseCOMCorrection);
        EXPECT_EQ(a.mBodySpinSpeedScale, d.mBodySpinSpeedScale);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(a.mBodySpinRampGraph.mX[i], d.mBodySpinRampGraph.mX[i]) << i;
            EXPECT_FLOAT_EQ(a.mBodySpinRampGraph.mY[i], d.mBodySpinRampGraph.mY[i]) << i;
            EXPECT_FLOAT_EQ(a.mLandingSpeedKeepBySlopeGraph.mX[i], d.mLandingSpeedKeepBySlopeGraph.mX[i]) << i;
            EXPECT_FLOAT_EQ(a.mLandingSpeedKeepBySlopeGraph.mY[i], d.mLandingSpeedKeepBySlopeGraph.mY[i]) << i;
        }
        EXPECT_EQ(a.mLandingHeadingMinSpeed, d.mLandingHeadingMinSpeed);
        EXPECT_EQ(a.mFlipMinAirTime, d.mFlipMinAirTime);
        EXPECT_EQ(a.mFlipHoldTime, d.mFlipHoldTime);
        EXPECT_EQ(a.mSpinAlignMaxAngleDeg, d.mSpinAlignMaxAngleDeg);
        EXPECT_EQ(a.mMaxAutoBodySpinSpeed, d.mMaxAutoBodySpinSpeed);
        EXPECT_EQ(a.mSpinAlignSlowBand, d.mSpinAlignSlowBand);
        EXPECT_EQ(a.mMinFramesToLandForGrindAssist, d.mMinFramesToLandForGrindAssist);
        EXPECT_EQ(a.mTimeToBlendError, d.mTimeToBlendError);
        EXPECT_EQ(a.mBodyFlipTurns, d.mBodyFlipTurns);
        EXPECT_EQ(a.mUpdateDeckVolumesInAir, d.mUpdateDeckVolumesInAir);
        EXPECT_FLOAT_EQ(a.mMinUpVectorY, d.mMinUpVectorY);
        EXPECT_FLOAT_EQ(a.mAirFallingMaxAngle, d.mAirFallingMaxAngle);
        EXPECT_FLOAT_EQ(a.mTruckOffsetY, d.mTruckOffsetY);
        corvalo::test::UnloadVault(vault);
    }
    // One changed value of each type and class shows it is the vault's, not our default.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = sources.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        sources.replace(at, from.size(), to);
    };
    replace("kTimeToBlendError = 0.25", "kTimeToBlendError = 0.5");
    replace("AirUseCOMCorrection = false", "AirUseCOMCorrection = true");
    replace("BodyFlipTurns = 1", "BodyFlipTurns = 2");
    replace("UpdateDeckVolumesInAir = 1", "UpdateDeckVolumesInAir = 0");
    replace("kMinUpVectorY = -0.2", "kMinUpVectorY = -0.5");
    Attrib::Vault* vault = corvalo::test::LoadVaultFromSources(CORVALO_ATTRIB_SCHEMA, sources, "air2/data/db/", error);
    ASSERT_NE(vault, nullptr) << error;
    const AirFlightTuning a = AirFlightTuningFromAttributes();
    EXPECT_EQ(a.mTimeToBlendError, 0.5f);
    EXPECT_TRUE(a.mAirUseCOMCorrection);
    EXPECT_EQ(a.mBodyFlipTurns, 2.0f);
    EXPECT_EQ(a.mUpdateDeckVolumesInAir, 0);
    EXPECT_EQ(a.mMinUpVectorY, -0.5f);
    corvalo::test::UnloadVault(vault);
    // Without a vault, ours.
    EXPECT_EQ(AirFlightTuningFromAttributes().mTimeToBlendError, DefaultAirFlightTuning().mTimeToBlendError);
}

}  // namespace
