#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScoringFixture.h"
#include "physout/PhysOut.h"
#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/Sequence.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/WholeNumbers.h"

namespace {

using namespace Vyk::Score;
using Vyk::Physics::PhysOut;

// Every base score earns 2 points per rate unit; a repeat in the line halves the factor each
// time down to an eighth; tap tricks pay half; a sketchy landing needs more than 2 units sideways.
constexpr const char* kTuning = R"(collection scoring2_general default
  PointRateByBaseScore = floats 0 2 700 2  0 100 200 300 400 500 600 700  2 2 2 2 2 2 2 2
  RepeatFactorByLineCount = floats 0 0 7 1  0 1 2 3 4 5 6 7  1 0.5 0.25 0.125 0.125 0.125 0.125 0.125
  TapTrickFactor = 0.5
  SketchySideSpeed = 2
end
)";

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The ten fixture tricks (kickflip 300, 0.1 s; mutegrab 200, 0.25 s; bs_50_50 200, 0.2 s; fs_5_o
// 400, 0.2 s; ...) and the tuning above, bound through the global tuning collection.
class ScoreHolderTest : public scoring_test::ScorerFixtureTest {
protected:
    static void SetUpTestSuite() { OpenVault(scoring_test::FixtureTrickSources() + kTuning, "holder"); }

    // A new step: the record reset, the tick set, the holder's lists emptied.
    void Step(uint32_t tick) {
        mPhysOut->Reset();
        mMetrics->mTick = tick;
        mHolder->StartUpdate();
    }
    // A scorable started the way a collector starts one: factor 1 times the repeat penalty.
    Scorable Start(const char* name, float extraMinTime = 0.0f) {
        Scorable s;
        s.Init(name, mHolder->CalcPointPenalty(TrickScoringSettings(name).GetScorableID()), mPhysOut.get(),
               mMetrics->mTick, extraMinTime);
        return s;
    }
    // A trick started and ended in the same step (a tap trick), its ending announced and banked.
    void EndAtOnce(const char* name) {
        Scorable s = Start(name);
        mHolder->AnnounceTrickEnding(s);
        mHolder->EndTrick(s.GetScorableID(), s.mScore);
    }
    Vyk::Physics::PhysOut_Scoring2& Out() { return *mPhysOut->mScoring2; }
};

TEST(WholeNumbers, ConversionsSaturateAndReadNaNAsZero) {
    struct Case {
        float value;
        int32_t asInt;
        uint32_t asUInt;
    };
    const Case cases[] = {
        {2.9f, 2, 2u},
        {-2.9f, -2, 0u},
        {-0.5f, 0, 0u},
        {kNaN, 0, 0u},
        {kInf, INT32_MAX, UINT32_MAX},
        {-kInf, INT32_MIN, 0u},
        {3e9f, INT32_MAX, 3000000000u},
        {1e20f, INT32_MAX, UINT32_MAX},
        {-1e20f, INT32_MIN, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WholeInt(c.value), c.asInt) << c.value;
        EXPECT_EQ(WholeUInt(c.value), c.asUInt) << c.value;
    }
    EXPECT_EQ(SaturateInt(int64_t(INT32_MAX) + 5), INT32_MAX);
    EXPECT_EQ(SaturateInt(int64_t(INT32_MIN) - 5), INT32_MIN);
}

TEST_F(ScoreHolderTest, InitReadsTheTrickTheRateGraphAndTheMinimumTime) {
    struct Case {
        const char* name;
        float scalar;
        float extra;
        bool valid;
        uint32_t ticks;
        float rate;
    };
    const Case cases[] = {
        {"kickflip", 1.0f, 0.0f, true, 6u, 2.0f},     // 0.1 s
        {"mutegrab", 0.5f, 0.0f, true, 15u, 1.0f},    // 0.25 s
        {"mutegrab", 1.0f, 0.25f, true, 30u, 2.0f},   // plus an extra quarter second
        {"kickflip", 1.0f, -1.0f, true, 0u, 2.0f},    // a negative time is no time
        {"kickflip", 1.0f, kNaN, true, 0u, 2.0f},
        {"kickflip", 1.0f, kInf, true, 0u, 2.0f},
        {"kickflip", 1.0f, 1e30f, true, UINT32_MAX, 2.0f},
        {"no_such_trick", 1.0f, 1.0f, false, 0u, 0.0f},
    };
    mPhysOut->mAnimation->mIsRidingSwitch = true;
    for (const Case& c : cases) {
        Scorable s;
        s.mScore = 99.0f;
        s.mWasATapTrick = true;
        s.Init(c.name, c.scalar, mPhysOut.get(), 40u, c.extra);
        EXPECT_EQ(s.IsValid(), c.valid) << c.name;
        EXPECT_EQ(s.mMinTrickTimeInTicks, c.ticks) << c.name << " " << c.extra;
        EXPECT_FLOAT_EQ(s.mPointRateScalar, c.rate) << c.name;
        EXPECT_EQ(s.mScore, 0.0f);
        EXPECT_FALSE(s.mWasATapTrick);
        EXPECT_EQ(s.mStartTick, 40u);
        EXPECT_TRUE(s.mStartedSwitched);
        EXPECT_FALSE(s.mStartedFakie);
    }
}

TEST_F(ScoreHolderTest, AnnouncementWaitsForTheMinimumAcrossTickWrap) {
    Scorable s;
    s.Init("mutegrab", 1.0f, mPhysOut.get(), 0xFFFFFFF8u, 0.0f);  // 15 ticks
    EXPECT_FALSE(s.IsReadyToBeAnnounced(0xFFFFFFF8u));
    EXPECT_FALSE(s.IsReadyToBeAnnounced(6u));  // 14 ticks on, over the wrap
    EXPECT_TRUE(s.IsReadyToBeAnnounced(7u));
    s.mIsBeginningAnnounced = true;
    EXPECT_FALSE(s.IsReadyToBeAnnounced(7u));
    Scorable unknown;
    unknown.Init("no_such_trick", 1.0f, mPhysOut.get(), 0u, 0.0f);
    EXPECT_FALSE(unknown.IsReadyToBeAnnounced(1000u));
}

TEST_F(ScoreHolderTest, ATrickEndingBeforeItsMinimumIsATapTrick) {
    // mutegrab (200, 15 ticks): ended one step after it starts, it pays 200 x 0.5 at its ending.
    Step(100);
    Scorable tap = Start("mutegrab");
    mHolder->UpdateActiveScorable(tap);
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mActiveTricks.Size(), 1);
    EXPECT_EQ(mHolder->mTricksBegun.Size(), 0);
    Step(101);
    mHolder->AnnounceTrickEnding(tap);
    EXPECT_TRUE(tap.mWasATapTrick);
    EXPECT_FLOAT_EQ(tap.mScore, 100.0f);
    ASSERT_EQ(mHolder->mTricksEnded.Size(), 1);
    EXPECT_FLOAT_EQ(mHolder->mTricksEnded[0].mScore, 100.0f);
    EXPECT_EQ(mHolder->mSequence->mTappedTrickCount, 1u);

    // Held for its 15 ticks it is announced begun with the full 200 and is no tap trick.
    Step(200);
    Scorable held = Start("mutegrab");
    mHolder->UpdateActiveScorable(held);
    Step(214);
    mHolder->UpdateActiveScorable(held);
    EXPECT_EQ(mHolder->mTricksBegun.Size(), 0);
    Step(215);
    mHolder->UpdateActiveScorable(held);
    ASSERT_EQ(mHolder->mTricksBegun.Size(), 1);
    EXPECT_FLOAT_EQ(held.mScore, 200.0f);
    held.AwardExtraPoints(10.0f);  // 10 rate units at 2 points each
    EXPECT_FLOAT_EQ(held.mScore, 220.0f);
    Step(216);
    mHolder->AnnounceTrickEnding(held);
    EXPECT_FALSE(held.mWasATapTrick);
    EXPECT_FLOAT_EQ(held.mScore, 220.0f);
    mHolder->UpdateActiveScorable(held);  // an ended trick is no longer active
    EXPECT_EQ(mHolder->mSequence->mActiveScorables.Size(), 0);
    EXPECT_EQ(mHolder->mSequence->mTrickCount, 2u);
    EXPECT_EQ(mHolder->mSequence->mTappedTrickCount, 1u);

    Scorable unknown = Start("no_such_trick");
    mHolder->AnnounceTrickEnding(unknown);
    EXPECT_EQ(mHolder->mTricksEnded.Size(), 1);
    EXPECT_EQ(mHolder->mSequence->mTrickCount, 2u);
}

TEST_F(ScoreHolderTest, FlipPointsBecomeSafeOnlyWithALaterNonMetricAirTrick) {
    struct Case {
        const char* what;
        std::vector<std::pair<EScorableID, float>> airTricks;
        bool wipeout;
        float sequenceScore;  // after the reward at factor 2 (or the wipeout's 1)
        int32_t wipedOutScore;
    };
    const Case cases[] = {
        {"kickflip then grab", {{eScorableID_kickflip, 300}, {eScorableID_mutegrab, 200}}, false, 1000, 0},
        {"kickflip alone lands", {{eScorableID_kickflip, 300}}, false, 600, 0},
        {"kickflip, wipeout", {{eScorableID_kickflip, 300}}, true, 0, 300},
        {"kickflip, grab, wipeout", {{eScorableID_kickflip, 300}, {eScorableID_mutegrab, 200}}, true, 500, 0},
        {"kickflip, metric, wipeout", {{eScorableID_kickflip, 300}, {eScorableID_air_metric, 50}}, true, 50, 300},
        {"grab, kickflip, wipeout", {{eScorableID_mutegrab, 200}, {eScorableID_kickflip, 300}}, true, 200, 300},
    };
    for (const Case& c : cases) {
        mHolder->Reset();
        Step(10);
        for (const auto& [id, points] : c.airTricks) mHolder->EndAirTrick(id, points);
        AirPeriodData air;
        air.mInAirFrames = 30;
        mHolder->EndAirSequence(air);
        if (c.wipeout) {
            mHolder->Wipeout();
            EXPECT_TRUE(Out().mAirFinishedData.mWipedOut) << c.what;
            EXPECT_FALSE(Out().mAirFinishedData.mJustLanded) << c.what;
        } else {
            EXPECT_FALSE(mHolder->CheckForAirSequenceReward());
            EXPECT_FALSE(mHolder->CheckForAirSequenceReward());
            EXPECT_TRUE(mHolder->CheckForAirSequenceReward()) << c.what;
            mHolder->RewaredAirSequence(2.0f);
            EXPECT_TRUE(Out().mAirFinishedData.mJustLanded) << c.what;
        }
        EXPECT_FLOAT_EQ(mHolder->mSequenceScore, c.sequenceScore) << c.what;
        EXPECT_EQ(Out().mWipedoutTrickScore, c.wipedOutScore) << c.what;
        EXPECT_TRUE(Out().mAirFinished) << c.what;
        EXPECT_EQ(Out().mAirFinishedData.mInAirFrames, 30) << c.what;
        EXPECT_FALSE(mHolder->mAirSequenceRewardPending);
        EXPECT_EQ(mHolder->GetSequenceScore(), mHolder->mSequenceScore);
        EXPECT_FALSE(mHolder->CheckForAirSequenceReward());
    }
}

TEST_F(ScoreHolderTest, TheLandingIsSketchyOnlyWhenAnalysedSketchyAndFastSideways) {
    struct Case {
        bool analysed;
        Vyk::Physics::eSketchyAnimResult result;
        float sideSpeed;
        bool sketchy;
    };
    const Case cases[] = {
        {true, Vyk::Physics::SKETCHY_ANIM_SKETCHY, 3.0f, true},
        {true, Vyk::Physics::SKETCHY_ANIM_SKETCHY, 2.0f, false},
        {true, Vyk::Physics::SKETCHY_ANIM_STRAIGHT, 3.0f, false},
        {false, Vyk::Physics::SKETCHY_ANIM_SKETCHY, 3.0f, false},
        {true, Vyk::Physics::SKETCHY_ANIM_SKETCHY, kNaN, false},
    };
    for (const Case& c : cases) {
        mHolder->Reset();
        Step(1);
        mHolder->EndAirTrick(eScorableID_mutegrab, 200);
        mHolder->EndAirSequence(AirPeriodData());
        EXPECT_FALSE(mHolder->CheckForAirSequenceReward());
        Step(2);
        mPhysOut->mAnimation->mJustAnalyzedSketchyness = c.analysed;
        mPhysOut->mAnimation->mSketchynessAnimResult = c.result;
        mPhysOut->mAnimation->mSketchynessSideSpeed = c.sideSpeed;
        EXPECT_FALSE(mHolder->CheckForAirSequenceReward());
        EXPECT_EQ(mHolder->mPendingAirPeriodData.mJustLanded, c.analysed);
        Step(3);
        ASSERT_TRUE(mHolder->CheckForAirSequenceReward());
        mHolder->RewaredAirSequence(1.0f);
        EXPECT_EQ(Out().mAirFinishedData.mLandingWasSketchy, c.sketchy) << c.sideSpeed;
        EXPECT_TRUE(Out().mAirFinishedData.mJustLanded);
    }
}

TEST_F(ScoreHolderTest, FinishedSequencesKeepTheirLastFourTricksOldestFirst) {
    const char* const tricks[] = {"kickflip", "heelflip", "ollie", "nollie", "bs_50_50", "fs_5_o"};
    struct Case {
        int count;
        uint32_t stored;
    };
    const Case cases[] = {{1, 1u}, {4, 4u}, {6, 4u}, {0, 0u}};
    uint32_t tick = 1000;
    for (const Case& c : cases) {
        mHolder->Reset();
        mMetrics->mVisualTick = tick + 7;
        mMetrics->mLastFrameNumberWritten = tick + 9;
        Step(tick);
        mHolder->mSequence->Update(true, false);
        EXPECT_TRUE(mHolder->mSequence->mJustBeganSequence);
        for (int i = 0; i < c.count; ++i) {
            Step(++tick);
            mHolder->mSequence->Update(true, false);
            EXPECT_FALSE(mHolder->mSequence->mJustBeganSequence);
            EndAtOnce(tricks[i]);
        }
        Step(++tick);
        mHolder->mSequence->Update(false, false);
        mHolder->FillPhysOut();
        EXPECT_TRUE(Out().mSequenceCompleted);
        EXPECT_EQ(Out().mFinishedSequenceTrickCount, uint32_t(c.count));
        EXPECT_EQ(Out().mFinishedSequenceTappedTrickCount, uint32_t(c.count));
        EXPECT_EQ(Out().mFinishedSequenceStoredTrickCount, c.stored);
        EXPECT_EQ(Out().mFinishedSequenceStartSimGameTick, tick - c.count - 1);
        EXPECT_EQ(Out().mFinishedSequenceStartVisualGameTick, tick - c.count - 1 + 7);
        EXPECT_EQ(Out().mFinishedSequenceReplayStartFrameNumber, tick - c.count - 1 + 9);
        ASSERT_EQ(Out().mFinishedSequenceScorables.Size(), int(c.stored));
        for (uint32_t k = 0; k < c.stored; ++k)
            EXPECT_EQ(Out().mFinishedSequenceScorables[int(k)].GetScorableID(),
                      TrickScoringSettings(tricks[c.count - c.stored + k]).GetScorableID())
                << c.count << " " << k;
        EXPECT_EQ(mHolder->mSequence->mTrickCount, 0u);
        EXPECT_FALSE(Out().mInSequence);
        tick += 100;
    }
}

TEST_F(ScoreHolderTest, SequenceUpdateBeginsEndsAndRestartsAndKnowsTheMostRecentTrick) {
    Sequence& seq = *mHolder->mSequence;
    EXPECT_EQ(seq.GetMostRecentScorable(), nullptr);
    Step(5);
    seq.Update(false, true);  // not running and not worthy: nothing
    EXPECT_FALSE(seq.mJustBeganSequence || seq.mJustFinishedSequence || seq.mInSequence);
    seq.Update(true, true);  // begins
    EXPECT_TRUE(seq.mJustBeganSequence);
    EXPECT_FALSE(seq.mJustFinishedSequence);
    EndAtOnce("kickflip");
    ASSERT_NE(seq.GetMostRecentScorable(), nullptr);
    EXPECT_EQ(seq.GetMostRecentScorable()->GetScorableID(), eScorableID_kickflip);
    Scorable grab = Start("mutegrab");
    mHolder->UpdateActiveScorable(grab);
    EXPECT_EQ(seq.GetMostRecentScorable()->GetScorableID(), eScorableID_mutegrab);
    Step(6);
    seq.Update(true, false);
    EXPECT_EQ(seq.GetMostRecentScorable()->GetScorableID(), eScorableID_kickflip);
    Step(7);
    seq.Update(true, true);  // a reset ends the running sequence and begins a new one
    EXPECT_TRUE(seq.mJustBeganSequence && seq.mJustFinishedSequence && seq.mInSequence);
    EXPECT_EQ(Out().mFinishedSequenceTrickCount, 1u);
    EXPECT_EQ(seq.mStartSimGameTick, 7u);
    EXPECT_EQ(seq.GetMostRecentScorable(), nullptr);
    mHolder->FillPhysOut();
    EXPECT_TRUE(Out().mSequenceBegun && Out().mSequenceCompleted && Out().mInSequence);
}

TEST_F(ScoreHolderTest, ARepeatedTrickEarnsLessUntilTheLineEnds) {
    const float expected[] = {1.0f, 0.5f, 0.25f, 0.125f, 0.125f};
    for (float factor : expected) {
        Step(1);
        Scorable s = Start("kickflip");
        EXPECT_FLOAT_EQ(s.mPointScalar, factor);
        mHolder->AnnounceTrickEnding(s);
        mHolder->EndTrick(s.GetScorableID(), s.mScore);
        EXPECT_FLOAT_EQ(s.mScore, 300.0f * factor * 0.5f);  // tap tricks
    }
    EXPECT_FLOAT_EQ(mHolder->CalcPointPenalty(eScorableID_heelflip), 1.0f);
    EXPECT_FLOAT_EQ(mHolder->CalcPointPenalty(eScorableID_air_metric), 1.0f);  // no trick: no penalty
    mHolder->EndTrick(eScorableID_air_metric, 0.0f);
    EXPECT_FLOAT_EQ(mHolder->CalcPointPenalty(eScorableID_air_metric), 1.0f);
    mHolder->EndSequence(false, 10.0f);  // a sequence end keeps the line's counts
    EXPECT_FLOAT_EQ(mHolder->CalcPointPenalty(eScorableID_kickflip), 0.125f);
    mHolder->EndLine();
    EXPECT_FLOAT_EQ(mHolder->CalcPointPenalty(eScorableID_kickflip), 1.0f);
}

TEST_F(ScoreHolderTest, HistogramsCountPerSequenceAndStopAt127) {
    for (int i = 0; i < 200; ++i) mHolder->EndTrick(eScorableID_kickflip, 1.0f);
    mHolder->EndTrick(eScorableID_bs_50_50, 1.0f);
    mHolder->EndTrick(eScorableID_INVALID, 1000.0f);  // no trick, no points
    mHolder->EndAirTrick(eScorableID_NUM, 1000.0f);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_kickflip), 127);
    EXPECT_EQ(mHolder->mTricksInSequence.Get(eScorableID_kickflip), 127);
    EXPECT_EQ(mHolder->mTrickTypesInSequence.Get(eTrickTypeFlip), 127);
    EXPECT_EQ(mHolder->mTrickTypesInSequence.Get(eTrickTypeGrind), 1);
    EXPECT_FLOAT_EQ(mHolder->mSequenceScore, 201.0f);
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mTricksInCurrentSequence.Get(eScorableID_bs_50_50), 1);
    mHolder->EndSequence(true, 201.0f);
    EXPECT_EQ(Out().mTricksInCompletedSequence.Get(eScorableID_kickflip), 127);
    EXPECT_EQ(Out().mTrickTypesInCompletedSequence.Get(eTrickTypeGrind), 1);
    EXPECT_EQ(mHolder->mTricksInSequence.Get(eScorableID_kickflip), 0);
    EXPECT_EQ(mHolder->mTrickTypesInSequence.Get(eTrickTypeFlip), 0);
    EXPECT_EQ(mHolder->mLineAccumulator.Get(eScorableID_kickflip), 127);
}

TEST_F(ScoreHolderTest, LinesAddUpToASessionThatSurvivesReset) {
    Step(1);
    mHolder->EndSequence(true, 150.5f);
    EXPECT_TRUE(Out().mJustStartedLineTimer);
    EXPECT_EQ(Out().mFinishedSequenceScore, 150u);
    Step(2);
    mHolder->EndSequence(true, 100.0f);
    EXPECT_FALSE(Out().mJustStartedLineTimer);  // the line already holds points
    mHolder->EndSequence(false, 1000.0f);        // no line: banked but not added
    EXPECT_FLOAT_EQ(mHolder->mLineScore, 250.5f);
    mHolder->EndLine();
    mHolder->EndSequence(true, 0.0f);
    EXPECT_FALSE(Out().mJustStartedLineTimer);  // nothing to hold
    EXPECT_FLOAT_EQ(mHolder->mSessionScore, 250.5f);
    mHolder->Reset();
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mSessionScore, 250);
    EXPECT_EQ(Out().mLineScore, 0);
    mHolder->EndSequence(true, -5.0f);
    EXPECT_EQ(Out().mFinishedSequenceScore, 0u);
    ScoreHolder another(mPhysOut.get(), mMetrics.get());
    EXPECT_EQ(another.mSessionScore, 0.0f);
}

TEST_F(ScoreHolderTest, FillPhysOutReportsWholePointsAndTheBankedChange) {
    Step(1);
    Scorable live = Start("kickflip");
    mHolder->mTrickScore = 40.9f;
    mHolder->EndTrick(eScorableID_bs_50_50, 150.7f);
    mHolder->EndAirTrick(eScorableID_kickflip, 30.0f);  // pending flip points
    mHolder->UpdateActiveScorable(live);
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mSequenceScore, 180);
    EXPECT_EQ(Out().mTrickScore, 40);
    EXPECT_EQ(Out().mHUDSequenceScore, 220);
    EXPECT_EQ(Out().mBankedPointChangeThisFrame, 150);  // pending air points are not banked
    EXPECT_EQ(Out().mTricksEnded.Size(), 0);
    // Next step: the sequence ends with its multiplied points.
    Step(2);
    EXPECT_EQ(mHolder->mInitialSequenceScore, 150);
    EndAtOnce("heelflip");
    mHolder->EndSequence(true, 600.0f);
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mBankedPointChangeThisFrame, 450);
    EXPECT_EQ(Out().mSequenceScore, 0);
    ASSERT_EQ(Out().mTricksEnded.Size(), 1);
    EXPECT_EQ(Out().mTricksEnded[0].GetScorableID(), eScorableID_heelflip);
    // Huge and NaN points saturate instead of overflowing.
    Step(3);
    mHolder->mSequenceScore = 1e30f;
    mHolder->mTrickScore = 1e30f;
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mSequenceScore, INT32_MAX);
    EXPECT_EQ(Out().mHUDSequenceScore, INT32_MAX);
    mHolder->mSequenceScore = -1e30f;
    Step(4);
    EXPECT_EQ(mHolder->mInitialSequenceScore, INT32_MIN);
    mHolder->mSequenceScore = 1e30f;
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mBankedPointChangeThisFrame, INT32_MAX);
    mHolder->mSequenceScore = kNaN;
    mHolder->FillPhysOut();
    EXPECT_EQ(Out().mSequenceScore, 0);
}

TEST_F(ScoreHolderTest, AFifthAddInOneStepIsDroppedAndCounted) {
    const char* const tricks[] = {"kickflip", "heelflip", "ollie", "nollie", "bs_50_50"};
    Step(1);
    for (const char* name : tricks) EndAtOnce(name);
    ASSERT_EQ(mHolder->mTricksEnded.Size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mHolder->mTricksEnded[i].GetScorableID(), TrickScoringSettings(tricks[i]).GetScorableID());
    EXPECT_EQ(mHolder->GetDroppedListAdds(), 1u);
    EXPECT_EQ(mHolder->mSequence->mTrickCount, 5u);  // the sequence still counts it
    for (const char* name : tricks) {
        Scorable s = Start(name, 1.0f);
        mHolder->UpdateActiveScorable(s);
    }
    EXPECT_EQ(mHolder->mSequence->mActiveScorables.Size(), 4);
    EXPECT_EQ(mHolder->GetDroppedListAdds(), 2u);
    char text[128];
    mHolder->FormatDebugText(text, sizeof(text));
    EXPECT_NE(std::strstr(text, "dropped adds 2"), nullptr) << text;
    char tiny[8];
    EXPECT_EQ(mHolder->FormatDebugText(tiny, sizeof(tiny)), 7);
    Step(2);
    EXPECT_EQ(mHolder->mTricksEnded.Size(), 0);
    EXPECT_EQ(mHolder->mSequence->mActiveScorables.Size(), 0);
}

TEST_F(ScoreHolderTest, PatternsAreFedEndedTricksWithoutSubstitution) {
    TrickPattern pattern;
    pattern.mLength = 2;
    pattern.mItems[0].mMatchType = eTrickPatterMatchTypeExactTrick;
    pattern.mItems[0].mValue.mTrickIndex = TrickScoringSettings("kickflip").GetTrickIndexAsInt();
    pattern.mItems[1].mMatchType = eTrickPatterMatchTypeTrickType;
    pattern.mItems[1].mValue.mTrickType = eTrickTypeGrind;
    Sequence& seq = *mHolder->mSequence;
    seq.ActivateTrickPattern(0, pattern);
    seq.ActivateTrickPattern(2, pattern);
    seq.DeactivateTrickPattern(2);
    seq.ActivateTrickPattern(3, pattern);  // no such slot
    Step(1);
    seq.Update(true, false);
    EndAtOnce("heelflip");  // same substitute group as the kickflip, but no stand-in here
    EndAtOnce("bs_50_50");
    mHolder->FillPhysOut();
    EXPECT_FALSE(Out().mCurrentSequencePatternMatches.DidMatch[0]);
    Step(2);
    EndAtOnce("kickflip");
    EndAtOnce("mutegrab");  // grabs pass through
    EndAtOnce("fs_5_o");
    EndAtOnce("heelflip");
    mHolder->FillPhysOut();
    EXPECT_TRUE(Out().mCurrentSequencePatternMatches.DidMatch[0]);
    EXPECT_FALSE(Out().mCurrentSequencePatternMatches.DidMatch[1]);
    EXPECT_FALSE(Out().mCurrentSequencePatternMatches.DidMatch[2]);
    Step(3);
    seq.Update(false, false);
    EXPECT_TRUE(Out().mFinishedSequencePatternMatches.DidMatch[0]);
    EXPECT_FALSE(seq.mPatternMatchResults.DidMatch[0]);
}

// Random calls with random, NaN and huge values: nothing undefined, and every count and list the
// section reports stays within its room.
TEST_F(ScoreHolderTest, RandomCallsKeepEveryOutputInRange) {
    std::mt19937 rng(109);
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.0f, 1.0f, -3.0f, 1e-40f};
    const char* const names[] = {"kickflip", "heelflip", "mutegrab", "bs_50_50", "fs_5_o", "nosemanual",
                                 "fsgrab",   "fs_invert", "ollie", "nope"};
    auto value = [&]() {
        return (rng() % 3 == 0) ? odd[rng() % 9] : float(int(rng() % 2000) - 500) / 3.0f;
    };
    std::vector<Scorable> live;
    uint32_t tick = 0xFFFFFF00u;
    for (int step = 0; step < 3000; ++step) {
        Step(tick += 1 + rng() % 3);
        mPhysOut->mAnimation->mJustAnalyzedSketchyness = rng() % 2;
        mPhysOut->mAnimation->mSketchynessAnimResult = Vyk::Physics::eSketchyAnimResult(rng() % 3);
        mPhysOut->mAnimation->mSketchynessSideSpeed = value();
        for (int n = int(rng() % 8); n > 0; --n) {
            const EScorableID id = EScorableID(int(rng() % 260) - 3);
            switch (rng() % 14) {
            case 0: live.push_back(Start(names[rng() % 10], value())); break;
            case 1: if (!live.empty()) mHolder->UpdateActiveScorable(live[rng() % live.size()]); break;
            case 2:
                if (!live.empty()) {
                    const size_t k = rng() % live.size();
                    mHolder->AnnounceTrickEnding(live[k]);
                    mHolder->EndTrick(live[k].GetScorableID(), live[k].mScore);
                    live.erase(live.begin() + long(k));
                }
                break;
            case 3: mHolder->EndAirTrick(id, value()); break;
            case 4: mHolder->EndTrick(id, value()); break;
            case 5: mHolder->EndAirSequence(AirPeriodData()); break;
            case 6: if (mHolder->CheckForAirSequenceReward()) mHolder->RewaredAirSequence(value()); break;
            case 7: mHolder->Wipeout(); break;
            case 8: mHolder->EndSequence(rng() % 2, value()); break;
            case 9: mHolder->EndLine(); break;
            case 10: mHolder->mSequence->Update(rng() % 3 != 0, rng() % 5 == 0); break;
            case 11: mHolder->mTrickScore = value(); break;
            case 12: if (rng() % 50 == 0) mHolder->Reset(); break;
            default: (void)mHolder->CalcPointPenalty(id); break;
            }
        }
        if (live.size() > 16) live.erase(live.begin());
        mHolder->FillPhysOut();
        const auto& out = Out();
        ASSERT_LE(out.mCurrentSequenceStoredTrickCount, 4u);
        ASSERT_LE(out.mFinishedSequenceStoredTrickCount, 4u);
        ASSERT_LE(out.mFinishedSequenceStoredTrickCount, out.mFinishedSequenceTrickCount);
        ASSERT_LE(out.mFinishedSequenceTappedTrickCount, out.mFinishedSequenceTrickCount);
        for (const auto* list : {&out.mTricksBegun, &out.mTricksEnded, &out.mActiveTricks, &out.mFinishedSequenceScorables})
            ASSERT_TRUE(list->Size() >= 0 && list->Size() <= 4);
        for (int8_t c : out.mTricksInCurrentSequence.mCounters) ASSERT_TRUE(c >= -127 && c <= 127);
    }
}

}  // namespace
