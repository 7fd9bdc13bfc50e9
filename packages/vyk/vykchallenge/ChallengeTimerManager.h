#pragma once
// The challenge scripts' timers: count-up and count-down clocks in whole simulation ticks (60 a
// second), advanced once a step by the challenge system. Ids come from a counter and are never
// reused; a timer made for an activity is recorded against it and released when the activity is
// shut down. The pausing, expiry messages and HUD binding come with the challenge back end; here
// a timer counts, pauses and reads back. Simulation thread only (the counter is atomic for the
// odd caller on another thread).

#include <atomic>
#include <cstdint>

#include "activitymanager/ActivityController.h"

namespace Vyk::Challenge {

enum eChallengeTimerType : int32_t {
    eChallengeTimerType_CountUp = 0,
    eChallengeTimerType_CountDown = 1,
};

struct ChallengeTimer {
    int32_t mID = 0;  // 0: the slot is free
    eChallengeTimerType mType = eChallengeTimerType_CountUp;
    int32_t mTicks = 0;
    bool mPaused = false;
};

class cChallengeTimerManager : public IActivitySubController {
public:
    static constexpr int32_t kTicksPerSecond = 60;
    static constexpr uint32_t kMaxTimers = 64;
    static constexpr uint32_t kMaxTracked = 64;  // (activity, timer) pairs

    explicit cChallengeTimerManager(IActivityController& controller) : IActivitySubController(controller) {}

    // Seconds as whole ticks, truncated; a non-finite or negative time counts as 0, a huge one
    // saturates.
    static int32_t SecondsToTicks(float seconds);

    // The new timer's id; -1 (reported once) when all timers are taken. With an owner the pair is
    // tracked (a full tracker leaves the timer unowned, reported once).
    int32_t AddTimer(eChallengeTimerType type, float seconds, cActivity* owner);
    void RemoveTimer(int32_t id, cActivity* owner);
    void ResetTimer(int32_t id, float seconds);  // restarts an existing timer, unpaused
    void PauseTimer(int32_t id, bool paused);
    float GetTime(int32_t id) const;              // seconds; -1.0 for an id that names no timer
    const ChallengeTimer* FindTimer(int32_t id) const;
    uint32_t GetTimerCount() const;
    // The timers recorded against the activity (its unique id).
    uint32_t GetOwnedCount(uint64_t ownerID) const;

    void Tick();  // one step: count-ups add a tick, count-downs lose one down to 0

    // The activity's timers go with it.
    void ShutdownActivity(cActivity* activity) override;
    void ReleaseTimersOf(uint64_t ownerID);

private:
    struct Tracked {
        uint64_t mOwner = 0;
        int32_t mTimer = 0;  // 0: free
    };
    ChallengeTimer* Find(int32_t id);
    void Untrack(int32_t id);

    ChallengeTimer mTimers[kMaxTimers];
    Tracked mTracked[kMaxTracked];
    std::atomic<int32_t> mNextID{1};
    bool mReportedFull = false;
    bool mReportedTrackerFull = false;
};

}  // namespace Vyk::Challenge
