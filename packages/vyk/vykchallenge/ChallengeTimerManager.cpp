#include "vykchallenge/ChallengeTimerManager.h"

#include <limits>

#include "activity/Activity.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztmath/Scalar.h"

namespace Vyk::Challenge {

void ChallengeTimer::UpdateTicks() {
    if (Paused) return;
    if (Type == eChallengeTimerType_CountDown) {
        --Ticks;
    } else if (Type == eChallengeTimerType_CountUp) {
        ++Ticks;
    }
}

cChallengeTimerManager::cChallengeTimerManager(IActivityController& controller, cChallengeEventBroadcaster& broadcaster)
    : IActivitySubController(controller),
      cChallengeStandardAssetTracker(*this),
      Timers(TimerAlloc(mTimerNodes)),
      EventBroadcaster(broadcaster) {}

int32_t cChallengeTimerManager::SecondsToTicks(float seconds) {
    return zt::math::fpu::detail::TruncToInt32(seconds * float(kTicksPerSecond));
}

ChallengeTimer* cChallengeTimerManager::Find(int32_t id) {
    auto it = Timers.find(id);
    return it == Timers.end() ? nullptr : &it->second;
}

const ChallengeTimer* cChallengeTimerManager::FindTimer(int32_t id) const {
    return const_cast<cChallengeTimerManager*>(this)->Find(id);
}

// Past the top of the range the counter wraps; -1 (no timer) and ids still in use are skipped so
// that an id never names two timers.
int32_t cChallengeTimerManager::NextFreeID() {
    for (;;) {
        int32_t id;
        {
            Qe::Thread::InterruptsDisabled section;
            const int32_t current = NextTimerID.GetValue();
            id = current == std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::min() : current + 1;
            NextTimerID.SetValue(id);
        }
        if (id != -1 && Timers.count(id) == 0) return id;
    }
}

int32_t cChallengeTimerManager::AddTimer(eChallengeTimerType type, float seconds, cActivity* activity) {
    CallTrace("cChallengeTimerManager::AddTimer");
    const int32_t id = NextFreeID();
    ChallengeTimer timer;
    timer.Ticks = SecondsToTicks(seconds);
    timer.ID = id;
    timer.Type = type;
    Timers[id] = timer;
    if (activity) AddTrackedAsset(activity->GetUniqueID(), id);
    return id;
}

void cChallengeTimerManager::RemoveTimer(int32_t id, cActivity* activity) {
    CallTrace("cChallengeTimerManager::RemoveTimer");
    if (activity) ReleaseTrackedAsset(activity->GetUniqueID(), id);
    ReleaseAsset(id);
}

void cChallengeTimerManager::ReleaseAsset(int32_t id) {
    if (ChallengeTimer* t = Find(id)) t->ToBeRemoved = 1;
}

void cChallengeTimerManager::ResetTimer(int32_t id, float seconds) {
    if (ChallengeTimer* t = Find(id)) {
        t->Ticks = SecondsToTicks(seconds);
        t->ToBeRemoved = 0;
    }
}

void cChallengeTimerManager::PauseTimer(int32_t id) {
    if (ChallengeTimer* t = Find(id)) t->Paused = 1;
}

void cChallengeTimerManager::UnPauseTimer(int32_t id) {
    if (ChallengeTimer* t = Find(id)) t->Paused = 0;
}

float cChallengeTimerManager::GetTime(int32_t id) const {
    const ChallengeTimer* t = FindTimer(id);
    return t ? float(t->Ticks) * (1.0f / float(kTicksPerSecond)) : -1.0f;
}

uint32_t cChallengeTimerManager::GetTimerCount() const {
    uint32_t n = 0;
    for (const auto& [id, t] : Timers) n += !t.ToBeRemoved;
    return n;
}

void cChallengeTimerManager::Update(const cTriggerTester*) {
    for (auto it = Timers.begin(); it != Timers.end();) {
        ChallengeTimer& t = it->second;
        if (t.ToBeRemoved) {
            ReleaseTrackedAsset(t.ID);
            it = Timers.erase(it);
            continue;
        }
        if (t.Type == eChallengeTimerType_CountDown && t.Ticks <= 0) {
            cMsgTimerExpired message(t.ID);
            EventBroadcaster.Post(message);  // under the broadcaster's mutex
            t.ToBeRemoved = 1;
        } else if (t.Type == eChallengeTimerType_CountUp && t.Ticks == std::numeric_limits<int32_t>::max()) {
            t.ToBeRemoved = 1;
        } else {
            t.UpdateTicks();
        }
        ++it;
    }
}

void cChallengeTimerManager::ShutdownActivity(cActivity* activity) {
    if (activity) ForceReleaseAllAssets(activity->GetUniqueID());
}

}  // namespace Vyk::Challenge
