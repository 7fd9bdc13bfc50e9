#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScoringFixture.h"
#include "StepScript.h"
#include "physout/PhysOut.h"
#include "tools/scoring/TrickTable.h"
#include "vykscore/AirCollector.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/GroundCollectors.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/Sequence.h"
#include "vykscore/TrickDatabase.h"

namespace {

using namespace Vyk::Score;
using scoring_test::StepRow;
using Vyk::Physics::PhysOut;
using Vyk::Physics::Vec3;
namespace sc = scoring_test;

// Short minimum times (3 ticks) so tricks are announced on their fourth step.
constexpr const char* kTricks = R"(# name   base type    difficulty min  group fakie gesture
bs_50_50      200  Grind   Basic      0.05 3  -  0
fs_5_o        400  Grind   Hard       0.05 3  -  0
fspowerslide  100  Slide   Basic      0.25 7  -  0
bspowerslide  100  Slide   Basic      0.05 7  -  0
fsrevert      100  Revert  Basic      0.05 8  -  0
bsrevert      100  Revert  Basic      0.05 8  -  0
nosemanual    200  Manual  Basic      0.05 5  -  0
tailmanual    200  Manual  Basic      0.05 5  -  0
coffin        300  Grab    Basic      0.05 4  -  0
kickflip      300  Flip    Basic      0.1  1  -  0
kickflip2     500  Flip    Medium     0.1  1  -  0
mutegrab      200  Grab    Basic      0.25 4  -  0
mutegrab_up   200  Grab    Basic      0.25 4  -  0
mutegrab_left 200  Grab    Basic      0.25 4  -  0
gnd_fsgrab    200  Grab    Basic      0.05 4  -  0
)";

// Rate 2 points per unit for every base score; repeat factor 1; tap tricks pay half. Every
// distance graph pays 10 points a unit, every time graph 60 points a second (1 a step).
std::string Tuning() {
    const char* distance = "floats 0 0 70 700  0 10 20 30 40 50 60 70  0 100 200 300 400 500 600 700";
    const char* time = "floats 0 60 7 60  0 1 2 3 4 5 6 7  60 60 60 60 60 60 60 60";
    std::string s = R"(collection scoring2_general default
  PointRateByBaseScore = floats 0 2 700 2  0 100 200 300 400 500 600 700  2 2 2 2 2 2 2 2
  RepeatFactorByLineCount = floats 0 1 7 1  0 1 2 3 4 5 6 7  1 1 1 1 1 1 1 1
  TapTrickFactor = 0.5
  ManualMinDeckSpeed = 1
end
collection scoring2_states default
)";
    for (const char* g : {"Powerslide", "Manual", "GroundGrab", "Grind"}) {
        s += std::string("  ") + g + "PointsByDistance = " + distance + "\n";
        s += std::string("  ") + g + "PointsPerSecondByTime = " + time + "\n";
    }
    s += std::string("  AirPointsByHorizontalDistance = ") + distance + "\n";
    s += "  AirPointsByHeightToPeak = floats 0 0 70 350  0 10 20 30 40 50 60 70  0 50 100 150 200 250 300 350\n";
    s += "  AirPointsByHeightGain = floats 0 0 70 70  0 10 20 30 40 50 60 70  0 10 20 30 40 50 60 70\n";
    s += std::string("  AirGrabPointsPerSecondByTime = ") + time + "\n";
    s += "  AirPointsBySpin = floats 0 0 1260 1400  0 180 360 540 720 900 1080 1260  0 200 400 600 800 1000 1200 1400\n";
    s += R"(  RevertPoints = 250
  PointsPerPlayerFlip = 500
  SpinSlackDegrees = 15
  RetweakedGrabExtraMinTime = 0.5
  SwitchTakeoffFactor = 2
  FakieTakeoffFactor = 3
  StationaryTakeoffSpeed = 0
  StationaryTakeoffFactor = 1
  FromManualTakeoffFactor = 1
  FromGrindTakeoffFactor = 1
  OverVehicleFactor = 2
  OverVehicleBonus = 100
  OverPedestrianFactor = 1
  AirMomentumDrainFraction = 0.375
  AirLineDrainFraction = 0.625
  GroundMomentumDrainFraction = 0.5
  GroundLineDrainFraction = 0.25
  GrindMomentumDrainFraction = 0.75
  GrindLineDrainFraction = 0.125
end
)";
    return s;
}

std::string Sources() {
    std::vector<corvalo::tools::scoring::TrickRow> rows;
    std::string error;
    EXPECT_TRUE(corvalo::tools::scoring::ParseTrickTable(kTricks, rows, error)) << error;
    return corvalo::tools::scoring::TrickSources(rows) + Tuning();
}

class CollectorTest : public sc::ScorerFixtureTest {
protected:
    static void SetUpTestSuite() { OpenVault(Sources(), "collectors"); }
    void SetUp() override {
        ScorerFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        mGrind = std::make_unique<GrindCollector>(mPhysOut.get(), mMetrics.get(), mHolder.get());
        mGround = std::make_unique<GroundCollector>(mPhysOut.get(), mMetrics.get(), mHolder.get());
        mAir = std::make_unique<AirCollector>(mPhysOut.get(), mMetrics.get(), mHolder.get());
    }
    // One step of the score module's order for the given collector: the row written, the holder
    // started, the two analyses, the output filled. The tick advances by one.
    void Run(Nursary& collector, const StepRow& row) {
        sc::WriteStep(row, *mPhysOut);
        mMetrics->mTick = ++mTick;
        mHolder->StartUpdate();
        collector.Update1_Common();
        collector.Update2_TrickAnalysis();
        collector.FillPhysOut();
        mHolder->FillPhysOut();
    }
    // The ids this step ended, in order.
    std::vector<EScorableID> Ended() const {
        std::vector<EScorableID> ids;
        for (int i = 0; i < mHolder->mTricksEnded.Size(); ++i) ids.push_back(mHolder->mTricksEnded[i].GetScorableID());
        return ids;
    }
    Vyk::Physics::PhysOut_Scoring2& Out() { return *mPhysOut->mScoring2; }
    static StepRow Grinding(int32_t id, float x) {
        StepRow r;
        r.mState = Vyk::Physics::FILTERED_PHYSICS_STATE_GRIND;
        r.mGrindID = id;
        r.mDeck = Vec3{x, 0.0f, 0.0f};
        r.mPathedGuid = 77;
        r.mLocalGuid = 88;
        return r;
    }
    static StepRow Flying(const char* name, uint32_t bits = sc::kTrick) {
        StepRow r;
        r.mState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
        r.mWheels = 0;
        r.mName = name;
        r.mName2 = name;
        r.mBits = *name ? bits : 0;
        return r;
    }
    static StepRow Rolling(uint32_t bits, float x = 0.0f, float speed = 0.0f) {
        StepRow r;
        r.mBits = bits;
        r.mDeck = Vec3{x, 0.0f, 0.0f};
        r.mDeckSpeed = speed;
        return r;
    }

    std::unique_ptr<GrindCollector> mGrind;
    std::unique_ptr<GroundCollector> mGround;
    std::unique_ptr<AirCollector> mAir;
    uint32_t mTick = 100;
};

TEST_F(CollectorTest, AnimationNamesBecomeRawAndFilteredIds) {
    struct Case {
        const char* name;
        uint32_t bits;
        EScorableID raw, filtered;
        bool grabbing;
    };
    const Case cases[] = {
        {"kickflip", sc::kTrick, eScorableID_kickflip, eScorableID_kickflip, false},
        {"KickFlip", sc::kGrabbing, eScorableID_kickflip, eScorableID_kickflip, true},
        {"kickflip", 0, eScorableID_INVALID, eScorableID_INVALID, false},          // no trick reported
        {"heelflip", sc::kTrick, eScorableID_heelflip, eScorableID_INVALID, false},  // not in the database
        {"gnd_fsgrab", sc::kGrabbing, eScorableID_gnd_fsgrab, eScorableID_INVALID, false},
        {"gnd_dblgrab", sc::kGrabbing | sc::kTrick, eScorableID_gnd_dblgrab, eScorableID_INVALID, false},
        {"no_such_anim", sc::kTrick, eScorableID_INVALID, eScorableID_INVALID, false},
    };
    for (const Case& c : cases) {
        StepRow row;
        row.mName = c.name;
        row.mBits = c.bits;
        sc::WriteStep(row, *mPhysOut);
        mGround->ProcessAnimData();
        EXPECT_EQ(mGround->mAnimAnalysis.mRawScorableID, c.raw) << c.name;
        EXPECT_EQ(mGround->mAnimAnalysis.mFilteredScorableID, c.filtered) << c.name;
        EXPECT_EQ(bool(mGround->mAnimAnalysis.mAnimTrickData.mAnimTrickBits.mIsGrabbing), c.grabbing) << c.name;
        EXPECT_EQ(Out().mRawScorableID, c.raw) << c.name;
    }
    EXPECT_STREQ(mGround->GetCollectorName(), "Ground");
    EXPECT_STREQ(mGrind->GetCollectorName(), "Grind");
}

TEST_F(CollectorTest, AGrindIntoAnotherOnOneRailBanksTheRailUnderTheLast) {
    // 50-50 for six steps (announced on the fourth: three scoring steps at 2 x (10 + 1) = 22),
    // then 5-0 for six (again three scoring steps), then off the rail.
    mGrind->Enter();
    float x = 0.0f;
    for (int i = 0; i < 6; ++i) Run(*mGrind, Grinding(eScorableID_bs_50_50, x += 1.0f));
    EXPECT_NEAR(mGrind->mGrindTracker.mScore, 66.0f, 0.01f);
    EXPECT_EQ(Out().mTrickScore, 66);
    Run(*mGrind, Grinding(eScorableID_fs_5_o, x += 1.0f));
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_bs_50_50});
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_bs_50_50), 1);
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 0.0f);  // no points yet
    for (int i = 0; i < 5; ++i) Run(*mGrind, Grinding(eScorableID_fs_5_o, x += 1.0f));
    EXPECT_NEAR(mGrind->mGrindTracker.mScore, 132.0f, 0.01f);
    EXPECT_NEAR(Out().mCurrentGrindLength, 6.0f, 1e-4f);
    EXPECT_TRUE(Out().mIsInState_Grinding);
    mHolder->StartUpdate();
    mGrind->Exit(true);
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_fs_5_o});
    EXPECT_NEAR(mHolder->mSequenceScore, 132.0f, 0.01f);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_fs_5_o), 1);
    EXPECT_TRUE(Out().mJustFinishedGrind);
    EXPECT_NEAR(Out().mFinishedGrindLength, 6.0f, 1e-4f);
    EXPECT_EQ(Out().mJustFinishedGrindPathedGuid, 77u);
    EXPECT_EQ(Out().mJustFinishedGrindLocalGuid, 88u);
    EXPECT_FLOAT_EQ(mGrind->GetLineDecrimentFraction(), 0.125f);
    EXPECT_FLOAT_EQ(mGrind->GetMomentumDecrimentFraction(), 0.75f);
    EXPECT_TRUE(mGrind->IsActivitySequenceWorthy(false));
}

TEST_F(CollectorTest, AGrindCutByAWipeoutAndUntrustedGrindIdsScoreNothing) {
    mGrind->Enter();
    for (int i = 0; i < 8; ++i) Run(*mGrind, Grinding(eScorableID_bs_50_50, float(i)));
    mHolder->StartUpdate();
    mGrind->Exit(false);
    EXPECT_TRUE(Ended().empty());
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 0.0f);
    EXPECT_FALSE(Out().mJustFinishedGrind);
    for (int32_t bad : {253, 300, -2, -1000, std::numeric_limits<int32_t>::max()}) {
        mGrind->Enter();
        for (int i = 0; i < 6; ++i) Run(*mGrind, Grinding(bad, float(i)));
        EXPECT_FALSE(mGrind->mGrindScorable.IsValid()) << bad;
        EXPECT_EQ(mGrind->mGrindTracker.mScore, 0.0f) << bad;
        mGrind->Exit(true);
        EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 0.0f) << bad;
    }
}

TEST_F(CollectorTest, AShortPowerslideIsATapPaidThroughTheMinimum) {
    // fspowerslide: base 100, 15 ticks. One step of it, then rolling: 100 x 0.5 banked.
    mGround->Enter();
    Run(*mGround, Rolling(sc::kFSPowerslide));
    EXPECT_EQ(Out().mRawStartedPowerslide, eScorableID_fspowerslide);
    EXPECT_TRUE(mGround->IsActivitySequenceWorthy(false));  // a powerslide runs
    Run(*mGround, Rolling(0));
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_fspowerslide});
    EXPECT_TRUE(mHolder->mTricksEnded[0].mWasATapTrick);
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 50.0f);
    EXPECT_FLOAT_EQ(mGround->mTotalTrickScore, 50.0f);
    EXPECT_TRUE(Out().mJustFinishedPowerslide);
    EXPECT_EQ(Out().mRawFinishedPowerslide, eScorableID_fspowerslide);
    EXPECT_FLOAT_EQ(mGround->GetLineDecrimentFraction(), 0.25f);  // ground points this step
    EXPECT_FLOAT_EQ(mGround->GetMomentumDecrimentFraction(), 0.5f);
    Run(*mGround, Rolling(0));
    EXPECT_FLOAT_EQ(mGround->GetLineDecrimentFraction(), 1.0f);
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 50.0f);

    // bspowerslide (3 ticks) held six steps: its base 100 and 22 a step from the fourth.
    Run(*mGround, Rolling(sc::kBSPowerslide, 0.0f));
    for (int i = 1; i <= 5; ++i) Run(*mGround, Rolling(sc::kBSPowerslide, float(i)));
    EXPECT_NEAR(mGround->mPowerslideTracker.mScore, 66.0f, 0.01f);
    EXPECT_FLOAT_EQ(mGround->mPowerslideScorable.mScore, 100.0f);
    Run(*mGround, Rolling(0));
    EXPECT_NEAR(mHolder->mSequenceScore, 150.0f, 0.01f);  // the larger of 100 and 66
    EXPECT_NEAR(Out().mFinishedPowerslideLength, 3.0f, 1e-4f);
}

TEST_F(CollectorTest, RollingAfterALandingStaysSequenceWorthyForTwoSteps) {
    struct Case {
        const char* what;
        int32_t wheels;
        float pumping;
        float upY;
        bool connectors;
        bool sequenceHoldsTrick;
        bool worthy[4];  // after steps 1 to 4
    };
    const Case cases[] = {
        {"plain rolling", 4, 0.0f, 1.0f, false, false, {true, true, false, false}},
        {"pumping", 4, 0.2f, 1.0f, false, false, {true, true, true, true}},
        {"wall riding", 4, 0.0f, 0.5f, false, false, {true, true, true, true}},
        {"two wheels", 2, 0.0f, 1.0f, false, false, {true, true, true, true}},
        {"two wheels after a trick", 2, 0.0f, 1.0f, false, true, {true, true, false, false}},
        {"two wheels, connectors", 2, 0.0f, 1.0f, true, true, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        mHolder->Reset();
        mHolder->mSequence->Update(true, false);
        if (c.sequenceHoldsTrick) mHolder->mSequence->AddScorable(Scorable());
        mGround->Enter();
        mGround->SetManualsAreConnectors(c.connectors);
        for (int step = 0; step < 4; ++step) {
            StepRow row = Rolling(0);
            row.mWheels = c.wheels;
            row.mPumping = c.pumping;
            row.mEffective.yAxis.y = c.upY;
            Run(*mGround, row);
            EXPECT_EQ(mGround->IsActivitySequenceWorthy(true), c.worthy[step]) << c.what << " step " << step + 1;
            EXPECT_FALSE(mGround->IsActivitySequenceWorthy(false)) << c.what;
        }
    }
}

TEST_F(CollectorTest, ASlowManualOutsideASequenceNeverStartsAFastOneScores) {
    mGround->Enter();
    for (int i = 0; i < 8; ++i) Run(*mGround, Rolling(sc::kNoseManual, float(i), 0.5f));
    EXPECT_FALSE(mGround->IsManualling());
    EXPECT_FALSE(mGround->mManualScorable.IsValid());
    EXPECT_EQ(Out().mRawStartedManual, eScorableID_INVALID);

    // Fast: starts on the tracker's first step and is announced at the end of its fourth, so it
    // scores 22 a step from the fifth.
    Run(*mGround, Rolling(sc::kNoseManual, 0.0f, 2.0f));
    EXPECT_EQ(Out().mRawStartedManual, eScorableID_nosemanual);
    EXPECT_TRUE(mGround->IsManualling());
    for (int i = 1; i <= 5; ++i) Run(*mGround, Rolling(sc::kNoseManual, float(i), 2.0f));
    EXPECT_EQ(mHolder->mTricksBegun.Size(), 0);
    EXPECT_NEAR(mGround->mManualTracker.mScore, 44.0f, 0.01f);
    EXPECT_TRUE(mGround->IsActivitySequenceWorthy(false));  // ground points this step
    Run(*mGround, Rolling(0));
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_nosemanual});
    EXPECT_EQ(Out().mRawFinishedManual, eScorableID_nosemanual);
    EXPECT_TRUE(Out().mJustFinishedManual);
    EXPECT_NEAR(mHolder->mSequenceScore, 44.0f, 0.01f);
    EXPECT_NEAR(Out().mFinishedManualLength, 2.0f, 1e-4f);
    EXPECT_FALSE(mGround->IsManualling());
}

TEST_F(CollectorTest, ARevertPaysExactlyItsPointsHoweverLongItLasts) {
    for (int length : {1, 3, 20}) {
        mHolder->Reset();
        mGround->Enter();
        Run(*mGround, Rolling(sc::kBSRevert));
        for (int i = 0; i < length; ++i) {
            StepRow row = Rolling(0);
            row.mRevertExitedNormally = true;
            Run(*mGround, row);
            if (i == 0) {
                EXPECT_EQ(Out().mRawStartedRevert, eScorableID_bsrevert);
            }
            EXPECT_TRUE(mGround->mReverting);
            EXPECT_TRUE(mGround->IsActivitySequenceWorthy(false));
        }
        Run(*mGround, Rolling(0));
        EXPECT_EQ(Out().mRawFinishedRevert, eScorableID_bsrevert);
        EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_bsrevert}) << length;
        EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 250.0f) << length;
        EXPECT_FLOAT_EQ(mGround->mTotalTrickScore, 250.0f);
        EXPECT_EQ(mGround->mMostRecentAnimRevertType, eRevertTypeNone);
    }
    // No revert animation seen: the physics flag alone starts nothing.
    mHolder->Reset();
    mGround->Enter();
    StepRow row = Rolling(0);
    row.mRevertExitedNormally = true;
    Run(*mGround, row);
    EXPECT_FALSE(mGround->mRevertScorable.IsValid());
}

TEST_F(CollectorTest, TheConnectorRuleStopsAManualWhenManualsAreNotConnectors) {
    for (bool connectors : {false, true}) {
        mHolder->Reset();
        mHolder->mSequence->Update(true, false);
        mHolder->mSequence->AddScorable(Scorable());  // the sequence holds a trick
        mGround->Enter();
        mGround->SetManualsAreConnectors(connectors);
        for (int i = 0; i < 4; ++i) Run(*mGround, Rolling(sc::kNoseManual, float(i), 2.0f));
        EXPECT_TRUE(mGround->mManualScorable.mIsBeginningAnnounced);
        EXPECT_TRUE(mGround->IsManualling());
        Run(*mGround, Rolling(sc::kNoseManual, 4.0f, 2.0f));
        EXPECT_EQ(mGround->IsManualling(), connectors) << connectors;
        EXPECT_EQ(Out().mJustFinishedManual, !connectors) << connectors;
    }
    // A trick reported by the animation keeps it going.
    mHolder->Reset();
    mHolder->mSequence->Update(true, false);
    mHolder->mSequence->AddScorable(Scorable());
    mGround->Enter();
    for (int i = 0; i < 6; ++i) Run(*mGround, Rolling(sc::kNoseManual | sc::kTrick, float(i), 2.0f));
    EXPECT_TRUE(mGround->IsManualling());
}

TEST_F(CollectorTest, TheCoffinIsTheOnlyGroundGrab) {
    mGround->Enter();
    StepRow row = Rolling(sc::kGrabbing);
    row.mName = "coffin";
    row.mName2 = "coffin";
    for (int i = 0; i < 5; ++i) {
        row.mDeck.x = float(i);
        Run(*mGround, row);
    }
    EXPECT_TRUE(mGround->mGrabScorable.mIsBeginningAnnounced);
    EXPECT_NEAR(mGround->mGrabTracker.mScore, 44.0f, 0.01f);
    EXPECT_TRUE(mGround->IsActivitySequenceWorthy(false));
    StepRow other = Rolling(sc::kGrabbing);
    other.mName = "kickflip";
    Run(*mGround, other);
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_coffin});
    EXPECT_NEAR(mHolder->mSequenceScore, 44.0f, 0.01f);
    EXPECT_EQ(mGround->mAnimAnalysis.mFilteredScorableID, eScorableID_INVALID);
    EXPECT_FALSE(mGround->mGrabTracker.mInState);
}

TEST_F(CollectorTest, ExitBanksWhatRunsOnTheGround) {
    mGround->Enter();
    for (int i = 0; i < 6; ++i) Run(*mGround, Rolling(sc::kNoseManual, float(i), 2.0f));
    mHolder->StartUpdate();
    mGround->Exit(true);
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_nosemanual});
    EXPECT_NEAR(mHolder->mSequenceScore, 44.0f, 0.01f);
    mHolder->Reset();
    mGround->Enter();
    for (int i = 0; i < 6; ++i) Run(*mGround, Rolling(sc::kNoseManual, float(i), 2.0f));
    mGround->Exit(false);
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 0.0f);
    OtherCollector other(mPhysOut.get(), mMetrics.get(), mHolder.get());
    Run(other, Rolling(sc::kTrick));
    EXPECT_TRUE(Out().mIsInState_Other);
    EXPECT_FALSE(other.IsActivitySequenceWorthy(true));
    EXPECT_STREQ(other.GetCollectorName(), "Other");
}

TEST(RoundAngle, CountsWholeUnitsWithSlackAndSign) {
    struct Case {
        float angle, slack;
        int32_t halfTurns;
    };
    const Case cases[] = {{170.0f, 15.0f, 1},  {-190.0f, 15.0f, -1}, {164.0f, 15.0f, 0}, {540.0f, 0.0f, 3},
                          {-539.0f, 0.0f, -2}, {0.0f, 15.0f, 0},     {1e30f, 0.0f, INT32_MAX},
                          {std::numeric_limits<float>::quiet_NaN(), 15.0f, 0}, {100.0f, -500.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundAngle(c.angle, c.slack, 180.0f), c.halfTurns) << c.angle;
    EXPECT_EQ(RoundAngle(170.0f, 15.0f, 0.0f), 0);
}

TEST(RotationTracker, FollowsYawStepByStepAndIgnoresParallelFrames) {
    auto yawed = [](float degrees) {
        const float r = degrees / 57.29578f;
        Vyk::Physics::Affine m = Vyk::Physics::IdentityAffine();
        m.xAxis = Vec3{std::cos(r), 0.0f, -std::sin(r)};
        m.zAxis = Vec3{std::sin(r), 0.0f, std::cos(r)};
        return m;
    };
    RotationTracker tracker(eRotationTypeYaw);
    tracker.Reset(yawed(0.0f));
    for (int step = 1; step <= 12; ++step) tracker.Update(yawed(30.0f * float(step)));
    EXPECT_NEAR(std::fabs(tracker.GetAngleInDegrees()), 360.0f, 0.05f);
    const float sign = tracker.GetAngleInDegrees() > 0.0f ? 1.0f : -1.0f;
    for (int step = 11; step >= 0; --step) tracker.Update(yawed(30.0f * float(step)));  // and back
    EXPECT_NEAR(tracker.GetAngleInDegrees(), 0.0f, 0.05f);
    tracker.Update(yawed(-45.0f));
    EXPECT_NEAR(tracker.GetAngleInDegrees(), -45.0f * sign, 0.05f);
    // The new reference along the old axis: no plane to measure in, no turn.
    Vyk::Physics::Affine degenerate = yawed(0.0f);
    degenerate.zAxis = Vec3{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(tracker.CalculateRotation(degenerate), 0.0f);
    tracker.Reset(yawed(10.0f));
    EXPECT_EQ(tracker.GetAngleInDegrees(), 0.0f);
    RotationTracker roll(eRotationTypeRoll);
    roll.Reset(Vyk::Physics::IdentityAffine());
    roll.Update(yawed(30.0f));  // a pure yaw turns nothing about the forward axis
    EXPECT_NEAR(roll.GetAngleInDegrees(), 0.0f, 0.05f);
}

TEST_F(CollectorTest, AVariantConvertsTheTrickItFollows) {
    mAir->Enter();
    Run(*mAir, Flying("kickflip"));
    Run(*mAir, Flying("kickflip2"));
    ASSERT_EQ(mHolder->mTricksConvertedFrom.Size(), 1);
    EXPECT_EQ(mHolder->mTricksConvertedFrom[0].GetScorableID(), eScorableID_kickflip);
    EXPECT_TRUE(mHolder->mTricksConvertedFrom[0].mIsEndingAnnounced);
    ASSERT_EQ(mHolder->mTricksConvertedTo.Size(), 1);
    EXPECT_EQ(mHolder->mTricksConvertedTo[0].GetScorableID(), eScorableID_kickflip2);
    EXPECT_TRUE(mAir->mAirScorable.mIsBeginningAnnounced);
    EXPECT_FLOAT_EQ(mAir->mAirScorable.mScore, 500.0f);
    EXPECT_EQ(mAir->mTrickCount, 1u);
    Run(*mAir, Flying(""));
    EXPECT_EQ(Ended(), std::vector<EScorableID>{eScorableID_kickflip2});
    EXPECT_FLOAT_EQ(mHolder->mAirSequenceScorePending, 500.0f);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_kickflip), 0);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_kickflip2), 1);
    EXPECT_EQ(Out().mAirFirstScorableID, eScorableID_kickflip2);  // the first trick, as converted
    mAir->Exit(true);
    EXPECT_EQ(mHolder->mPendingAirPeriodData.mInitialTrick.GetScorableID(), eScorableID_kickflip2);
    EXPECT_EQ(mHolder->mPendingAirPeriodData.mTrickCount, 1u);
}

TEST_F(CollectorTest, AReTweakedGrabKeepsItsStartAndWaitsLongerFromTheSecondChange) {
    mAir->Enter();
    Run(*mAir, Flying("mutegrab", sc::kGrabbing));
    const uint32_t start = mAir->mAirScorable.mStartTick;
    Run(*mAir, Flying("mutegrab_up", sc::kGrabbing));
    EXPECT_EQ(mAir->mAirScorable.GetScorableID(), eScorableID_mutegrab_up);
    EXPECT_EQ(mAir->mAirScorable.mStartTick, start);
    EXPECT_EQ(mAir->mAirScorable.mMinTrickTimeInTicks, 15u);
    Run(*mAir, Flying("mutegrab_left", sc::kGrabbing));
    EXPECT_EQ(mAir->mAirScorable.mStartTick, start);
    EXPECT_EQ(mAir->mAirScorable.mMinTrickTimeInTicks, 45u);  // 60 x (0.5 + 0.25)
    EXPECT_EQ(mAir->mTweakedGrabSequenceCount, 2u);
    EXPECT_TRUE(Ended().empty());
    EXPECT_TRUE(mAir->mGrabOccuredInAir);
    // Held past its minimum: announced with its base 200, then 2 points a grab step (rate 2 x
    // 60 a second x 1/60).
    while (mTick < start + 45) Run(*mAir, Flying("mutegrab_left", sc::kGrabbing));
    EXPECT_EQ(mHolder->mTricksBegun.Size(), 1);
    EXPECT_NEAR(mAir->mAirGrabTime, 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(mAir->mAirScorable.mScore, 202.0f, 0.01f);
}

TEST_F(CollectorTest, AnAirHoldsASequenceFromItsSixthFrameOrWithATrick) {
    mAir->Enter();
    for (int frame = 1; frame <= 6; ++frame) {
        Run(*mAir, Flying(""));
        EXPECT_EQ(mAir->IsActivitySequenceWorthy(false), frame == 6) << frame;
        EXPECT_TRUE(mAir->IsActivitySequenceWorthy(true));
    }
    mAir->Enter();
    Run(*mAir, Flying("kickflip"));
    EXPECT_TRUE(mAir->IsActivitySequenceWorthy(false));
    EXPECT_FLOAT_EQ(mAir->GetLineDecrimentFraction(), 0.625f);
    EXPECT_FLOAT_EQ(mAir->GetMomentumDecrimentFraction(), 0.375f);
}

TEST_F(CollectorTest, TheAirBanksItsMetricsIntoAScoringStateOnly) {
    // From (0, 0, 0) to (3, 4, 0): 3 units out (30 points), 4 up to the peak (20), 4 gained (4).
    for (bool wipeout : {false, true}) {
        mHolder->Reset();
        sc::WriteStep(Rolling(0), *mPhysOut);  // take off from the origin
        mAir->Enter();
        StepRow row = Flying("");
        row.mDeck = Vec3{3.0f, 4.0f, 0.0f};
        Run(*mAir, row);
        EXPECT_NEAR(mAir->mMetric_HorizontalDistance, 3.0f, 1e-4f);
        EXPECT_NEAR(mAir->mHorizontalDistancePoints, 30.0f, 1e-3f);
        EXPECT_NEAR(mAir->mHeightToPeakPoints, 20.0f, 1e-3f);
        EXPECT_NEAR(mAir->mTotalHeightGainPoints, 4.0f, 1e-3f);
        EXPECT_EQ(Out().mTrickScore, 50);  // the gain counts only in the total
        EXPECT_TRUE(Out().mIsInState_Air);
        EXPECT_EQ(Out().mInAirFrames, 1);
        if (wipeout) mPhysOut->mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_WIPEOUT;
        mAir->Exit(!wipeout);
        EXPECT_TRUE(mHolder->mAirSequenceRewardPending);
        EXPECT_EQ(mHolder->mPendingAirPeriodData.mWipedOut, wipeout);
        EXPECT_EQ(mHolder->mPendingAirPeriodData.mInAirFrames, 1);
        EXPECT_NEAR(mHolder->mAirSequenceScore, wipeout ? 0.0f : 54.0f, 1e-3f);
        EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_air_horizontal_distance), wipeout ? 0 : 1);
        if (wipeout) {
            mHolder->Wipeout();
            EXPECT_TRUE(Out().mAirFinishedData.mWipedOut);
        }
    }
}

TEST_F(CollectorTest, SpinIsFollowedAcrossATrickAndCountedInHalfTurns) {
    // Skater and board turn 10 degrees a step for 20 steps; a kickflip runs on steps 10 to 17.
    auto yawed = [](float degrees) {
        const float r = degrees / 57.29578f;
        Vyk::Physics::Affine m = Vyk::Physics::IdentityAffine();
        m.xAxis = Vec3{std::cos(r), 0.0f, -std::sin(r)};
        m.zAxis = Vec3{std::sin(r), 0.0f, std::cos(r)};
        return m;
    };
    sc::WriteStep(Rolling(0), *mPhysOut);
    mAir->Enter();
    for (int step = 1; step <= 20; ++step) {
        StepRow row = Flying(step >= 10 && step <= 17 ? "kickflip" : "");
        row.mSkeletonRoot = yawed(10.0f * float(step));
        row.mBoard = row.mSkeletonRoot;
        Run(*mAir, row);
        if (step == 9 || step == 17) {
            EXPECT_NEAR(std::fabs(Out().mAirPlayerSpinRawAngleInDegrees), 10.0f * float(step), 0.1f) << step;
            EXPECT_EQ(std::abs(mAir->mMetric_PlayerSpin180Count), step == 17 ? 1 : 0) << step;  // 170 + 15 slack
        }
    }
    EXPECT_NEAR(std::fabs(Out().mAirPlayerSpinRawAngleInDegrees), 200.0f, 0.1f);
    EXPECT_EQ(std::abs(Out().mAirPlayerSpin180Count), 1);
    EXPECT_NEAR(Out().mAirPlayerSpinPoints, 200.0f, 1e-3f);
    EXPECT_EQ(mAir->mTrickCount, 1u);
    EXPECT_TRUE(mAir->mIsAccumulatingBothBoardAndPlayerSpin);
}

TEST_F(CollectorTest, AFlipCountsOnlyUpsideDownDuringAnAnnouncedGrab) {
    struct Case {
        const char* what;
        const char* trick;
        uint32_t bits;
        bool upsideDown, front;
        int32_t flips;
    };
    const Case cases[] = {
        {"front flip in a grab", "mutegrab", sc::kGrabbing, true, true, 1},
        {"back flip in a grab", "mutegrab", sc::kGrabbing, true, false, -1},
        {"upright", "mutegrab", sc::kGrabbing, false, true, 0},
        {"in a flip trick", "kickflip", sc::kTrick, true, true, 0},
    };
    for (const Case& c : cases) {
        sc::WriteStep(Rolling(0), *mPhysOut);
        mAir->Enter();
        for (int step = 0; step < 20; ++step) {  // the grab is announced after 15 ticks
            StepRow row = Flying(c.trick, c.bits);
            row.mFlipping = true;
            row.mFrontFlipping = c.front;
            if (c.upsideDown) row.mSkeletonRoot.yAxis = Vec3{0.0f, -1.0f, 0.0f};
            Run(*mAir, row);
        }
        EXPECT_EQ(Out().mAirPlayerNumFlips, c.flips) << c.what;
        EXPECT_NEAR(Out().mAirPlayerFlipPoints, 500.0f * float(std::abs(c.flips)), 1e-3f) << c.what;
    }
}

TEST_F(CollectorTest, PassingOverAVehicleScalesTheAirAndBanksItsBonus) {
    sc::WriteStep(Rolling(0), *mPhysOut);
    mAir->Enter();
    Run(*mAir, Flying(""));
    mMetrics->mOverVehicleCount = 1;
    Run(*mAir, Flying(""));
    mMetrics->mOverVehicleCount = 0;
    Run(*mAir, Flying(""));
    EXPECT_TRUE(mAir->mHasBeenOverVehicle);
    EXPECT_FLOAT_EQ(mAir->mInAirPointScalar, 2.0f);  // once, not every step
    EXPECT_EQ(Out().mTrickScore, 200);                // the bonus at the doubled scalar
    mAir->Exit(true);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_air_metric), 1);
    EXPECT_NEAR(mHolder->mAirSequenceScore, 200.0f, 1e-3f);
    EXPECT_TRUE(mHolder->mPendingAirPeriodData.mHasJumpedOverVehicle);
}

TEST_F(CollectorTest, TakeOffStanceScalesTheAirAndGroundGrabsAreIgnoredInIt) {
    struct Case {
        bool switched, fakie;
        float scalar;
    };
    for (const Case& c : {Case{false, false, 1.0f}, Case{true, false, 2.0f}, Case{false, true, 3.0f}, Case{true, true, 1.0f}}) {
        StepRow row = Flying("");
        row.mSwitch = c.switched;
        row.mFakie = c.fakie;
        sc::WriteStep(row, *mPhysOut);
        mAir->Enter();
        EXPECT_FLOAT_EQ(mAir->mInAirPointScalar, c.scalar);
        EXPECT_TRUE(Out().mJustTookOff);
    }
    mAir->Enter();
    for (int i = 0; i < 8; ++i) Run(*mAir, Flying("gnd_fsgrab", sc::kGrabbing));
    EXPECT_FALSE(mAir->mAirScorable.IsValid());
    EXPECT_EQ(mAir->mTrickCount, 0u);
    EXPECT_FALSE(mAir->mGrabOccuredInAir);
}

// Random rows (states, names, bits, NaN and huge positions and speeds, untrusted grind ids)
// through the ground and grind collectors: nothing undefined, every count in range.
TEST_F(CollectorTest, RandomStepStreamsStayInRange) {
    std::mt19937 rng(126);
    const char* const names[] = {"", "coffin", "kickflip", "gnd_fsgrab", "bs_50_50", "nosemanual", "zzz"};
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f,
                         1e30f, 0.0f, 1e-40f};
    auto value = [&]() { return rng() % 4 == 0 ? odd[rng() % 6] : float(int(rng() % 200) - 100) / 7.0f; };
    Nursary* collectors[] = {mGround.get(), mGrind.get(), mAir.get()};
    Nursary* current = mGround.get();
    current->Enter();
    for (int step = 0; step < 4000; ++step) {
        if (rng() % 40 == 0) {
            current->Exit(rng() % 2);
            current = collectors[rng() % 3];
            current->Enter();
        }
        StepRow row;
        row.mBits = rng() & 0xFFu;
        row.mName = names[rng() % 7];
        row.mName2 = names[rng() % 7];
        row.mWheels = int32_t(rng() % 6) - 1;
        row.mDeck = Vec3{value(), value(), value()};
        row.mDeckSpeed = value();
        row.mPumping = value();
        row.mEffective.yAxis.y = value();
        row.mRevertExitedNormally = rng() % 3 == 0;
        row.mGrindID = int32_t(rng() % 270) - 8;
        row.mTimestep = rng() % 10 == 0 ? value() : 1.0f / 60.0f;
        row.mSkeletonRoot.yAxis = Vec3{value(), value(), value()};
        row.mSkeletonRoot.zAxis = Vec3{value(), value(), value()};
        row.mBoard.zAxis = Vec3{value(), value(), value()};
        row.mTweakX = value();
        row.mFlipping = rng() % 2;
        row.mFrontFlipping = rng() % 2;
        mGround->SetManualsAreConnectors(rng() % 2);
        Run(*current, row);
        if (rng() % 5 == 0 && mHolder->CheckForAirSequenceReward()) mHolder->RewaredAirSequence(value());
        if (rng() % 50 == 0) mHolder->Wipeout();
        (void)current->IsActivitySequenceWorthy(rng() % 2);
        (void)current->GetLineDecrimentFraction();
        mHolder->mSequence->Update(rng() % 3 != 0, rng() % 7 == 0);
        ASSERT_LE(Out().mTricksEnded.Size(), 4);
        ASSERT_LE(Out().mActiveTricks.Size(), 4);
        ASSERT_LE(Out().mCurrentSequenceStoredTrickCount, 4u);
        ASSERT_GE(Out().mInAirFrames, 0);
        if (rng() % 300 == 0) mHolder->EndLine();
    }
}

}  // namespace
