#include "vykchallengeassets/ChallengeAssetManager.h"

#include "activity/Activity.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/HashName.h"

namespace Vyk::Challenge {

const cChallengeAssetManager::tAssetLoadRecord* cChallengeAssetManager::Find(uint32_t hash) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mRecords[i].mNameHash == hash) return &mRecords[i];
    return nullptr;
}

const cChallengeAssetManager::tAssetLoadRecord* cChallengeAssetManager::FindRecord(const char* challengeName) const {
    return Find(GetHashValue32(challengeName));
}

cChallengeAssetManager::tAssetLoadRecord* cChallengeAssetManager::Record(const cActivity& activity,
                                                                         bool create) {
    const uint32_t hash = GetHashValue32(activity.GetName());
    if (const tAssetLoadRecord* found = Find(hash)) return const_cast<tAssetLoadRecord*>(found);
    if (!create) return nullptr;
    if (mCount == kMaxRecords) {
        OSReport("cChallengeAssetManager: no room for the assets of \"%s\"\n", activity.GetName() ? activity.GetName() : "");
        return nullptr;
    }
    mRecords[mCount] = tAssetLoadRecord{hash};
    return &mRecords[mCount++];
}

void cChallengeAssetManager::LoadChallengeAssets(const cActivity& activity) {
    CallTrace("cChallengeAssetManager::LoadChallengeAssets");
    if (tAssetLoadRecord* record = Record(activity, true)) {
        record->mLoaded = true;
        record->mUnloaded = false;
    }
}

void cChallengeAssetManager::UnloadChallengeAssets(const cActivity& activity) {
    CallTrace("cChallengeAssetManager::UnloadChallengeAssets");
    if (tAssetLoadRecord* record = Record(activity, true)) {
        record->mLoaded = false;
        record->mUnloaded = true;
    }
}

bool cChallengeAssetManager::IsAssetLoadComplete(const cActivity& activity) const {
    const tAssetLoadRecord* record = Find(GetHashValue32(activity.GetName()));
    return record && record->mLoaded;
}

bool cChallengeAssetManager::IsAssetUnloadComplete(const cActivity& activity) const {
    const tAssetLoadRecord* record = Find(GetHashValue32(activity.GetName()));
    return record && record->mUnloaded;
}

void cChallengeAssetManager::ActivateChallengeAssetLoadingScreen(const cActivity&, eTransitionEndParam end,
                                                                 eTransitionType type) {
    CallTrace("cChallengeAssetManager::ActivateChallengeAssetLoadingScreen");
    mScreenActive = true;
    mScreenType = type;
    mScreenEnd = end;
    ++mActivations;
    if (mTransitions) mTransitions->BeginTransition(type, end);
}

void cChallengeAssetManager::DeactivateChallengeAssetLoadingScreen(const cActivity&) {
    CallTrace("cChallengeAssetManager::DeactivateChallengeAssetLoadingScreen");
    if (!mScreenActive) return;
    mScreenActive = false;
    if (mTransitions) mTransitions->EndTransition(false);
}

void cChallengeAssetManager::ChallengeAccepted(cActivity* activity) {
    CallTrace("cChallengeAssetManager::ChallengeAccepted");
    if (!activity) return;
    if (tAssetLoadRecord* record = Record(*activity, true)) record->mAccepted = true;
}

}  // namespace Vyk::Challenge
