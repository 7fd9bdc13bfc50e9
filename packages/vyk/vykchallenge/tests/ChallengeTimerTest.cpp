#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "vykchallenge/ChallengeAssetTracker.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/tests/FakeActivityController.h"
#include "vykchallenge/tests/TestEventSystem.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace Vyk::Challenge;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct ExpiryLog {
    std::vector<int32_t> ids;
    void OnExpired(const cMsgTimerExpired& m) { ids.push_back(m.fTimerID); }
};

class ChallengeTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartEventSystem());
        EventSys::ClearQueues(-1);
        handle.Set(broadcaster.AddHandler(&log, &ExpiryLog::OnExpired, 0));
    }
    void TearDown() override { EventSys::ClearQueues(-1); }

    // One simulation step: the timers' update, then the step's delivery of the "Challenge" queue.
    void Step(uint32_t n = 1) {
        for (uint32_t i = 0; i < n; ++i) {
            timers.Update(nullptr);
            broadcaster.Dispatch();
        }
    }

    FakeActivityController controller;
    cChallengeEventBroadcaster broadcaster;
    cChallengeTimerManager timers{controller, broadcaster};
    ExpiryLog log;
    Postrel::SmartHandle handle;
};

TEST(ChallengeTimerConversion, SecondsBecomeStepsTowardZeroAndSaturate) {
    struct Case {
        float seconds;
        int32_t ticks;
    };
    const Case cases[] = {
        {2.5f, 150},     {1.0f, 60},   {0.01f, 0},      {0.016f, 0},     {-0.01f, 0},
        {-3.0f, -180},   {1e30f, kMax}, {-1e30f, kMin}, {std::nanf(""), kMin},
        {std::numeric_limits<float>::infinity(), kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cChallengeTimerManager::SecondsToTicks(c.seconds), c.ticks) << c.seconds;
}

TEST_F(ChallengeTimerTest, ACountDownReadsItsTimeLessOneStepPerUpdate) {
    const int32_t id = timers.AddTimer(eChallengeTimerType_CountDown, 2.5f, nullptr);
    ASSERT_NE(timers.FindTimer(id), nullptr);
    EXPECT_EQ(timers.FindTimer(id)->Ticks, 150);
    EXPECT_NEAR(timers.GetTime(id), 2.5f, 1e-5f);
    uint32_t done = 0;
    for (uint32_t n : {1u, 30u, 149u}) {
        Step(n - done);
        done = n;
        EXPECT_NEAR(timers.GetTime(id), 2.5f - float(n) / 60.0f, 1e-4f) << n;
    }
    const int32_t up = timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    Step(15);
    EXPECT_NEAR(timers.GetTime(up), 0.25f, 1e-5f);
}

// A count-down reaches 0 after seconds x 60 updates; the next posts the expiry and flags it; the
// one after erases it.
TEST_F(ChallengeTimerTest, ACountDownExpiresTheUpdateAfterZeroAndGoesOneLater) {
    for (float seconds : {0.0f, 0.5f, 2.5f, -1.0f}) {
        log.ids.clear();
        const int32_t id = timers.AddTimer(eChallengeTimerType_CountDown, seconds, nullptr);
        const uint32_t steps = seconds > 0 ? uint32_t(seconds * 60.0f + 0.5f) : 0;
        Step(steps);
        EXPECT_LE(timers.GetTime(id), 0.0f) << seconds;
        EXPECT_GE(timers.GetTime(id), seconds < 0 ? seconds - 1e-4f : 0.0f) << seconds;
        EXPECT_TRUE(log.ids.empty()) << seconds;
        Step();
        EXPECT_EQ(log.ids, std::vector<int32_t>{id}) << seconds;
        ASSERT_NE(timers.FindTimer(id), nullptr) << seconds;
        EXPECT_TRUE(timers.FindTimer(id)->ToBeRemoved);
        Step();
        EXPECT_EQ(timers.FindTimer(id), nullptr) << seconds;
        EXPECT_EQ(timers.GetTime(id), -1.0f);
        EXPECT_EQ(log.ids.size(), 1u) << "one message per expiry";
    }
}

TEST_F(ChallengeTimerTest, PausingStopsTheClockButAPausedCountDownAtZeroStillExpires) {
    const int32_t running = timers.AddTimer(eChallengeTimerType_CountDown, 1.0f, nullptr);
    const int32_t atZero = timers.AddTimer(eChallengeTimerType_CountDown, 0.0f, nullptr);
    const int32_t up = timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    for (int32_t id : {running, atZero, up}) timers.PauseTimer(id);
    Step();
    EXPECT_EQ(timers.FindTimer(running)->Ticks, 60);
    EXPECT_EQ(timers.FindTimer(up)->Ticks, 0);
    EXPECT_EQ(log.ids, std::vector<int32_t>{atZero});
    timers.UnPauseTimer(running);
    timers.UnPauseTimer(up);
    Step(2);
    EXPECT_EQ(timers.FindTimer(running)->Ticks, 58);
    EXPECT_EQ(timers.FindTimer(up)->Ticks, 2);
}

TEST_F(ChallengeTimerTest, ACountUpAtTheTopIsDroppedWithoutAMessage) {
    const int32_t id = timers.AddTimer(eChallengeTimerType_CountUp, 1e30f, nullptr);
    EXPECT_EQ(timers.FindTimer(id)->Ticks, kMax);
    Step();
    ASSERT_NE(timers.FindTimer(id), nullptr);
    EXPECT_TRUE(timers.FindTimer(id)->ToBeRemoved);
    Step();
    EXPECT_EQ(timers.FindTimer(id), nullptr);
    EXPECT_TRUE(log.ids.empty());
}

TEST_F(ChallengeTimerTest, RemovingFlagsUntilTheNextUpdateAndResetRevives) {
    EXPECT_EQ(timers.GetTime(12345), -1.0f) << "never issued";
    const int32_t gone = timers.AddTimer(eChallengeTimerType_CountDown, 3.0f, nullptr);
    const int32_t revived = timers.AddTimer(eChallengeTimerType_CountDown, 3.0f, nullptr);
    timers.RemoveTimer(gone, nullptr);
    timers.RemoveTimer(revived, nullptr);
    EXPECT_EQ(timers.GetTimerCount(), 0u);
    timers.ResetTimer(revived, 1.5f);
    EXPECT_EQ(timers.GetTimerCount(), 1u);
    Step();
    EXPECT_EQ(timers.GetTime(gone), -1.0f);
    EXPECT_NEAR(timers.GetTime(revived), 1.5f - 1.0f / 60.0f, 1e-5f);
    // Unknown ids change nothing.
    timers.ResetTimer(999, 1.0f);
    timers.PauseTimer(999);
    timers.RemoveTimer(999, nullptr);
    EXPECT_EQ(timers.GetTimerCount(), 1u);
}

TEST_F(ChallengeTimerTest, IdsFollowOnAndSkipMinusOneAndIdsInUseWhenTheyWrap) {
    const int32_t a = timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    const int32_t b = timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    timers.SetNextTimerIDForTest(kMax - 1);
    EXPECT_EQ(timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr), kMax);
    EXPECT_EQ(timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr), kMin);
    timers.SetNextTimerIDForTest(-3);
    EXPECT_EQ(timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr), -2);
    EXPECT_EQ(timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr), 0) << "-1 names no timer";
    EXPECT_EQ(timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr), 3) << "1 and 2 are in use";
    EXPECT_EQ(timers.GetTimerCount(), 7u);
}

TEST_F(ChallengeTimerTest, TimersBeyondTheInPlaceRoomSpillAndStayReadable) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 200; ++i) ids.push_back(timers.AddTimer(eChallengeTimerType_CountDown, float(i + 1), nullptr));
    EXPECT_EQ(timers.GetTimerCount(), 200u);
    Step();
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(timers.FindTimer(ids[size_t(i)])->Ticks, (i + 1) * 60 - 1);
    for (int32_t id : ids) timers.RemoveTimer(id, nullptr);
    Step();
    EXPECT_EQ(timers.GetTimerCount(), 0u);
    EXPECT_EQ(timers.FindTimer(ids.back()), nullptr);
}

TEST_F(ChallengeTimerTest, ShuttingDownAnActivityReleasesOnlyItsTimers) {
    const int32_t mine1 = timers.AddTimer(eChallengeTimerType_CountDown, 5.0f, nullptr);
    const int32_t mine2 = timers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    const int32_t other = timers.AddTimer(eChallengeTimerType_CountDown, 5.0f, nullptr);
    const int32_t free = timers.AddTimer(eChallengeTimerType_CountDown, 5.0f, nullptr);
    timers.AddTrackedAsset(7, mine1);
    timers.AddTrackedAsset(7, mine2);
    timers.AddTrackedAsset(8, other);
    timers.ForceReleaseAllAssets(7);
    EXPECT_EQ(timers.GetOwnedCount(7), 0u);
    EXPECT_EQ(timers.GetOwnedCount(8), 1u);
    Step();
    EXPECT_EQ(timers.FindTimer(mine1), nullptr);
    EXPECT_EQ(timers.FindTimer(mine2), nullptr);
    EXPECT_NE(timers.FindTimer(other), nullptr);
    EXPECT_NE(timers.FindTimer(free), nullptr);
    // A timer the update erases is forgotten by the tracker too.
    timers.RemoveTimer(other, nullptr);
    Step();
    EXPECT_FALSE(timers.IsTracked(other));
    EXPECT_EQ(timers.GetOwnedCount(8), 0u);
}

// The tracker on its own: releasing a pair tells nobody, forcing tells the owner of each asset in
// the order they were recorded; past 64 records the containers spill.
struct ReleaseLog {
    std::vector<uint32_t> released;
    void ReleaseAsset(uint32_t asset) { released.push_back(asset); }
};

TEST(ChallengeAssetTracker, ReleasesTellTheOwnerOnlyWhenForced) {
    ReleaseLog owner;
    cChallengeStandardAssetTracker<uint32_t, ReleaseLog> tracker(owner);
    for (uint32_t asset = 100; asset < 200; ++asset) tracker.AddTrackedAsset(asset % 2 ? 1 : 2, asset);
    tracker.AddTrackedAsset(3, 900);
    tracker.AddTrackedAsset(3, 500);
    EXPECT_EQ(tracker.GetTrackedCount(), 102u);
    tracker.ReleaseTrackedAsset(1, 101);
    tracker.ReleaseTrackedAsset(103);
    tracker.ReleaseTrackedAsset(2, 103);  // not that activity's: the asset's record still goes
    tracker.ReleaseTrackedAsset(4242);
    EXPECT_TRUE(owner.released.empty());
    EXPECT_EQ(tracker.GetTrackedCount(1), 48u);
    tracker.ForceReleaseAllAssets(3);
    EXPECT_EQ(owner.released, (std::vector<uint32_t>{900, 500}));
    tracker.ForceReleaseAllAssets(2);
    EXPECT_EQ(owner.released.size(), 52u);
    EXPECT_EQ(tracker.GetTrackedCount(), 48u);
    EXPECT_FALSE(tracker.IsTracked(100));
    EXPECT_TRUE(tracker.IsTracked(105));
}

}  // namespace
