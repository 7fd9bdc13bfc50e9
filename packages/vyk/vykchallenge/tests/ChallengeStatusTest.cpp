#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "didarez/WorldRegions.h"
#include "vykchallenge/ChallengeStatus.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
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

// A world of boxes and decks for the race arithmetic: each trigger a unit box with its minimum
// corner at (x, 0, 0).
struct FakeRaceWorld : IChallengeRaceWorld {
    std::map<uint64_t, didarez::tTriggerInstance> triggers;
    std::map<int32_t, std::array<float, 3>> decks;
    std::set<int32_t> wipingOut;
    void Gate(uint64_t id, float x) {
        didarez::tTriggerInstance& t = triggers[id];
        t = {};
        t.m_uiGuidLocal = id;
        t.m_BBox.m_Min.x = x;
        t.m_BBox.m_Max.x = x + 2.0f;  // centre x + 1
    }
    bool GetDeckPosition(int32_t player, float out[3]) const override {
        const auto it = decks.find(player);
        if (it == decks.end()) return false;
        std::copy(it->second.begin(), it->second.end(), out);
        return true;
    }
    bool IsWipingOut(int32_t player) const override { return wipingOut.count(player) != 0; }
    const didarez::tTriggerInstance* FindTrigger(uint64_t id) const override {
        const auto it = triggers.find(id);
        return it == triggers.end() ? nullptr : &it->second;
    }
};

class ChallengeRaceTest : public ChallengeStatusTest {
protected:
    void SetUp() override {
        ChallengeStatusTest::SetUp();
        world.Gate(1, 0.0f);    // start
        world.Gate(2, 30.0f);   // check points
        world.Gate(3, 70.0f);
        world.Gate(4, 100.0f);  // finish
        status.SetRaceWorld(&world);
    }
    ChallengeRaceCourse PointToPoint() const {
        ChallengeRaceCourse c;
        c.startLine = 1;
        c.finishLine = 4;
        c.checkPoints[0] = 2;
        c.checkPoints[1] = 3;
        c.numCheckPoints = 2;
        c.penaltyPerMissedGate = 5.0f;
        return c;
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            timers.Update(nullptr);
            status.Update(1.0f / 60.0f);
        }
    }
    FakeRaceWorld world;
};

TEST_F(ChallengeRaceTest, APointToPointCourseRunsFromStartToFinish) {
    status.SetupCourse(PointToPoint());
    ASSERT_EQ(status.mNumWayPoints, 4);
    const float dist[] = {0.0f, 30.0f, 70.0f, 100.0f};
    const eWayPointType type[] = {kWayPointType_StartLine, kWayPointType_CheckPoint, kWayPointType_CheckPoint,
                                  kWayPointType_FinishLine};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(status.mWayPoints[i].mTriggerID, uint64_t(i + 1));
        EXPECT_EQ(status.mWayPoints[i].mWayPointType, type[i]);
        EXPECT_FLOAT_EQ(status.mWayPoints[i].mDistToStart, dist[i]);
    }
    EXPECT_FLOAT_EQ(status.mLapLength, 100.0f);
    EXPECT_FLOAT_EQ(status.mRaceLength, 100.0f);
    EXPECT_EQ(status.mNumLaps, 1);
}

TEST_F(ChallengeRaceTest, ALoopingCourseEndsOnItsStartAndCountsItsLaps) {
    ChallengeRaceCourse c = PointToPoint();
    c.looping = true;
    c.laps = 3;
    c.finishLine = 99;  // unread when looping
    status.SetupCourse(c);
    ASSERT_EQ(status.mNumWayPoints, 3);
    EXPECT_EQ(status.mWayPoints[0].mWayPointType, kWayPointType_StartAndFinishLine);
    EXPECT_FLOAT_EQ(status.mLapLength, 140.0f) << "30 + 40 + 70 back to the start";
    EXPECT_FLOAT_EQ(status.mWayPoints[0].mDistToStart, 140.0f);
    EXPECT_FLOAT_EQ(status.mRaceLength, 420.0f);
}

// Missing triggers measure 0; a start id of 0 adds nothing before the first check point; past 38
// check points the rest are refused, so the course keeps to 40.
TEST_F(ChallengeRaceTest, MissingTriggersAndTooManyCheckPoints) {
    ChallengeRaceCourse c = PointToPoint();
    c.startLine = 0;
    c.checkPoints[0] = 77;  // no such trigger
    status.SetupCourse(c);
    EXPECT_FLOAT_EQ(status.mWayPoints[2].mDistToStart, 0.0f);
    EXPECT_FLOAT_EQ(status.mLapLength, 30.0f) << "only check point 3 to the finish";
    c = PointToPoint();
    c.numCheckPoints = 1000;
    status.SetupCourse(c);
    EXPECT_EQ(status.mNumWayPoints, cChallengeStatus::kMaxWayPoints);
    EXPECT_EQ(status.mWayPoints[39].mWayPointType, kWayPointType_FinishLine);
}

TEST_F(ChallengeRaceTest, EstimatesSplitsAndLapTimesWhileRacing) {
    status.SetupCourse(PointToPoint());
    status.SetupChallenge(2, true);
    world.decks[0] = {25.0f, 0.0f, 0.0f};  // 6 short of check point 1's centre (31)
    world.decks[1] = {11.0f, 0.0f, 0.0f};  // 20 short
    status.mSkaterInfo[0].mNextWayPoint = status.mSkaterInfo[1].mNextWayPoint = 1;
    status.Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(status.mSkaterInfo[0].mEstimatedTimeToFinish, 0.0f) << "not challenging yet";
    status.ChallengeStart();
    status.Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(status.mSkaterInfo[0].mEstimatedTimeToFinish, 0.0f) << "the clock has not moved";
    Tick(60);
    const float t = status.GetChallengeTime();
    ASSERT_NEAR(t, 1.0f, 1e-3f);
    const SkaterInfo &a = status.mSkaterInfo[0], &b = status.mSkaterInfo[1];
    EXPECT_FLOAT_EQ(a.mDistanceToNWP, 6.0f);
    EXPECT_FLOAT_EQ(a.mEstimatedTimeToFinish, (6.0f + 100.0f - 30.0f) / 9.0f);
    EXPECT_FLOAT_EQ(b.mEstimatedTimeToFinish, (20.0f + 100.0f - 30.0f) / 9.0f);
    EXPECT_EQ(Ranks(), (std::vector<int32_t>{0, 1}));
    EXPECT_FLOAT_EQ(a.mSplitTime, 0.0f);
    EXPECT_NEAR(b.mSplitTime, 14.0f / 9.0f, 1e-4f);
    EXPECT_FLOAT_EQ(a.mLapTime, t);
    // Two missed gates at 5 s each put skater 0 behind.
    status.PlayerMissedWayPoints(0, 2);
    EXPECT_EQ(a.mWayPointsMissed, 2);
    EXPECT_FLOAT_EQ(a.mPenaltyTime, 10.0f);
    Tick();
    EXPECT_EQ(Ranks(), (std::vector<int32_t>{1, 0}));
    EXPECT_GT(a.mSplitTime, 8.0f);
    status.PlayerMissedWayPoints(0, -3);
    EXPECT_EQ(a.mWayPointsMissed, 0) << "a negative count is none";
    // The start line begins a lap; a finished skater keeps its race time and no deck leaves the
    // distance as it was.
    status.PlayerHitWayPoint(1, 0);
    EXPECT_EQ(b.mLastWayPoint, 0);
    EXPECT_FLOAT_EQ(b.mLapStartTime, status.GetChallengeTime());
    world.decks.erase(1);
    status.mSkaterInfo[0].mFinished = 1;
    status.mSkaterInfo[0].mRaceTime = 1.0f;
    Tick();
    EXPECT_FLOAT_EQ(b.mDistanceToNWP, 20.0f);
    EXPECT_FLOAT_EQ(a.mSplitTime, 0.0f) << "the finished leader";
}

TEST_F(ChallengeRaceTest, ThePassingMonitorFlagsCloseRivalsEveryTenthOfASecond) {
    status.SetupCourse(PointToPoint());
    status.SetupChallenge(4, true);
    status.ChallengeStart();
    world.decks[0] = {0.0f, 0.0f, 0.0f};
    world.decks[1] = {4.0f, 0.0f, 0.0f};   // d2 16: close
    world.decks[2] = {12.0f, 0.0f, 0.0f};  // d2 144: not
    world.decks[3] = {3.0f, 0.0f, 0.0f};   // close, but wiping out
    world.wipingOut.insert(3);
    status.UpdatePassingMonitor(0.05f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 0) << "not yet a tenth";
    status.UpdatePassingMonitor(0.06f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 1);
    EXPECT_EQ(status.mSkaterInfo[2].mCloseToPlayer, 0);
    EXPECT_EQ(status.mSkaterInfo[3].mCloseToPlayer, 0);
    EXPECT_EQ(status.mSkaterInfo[0].mCloseToPlayer, 0) << "never the local skater";
    // Between 5 and 10 apart the flag stays, unless the distances to the next way point differ by
    // between 5 and 10.
    world.decks[1] = {8.0f, 0.0f, 0.0f};
    status.UpdatePassingMonitor(0.2f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 1);
    status.mSkaterInfo[1].mDistanceToNWP = 7.0f;
    status.UpdatePassingMonitor(0.2f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 0);
    // A rival heading for another way point keeps its flag.
    world.decks[1] = {40.0f, 0.0f, 0.0f};
    status.mSkaterInfo[1].mCloseToPlayer = 1;
    status.mSkaterInfo[1].mNextWayPoint = 2;
    status.UpdatePassingMonitor(0.2f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 1);
    status.mSkaterInfo[1].mNextWayPoint = 0;
    status.UpdatePassingMonitor(0.2f);
    EXPECT_EQ(status.mSkaterInfo[1].mCloseToPlayer, 0) << "16 or more apart";
}

// Own the spot (23) pushes to the players back end; without one (as here) the ranks still come.
TEST_F(ChallengeStatusTest, OwnTheSpotRanksWithoutAPlayersBackEnd) {
    status.SetupChallenge(2, false);
    status.mChallengeType = 23;
    status.SetSkaterScore(1, 40);
    Rank();
    EXPECT_EQ(Ranks(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(status.mSkaterInfo[1].mRanking, 0);
}

// The gate walk: the local skater's next gates after a way point, with bonus-timed check points
// and finish lines only, their targets, gate entries and markers.
class ChallengeGateTest : public ChallengeRaceTest {
protected:
    void SetUp() override {
        ChallengeRaceTest::SetUp();
        status.SetIndicators(&indicators);
    }
    const cTriggerItem* Marker(uint64_t trigger) const {
        return indicators.FindTrigger(Vyk::TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(trigger));
    }
    std::string States() const {
        std::string out;
        for (int32_t i = 0; i < status.mNumWayPoints; ++i) out += char('0' + status.mWayPoints[i].mState);
        return out;
    }
    cVisualIndicatorManager indicators{controller, nullptr, nullptr};
};

TEST_F(ChallengeGateTest, TheNextBonusGateAndTheFinishAreTargeted) {
    ChallengeRaceCourse c = PointToPoint();
    c.checkPointBonusTime[1] = 5.9f;  // way point 1; way point 2 has none and is not shown
    c.numCheckPointBonusTimes = 4;
    status.SetupChallenge(2, true);
    status.SetupCourse(c);
    status.ChallengeStart();
    status.PlayerHitWayPoint(1, 0);
    EXPECT_EQ(indicators.GetTriggerCount(), 0u) << "not the local skater";
    status.PlayerHitWayPoint(0, 0);
    EXPECT_EQ(States(), "4102");
    ASSERT_NE(Marker(2), nullptr);
    EXPECT_EQ(Marker(2)->IndicatorData, eVykChallengeIndicators_RaceNextGate);
    EXPECT_EQ(Marker(2)->TimerValue, 5);
    ASSERT_NE(Marker(4), nullptr);
    EXPECT_EQ(Marker(4)->IndicatorData, eVykChallengeIndicators_RaceFinish);
    EXPECT_EQ(Marker(3), nullptr);
    EXPECT_EQ(status.mVisibleGates[0].TriggerInstance, world.FindTrigger(2));
    EXPECT_EQ(status.mVisibleGates[0].IsFinishLine, 0);
    EXPECT_EQ(status.mVisibleGates[1].TriggerInstance, world.FindTrigger(4));
    EXPECT_EQ(status.mVisibleGates[1].IsFinishLine, 1);
    EXPECT_EQ(status.mNumVisibleGates, 2u);
    status.PlayerHitWayPoint(0, 1);
    EXPECT_EQ(States(), "4401");
    EXPECT_EQ(Marker(2), nullptr) << "the reached gate's marker goes";
    EXPECT_EQ(Marker(4)->IndicatorData, eVykChallengeIndicators_RaceFinish);
    EXPECT_EQ(status.mNumVisibleGates, 1u);
    // Purging the race clears its markers.
    status.PurgeChallenge();
    EXPECT_EQ(indicators.GetTriggerCount(), 0u);
}

// On the last lap of a loop the gates past the finish are not shown.
TEST_F(ChallengeGateTest, TheLastLapOfALoopEndsAtTheFinish) {
    ChallengeRaceCourse c = PointToPoint();
    c.looping = true;
    c.laps = 2;
    c.checkPointBonusTime[1] = c.checkPointBonusTime[2] = 3.0f;
    c.numCheckPointBonusTimes = 3;
    status.SetupChallenge(1, true);
    status.SetupCourse(c);
    status.ChallengeStart();
    status.PlayerHitWayPoint(0, 2);
    EXPECT_EQ(States(), "124") << "first lap: the start line, then check point 1";
    EXPECT_EQ(Marker(1)->IndicatorData, eVykChallengeIndicators_RaceFinish);
    EXPECT_EQ(Marker(2)->IndicatorData, eVykChallengeIndicators_RaceGates);
    status.mSkaterInfo[0].mLapsCompleted = 1;
    status.PlayerHitWayPoint(0, 2);
    EXPECT_EQ(States(), "144");
    EXPECT_EQ(Marker(2), nullptr);
    status.mSkaterInfo[0].mLapsCompleted = 2;
    status.PlayerHitWayPoint(0, 2);
    EXPECT_EQ(States(), "444") << "no laps left";
    EXPECT_EQ(status.mNumVisibleGates, 0u);
}

TEST_F(ChallengeGateTest, ASpotRaceShowsTwoGatesWithItsOwnMarkers) {
    ChallengeRaceCourse c = PointToPoint();
    c.numCheckPoints = 0;
    for (int i = 0; i < 6; ++i) {
        world.Gate(10 + uint64_t(i), 10.0f * float(i));
        c.checkPoints[c.numCheckPoints++] = 10 + uint64_t(i);
        c.checkPointBonusTime[i + 1] = 2.0f;
    }
    c.numCheckPointBonusTimes = 8;
    status.SetupChallenge(1, true);
    status.mChallengeType = 34;
    status.SetupCourse(c);
    status.ChallengeStart();
    status.PlayerHitWayPoint(0, 0);
    EXPECT_EQ(States(), "41244400") << "five taken; the finish is not among them";
    EXPECT_EQ(Marker(10)->IndicatorData, eVykChallengeIndicators_SpotNextGates);
    EXPECT_EQ(Marker(11)->IndicatorData, eVykChallengeIndicators_SpotGates);
    EXPECT_EQ(Marker(12), nullptr);
    status.mChallengeType = 32;
    status.PlayerHitWayPoint(0, 0);
    EXPECT_EQ(States(), "41233400") << "a point-to-point race shows two more";
    EXPECT_EQ(Marker(13)->IndicatorData, eVykChallengeIndicators_RaceGates);
    EXPECT_EQ(Marker(10)->IndicatorData, eVykChallengeIndicators_RaceNextGate);
}

}  // namespace
