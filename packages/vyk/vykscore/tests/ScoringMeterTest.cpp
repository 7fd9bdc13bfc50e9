#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ScoringFixture.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoringMeter.h"

namespace {

using namespace Vyk::Score;
using Vyk::Physics::PhysOut;
using Vec3 = zt::math::fpu::Vector3Template<float>;

// Rates of 60 points a second drain one point a step at fraction 1. The tiers climb at 100, 300
// and 600 points; a sequence above 250 points sets its tier even when that is lower.
constexpr const char* kTuning = R"(collection scoring2_general default
  LineTimerPointsPerSecond = 60
  LineTimerMaxPoints = 1000
  MomentumPointsPerSecond = 60
  MomentumMaxPoints = 5000
  MomentumTier1Threshold = 100
  MomentumTier1Multiplier = 2
  MomentumTier2Threshold = 300
  MomentumTier2Multiplier = 3
  MomentumTier3Threshold = 600
  MomentumTier3Multiplier = 4
  MomentumReplaceAbovePoints = 250
end
)";

// Rates that are not positive finite numbers, and a maximum that caps nothing.
constexpr const char* kBadTuning = R"(collection scoring2_general default
  LineTimerPointsPerSecond = nan
  LineTimerMaxPoints = nan
  MomentumPointsPerSecond = 1e-45
  MomentumMaxPoints = inf
end
)";

// A maximum below zero.
constexpr const char* kNegativeTuning = R"(collection scoring2_general default
  LineTimerPointsPerSecond = 60
  LineTimerMaxPoints = -5
  MomentumPointsPerSecond = 60
  MomentumMaxPoints = 5000
end
)";

class ScoringMeterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = new scoring_test::FixtureVault(kTuning, "meters"); }
    static void TearDownTestSuite() {
        delete sVault;
        sVault = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sVault->Loaded());
        mPhysOut = std::make_unique<PhysOut>();
        ASSERT_NE(mPhysOut->mPhysics, nullptr);
    }

    static scoring_test::FixtureVault* sVault;
    std::unique_ptr<PhysOut> mPhysOut;
};
scoring_test::FixtureVault* ScoringMeterTest::sVault = nullptr;

TEST_F(ScoringMeterTest, AMeterAtZeroNeitherDrainsNorReachesZeroAgain) {
    LineTimer timer(mPhysOut.get());
    EXPECT_FLOAT_EQ(timer.GetPointsPerSecond(), 60.0f);
    timer.StokeWithPoints(1.5f);
    EXPECT_FALSE(timer.Decriment(1.0f, false));
    EXPECT_FLOAT_EQ(timer.GetPoints(), 0.5f);
    EXPECT_FALSE(timer.JustReachedZero());
    EXPECT_FALSE(timer.Decriment(1.0f, false));
    EXPECT_EQ(timer.GetPoints(), 0.0f);
    EXPECT_TRUE(timer.JustReachedZero());
    EXPECT_FALSE(timer.Decriment(1.0f, false));
    EXPECT_EQ(timer.GetPoints(), 0.0f);
    EXPECT_FALSE(timer.JustReachedZero());
    EXPECT_EQ(timer.GetSecondsRemaining(), 0.0f);
}

TEST_F(ScoringMeterTest, AHeldLineTimerStopsJustAboveOnePoint) {
    LineTimer timer(mPhysOut.get());
    timer.StokeWithPoints(1.5f);
    int drained = 0;
    while (!timer.Decriment(0.1f, true)) {
        ASSERT_LT(++drained, 10);
        EXPECT_FALSE(timer.JustReachedZero());
    }
    EXPECT_EQ(drained, 4);  // 1.4, 1.3, 1.2, 1.1: the next step would pass below 1.001
    const float held = timer.GetPoints();
    EXPECT_NEAR(held, 1.1f, 1e-4f);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(timer.Decriment(0.1f, true));
    EXPECT_EQ(timer.GetPoints(), held);
    EXPECT_FALSE(timer.Decriment(0.1f, false));  // let go, it drains on
    EXPECT_LT(timer.GetPoints(), 1.001f);
}

TEST_F(ScoringMeterTest, StokingStopsAtTheMaximumAndSecondsFollowTheRate) {
    LineTimer timer(mPhysOut.get());
    timer.StokeWithPoints(600.0f);
    EXPECT_FLOAT_EQ(timer.GetSecondsRemaining(), 10.0f);
    timer.StokeWithPoints(600.0f);
    EXPECT_EQ(timer.GetPoints(), 1000.0f);
    timer.StokeWithPoints(std::numeric_limits<float>::infinity());
    timer.StokeWithPoints(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(timer.GetPoints(), 1000.0f);
    mPhysOut->mPhysics->mTimestep = 0.5f;  // the drain follows the step just simulated
    timer.Decriment(1.0f, false);
    EXPECT_EQ(timer.GetPoints(), 970.0f);
    timer.Reset();
    EXPECT_EQ(timer.GetPoints(), 0.0f);
}

TEST_F(ScoringMeterTest, TheMultiplierOnlyRisesUnlessASequencePassesTheReplaceMark) {
    MomentumMeter meter(mPhysOut.get());
    EXPECT_EQ(meter.GetMultiplier(), 1.0f);
    const auto drainAll = [&] { meter.Decriment(1e6f, false); };
    struct Step {
        float points;
        bool drainFirst;
        float multiplier;
    };
    const Step steps[] = {
        {50.0f, false, 1.0f},   // 50: below every tier
        {100.0f, false, 2.0f},  // 150: tier 1
        {200.0f, false, 3.0f},  // 350: tier 2
        {300.0f, false, 4.0f},  // 650: tier 3
        {200.0f, true, 4.0f},   // 200: tier 1 does not lower it
        {260.0f, true, 2.0f},   // 260: tier 1, and above 250 points it replaces
        {50.0f, false, 3.0f},   // 310: tier 2 rises again
        {40.0f, true, 3.0f},    // 40: no tier, kept
    };
    for (const Step& s : steps) {
        if (s.drainFirst) drainAll();
        meter.EndSequence(s.points);
        EXPECT_EQ(meter.GetMultiplier(), s.multiplier) << "after " << s.points;
    }
    meter.EndLine();
    EXPECT_EQ(meter.GetMultiplier(), 1.0f);
    meter.EndSequence(700.0f);
    meter.Reset();
    EXPECT_EQ(meter.GetMultiplier(), 1.0f);
    EXPECT_EQ(meter.GetPoints(), 0.0f);
}

class BadTuningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = new scoring_test::FixtureVault(kBadTuning, "badmeters"); }
    static void TearDownTestSuite() {
        delete sVault;
        sVault = nullptr;
    }
    static scoring_test::FixtureVault* sVault;
};
scoring_test::FixtureVault* BadTuningTest::sVault = nullptr;

TEST_F(BadTuningTest, RatesThatAreNotPositiveGiveNoSecondsAndNoNaN) {
    ASSERT_TRUE(sVault->Loaded());
    PhysOut physOut;
    LineTimer timer(&physOut);
    MomentumMeter meter(&physOut);
    timer.StokeWithPoints(100.0f);
    meter.StokeWithPoints(100.0f);
    EXPECT_EQ(timer.GetPoints(), 100.0f);  // a NaN maximum caps nothing
    EXPECT_EQ(timer.GetSecondsRemaining(), 0.0f);
    EXPECT_EQ(meter.GetSecondsRemaining(), 0.0f);  // 100 / 1e-45 is no finite number of seconds
    for (int i = 0; i < 3; ++i) {
        timer.Decriment(1.0f, false);
        meter.Decriment(1.0f, false);
        meter.Decriment(std::numeric_limits<float>::quiet_NaN(), false);
    }
    EXPECT_EQ(timer.GetPoints(), 100.0f);
    EXPECT_TRUE(std::isfinite(meter.GetPoints()));
    meter.EndSequence(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(meter.GetPoints()));
    EXPECT_TRUE(std::isfinite(meter.GetMultiplier()));
}

TEST_F(ScoringMeterTest, GlobalMetricsCountVehiclesBelowTheSkater) {
    PhysOut& physOut = *mPhysOut;
    GlobalMetrics metrics(&physOut);
    Vyk::Physics::PhysOutConditionerExternalInput input;
    input.mTick = 7;
    input.mVisualTick = 8;
    input.mLastFrameNumberWritten = 9;
    Vyk::Physics::NearbyVehicleData car;
    car.mTransform.wAxis.Set(10.0f, 0.0f, 0.0f);
    car.mLength = 4.0f;  // along z
    car.mWidth = 2.0f;   // along x
    struct Case {
        Vec3 deck;
        bool over;
    };
    const Case cases[] = {
        {{10.0f, 0.51f, 0.0f}, false},  // level with the raised origin
        {{10.0f, 0.52f, 0.0f}, true},
        {{10.0f, 3.0f, 1.9f}, true},
        {{10.0f, 3.0f, 2.0f}, false},  // half the length away
        {{10.9f, 3.0f, 0.0f}, true},
        {{11.0f, 3.0f, 0.0f}, false},  // half the width away
        {{10.0f, -1.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        physOut.mSkateboardReckoning->mDeckPosition = c.deck;
        input.mNearbyVehicles[0] = car;
        input.mNearbyVehicleCount = 1;
        metrics.DigestExternalInput(input);
        metrics.FillPhysOut();
        EXPECT_EQ(physOut.mScoring2->mIsOverVehicle, c.over) << c.deck.x << " " << c.deck.y << " " << c.deck.z;
    }
    EXPECT_EQ(metrics.mTick, 7u);
    EXPECT_EQ(metrics.mVisualTick, 8u);
    EXPECT_EQ(metrics.mLastFrameNumberWritten, 9u);

    // A vehicle turned a quarter about its up axis: its length lies along x.
    car.mTransform.xAxis.Set(0.0f, 0.0f, -1.0f);
    car.mTransform.zAxis.Set(1.0f, 0.0f, 0.0f);
    input.mNearbyVehicles[0] = car;
    physOut.mSkateboardReckoning->mDeckPosition.Set(11.5f, 2.0f, 0.0f);
    metrics.DigestExternalInput(input);
    EXPECT_EQ(metrics.mOverVehicleCount, 1u);

    for (auto& v : input.mNearbyVehicles) v = car;
    input.mNearbyVehicleCount = 1000;  // the challenge layer's count is held to the eight entries
    metrics.DigestExternalInput(input);
    EXPECT_EQ(metrics.mOverVehicleCount, 8u);
}

TEST_F(ScoringMeterTest, GlobalMetricsCountPedestriansBelowTheSkater) {
    PhysOut& physOut = *mPhysOut;
    GlobalMetrics metrics(&physOut);
    Vyk::Physics::PhysOutConditionerExternalInput input;
    struct Case {
        Vec3 deck, leg, torso;
        bool over;
    };
    const Case cases[] = {
        {{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, true},    // over
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false},  // under
        {{0.6f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false},   // out of reach
        {{0.0f, 2.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, true},    // the torso, when the legs are away
    };
    for (const Case& c : cases) {
        physOut.mSkateboardReckoning->mDeckPosition = c.deck;
        input.mNearbyPedestrians[0].mLegPos = c.leg;
        input.mNearbyPedestrians[0].mTorsoPos = c.torso;
        input.mNearbyPedestrianCount = 1;
        metrics.DigestExternalInput(input);
        metrics.FillPhysOut();
        EXPECT_EQ(physOut.mScoring2->mIsOverPedestrian, c.over) << c.deck.x << " " << c.deck.y;
    }
    using GM = GlobalMetrics;
    EXPECT_EQ(GM::IsSkaterOverOrUnderPoint({0.5f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f), GM::eOutOfReach);
    EXPECT_EQ(GM::IsSkaterOverOrUnderPoint({0.3f, 1.0f, 0.3f}, {0.0f, 0.0f, 0.0f}, 0.5f), GM::eOver);
    EXPECT_EQ(GM::IsSkaterOverOrUnderPoint({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f), GM::eUnder);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(GM::IsSkaterOverOrUnderPoint({nan, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.5f), GM::eOutOfReach);
    input.mNearbyPedestrians[0] = {};
    for (auto& p : input.mNearbyPedestrians) p.mLegPos.Set(0.0f, 1.0f, 0.0f);
    input.mNearbyPedestrianCount = 9;
    metrics.DigestExternalInput(input);
    EXPECT_EQ(metrics.mOverPedestrianCount, 8u);
}

TEST_F(ScoringMeterTest, TakeoffNormalFollowsTheGroundOrTheGrind) {
    PhysOut& physOut = *mPhysOut;
    GlobalMetrics metrics(&physOut);
    physOut.mGround->mGroundUpVector.Set(0.0f, 0.8f, 0.6f);
    physOut.mGrinds->mGrindNormal.Set(0.6f, 0.8f, 0.0f);
    struct Case {
        Vyk::Physics::ePhysicsCategory category;
        Vec3 normal;
    };
    const Case cases[] = {
        {Vyk::Physics::PHYSICS_CATEGORY_GROUND, {0.0f, 0.8f, 0.6f}},
        {Vyk::Physics::PHYSICS_CATEGORY_GRIND, {0.6f, 0.8f, 0.0f}},
        {Vyk::Physics::PHYSICS_CATEGORY_AIR, {0.0f, 1.0f, 0.0f}},
        {Vyk::Physics::PHYSICS_CATEGORY_INVALID, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        physOut.mState->mPhysicsStateCategory = c.category;
        metrics.Update();
        EXPECT_EQ(metrics.mTakeoffNormal, c.normal) << c.category;
    }
    metrics.mTakeoffNormal.Set(1.0f, 0.0f, 0.0f);
    metrics.Reset();
    EXPECT_EQ(metrics.mTakeoffNormal, Vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(ScoringMeterTest, ResettingTheRecordRestoresTheScoringSection) {
    PhysOut& physOut = *mPhysOut;
    Vyk::Physics::PhysOut_Scoring2& s = *physOut.mScoring2;
    s.mLineScore = 5;
    s.mMomentumMeterMultiplier = 3.0f;
    s.mRawScorableID = eScorableID_kickflip;
    s.mJustFinishedGrindLocalGuid = 4;
    s.mTricksEnded.Add(Scorable());
    s.mTricksInCurrentSequence.Accumulate(eScorableID_kickflip, 3);
    s.mCurrentSequencePatternMatches.DidMatch[1] = true;
    s.mHoM_BoneData.mBones[4].mDamageLevel = HoM::eDamageLevel_Sprain;
    s.mAirFinishedData.mWipedOut = true;
    physOut.mPhysics->mTimestep = 0.5f;
    physOut.mFiltered->mGrindScorableID = eScorableID_bs_50_50;
    physOut.Reset();
    EXPECT_EQ(s.mLineScore, 0);
    EXPECT_EQ(s.mMomentumMeterMultiplier, 1.0f);
    EXPECT_EQ(s.mRawScorableID, eScorableID_INVALID);
    EXPECT_EQ(s.mRawFinishedPowerslide, eScorableID_INVALID);
    EXPECT_EQ(s.mJustFinishedGrindLocalGuid, ~0ull);
    EXPECT_EQ(s.mTricksEnded.Size(), 0);
    EXPECT_EQ(s.mTricksInCurrentSequence.Get(eScorableID_kickflip), 0);
    EXPECT_FALSE(s.mCurrentSequencePatternMatches.DidMatch[1]);
    EXPECT_EQ(s.mHoM_BoneData.mBones[4].mDamageLevel, HoM::eDamageLevel_Invalid);
    EXPECT_FALSE(s.mAirFinishedData.mWipedOut);
    EXPECT_FLOAT_EQ(physOut.mPhysics->mTimestep, 1.0f / 60.0f);
    EXPECT_EQ(physOut.mFiltered->mGrindScorableID, eScorableID_INVALID);
    EXPECT_EQ(physOut.mFiltered->mGrindPathedGuid, ~0ull);
}

class NegativeTuningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = new scoring_test::FixtureVault(kNegativeTuning, "negativemeters"); }
    static void TearDownTestSuite() {
        delete sVault;
        sVault = nullptr;
    }
    static scoring_test::FixtureVault* sVault;
};
scoring_test::FixtureVault* NegativeTuningTest::sVault = nullptr;

TEST_F(NegativeTuningTest, NoMeterGoesBelowZeroPoints) {
    ASSERT_TRUE(sVault->Loaded());
    PhysOut physOut;
    physOut.mPhysics->mTimestep = 1.0f / 60.0f;
    LineTimer timer(&physOut);
    MomentumMeter meter(&physOut);
    timer.StokeWithPoints(100.0f);
    EXPECT_EQ(timer.GetPoints(), 0.0f) << "a maximum below zero";
    meter.StokeWithPoints(100.0f);
    meter.StokeWithPoints(-250.0f);
    EXPECT_EQ(meter.GetPoints(), 0.0f) << "an award below zero";
    meter.StokeWithPoints(100.0f);
    meter.Decriment(-3.0f, false);
    EXPECT_EQ(meter.GetPoints(), 100.0f) << "a negative fraction adds nothing";
    meter.Decriment(1.0f, false);
    EXPECT_FLOAT_EQ(meter.GetPoints(), 99.0f);
    EXPECT_EQ(timer.GetSecondsRemaining(), 0.0f);
}

}  // namespace
