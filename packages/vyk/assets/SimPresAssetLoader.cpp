#include "assets/SimPresAssetLoader.h"

#include "assets/VykAssetManager.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"

using Events::Queues::ThreadSafeSinglePortBroadcaster;

namespace {

// True for the caller that took the count to zero, whichever thread it runs on.
bool Last(std::atomic<int32_t>& remaining) { return remaining.fetch_sub(1) - 1 <= 0; }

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

// A callback object from the loaders' category, tagged with its class name. One that cannot be
// had leaves its request waiting in its slot, as one whose callback never comes.
template <typename Callback, typename... Args> Callback* Make(const char* tag, Args... args) {
    return new (cAssetActivationManager::kAssetMemCategory, tag, 0) Callback(args...);
}

}  // namespace

template <int32_t Targets> void tArenaRegRequestCallback<Targets>::OnComplete(assman::cAssetID id) {
    if (!Last(mRemainingCallbacks)) return;
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

template <int32_t Targets> void tArenaDRegRequestCallback<Targets>::OnComplete(assman::cAssetID id) {
    if (!Last(mRemainingCallbacks)) return;
    mAssetManager->GarbageCollectAsset(id);
    mAssetManager->DownLoadedCount(id);
    mCallback->OnComplete(id);
    dizov::Delete(this);
}

template class tArenaRegRequestCallback<1>;
template class tArenaRegRequestCallback<2>;
template class tArenaDRegRequestCallback<1>;
template class tArenaDRegRequestCallback<2>;

// ---- Simulation ----

cSimAssetLoader::cSimAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                 ThreadSafeSinglePortBroadcaster& simBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager), mSimThreadBroadcaster(simBroadcaster) {}

void cSimAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = Make<cSimAssetLoaderArenaRegRequestCallback>("cSimAssetLoaderArenaRegRequestCallback", callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);
    PostPair<cMsgAssetSimRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
}

void cSimAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = Make<cSimAssetLoaderArenaDRegRequestCallback>("cSimAssetLoaderArenaDRegRequestCallback",
                                                               &mAssetManager, callback);
    if (done) PostPair<cMsgAssetSimDRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
}

// ---- Presentation ----

cPresAssetLoader::cPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                   ThreadSafeSinglePortBroadcaster& presBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager), mPresThreadBroadcaster(presBroadcaster) {}

void cPresAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = Make<cPresAssetLoaderArenaRegRequestCallback>("cPresAssetLoaderArenaRegRequestCallback", callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);
    PostPair<cMsgAssetPresRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

void cPresAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = Make<cPresAssetLoaderArenaDRegRequestCallback>("cPresAssetLoaderArenaDRegRequestCallback",
                                                                &mAssetManager, callback);
    if (done) PostPair<cMsgAssetPresDRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

// ---- Both: one callback object answered by both threads ----

cSimPresAssetLoader::cSimPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                                         ThreadSafeSinglePortBroadcaster& simBroadcaster,
                                         ThreadSafeSinglePortBroadcaster& presBroadcaster)
    : cAssetActivationManager(requestSlots, assetManager),
      mSimThreadBroadcaster(simBroadcaster),
      mPresThreadBroadcaster(presBroadcaster) {}

void cSimPresAssetLoader::AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done =
        Make<cSimPresAssetLoaderArenaRegRequestCallback>("cSimPresAssetLoaderArenaRegRequestCallback", callback);
    if (!done) return;
    mAssetManager.UpLoadedCount(id);  // once for both threads
    PostPair<cMsgAssetSimRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
    PostPair<cMsgAssetPresRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}

void cSimPresAssetLoader::AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    auto* done = Make<cSimPresAssetLoaderArenaDRegRequestCallback>("cSimPresAssetLoaderArenaDRegRequestCallback",
                                                                   &mAssetManager, callback);
    if (!done) return;
    PostPair<cMsgAssetSimDRegArena, cMsgAssetSimCallback>(mSimThreadBroadcaster, id, done);
    PostPair<cMsgAssetPresDRegArena, cMsgAssetPresCallback>(mPresThreadBroadcaster, id, done);
}
