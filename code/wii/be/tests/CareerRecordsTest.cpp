#include <gtest/gtest.h>

#include "code/wii/be/tests/TrickBookFixture.h"
#include "physout/PhysOut.h"
#include "physout/TricksDataContainer.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::BE;

class CareerRecordsTest : public betest::TrickBookTest {};

// Containers of a short run and one crash, all through the challenge system's queue.
TEST_F(CareerRecordsTest, AQueuedRunAndACrashLeaveTheRecords) {
    Vyk::Physics::PhysOut_Scoring2 scoring;
    Vyk::Physics::PhysOut_Collision collision;
    Vyk::Physics::PhysOut phys;
    phys.mScoring2 = &scoring;
    phys.mCollision = &collision;
    Wipeout().SetCrashSource(&phys);

    Vyk::Physics::TricksDataContainer step;
    step.wasTrickStarted = step.wasNewSequenceStarted = true;
    step.trickStarted_Index = TrickIndex("ollie");
    Deliver(step);
    step = {};
    step.wasTrickCompleted = true;
    step.distanceTravelledThisFrame = 0.75f;
    Deliver(step);
    step = {};
    step.wasTrickWipedOut = true;
    step.isWipedOut = true;
    step.distanceTravelledThisFrame = 0.75f;
    Deliver(step);
    scoring.mHoM_BoneData.mBones[22].mDamageLevel = Vyk::Score::HoM::eDamageLevel_BreakAll;  // the hips
    cMsgWipeoutOver over(0, 2500);
    mChallenges->EventBroadcaster.Post(over);
    step = {};
    step.isWipeOutOver = true;
    cMsgUpdateTricksBE tricks(&step);
    mChallenges->EventBroadcaster.Post(tricks);
    mChallenges->PostUpdate();

    EXPECT_EQ(Tricks().GetTrickAttemptCount("ollie"), 2u);
    EXPECT_EQ(Tricks().GetTrickSuccessCount("ollie"), 1u);
    EXPECT_EQ(Tricks().GetTrickWipeoutCount("ollie"), 1u);
    EXPECT_TRUE(Tricks().GetWipedOut());
    EXPECT_TRUE(Tricks().GetIsWipeoutOver());
    EXPECT_EQ(Stats().GetStatistic(eStatistic(Vyk::Score::eScorableID_ollie)), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Successful_Air_Tricks), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Total_Distance_Travelled), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Number_Of_Wipeouts), 1.0f);
    EXPECT_EQ(Stats().GetStatistic(eStatistic_Injury_Total_Bones_Broken), 1.0f);
    EXPECT_EQ(Stats().GetInjuryCount(23, eDAMAGELEVEL_BROKEN), 1u);
    EXPECT_EQ(Stats().GetHOMStatsData(eHOMStats_Broken_Bones_In_SkelGroup_HIPS), 1u);
    EXPECT_EQ(Wipeout().mLastWipeoutScore, 2500);
}

}  // namespace
