#pragma once
// The three asset activation managers, which differ only in the threads they tell about an arena:
// cSimAssetLoader the simulation (queue 1), cPresAssetLoader the presentation (queue 2),
// cSimPresAssetLoader both.
//
// Activating takes a load reference on the arena (once, whichever loader) and posts the
// registration and then a callback message to each target thread, so that the activation ends
// when every target has handled the registration. Deactivating posts the withdrawals the same
// way; when every target has withdrawn the arena, the activation's load reference goes to the
// game asset manager's garbage collector, which releases it two passes later.
//
// The callback objects are made per operation and delete themselves after their last
// OnComplete, which runs on a receiving thread. For the combined loader the two threads answer
// in either order: an atomic count makes the last one, and only it, finish.
#include <atomic>
#include <cstdint>

#include "assets/AssetActivationManager.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

// Calls the activation manager's callback once each of the `Targets` threads has handled the
// registration.
template <int32_t Targets> class tArenaRegRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit tArenaRegRequestCallback(assman::cAssetRequestCallback* callback) : mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    std::atomic<int32_t> mRemainingCallbacks{Targets};
    assman::cAssetRequestCallback* mCallback;
};

// Once each target thread has withdrawn the arena, hands the activation's load reference to the
// collector: the collector's reference is taken before the activation's goes, so the arena is
// never unprocessed on a receiving thread.
template <int32_t Targets> class tArenaDRegRequestCallback : public assman::cAssetRequestCallback {
public:
    tArenaDRegRequestCallback(cVykAssetManager* manager, assman::cAssetRequestCallback* callback)
        : mAssetManager(manager), mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    std::atomic<int32_t> mRemainingCallbacks{Targets};
    cVykAssetManager* mAssetManager;
    assman::cAssetRequestCallback* mCallback;
};

class cSimAssetLoaderArenaRegRequestCallback final : public tArenaRegRequestCallback<1> {
public:
    using tArenaRegRequestCallback::tArenaRegRequestCallback;
};
class cPresAssetLoaderArenaRegRequestCallback final : public tArenaRegRequestCallback<1> {
public:
    using tArenaRegRequestCallback::tArenaRegRequestCallback;
};
class cSimPresAssetLoaderArenaRegRequestCallback final : public tArenaRegRequestCallback<2> {
public:
    using tArenaRegRequestCallback::tArenaRegRequestCallback;
};
class cSimAssetLoaderArenaDRegRequestCallback final : public tArenaDRegRequestCallback<1> {
public:
    using tArenaDRegRequestCallback::tArenaDRegRequestCallback;
};
class cPresAssetLoaderArenaDRegRequestCallback final : public tArenaDRegRequestCallback<1> {
public:
    using tArenaDRegRequestCallback::tArenaDRegRequestCallback;
};
class cSimPresAssetLoaderArenaDRegRequestCallback final : public tArenaDRegRequestCallback<2> {
public:
    using tArenaDRegRequestCallback::tArenaDRegRequestCallback;
};

class cSimAssetLoader : public cAssetActivationManager {
public:
    cSimAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                    Events::Queues::ThreadSafeSinglePortBroadcaster& simBroadcaster);
    void AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;
    void AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;

private:
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
};

class cPresAssetLoader : public cAssetActivationManager {
public:
    cPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                     Events::Queues::ThreadSafeSinglePortBroadcaster& presBroadcaster);
    void AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;
    void AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;

private:
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};

class cSimPresAssetLoader : public cAssetActivationManager {
public:
    cSimPresAssetLoader(uint32_t requestSlots, cVykAssetManager& assetManager,
                        Events::Queues::ThreadSafeSinglePortBroadcaster& simBroadcaster,
                        Events::Queues::ThreadSafeSinglePortBroadcaster& presBroadcaster);
    void AssetAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;
    void AssetDAct(assman::cAssetID id, assman::cAssetRequestCallback* callback) override;

private:
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};
