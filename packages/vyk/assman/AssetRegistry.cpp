#include "assman/AssetRegistry.h"

template <> const char* dizov::SingletonHolder<assman::cAssetRegistry>::sName = "assman::TheAssetRegistry";

namespace assman {

using Qe::Thread::RWMutex;

cAsset* cAssetRegistry::GetAsset(cAssetID id) {
    mRegistryRWMutex.Lock(RWMutex::kLockTypeRead);
    auto it = mAssetMap.find(id);
    cAsset* asset = it == mAssetMap.end() ? nullptr : it->second;
    mRegistryRWMutex.Unlock();
    return asset;
}

bool cAssetRegistry::AddAsset(cAsset* asset) {
    if (!asset) return false;
    mRegistryRWMutex.Lock(RWMutex::kLockTypeWrite);
    const bool added = mAssetMap.emplace(uint64_t(asset->mAssetID), asset).second;
    mRegistryRWMutex.Unlock();
    return added;
}

bool cAssetRegistry::RemAsset(cAsset* asset) {
    if (!asset) return false;
    mRegistryRWMutex.Lock(RWMutex::kLockTypeWrite);
    auto it = mAssetMap.find(asset->mAssetID);
    const bool removed = it != mAssetMap.end() && it->second == asset;
    if (removed) mAssetMap.erase(it);
    mRegistryRWMutex.Unlock();
    return removed;
}

size_t cAssetRegistry::Count() {
    mRegistryRWMutex.Lock(RWMutex::kLockTypeRead);
    size_t n = mAssetMap.size();
    mRegistryRWMutex.Unlock();
    return n;
}

}  // namespace assman
