#pragma once
// Which challenge made which HUD group: pairs of (activity unique id, key) with room for
// kCapacity, so that a challenge's groups can be found and released with it. The HUD groups are
// keyed by the 32-bit name hash of the group.

#include <cstdint>

#include "activitymanager/ActivityController.h"

namespace Vyk::HUD {
class HUDManager2;
}

namespace Vyk::Challenge {

template <uint32_t Capacity> class cChallengeFixedAssetTracker {
public:
    static constexpr uint32_t kCapacity = Capacity;

    // False when the pair is tracked already, or when every entry is taken (reported once).
    bool AddTrackedAsset(uint64_t activity, uint32_t key);
    bool ReleaseTrackedAsset(uint64_t activity, uint32_t key);  // false when not tracked
    bool IsTracked(uint64_t activity, uint32_t key) const { return Find(activity, key) >= 0; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetCount(uint64_t activity) const;
    // The keys of the activity's entries (at most `room` of them into `keys`), which it forgets;
    // answers how many there were.
    uint32_t ReleaseActivity(uint64_t activity, uint32_t* keys, uint32_t room);
    // Every entry's key (at most `room` into `keys`), all forgotten; how many there were.
    uint32_t ReleaseAll(uint32_t* keys, uint32_t room);
    void Clear() { mCount = 0; }

private:
    struct Entry {
        uint64_t mActivity;
        uint32_t mKey;
    };
    int32_t Find(uint64_t activity, uint32_t key) const;
    void RemoveAt(uint32_t i) { mEntries[i] = mEntries[--mCount]; }

    Entry mEntries[Capacity] = {};
    uint32_t mCount = 0;
    bool mReportedFull = false;
};

// The challenges' HUD groups as a sub-system of the activity manager: an activity's reset,
// whichever way it ended (won, failed, quit, left behind, replaced as the main challenge), takes
// the groups its scripts made off the HUD, and the game's going takes every tracked group. Only
// groups a script made are tracked, so the standing groups stay. Main thread, as the scripts.
class cChallengeHudTracker : public IActivitySubController, public cChallengeFixedAssetTracker<64> {
public:
    // Without a HUD manager the groups are only forgotten.
    cChallengeHudTracker(IActivityController& controller, HUD::HUDManager2* hud);

    void ShutdownActivity(cActivity* activity) override;
    void GameUnload(cActivity* main) override;

private:
    void DeleteGroups(const uint32_t* keys, uint32_t count);

    HUD::HUDManager2* HudManager;
};

}  // namespace Vyk::Challenge
