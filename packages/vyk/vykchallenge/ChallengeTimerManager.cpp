#include "vykchallenge/ChallengeTimerManager.h"

#include <cmath>

#include "activity/Activity.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Challenge {

int32_t cChallengeTimerManager::SecondsToTicks(float seconds) {
    if (!(seconds > 0.0f)) return 0;  // NaN too
    const double ticks = std::floor(double(seconds) * kTicksPerSecond);
    return ticks >= double(INT32_MAX) ? INT32_MAX : int32_t(ticks);
}

ChallengeTimer* cChallengeTimerManager::Find(int32_t id) {
    if (id <= 0) return nullptr;
    for (ChallengeTimer& t : mTimers)
        if (t.mID == id) return &t;
    return nullptr;
}

const ChallengeTimer* cChallengeTimerManager::FindTimer(int32_t id) const {
    return const_cast<cChallengeTimerManager*>(this)->Find(id);
}

int32_t cChallengeTimerManager::AddTimer(eChallengeTimerType type, float seconds, cActivity* owner) {
    CallTrace("cChallengeTimerManager::AddTimer");
    ChallengeTimer* slot = nullptr;
    for (ChallengeTimer& t : mTimers)
        if (t.mID == 0) {
            slot = &t;
            break;
        }
    if (!slot) {
        if (!mReportedFull) OSReport("cChallengeTimerManager: all %u timers are taken; none added\n", kMaxTimers);
        mReportedFull = true;
        return -1;
    }
    const int32_t id = mNextID.fetch_add(1);
    *slot = ChallengeTimer{id, type, SecondsToTicks(seconds), false};
    if (owner) {
        Tracked* free = nullptr;
        for (Tracked& r : mTracked)
            if (r.mTimer == 0) {
                free = &r;
                break;
            }
        if (free) {
            *free = Tracked{owner->GetUniqueID(), id};
        } else {
            if (!mReportedTrackerFull) OSReport("cChallengeTimerManager: tracker full; timer %d has no owner\n", id);
            mReportedTrackerFull = true;
        }
    }
    return id;
}

void cChallengeTimerManager::Untrack(int32_t id) {
    for (Tracked& r : mTracked)
        if (r.mTimer == id) r = Tracked{};
}

void cChallengeTimerManager::RemoveTimer(int32_t id, cActivity*) {
    CallTrace("cChallengeTimerManager::RemoveTimer");
    ChallengeTimer* t = Find(id);
    if (!t) return;
    Untrack(id);
    *t = ChallengeTimer{};
}

void cChallengeTimerManager::ResetTimer(int32_t id, float seconds) {
    if (ChallengeTimer* t = Find(id)) {
        t->mTicks = SecondsToTicks(seconds);
        t->mPaused = false;
    }
}

void cChallengeTimerManager::PauseTimer(int32_t id, bool paused) {
    if (ChallengeTimer* t = Find(id)) t->mPaused = paused;
}

float cChallengeTimerManager::GetTime(int32_t id) const {
    const ChallengeTimer* t = FindTimer(id);
    return t ? float(t->mTicks) * (1.0f / kTicksPerSecond) : -1.0f;
}

uint32_t cChallengeTimerManager::GetTimerCount() const {
    uint32_t n = 0;
    for (const ChallengeTimer& t : mTimers) n += t.mID != 0;
    return n;
}

uint32_t cChallengeTimerManager::GetOwnedCount(uint64_t ownerID) const {
    uint32_t n = 0;
    for (const Tracked& r : mTracked) n += r.mTimer != 0 && r.mOwner == ownerID;
    return n;
}

void cChallengeTimerManager::Tick() {
    for (ChallengeTimer& t : mTimers) {
        if (t.mID == 0 || t.mPaused) continue;
        if (t.mType == eChallengeTimerType_CountDown) {
            if (t.mTicks > 0) --t.mTicks;
        } else if (t.mTicks < INT32_MAX) {
            ++t.mTicks;
        }
    }
}

void cChallengeTimerManager::ReleaseTimersOf(uint64_t ownerID) {
    for (Tracked& r : mTracked) {
        if (r.mTimer == 0 || r.mOwner != ownerID) continue;
        if (ChallengeTimer* t = Find(r.mTimer)) *t = ChallengeTimer{};
        r = Tracked{};
    }
}

void cChallengeTimerManager::ShutdownActivity(cActivity* activity) {
    if (activity) ReleaseTimersOf(activity->GetUniqueID());
}

}  // namespace Vyk::Challenge
