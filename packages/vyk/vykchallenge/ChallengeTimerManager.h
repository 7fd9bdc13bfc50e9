#pragma once
// The challenge clocks: count-up and count-down timers in whole simulation steps (60 a second),
// advanced once a step as an activity sub-controller. A count-down that runs out posts
// cMsgTimerExpired on the "Challenge" port and is flagged for removal; a flagged timer is erased
// at the next update (until then `ResetTimer` revives it). A timer made for an activity is
// recorded against it and released when the activity is shut down. The first 64 timers live in
// place, more spill to the heap. Simulation thread; the id counter is changed with interrupts
// disabled.

#include <cstdint>
#include <functional>
#include <map>

#include "activitymanager/ActivityController.h"
#include "thread/AtomicInt.h"
#include "vykchallenge/ChallengeAssetTracker.h"
#include "vykchallenge/InPlaceNodes.h"

namespace Vyk::Challenge {

class cChallengeEventBroadcaster;

enum eChallengeTimerType : int32_t {
    eChallengeTimerType_CountUp = 0,
    eChallengeTimerType_CountDown = 1,
    eChallengeTimerType_Count = 2,
};

struct ChallengeTimer {
    int32_t Ticks = 0;  // simulation steps
    int32_t ID = -1;
    uint8_t ToBeRemoved = 0;
    uint8_t Paused = 0;
    eChallengeTimerType Type = eChallengeTimerType_CountDown;

    void UpdateTicks();  // one step, nothing while paused
};

class cChallengeTimerManager : public IActivitySubController,
                               public cChallengeStandardAssetTracker<int32_t, cChallengeTimerManager> {
public:
    static constexpr int32_t kTicksPerSecond = 60;
    static constexpr size_t kInPlaceTimers = 64;

    cChallengeTimerManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster);

    // Seconds as whole steps toward zero, saturating as the console converts (NaN is the lowest).
    static int32_t SecondsToTicks(float seconds);

    // The new timer's id. With an activity the timer is recorded against it.
    int32_t AddTimer(eChallengeTimerType type, float seconds, cActivity* activity);
    void RemoveTimer(int32_t id, cActivity* activity);
    void ReleaseAsset(int32_t id);  // flags the timer; it goes at the next update
    void ResetTimer(int32_t id, float seconds);
    void PauseTimer(int32_t id);
    void UnPauseTimer(int32_t id);
    float GetTime(int32_t id) const;  // seconds; -1.0 for an id that names no timer
    const ChallengeTimer* FindTimer(int32_t id) const;

    uint32_t GetTimerCount() const;                 // timers not flagged for removal
    uint32_t GetOwnedCount(uint64_t activityID) const { return GetTrackedCount(activityID); }
    // The next id is the counter plus one; tests start it near the top of the range.
    void SetNextTimerIDForTest(int32_t value) { NextTimerID.SetValue(value); }

    void ShutdownActivity(cActivity* activity) override;
    void Update(const cTriggerTester* tester) override;
    void DebugDraw() override {}

private:
    using TimerValue = std::pair<const int32_t, ChallengeTimer>;
    using TimerArena = InPlaceNodeArena<kInPlaceTimers, kMapNodeBytes<TimerValue>>;
    using TimerAlloc = InPlaceNodeAllocator<TimerValue, TimerArena>;

    ChallengeTimer* Find(int32_t id);
    int32_t NextFreeID();

    TimerArena mTimerNodes;
    std::map<int32_t, ChallengeTimer, std::less<int32_t>, TimerAlloc> Timers;
    Qe::Thread::AtomicInt<int32_t> NextTimerID{0};
    cChallengeEventBroadcaster& EventBroadcaster;
};

}  // namespace Vyk::Challenge
