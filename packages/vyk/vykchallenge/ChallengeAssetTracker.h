#pragma once
// Which challenge activity made which challenge-owned object (a timer id, a HUD group id), so
// that everything an activity made goes when the activity is shut down. The first 64 records of
// each container live in place, more spill to the heap. The owner releases an asset through
// `ReleaseAsset(T)`. Simulation thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "vykchallenge/InPlaceNodes.h"

namespace Vyk::Challenge {

template <class T, class Owner> class cChallengeStandardAssetTracker {
public:
    static constexpr size_t kInPlace = 64;

    explicit cChallengeStandardAssetTracker(Owner& owner)
        : mOwner(owner), mByActivity(ByActivityAlloc(mByActivityNodes)), mByAsset(ByAssetAlloc(mByAssetNodes)) {}
    virtual ~cChallengeStandardAssetTracker() = default;
    cChallengeStandardAssetTracker(const cChallengeStandardAssetTracker&) = delete;
    cChallengeStandardAssetTracker& operator=(const cChallengeStandardAssetTracker&) = delete;

    void AddTrackedAsset(uint64_t activityID, T asset) {
        mByActivity.emplace(activityID, asset);
        mByAsset[asset] = activityID;
    }

    // Forgets the pair; the owner is not told.
    void ReleaseTrackedAsset(uint64_t activityID, T asset) {
        auto [first, last] = mByActivity.equal_range(activityID);
        for (auto it = first; it != last; ++it)
            if (it->second == asset) {
                mByActivity.erase(it);
                break;
            }
        mByAsset.erase(asset);
    }
    void ReleaseTrackedAsset(T asset) {
        auto it = mByAsset.find(asset);
        if (it != mByAsset.end()) ReleaseTrackedAsset(it->second, asset);
    }

    // The owner releases each of the activity's assets, in the order they were recorded.
    void ForceReleaseAllAssets(uint64_t activityID) {
        auto [first, last] = mByActivity.equal_range(activityID);
        for (auto it = first; it != last; ++it) {
            mByAsset.erase(it->second);
            mOwner.ReleaseAsset(it->second);
        }
        mByActivity.erase(activityID);
    }

    uint32_t GetTrackedCount(uint64_t activityID) const { return uint32_t(mByActivity.count(activityID)); }
    uint32_t GetTrackedCount() const { return uint32_t(mByActivity.size()); }
    bool IsTracked(T asset) const { return mByAsset.count(asset) != 0; }

private:
    using ByActivityValue = std::pair<const uint64_t, T>;
    using ByAssetValue = std::pair<const T, uint64_t>;
    using ByActivityArena = InPlaceNodeArena<kInPlace, kMapNodeBytes<ByActivityValue>>;
    using ByAssetArena = InPlaceNodeArena<kInPlace, kMapNodeBytes<ByAssetValue>>;
    using ByActivityAlloc = InPlaceNodeAllocator<ByActivityValue, ByActivityArena>;
    using ByAssetAlloc = InPlaceNodeAllocator<ByAssetValue, ByAssetArena>;

    Owner& mOwner;
    ByActivityArena mByActivityNodes;
    ByAssetArena mByAssetNodes;
    std::multimap<uint64_t, T, std::less<uint64_t>, ByActivityAlloc> mByActivity;
    std::map<T, uint64_t, std::less<T>, ByAssetAlloc> mByAsset;
};

}  // namespace Vyk::Challenge
