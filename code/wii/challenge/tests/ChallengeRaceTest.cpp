#include <gtest/gtest.h>

#include <cmath>

#include "ChallengeTestSupport.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "didarez/WorldRegions.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeStatus.h"

namespace {

using namespace Vyk::Challenge;

// The status's race arithmetic over the real simulation: the local actor's deck and the course's
// triggers as the trigger-volume manager holds them.
class ChallengeRaceSystemTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        Challenges().GameLoad();
        LoadLevel();
        Gate(start, 0x9001, 0.0f);
        Gate(check, 0x9002, 10.0f);
        Gate(finish, 0x9003, 30.0f);
    }
    void TearDown() override {
        if (simulation) {
            for (const didarez::tTriggerInstance* t : {&start, &check, &finish})
                Challenges().GetTriggerVolumeManager()->RemoveTriggerVolume(t);
        }
        ChallengeSimTest::TearDown();
    }
    // A 2 x 2 x 2 box with its minimum corner at (x, 0, 0).
    void Gate(didarez::tTriggerInstance& t, uint64_t id, float x) {
        t = {};
        t.m_uiGuidLocal = id;
        t.m_BBox.m_Min.x = x;
        t.m_BBox.m_Max.x = x + 2.0f;
        t.m_BBox.m_Max.y = 2.0f;
        t.m_BBox.m_Max.z = 2.0f;
        Challenges().GetTriggerVolumeManager()->AddTriggerVolume(&t);
    }
    cChallengeStatus& Status() { return *Challenges().ChallengeStatus; }

    didarez::tTriggerInstance start, check, finish;
};

TEST_F(ChallengeRaceSystemTest, TheCourseMeasuresTheRegisteredTriggersAndTheLocalDeck) {
    ChallengeRaceCourse course;
    course.startLine = 0x9001;
    course.finishLine = 0x9003;
    course.checkPoints[0] = 0x9002;
    course.numCheckPoints = 1;
    Status().SetupCourse(course);
    EXPECT_FLOAT_EQ(Status().mLapLength, 30.0f);
    Status().SetupChallenge(1, true);
    Status().ChallengeStart();
    Status().mSkaterInfo[0].mNextWayPoint = 1;
    RideTo(5.0f, 1.0f);  // deck at (5, 0.1, 1); the check point's centre (11, 1, 1)
    Step(30);
    const SkaterInfo& s = Status().mSkaterInfo[0];
    EXPECT_NEAR(s.mDistanceToNWP, std::sqrt(36.0f + 0.81f), 1e-4f);
    EXPECT_NEAR(s.mEstimatedTimeToFinish, (s.mDistanceToNWP + 30.0f - 10.0f) / 9.0f, 1e-4f);
    EXPECT_GT(s.mLapTime, 0.0f);
    EXPECT_FLOAT_EQ(s.mSplitTime, 0.0f) << "one skater has no split";
    Status().ChallengeStop();
}

}  // namespace
