#include "assets/VykAssetManager.h"

#include <cmath>

#include "assets/ProcessArenaAsset.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztcore/ResourceAllocator.h"

void cPresDRegArenaRequestCallback::OnComplete(assman::cAssetID id) {
    mAssetManager->GarbageCollectAsset(id);
    mAssetManager->DownLoadedCount(id);
}

void cSimDRegArenaRequestCallback::OnComplete(assman::cAssetID id) {
    mAssetManager->GarbageCollectAsset(id);
    mAssetManager->DownLoadedCount(id);
}

cVykAssetManager::cVykAssetManager(assman::cAssetRegistry* registry, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                                   Events::Queues::ThreadSafeSinglePortBroadcaster& pres)
    : assman::cAssetManager(),
      assman::cAssetLoader(this, registry, dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Asset)),
      cAssetTocLoader(this),
      mPresDRegArenaRequestCallback(this),
      mSimDRegArenaRequestCallback(this),
      mAssetRegistry(registry),
      mSimThreadBroadcaster(sim),
      mPresThreadBroadcaster(pres) {
    for (tIdVector& list : mAssetGarbageVectors) list.reserve(kGarbageReserve);
    mReleaseArenaVector.reserve(kGarbageReserve);
    mProcessArenaAsset = new (dizov::kMemCategory_Asset, "ASSET_ProcessArenaAsset", 0) cProcessArenaAsset(this);
}

cVykAssetManager::~cVykAssetManager() { dizov::Delete(mProcessArenaAsset); }

bool cVykAssetManager::RegisterAssetCallbacks(assman::cAssetType type,
                                              assman::cAsset* (*process)(assman::cAssetID, const zt::Resource&, void*),
                                              zt::Resource (*unprocess)(assman::cAsset*, void*), void* userData) {
    tAssetCallback callback;
    callback.mProcessAsset = process;
    callback.mUnprocessAsset = unprocess;
    callback.mUserData = userData;
    return mAssetCallbackMap.Insert(type, callback);
}

void cVykAssetManager::UnregisterAssetCallbacks(assman::cAssetType type) { mAssetCallbackMap.Erase(type); }

assman::cAsset* cVykAssetManager::ProcessAsset(assman::cAssetID id, assman::cAssetType type, const zt::Resource& resource) {
    if (const tAssetCallback* callback = mAssetCallbackMap.Find(type))
        return callback->mProcessAsset ? callback->mProcessAsset(id, resource, callback->mUserData) : nullptr;
    return AddRegistryAsset(id, type, resource.m_baseResources[0]);
}

zt::Resource cVykAssetManager::UnprocessAsset(assman::cAsset* asset) {
    if (!asset) return zt::Resource();
    if (const tAssetCallback* callback = mAssetCallbackMap.Find(asset->mAssetType))
        return callback->mUnprocessAsset ? callback->mUnprocessAsset(asset, callback->mUserData) : zt::Resource();
    zt::Resource resource;
    resource.m_baseResources[0] = RemRegistryAsset(asset);
    return resource;
}

assman::cAsset* cVykAssetManager::AddRegistryAsset(assman::cAssetID id, assman::cAssetType type, void* data) {
    assman::cAsset* asset = new (dizov::kMemCategory_Asset, "ASSET_asset", 0) assman::cAsset(id, type, data);
    if (asset) mAssetRegistry->AddAsset(asset);
    return asset;
}

void* cVykAssetManager::RemRegistryAsset(assman::cAsset* asset) {
    if (!asset) return nullptr;
    mAssetRegistry->RemAsset(asset);
    void* data = asset->mAssetData;
    dizov::Delete(asset);
    return data;
}

void* cVykAssetManager::RemRegistryAsset(assman::cAssetID id) { return RemRegistryAsset(mAssetRegistry->GetAsset(id)); }

void cVykAssetManager::RegistryAddAsset(assman::cAsset* asset) { mAssetRegistry->AddAsset(asset); }
void cVykAssetManager::RegistryRemAsset(assman::cAsset* asset) { mAssetRegistry->RemAsset(asset); }

void cVykAssetManager::GarbageCollectAsset(assman::cAssetID id) {
    // Queuing an id that holds no loaded reference would later drop someone else's.
    if (!UpLoadedCount(id)) return;
    mGarbageListMutex.Lock();
    mAssetGarbageVectors[mAddGarbageIndex].push_back(id);
    mGarbageListMutex.Unlock();
}

void cVykAssetManager::Update() {
    mGarbageListMutex.Lock();
    mAddGarbageIndex = (mAddGarbageIndex + 1) % 3;
    tIdVector& due = mAssetGarbageVectors[(mAddGarbageIndex + 1) % 3];  // filled two passes ago
    for (assman::cAssetID id : due) DownLoadedCount(id);
    due.clear();
    mGarbageCollectIndex.Increment();
    mGarbageListMutex.Unlock();
}

void cVykAssetManager::DeferArenaRelease(zt::core::arena::Arena* arena) {
    if (!arena) return;
    mReleaseArenaMutex.Lock();
    mReleaseArenaVector.push_back(arena);
    mReleaseArenaMutex.Unlock();
}

void cVykAssetManager::UpdateArenaRelease() {
    mReleaseArenaMutex.Lock();
    for (zt::core::arena::Arena* arena : mReleaseArenaVector) {
        arena->Release();
        zt::Resource blocks;  // read before freeing: the record lies in block 0
        for (int k = 0; k < zt::kNumResourceBlocks; ++k) blocks.m_baseResources[k] = arena->m_resource[k].get();
        zt::GetDefaultAllocator()->DoFree(blocks);
    }
    mReleaseArenaVector.clear();
    mGarbageReleaseIndex.SetValue(mGarbageCollectIndex.GetValue());
    mReleaseArenaMutex.Unlock();
}

void cVykAssetManager::ExtendWorldBBox(const zt::collision::AABBox& box) {
    const auto finite = [](const zt::collision::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(box.m_min) || !finite(box.m_max) || box.m_min.x > box.m_max.x || box.m_min.y > box.m_max.y ||
        box.m_min.z > box.m_max.z)
        return;  // an inverted or broken box adds nothing
    if (!mHasWorldBBox) {
        mWorldBBox = box;
        mHasWorldBBox = true;
        return;
    }
    mWorldBBox.m_min = zt::math::fpu::Min(mWorldBBox.m_min, box.m_min);
    mWorldBBox.m_max = zt::math::fpu::Max(mWorldBBox.m_max, box.m_max);
}

void cVykAssetManager::ResetWorldBBox() {
    mWorldBBox = zt::collision::AABBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    mHasWorldBBox = false;
}

size_t cVykAssetManager::GetDeferredArenaCount() {
    mReleaseArenaMutex.Lock();
    const size_t n = mReleaseArenaVector.size();
    mReleaseArenaMutex.Unlock();
    return n;
}

void cVykAssetManager::SendPresRegArenaMsg(assman::cAssetID arenaId) {
    UpLoadedCount(arenaId);
    cMsgAssetPresRegArena message(arenaId);
    mPresThreadBroadcaster.Post(message);
}

void cVykAssetManager::SendPresDRegArenaMsg(assman::cAssetID arenaId) {
    // Held across both (the mutex is recursive) so that no other post comes between them.
    mPresThreadBroadcaster.mMutex.Lock();
    cMsgAssetPresDRegArena withdrawal(arenaId);
    mPresThreadBroadcaster.Post(withdrawal);
    cMsgAssetPresCallback callback(arenaId, &mPresDRegArenaRequestCallback);
    mPresThreadBroadcaster.Post(callback);
    mPresThreadBroadcaster.mMutex.Unlock();
}
