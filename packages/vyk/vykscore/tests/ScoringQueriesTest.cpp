#include <gtest/gtest.h>

#include "physout/PhysOut.h"
#include "vykscore/ScoringQueries.h"
#include "vykscore/ScoringRecords.h"

namespace {

using namespace Vyk::Score;
using Vyk::Physics::PhysOut;

class ScoringQueriesTest : public ::testing::Test {
protected:
    Vyk::Physics::PhysOut_Scoring2& S() { return *mOut.mScoring2; }
    PhysOut mOut;
};

TEST_F(ScoringQueriesTest, ANullRecordAnswersNothing) {
    float value = 7.0f;
    EXPECT_FALSE(IsInACurrentTrick(nullptr));
    EXPECT_FALSE(GetCurrentAir_Metric(nullptr, eTrickMetricTypeHeight, value));
    EXPECT_FALSE(GetCompletedTrick_Metric(nullptr, eTrickMetricTypeHeight, value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(GetCompletedAirTime(nullptr), 0.0f);
    EXPECT_FALSE(HasPatternMatched(nullptr, 0));
    EXPECT_EQ(GetCompletedSequence_TrickTypeCount(nullptr, eTrickTypeFlip), 0);
}

TEST_F(ScoringQueriesTest, TheAirInProgressAnswersFourMetrics) {
    S().mAirHorizontalDistance = 4.0f;
    S().mAirHeightToPeak = 2.5f;
    S().mAirPlayerSpin180Count = -3;
    S().mInAirFrames = 90;
    const struct {
        ETrickMetricType metric;
        bool known;
        float value;
    } cases[] = {{eTrickMetricTypeDistanceOverall, true, 4.0f}, {eTrickMetricTypeHeight, true, 2.5f},
                 {eTrickMetricTypePlayerYaw, true, -540.0f},     {eTrickMetricTypeTime, true, 1.5f},
                 {eTrickMetricTypeStepUp, false, 0.0f},          {eTrickMetricTypeMax, false, 0.0f}};
    for (const auto& c : cases) {
        float value = 0.0f;
        EXPECT_EQ(GetCurrentAir_Metric(&mOut, c.metric, value), c.known) << c.metric;
        EXPECT_EQ(value, c.value) << c.metric;
    }
}

TEST_F(ScoringQueriesTest, AFinishedAirWinsOverTheAirInProgress) {
    AirPeriodData& air = S().mAirFinishedData;
    air.mHorizontalDistance = 9.0f;
    air.mHeightToPeak = 3.0f;
    air.mTotalHeightGain = -1.0f;
    air.mPlayerSpin180Count = 2;
    air.mPlayerNumFlips = 1;
    air.mInAirFrames = 30;
    air.mGrabTime = 0.25f;
    S().mAirHeightToPeak = 8.0f;
    S().mIsInState_Air = true;
    float value = 0.0f;
    EXPECT_TRUE(GetCompletedTrick_Metric(&mOut, eTrickMetricTypeHeight, value));
    EXPECT_EQ(value, 8.0f);  // no air finished: the one in progress
    S().mAirFinished = true;
    EXPECT_TRUE(GetCompletedTrick_Metric(&mOut, eTrickMetricTypeHeight, value));
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(GetCompletedAirMetric(&mOut, eTrickMetricTypeStepUp), -1.0f);
    EXPECT_EQ(GetCompletedAirMetric(&mOut, eTrickMetricTypePlayerPitch), 1.0f);
    EXPECT_EQ(GetCompletedAirMetric(&mOut, eTrickMetricTypeBoardRoll), 0.0f);
    EXPECT_EQ(GetCompletedAirDegreesOfSpin(&mOut), 360);
    EXPECT_EQ(GetCompletedAirTime(&mOut), 0.5f);
    EXPECT_EQ(GetCompletedAirGrabTime(&mOut), 0.25f);
    S().mAirFinished = false;
    S().mIsInState_Air = false;
    EXPECT_FALSE(GetCompletedTrick_Metric(&mOut, eTrickMetricTypeHeight, value));
    EXPECT_EQ(value, 0.0f);
}

TEST_F(ScoringQueriesTest, GrindsPatternsAndCounts) {
    S().mCurrentGrindLength = 2.0f;
    S().mFinishedGrindLength = 5.0f;
    EXPECT_EQ(GetCompletedTrick_GrindDistance(&mOut), 5.0f);
    S().mCurrentGrindLength = 6.0f;
    EXPECT_EQ(GetCompletedTrick_GrindDistance(&mOut), 6.0f);
    EXPECT_EQ(GetCompletedGrindDistance(&mOut), 5.0f);

    S().mFinishedSequencePatternMatches.DidMatch[1] = true;
    S().mCurrentSequencePatternMatches.DidMatch[2] = true;
    EXPECT_FALSE(HasPatternMatched(&mOut, 1));  // no sequence completed
    S().mSequenceCompleted = true;
    EXPECT_TRUE(HasPatternMatched(&mOut, 1));
    EXPECT_FALSE(HasPatternMatched(&mOut, 2));
    S().mInSequence = true;
    EXPECT_TRUE(HasPatternMatched(&mOut, 2));
    EXPECT_FALSE(HasPatternMatched(&mOut, 3));
    EXPECT_FALSE(HasPatternMatched(&mOut, -1));

    S().mTrickTypesInCompletedSequence.Accumulate(eTrickTypeFlip, 3);
    EXPECT_EQ(GetCompletedSequence_TrickTypeCount(&mOut, eTrickTypeFlip), 3);
    EXPECT_EQ(GetCompletedSequence_TrickTypeCount(&mOut, ETrickType(14)), 0);
    EXPECT_EQ(GetCompletedSequence_TrickTypeCount(&mOut, ETrickType(-1)), 0);
}

}  // namespace
