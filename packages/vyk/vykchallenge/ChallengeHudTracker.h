#pragma once
// Which challenge made which HUD group: pairs of (activity unique id, key) with room for
// kCapacity, so that a challenge's groups can be found and released with it. The HUD groups are
// keyed by the 32-bit name hash of the group.

#include <cstdint>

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

using cChallengeHudTracker = cChallengeFixedAssetTracker<64>;

}  // namespace Vyk::Challenge
