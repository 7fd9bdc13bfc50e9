#include "vykchallengeassets/ChallengeHullLoader.h"

#include "assets/VykAssetManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Challenge {

cChallengeHullLoader::cChallengeHullLoader(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                                           ::Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : cSimPresAssetLoader(kRequestSlots, assets, sim, pres) {}

assman::cAssetID cChallengeHullLoader::LoadHull(const char* fileName, cChallengeAssetManager& requester) {
    CallTrace("cChallengeHullLoader::LoadHull");
    mRequester = &requester;
    return LoadArenaAsset(fileName, dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge),
                          nullptr);
}

bool cChallengeHullLoader::UnloadHull(assman::cAssetID id, cChallengeAssetManager& requester) {
    CallTrace("cChallengeHullLoader::UnloadHull");
    mRequester = &requester;
    UnloadArenaAsset(id, nullptr);
    return true;
}

void cChallengeHullLoader::UpdateHulls() {
    Update();
    if (!IsPendingRequests()) return;
    mAssetManager.Update();
    mAssetManager.UpdateArenaRelease();
}

void cChallengeHullLoader::AssetAdded(assman::cAssetID id) {
    ++mHeld;
    if (mRequester) mRequester->AssetAdded(id);
}

void cChallengeHullLoader::AssetMissing(assman::cAssetID id) {
    if (mRequester) mRequester->AssetMissing(id);
}

void cChallengeHullLoader::AssetRemoved(assman::cAssetID id) {
    if (mHeld) --mHeld;
    if (mRequester) mRequester->AssetRemoved(id);
}

}  // namespace Vyk::Challenge
