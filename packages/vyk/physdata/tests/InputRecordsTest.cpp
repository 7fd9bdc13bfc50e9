#include <gtest/gtest.h>

#include "physdata/InputRecords.h"
#include "physout/PhysOut.h"
#include "phystypes/AnimOutTrickData.h"
#include "phystypes/PhysicsNames.h"
#include "vykscore/ScorableID.h"

namespace {

using namespace Vyk::Physics;

TEST(InputRecordsTest, AIResetClearsOnlyTheFlags) {
    AIPhysicsInput in;
    EXPECT_FALSE(in.mValidTrajectory);
    EXPECT_EQ(in.mTrajectory.m_T, -1.0f);
    in.mTrajectory.InitializeTrajectory({1, 2, 3}, {4, 5, 6}, {0, -9.8f, 0}, 1.5f, 0);
    in.mDesiredDeckVelocity = {7, 8, 9};
    in.mTrajectoryOffset = {0, 1, 0};
    in.mDesiredDeckTransform.wAxis = {5, 5, 5};
    for (bool* flag : {&in.mDoAIAdjust, &in.mDoDeckPosition, &in.mDoDeckOrientation, &in.mDoDeckVelocity,
                       &in.mTrajectoryEntersGrind, &in.mValidTrajectory, &in.mLocalWorldLoaded})
        *flag = true;
    const AIPhysicsInput copy = in;
    EXPECT_TRUE(copy.mLocalWorldLoaded);
    in.Reset();
    for (bool flag : {in.mDoAIAdjust, in.mDoDeckPosition, in.mDoDeckOrientation, in.mDoDeckVelocity,
                      in.mTrajectoryEntersGrind, in.mValidTrajectory, in.mLocalWorldLoaded})
        EXPECT_FALSE(flag);
    EXPECT_EQ(in.mTrajectory.m_T, 1.5f);
    EXPECT_EQ(in.mTrajectory.m_v0.y, 5.0f);
    EXPECT_EQ(in.mDesiredDeckVelocity.z, 9.0f);
    EXPECT_EQ(in.mTrajectoryOffset.y, 1.0f);
    EXPECT_EQ(in.mDesiredDeckTransform.wAxis.x, 5.0f);
}

TEST(InputRecordsTest, AnimOutFillsGrindsAndIntentsButNotKickturning) {
    PhysOut out;
    AnimOut anim;
    anim.mAnimGrindName = "FS_50_50";
    anim.mGrindFacingForwards = true;
    anim.mNoInputAtt = false;
    anim.mNewAutoPumpAtt = true;
    anim.mIsKickturning = true;
    anim.mIsAnticipating = true;
    anim.FillPhysOut(&out);
    EXPECT_TRUE(out.mGrinds->mIsGrindFacingForwards);
    EXPECT_TRUE(out.mGrinds->mAnimGrindName == Util::FastString<30>("FS_50_50"));
    EXPECT_TRUE(out.mIntents->mIsPlayerProvidingInput);
    EXPECT_TRUE(out.mIntents->mIsNewAutoPump);
    EXPECT_TRUE(out.mIntents->mIsAnticipating);
    EXPECT_FALSE(out.mIntents->mIsKickturning);

    anim.Reset();
    anim.mNoInputAtt = true;
    anim.FillPhysOut(&out);
    EXPECT_FALSE(out.mIntents->mIsPlayerProvidingInput);
    EXPECT_FALSE(out.mGrinds->mIsGrindFacingForwards);
    EXPECT_TRUE(out.mGrinds->mAnimGrindName == Util::FastString<30>{});
}

}  // namespace

namespace {

// The physics' trick names must match what scoring looks up, and the letters' case must not matter.
TEST(InputRecordsTest, NamedConstantsMatchTheScoringNames) {
    using namespace Vyk::Physics;
    EXPECT_EQ(ScoreFSPowerslide, Vyk::Score::kFSPowerslideAnimName);
    EXPECT_EQ(ScoreBSPowerslide, Vyk::Score::kBSPowerslideAnimName);
    EXPECT_EQ(ScoreNosemanual, Vyk::Score::kNoseManualAnimName);
    EXPECT_EQ(ScoreTailmanual, Vyk::Score::kTailManualAnimName);
    EXPECT_EQ(ScoreLand, Util::FastString<36>("land"));
    EXPECT_EQ(ANIM_NAME_IDLE, ScoreRidingidle);
    EXPECT_EQ(ANIM_NAME_WIPEOUT, ScoreWipeout);
    EXPECT_EQ(ANIM_NAME_SWITCHING, ScoreSwitching);
    EXPECT_NE(ANIM_NAME_UP, ANIM_NAME_DOWN);
    EXPECT_NE(ANIM_NAME_LEFT, ANIM_NAME_RIGHT);
    EXPECT_NE(ANIM_NAME_LAND, AnimOutTrickData::kInvalidTrick);
}

}  // namespace
