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

// Calls the activation manager's callback when the one target thread has handled the
// registration.
class cSimAssetLoaderArenaRegRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cSimAssetLoaderArenaRegRequestCallback(assman::cAssetRequestCallback* callback) : mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    assman::cAssetRequestCallback* mCallback;
};
class cPresAssetLoaderArenaRegRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cPresAssetLoaderArenaRegRequestCallback(assman::cAssetRequestCallback* callback) : mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    assman::cAssetRequestCallback* mCallback;
};

// Hands the activation's load reference to the collector when the target thread has withdrawn
// the arena: the collector's reference is taken before the activation's goes, so the arena is
// never released while the thread might still be told of it.
class cSimAssetLoaderArenaDRegRequestCallback : public assman::cAssetRequestCallback {
public:
    cSimAssetLoaderArenaDRegRequestCallback(cVykAssetManager* manager, assman::cAssetRequestCallback* callback)
        : mAssetManager(manager), mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    cVykAssetManager* mAssetManager;
    assman::cAssetRequestCallback* mCallback;
};
class cPresAssetLoaderArenaDRegRequestCallback : public assman::cAssetRequestCallback {
public:
    cPresAssetLoaderArenaDRegRequestCallback(cVykAssetManager* manager, assman::cAssetRequestCallback* callback)
        : mAssetManager(manager), mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    cVykAssetManager* mAssetManager;
    assman::cAssetRequestCallback* mCallback;
};

// The combined loader's: the same work, done by whichever of the two threads answers last.
class cSimPresAssetLoaderArenaRegRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cSimPresAssetLoaderArenaRegRequestCallback(assman::cAssetRequestCallback* callback) : mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    std::atomic<int32_t> mRemainingCallbacks{2};
    assman::cAssetRequestCallback* mCallback;
};
class cSimPresAssetLoaderArenaDRegRequestCallback : public assman::cAssetRequestCallback {
public:
    cSimPresAssetLoaderArenaDRegRequestCallback(cVykAssetManager* manager, assman::cAssetRequestCallback* callback)
        : mAssetManager(manager), mCallback(callback) {}
    void OnComplete(assman::cAssetID id) override;
    std::atomic<int32_t> mRemainingCallbacks{2};
    cVykAssetManager* mAssetManager;
    assman::cAssetRequestCallback* mCallback;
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
