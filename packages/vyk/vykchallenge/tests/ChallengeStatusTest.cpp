#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/WorldRegions.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/tests/FakeActivityController.h"
#include "vykchallenge/tests/TestEventSystem.h"

namespace {

using namespace Vyk::Challenge;

class ChallengeStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartEventSystem());
        EventSys::ClearQueues(-1);
        status.Init();
    }
    void TearDown() override {
        status.DeInit();
        EventSys::ClearQueues(-1);
    }
    std::vector<int32_t> Ranks() const { return {status.mSkaterRanks, status.mSkaterRanks + status.mNumSkater}; }
    void Rank() {
        status.mRankingDF = 1;
        status.CalculateRankings();
    }

    FakeActivityController controller;
    cChallengeEventBroadcaster broadcaster;
    cChallengeTimerManager timers{controller, broadcaster};
    cChallengeStatus status{timers};
};

TEST_F(ChallengeStatusTest, InitRunsAClockAndDeInitTakesItAway) {
    EXPECT_TRUE(status.IsInitialized());
    EXPECT_EQ(status.GetPlayMode(), cChallengeStatus::kPlayMode_FreeSkating);
    const int32_t clock = status.GetMasterTimerID();
    ASSERT_NE(timers.FindTimer(clock), nullptr);
    for (int i = 0; i < 30; ++i) timers.Update(nullptr);
    EXPECT_NEAR(status.GetChallengeTime(), 0.5f, 1e-4f) << "running from Init";
    status.Init();
    EXPECT_NE(status.GetMasterTimerID(), clock) << "a second Init replaces the clock";
    timers.Update(nullptr);
    EXPECT_EQ(timers.FindTimer(clock), nullptr);
    status.DeInit();
    EXPECT_EQ(status.GetMasterTimerID(), -1);
    EXPECT_EQ(status.GetPlayMode(), cChallengeStatus::kPlayMode_Invalid);
    EXPECT_EQ(timers.GetTimerCount(), 0u);
}

// The scripts' numbers: 1 to n, the same sequence after every Init, whatever the generator gives.
TEST_F(ChallengeStatusTest, RandomNumbersStayInRangeAndRepeatAfterInit) {
    std::vector<int32_t> first;
    std::set<int32_t> seen;
    for (int i = 0; i < 600; ++i) {
        const int32_t n = status.GetRandomNumber(6);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 6);
        first.push_back(n);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 6u);
    status.Init();
    for (int32_t expected : first) ASSERT_EQ(status.GetRandomNumber(6), expected);
    for (int32_t n : {0, -5}) EXPECT_EQ(status.GetRandomNumber(n), 1) << n;
    EXPECT_EQ(status.GetRandomNumberRange(9, 3), 9) << "low above high gives low";
}

// A stable insertion sort: equal times keep their order; a disconnected competitor ranks behind
// every connected one, out ones by time among themselves, an invalid record last.
TEST_F(ChallengeStatusTest, RankingsTable) {
    struct Skater {
        bool valid;
        bool finished;
        bool out;           // DNF
        bool disconnected;
        float time;         // race time for the finished and out, estimate for the racing
        int32_t score;
    };
    struct Case {
        const char* name;
        bool race;
        std::vector<Skater> skaters;
        std::vector<int32_t> ranks;
    };
    const Case cases[] = {
        {"equal race times keep their order", true,
         {{true, true, false, false, 10, 0}, {true, true, false, false, 10, 0}, {true, true, false, false, 9, 0}}, {2, 0, 1}},
        {"racing by projection", true,
         {{true, false, false, false, 30, 0}, {true, false, false, false, 20, 0}, {true, true, false, false, 25, 0}}, {1, 2, 0}},
        {"out behind racing, the longest-lasting out first", true,
         {{true, false, true, false, 5, 0}, {true, false, false, false, 50, 0}, {true, false, true, false, 8, 0}}, {1, 2, 0}},
        {"disconnected behind connected in a race", true,
         {{true, false, false, true, 1, 0}, {true, true, false, false, 40, 0}}, {1, 0}},
        {"invalid last in a race", true,
         {{false, true, false, false, 1, 0}, {true, false, true, false, 99, 0}, {true, true, false, false, 5, 0}}, {2, 1, 0}},
        {"scores high first, ties kept", false,
         {{true, false, false, false, 0, 10}, {true, false, false, false, 0, 30}, {true, false, false, false, 0, 10}}, {1, 0, 2}},
        {"disconnected behind connected by score", false,
         {{true, false, false, true, 0, 99}, {true, false, false, false, 0, 1}, {false, false, false, false, 0, 500}}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        status.SetupChallenge(int32_t(c.skaters.size()), c.race);
        for (size_t i = 0; i < c.skaters.size(); ++i) {
            SkaterInfo& s = status.mSkaterInfo[i];
            const Skater& k = c.skaters[i];
            s.mValidSkater = k.valid;
            s.mFinished = k.finished;
            s.mDNF = k.out;
            s.mDisconnected = k.disconnected;
            s.mCurrentScore = k.score;
            (k.finished || k.out ? s.mRaceTime : s.mEstimatedTimeToFinish) = k.time;
        }
        Rank();
        EXPECT_EQ(Ranks(), c.ranks) << c.name;
        for (int32_t r = 0; r < status.mNumSkater; ++r) EXPECT_EQ(status.mSkaterInfo[status.mSkaterRanks[r]].mRanking, r) << c.name;
        EXPECT_EQ(status.mRankingDF, 0) << c.name;
    }
}

TEST_F(ChallengeStatusTest, WithoutRecordsNothingRanksAndEveryoneHasFinished) {
    status.PurgeChallenge();
    EXPECT_EQ(status.mNumSkater, 0);
    status.mRankingDF = 1;
    status.CalculateRankings();
    EXPECT_EQ(status.mRankingDF, 1) << "nothing to rank";
    EXPECT_TRUE(status.GetAllHumanFinished());
}

// Set-up registers each competitor under its player index; a reset keeps who they are.
TEST_F(ChallengeStatusTest, SetUpRegistersTheCompetitors) {
    status.SetupChallenge(3, true);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(status.mSkaterInfo[i].mValidSkater, i < 3) << i;
        EXPECT_EQ(status.mSkaterInfo[i].mPlayerIndex, i < 3 ? i : -1) << i;
    }
    status.mSkaterInfo[1].mCurrentScore = 7;
    status.ResetProgress();
    EXPECT_EQ(status.mSkaterInfo[1].mValidSkater, 1);
    EXPECT_EQ(status.mSkaterInfo[1].mCurrentScore, 0);
    status.PurgeChallenge();
    EXPECT_EQ(status.mSkaterInfo[1].mValidSkater, 0);
}

// The course holds 40 way points; a trigger coming or going reaches the targeted gates only
// while challenging.
TEST_F(ChallengeStatusTest, TheCourseAndItsGateTriggers) {
    for (int32_t i = 0; i < cChallengeStatus::kMaxWayPoints; ++i)
        ASSERT_TRUE(status.AddWayPoint(100 + uint64_t(i), kWayPointType_CheckPoint, float(i)));
    EXPECT_FALSE(status.AddWayPoint(999, kWayPointType_FinishLine, 99.0f));
    EXPECT_EQ(status.mNumWayPoints, 40);
    status.mWayPoints[3].mState = kWayPointState_FirstTarget;
    status.mWayPoints[4].mState = kWayPointState_SecondTarget;
    didarez::tTriggerInstance first{}, second{}, other{};
    first.m_uiGuidLocal = 103;
    second.m_uiGuidLocal = 104;
    other.m_uiGuidLocal = 7;
    status.AddTriggerVolume(&first);
    EXPECT_EQ(status.mNumVisibleGates, 0u) << "free skating";
    status.ChallengeStart();
    status.AddTriggerVolume(&second);
    EXPECT_EQ(status.mVisibleGates[1].TriggerInstance, &second);
    EXPECT_EQ(status.mNumVisibleGates, 2u);
    status.AddTriggerVolume(&first);
    status.AddTriggerVolume(&other);
    EXPECT_EQ(status.mVisibleGates[0].TriggerInstance, &first);
    status.RemoveTriggerVolume(&second);
    EXPECT_EQ(status.mNumVisibleGates, 1u);
    status.ClearWayPoints();
    EXPECT_EQ(status.mNumWayPoints, 0);
}

}  // namespace
