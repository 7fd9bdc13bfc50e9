#include "vykchallenge/ChallengeHudTracker.h"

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

template class cChallengeFixedAssetTracker<64>;

}  // namespace Vyk::Challenge
