#include "assets/SimPresAssetLoader.h"

#include "assets/VykAssetManager.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"

using Events::Queues::ThreadSafeSinglePortBroadcaster;

namespace {

// The arena message, then the callback message behind it, with no other post between them.
template <typename ArenaMsg, typename CallbackMsg>
void PostPair(ThreadSafeSinglePortBroadcaster& broadcaster, assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    broadcaster.mMutex.Lock();  // recursive: Post takes it again
    ArenaMsg arena(id);
    broadcaster.Post(arena);
    CallbackMsg done(id, callback);
    broadcaster.Post(done);
    broadcaster.mMutex.Unlock();
}

void Withdrawn(cVykAssetManager* manager, assman::cAssetID id) {
    manager->GarbageCollectAsset(id);
    manager->DownLoadedCount(id);
}

// True for the caller that took the count to zero.
bool LastOfTwo(std::atomic<int32_t>& remaining) { return remaining.fetch_sub(1) - 1 <= 0; }

}  // namespace

// ---- Callback objects ----

void cSimAssetLoaderArenaRegRequestCallback::OnComplete(assman::cAssetID id) {
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

void cPresAssetLoaderArenaRegRequestCallback::OnComplete(assman::cAssetID id) {
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

void cSimAssetLoaderArenaDRegRequestCallback::OnComplete(assman::cAssetID id) {
    Withdrawn(mAssetManager, id);
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

void cPresAssetLoaderArenaDRegRequestCallback::OnComplete(assman::cAssetID id) {
    Withdrawn(mAssetManager, id);
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

void cSimPresAssetLoaderArenaRegRequestCallback::OnComplete(assman::cAssetID id) {
    if (!LastOfTwo(mRemainingCallbacks)) return;
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

void cSimPresAssetLoaderArenaDRegRequestCallback::OnComplete(assman::cAssetID id) {
    if (!LastOfTwo(mRemainingCallbacks)) return;
    Withdrawn(mAssetManager, id);
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

// ---- Loaders ----
// A callback object that cannot be had leaves its request waiting, holding its slot, as one
// whose callback never comes.

cSimAssetLoader::cSimAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                 ThreadSafeSinglePortBroadcaster& simBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager), mSimThreadBroadcaster(simBroadcaster) {}

void cSimAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cSimAssetLoaderArenaRegRequestCallback", 0)
        cSimAssetLoaderArenaRegRequestCallback(callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);
    PostPair<cMsgAssetSimRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
}

void cSimAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cSimAssetLoaderArenaDRegRequestCallback", 0)
        cSimAssetLoaderArenaDRegRequestCallback(&mAssetManager, callback);
    if (!done) return;
    PostPair<cMsgAssetSimDRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
}

cPresAssetLoader::cPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                   ThreadSafeSinglePortBroadcaster& presBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager), mPresThreadBroadcaster(presBroadcaster) {}

void cPresAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cPresAssetLoaderArenaRegRequestCallback", 0)
        cPresAssetLoaderArenaRegRequestCallback(callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);
    PostPair<cMsgAssetPresRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

void cPresAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cPresAssetLoaderArenaDRegRequestCallback", 0)
        cPresAssetLoaderArenaDRegRequestCallback(&mAssetManager, callback);
    if (!done) return;
    PostPair<cMsgAssetPresDRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

cSimPresAssetLoader::cSimPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                         ThreadSafeSinglePortBroadcaster& simBroadcaster,
                                         ThreadSafeSinglePortBroadcaster& presBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager),
      mSimThreadBroadcaster(simBroadcaster),
      mPresThreadBroadcaster(presBroadcaster) {}

void cSimPresAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cSimPresAssetLoaderArenaRegRequestCallback", 0)
        cSimPresAssetLoaderArenaRegRequestCallback(callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);  // once for both threads
    PostPair<cMsgAssetSimRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
    PostPair<cMsgAssetPresRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

void cSimPresAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = new (kAssetMemCategory, "cSimPresAssetLoaderArenaDRegRequestCallback", 0)
        cSimPresAssetLoaderArenaDRegRequestCallback(&mAssetManager, callback);
    if (!done) return;
    PostPair<cMsgAssetSimDRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
    PostPair<cMsgAssetPresDRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}
