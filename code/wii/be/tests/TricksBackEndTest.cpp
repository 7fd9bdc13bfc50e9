#include <gtest/gtest.h>

#include <memory>

#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/TricksBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "code/wii/be/tests/TrickBookFixture.h"
#include "physout/TricksDataContainer.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::BE;

class TricksBackEndTest : public betest::TrickBookTest {};

TEST_F(TricksBackEndTest, LineTimePointsTurnTheLineOn) {
    TricksBackEnd& t = Tricks();
    t.mNumCurrentLineTricks = 3;
    t.SetLineTimePoints(0);
    EXPECT_FALSE(t.mbLineScoreOn);
    EXPECT_EQ(t.mNumCurrentLineTricks, 3);
    t.SetLineTimePoints(5);
    EXPECT_TRUE(t.mbLineScoreOn);
    EXPECT_EQ(t.mNumCurrentLineTricks, 0);
    t.mNumCurrentLineTricks = 2;
    t.SetLineTimePoints(5);
    EXPECT_EQ(t.mNumCurrentLineTricks, 2) << "a running line keeps its counters";
}

TEST_F(TricksBackEndTest, SequenceScoreOnlyWhileASequenceRunsUnlessForced) {
    TricksBackEnd& t = Tricks();
    t.SetSequenceScore(100, false);
    EXPECT_EQ(t.GetSequenceScore(), 0u);
    t.SetSequenceScore(100, true);
    EXPECT_EQ(t.GetSequenceScore(), 100u);
}

TEST_F(TricksBackEndTest, DistanceCountsWholeMetresAndOneMoreForALongStep) {
    Vyk::Physics::TricksDataContainer c;
    c.distanceTravelledThisFrame = 1.5f;
    Deliver(c);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Distance_Travelled), 2.0f);
    EXPECT_FLOAT_EQ(Tricks().mfCurrentDistance, 0.5f);
}

TEST_F(TricksBackEndTest, ASecondRegistrationReplacesTheFirst) {
    Tricks().InitHandlers(mChallenges.get());
    Vyk::Physics::TricksDataContainer c;
    c.pushMongo = true;
    Deliver(c);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Number_of_Mongo_Pushes), 1.0f);
}

TEST_F(TricksBackEndTest, BodyFlipsCountOncePerNewCount) {
    TricksBackEnd& t = Tricks();
    t.SetSkaterFlipCount(2);
    t.SetSkaterFlipCount(2);
    t.SetSkaterFlipCount(0);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Number_of_Body_Flips), 1.0f);
}

TEST_F(TricksBackEndTest, HashIgnoresCaseAndTheBookHasEveryTrick) {
    EXPECT_EQ(TricksBackEndCore::GetHash("Kickflip"), TricksBackEndCore::GetHash("kickflip"));
    EXPECT_NE(TricksBackEndCore::GetHash("kickflip"), TricksBackEndCore::GetHash("heelflip"));
    EXPECT_EQ(TricksBackEndCore::GetHash(""), 0xFFFFFFFFu);
    EXPECT_EQ(Tricks().GetTrickBookSize(), 6u) << "the second unnamed trick replaced the first";
    EXPECT_EQ(Tricks().mMaxTrickBookTricks, 4);
    EXPECT_EQ(Tricks().mMaxTrickBookFlipTricks, 3);
    EXPECT_EQ(Tricks().GetTrickAttemptCount("no_such_trick"), 0u);
    EXPECT_EQ(Tricks().GetTrickBookSize(), 6u) << "a lookup adds no entry";
    Tricks().Init();
    EXPECT_EQ(Tricks().GetTrickBookSize(), 6u) << "a second Init builds the book afresh";
    EXPECT_FALSE(Tricks().FindTrickStats("kickflip")->mLocked) << "basic tricks start unlocked";
    EXPECT_TRUE(Tricks().FindTrickStats("heelflip")->mLocked);
}

TEST_F(TricksBackEndTest, PerformAllBasicTricksUnlocksMedium) {
    TricksBackEnd& t = Tricks();
    EXPECT_TRUE(t.GetDifficultyLocked(Vyk::Score::eTrickTypeFlip, 1));
    EXPECT_FALSE(t.UnlockTricks(Vyk::Score::eTrickTypeFlip, 1));
    t.PerformAllTricks(Vyk::Score::eTrickTypeFlip, 0);
    EXPECT_EQ(t.GetTrickSuccessCount("kickflip"), 1u);
    EXPECT_EQ(t.GetTrickAttemptCount("ollie"), 1u);
    EXPECT_FALSE(t.FindTrickStats("heelflip")->mLocked);
    EXPECT_FALSE(t.GetDifficultyLocked(Vyk::Score::eTrickTypeFlip, 1));
    EXPECT_TRUE(t.GetDifficultyLocked(Vyk::Score::eTrickTypeFlip, 2));
}

// One sequence: a kickflip started, landed and the sequence completed in three steps.
TEST_F(TricksBackEndTest, ScriptedSequenceGivesStatisticsBestsAndCounts) {
    const int32_t kickflip = TrickIndex("kickflip");
    ASSERT_GE(kickflip, 0);
    Vyk::Physics::TricksDataContainer start;
    start.wasTrickStarted = true;
    start.wasNewSequenceStarted = true;
    start.trickStarted_Index = kickflip;
    start.pushRegular = true;
    Deliver(start);
    EXPECT_TRUE(Tricks().mbSequenceOn);
    EXPECT_EQ(Tricks().GetCurrentTrick(), kickflip);
    EXPECT_EQ(Tricks().mTrickInfo.mSequenceID, 1u);

    for (int repeat = 0; repeat < 2; ++repeat) {
        Vyk::Physics::TricksDataContainer land;
        land.wasTrickCompleted = true;
        land.MulSequenceScore = 700;
        Deliver(land);
    }
    EXPECT_EQ(Tricks().GetTrickSuccessCount("Kickflip"), 2u);
    EXPECT_EQ(Tricks().GetTrickAttemptCount("kickflip"), 2u);
    EXPECT_EQ(Stats().GetStatistic(eStatistic(Vyk::Score::eScorableID_kickflip)), 2.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Successful_Flip_Tricks), 2.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Do_A_Trick), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Do_A_FlipTrick), 1.0f);
    // The repeated success counts one flip trick, as the game has it.
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Number_of_Flip_Tricks), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Number_of_Pushes), 1.0f);

    Vyk::Physics::TricksDataContainer end;
    end.wasSequenceCompleted = true;
    end.FSequenceScore = 900;
    end.sequenceCompletedTrickCount = 2;
    end.SequenceScoreMultiplier = 2.0f;
    Deliver(end);
    EXPECT_FALSE(Tricks().mbSequenceOn);
    EXPECT_EQ(Tricks().GetScore(), 900u);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Best_Sequence_Score), 900.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Score), 900.0f);
    // The sequence has ended when the final score arrives, so the best keeps the running score.
    EXPECT_EQ(Stats().GetPersonalBestsRawValue(0), 700.0f) << "the sequence score best";
    EXPECT_EQ(Tricks().GetSequenceScore(), 0u) << "cleared when the sequence ended";
    EXPECT_EQ(Tricks().mCurrentTrickCount, 2u);
}

TEST_F(TricksBackEndTest, LateFlipsAndIdsPastThePerTrickCounters) {
    const int32_t late = TrickIndex("latekickflip");
    ASSERT_GE(late, 0);
    Tricks().SetCurrentTrick(late);
    Tricks().SetTrickLanded(eTrickCompletionStatus_Success);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Attempted_Late_Flips), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Successful_Late_Flips), 1.0f);
    Vyk::Score::TrickScoringSettings bunny;
    bunny.mIsValid = true;
    bunny.mScorableID = Vyk::Score::eScorableID_bunnyhop;  // 252: past the per-trick counters
    bunny.mTrickType = Vyk::Score::eTrickTypeGrab;
    Tricks().IncrementSuccessfulTrickCount(bunny);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Successful_Late_Flips), 1.0f) << "252 is not a per-trick counter";
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Successful_Grab_Tricks), 1.0f);
}

}  // namespace
