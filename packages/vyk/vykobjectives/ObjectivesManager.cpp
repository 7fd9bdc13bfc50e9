#include "vykobjectives/ObjectivesManager.h"

#include "activity/Activity.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Challenge {

const cChallengeObjectivesManager::Entry* cChallengeObjectivesManager::Find(uint64_t id) const {
    if (id == 0) return nullptr;
    for (const Entry& e : mEntries)
        if (e.mActivity == id) return &e;
    return nullptr;
}

cChallengeObjectivesManager::Entry* cChallengeObjectivesManager::Find(uint64_t id, bool create) {
    if (Entry* e = const_cast<Entry*>(static_cast<const cChallengeObjectivesManager*>(this)->Find(id))) return e;
    if (!create || id == 0) return nullptr;
    for (Entry& e : mEntries)
        if (e.mActivity == 0) {
            e = Entry{id};
            return &e;
        }
    if (!mReportedFull) OSReport("cChallengeObjectivesManager: %u activities; no room for another\n", kMaxActivities);
    mReportedFull = true;
    return nullptr;
}

float cChallengeObjectivesManager::GetCurrentPointsScore(const ChallengeRuntime::cActivity& activity) const {
    const Entry* e = Find(activity.GetUniqueID());
    return e ? e->mPoints : 0.0f;
}

void cChallengeObjectivesManager::SetCurrentPointsScore(const ChallengeRuntime::cActivity& activity, float score) {
    if (Entry* e = Find(activity.GetUniqueID(), true)) e->mPoints = score;
}

void cChallengeObjectivesManager::SetObjectivesHighscore(const ChallengeRuntime::cActivity& activity, float best) {
    CallTrace("cChallengeObjectivesManager::SetObjectivesHighscore");
    ++mHighscoreCalls;
    if (Entry* e = Find(activity.GetUniqueID(), true)) {
        e->mBest = best;
        e->mHasBest = true;
    }
}

bool cChallengeObjectivesManager::GetObjectivesHighscore(const ChallengeRuntime::cActivity& activity, float& best) const {
    const Entry* e = Find(activity.GetUniqueID());
    if (!e || !e->mHasBest) return false;
    best = e->mBest;
    return true;
}

bool cChallengeObjectivesManager::AddObjectiveGroup(const void* group) {
    if (!group) return false;
    if (IsObjectiveGroup(group)) return true;
    for (const void*& slot : mGroups) {
        if (slot) continue;
        slot = group;
        return true;
    }
    return false;
}

void cChallengeObjectivesManager::RemoveObjectiveGroup(const void* group) {
    for (const void*& slot : mGroups)
        if (group && slot == group) slot = nullptr;
}

bool cChallengeObjectivesManager::IsObjectiveGroup(const void* group) const {
    for (const void* slot : mGroups)
        if (group && slot == group) return true;
    return false;
}

}  // namespace Vyk::Challenge
