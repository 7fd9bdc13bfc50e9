#include "vykchallenge/ChallengeHudTracker.h"

#include <cstdio>

#include "activity/Activity.h"
#include "code/fe/hud2/HUDManager2.h"
#include "platform/os/OSReport.h"

namespace Vyk::Challenge {

template <uint32_t Capacity> int32_t cChallengeFixedAssetTracker<Capacity>::Find(uint64_t activity, uint32_t key) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mEntries[i].mActivity == activity && mEntries[i].mKey == key) return int32_t(i);
    return -1;
}

template <uint32_t Capacity> bool cChallengeFixedAssetTracker<Capacity>::AddTrackedAsset(uint64_t activity, uint32_t key) {
    if (Find(activity, key) >= 0) return false;
    if (mCount == Capacity) {
        if (!mReportedFull) OSReport("cChallengeFixedAssetTracker: all %u entries are taken\n", Capacity);
        mReportedFull = true;
        return false;
    }
    mEntries[mCount++] = Entry{activity, key};
    return true;
}

template <uint32_t Capacity>
bool cChallengeFixedAssetTracker<Capacity>::ReleaseTrackedAsset(uint64_t activity, uint32_t key) {
    const int32_t i = Find(activity, key);
    if (i < 0) return false;
    RemoveAt(uint32_t(i));
    return true;
}

template <uint32_t Capacity> uint32_t cChallengeFixedAssetTracker<Capacity>::GetCount(uint64_t activity) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mCount; ++i) n += mEntries[i].mActivity == activity ? 1 : 0;
    return n;
}

template <uint32_t Capacity>
uint32_t cChallengeFixedAssetTracker<Capacity>::ReleaseActivity(uint64_t activity, uint32_t* keys, uint32_t room) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mCount;) {
        if (mEntries[i].mActivity != activity) {
            ++i;
            continue;
        }
        if (keys && n < room) keys[n] = mEntries[i].mKey;
        ++n;
        RemoveAt(i);
    }
    return n;
}

template <uint32_t Capacity> uint32_t cChallengeFixedAssetTracker<Capacity>::ReleaseAll(uint32_t* keys, uint32_t room) {
    const uint32_t n = mCount;
    for (uint32_t i = 0; i < n && keys && i < room; ++i) keys[i] = mEntries[i].mKey;
    mCount = 0;
    return n;
}

template class cChallengeFixedAssetTracker<64>;

cChallengeHudTracker::cChallengeHudTracker(IActivityController& controller, HUD::HUDManager2* hud)
    : IActivitySubController(controller), HudManager(hud) {}

void cChallengeHudTracker::DeleteGroups(const uint32_t* keys, uint32_t count) {
    if (!HudManager) return;
    for (uint32_t i = 0; i < count; ++i) {
        const HUD::HUDGroup* group = HudManager->GetGroup(keys[i]);
        if (!group) continue;  // deleted by other means meanwhile
        // DeleteGroup finds the group by its name, which goes with it.
        char name[HUD::HUDGroup::kMaxName];
        std::snprintf(name, sizeof name, "%s", group->GetName());
        HudManager->DeleteGroup(name);
    }
}

void cChallengeHudTracker::ShutdownActivity(cActivity* activity) {
    if (!activity) return;
    uint32_t keys[kCapacity];
    const uint32_t n = ReleaseActivity(activity->GetUniqueID(), keys, kCapacity);
    DeleteGroups(keys, n < kCapacity ? n : kCapacity);
}

void cChallengeHudTracker::GameUnload(cActivity*) {
    uint32_t keys[kCapacity];
    const uint32_t n = ReleaseAll(keys, kCapacity);
    DeleteGroups(keys, n < kCapacity ? n : kCapacity);
}

}  // namespace Vyk::Challenge
