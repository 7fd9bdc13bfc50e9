#pragma once
// The game's asset manager: turns loaded bytes into registered assets through per-type
// callbacks (arenas through cProcessArenaAsset, everything else as a plain block), and releases
// late so that the simulation and presentation can finish with what they were handed:
// - a garbage collector over three rotating lists: an id handed over is released by the second
//   collector pass after it, never by the first;
// - a deferred arena release, emptied only where no thread can still read an arena;
// - the queue-2 messages that announce an arena to the presentation and withdraw it.
#include <cstdint>
#include <vector>

#include "assets/AssetList.h"
#include "assets/FixedHashMap.h"
#include "assman/Asset.h"
#include "assman/AssetLoader.h"
#include "assman/AssetManager.h"
#include "assman/AssetRegistry.h"
#include "assman/AssetRequestCallback.h"
#include "dizov/QestlAllocator.h"
#include "ztphysics_base/collision/AABBox.h"
#include "thread/AtomicInt.h"
#include "thread/Mutex.h"
#include "ztcore/Resource.h"
#include "ztmath/Vector.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}
namespace zt::core::arena {
struct Arena;
}

class cProcessArenaAsset;
class cVykAssetManager;

// The game's asset types. The names are hashed exactly as written, case included.
inline constexpr assman::cAssetType kAssetType_Texture{"texture"};
inline constexpr assman::cAssetType kAssetType_Palette{"palette"};
inline constexpr assman::cAssetType kAssetType_CubeMapTexture{"cubemaptexture"};
inline constexpr assman::cAssetType kAssetType_Material{"material"};
inline constexpr assman::cAssetType kAssetType_MiniMapTexture{"minimaptexture"};
inline constexpr assman::cAssetType kAssetType_JPEG{"jpeg"};
inline constexpr assman::cAssetType kAssetType_PhysicsVolume{"PhysicsVolume"};
inline constexpr assman::cAssetType kAssetType_SplineList{"SplineList"};
inline constexpr assman::cAssetType kAssetType_DMO{"dmo"};
inline constexpr assman::cAssetType kAssetType_MarqueeInstance{"marqueeinstance"};
inline constexpr assman::cAssetType kAssetType_CACInstance{"cacinstance"};
inline constexpr assman::cAssetType kAssetType_LWInstance{"lwinstance"};
inline constexpr assman::cAssetType kAssetType_EnviroInstance{"enviroinstance"};
inline constexpr assman::cAssetType kAssetType_DMOInstance{"dmoinstance"};
inline constexpr assman::cAssetType kAssetType_Ribbon{"ribbonmodel"};
inline constexpr assman::cAssetType kAssetType_WorldRenderInstance{"worldrenderinstance"};
inline constexpr assman::cAssetType kAssetType_InstanceList{"instancelist"};
inline constexpr assman::cAssetType kAssetType_WorldTrigger{"worldtrigger"};
inline constexpr assman::cAssetType kAssetType_WorldTriggerFull{"worldtriggerfull"};
inline constexpr assman::cAssetType kAssetType_LocationList{"locationlist"};
inline constexpr assman::cAssetType kAssetType_WorldPainterLayer{"worldpainterlayer"};
inline constexpr assman::cAssetType kAssetType_NavMesh{"navmesh"};
inline constexpr assman::cAssetType kAssetType_LooseTexture{"loosetexture"};
inline constexpr assman::cAssetType kAssetType_RAINData{"RAINData"};
inline constexpr assman::cAssetType kAssetType_MassiveData{"MassiveData"};
inline constexpr assman::cAssetType kAssetType_AIPathData{"AIPathData"};
inline constexpr assman::cAssetType kAssetType_WaypointData{"WaypointData"};
inline constexpr assman::cAssetType kAssetType_DepthMapData{"DepthMapData"};
inline constexpr assman::cAssetType kAssetType_TypedSplineList{"TypedSplineList"};

// A list of asset files to load by name. Nothing fills it yet.
class cAssetTocLoader {
public:
    struct tAssetTocEntry {
        char mFilename[256];
        uint8_t mLoaded;
    };
    explicit cAssetTocLoader(assman::cAssetManager* manager) : mAssetManager(manager) {}
    virtual ~cAssetTocLoader() = default;

    std::vector<tAssetTocEntry, dizov::qestl_allocator<dizov::kMemCategory_Asset.mCatId, 0, tAssetTocEntry>> mAssetToc;
    assman::cAssetManager* mAssetManager;
    uint8_t mEnableDuplicateAssetAssert = 0;
};

// Sent behind an arena withdrawal: when the receiving thread has handled the withdrawal it hands
// the announcement's reference to the garbage collector.
class cPresDRegArenaRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cPresDRegArenaRequestCallback(cVykAssetManager* manager) : mAssetManager(manager) {}
    void OnComplete(assman::cAssetID id) override;
    cVykAssetManager* mAssetManager;
};
class cSimDRegArenaRequestCallback : public assman::cAssetRequestCallback {
public:
    explicit cSimDRegArenaRequestCallback(cVykAssetManager* manager) : mAssetManager(manager) {}
    void OnComplete(assman::cAssetID id) override;
    cVykAssetManager* mAssetManager;
};

class cVykAssetManager : public assman::cAssetManager, public assman::cAssetLoader, public cAssetTocLoader {
public:
    struct tAssetCallback {
        assman::cAsset* (*mProcessAsset)(assman::cAssetID, const zt::Resource&, void*) = nullptr;
        zt::Resource (*mUnprocessAsset)(assman::cAsset*, void*) = nullptr;
        void* mUserData = nullptr;
    };
    static constexpr uint32_t kGarbageReserve = 5000;

    cVykAssetManager(assman::cAssetRegistry* registry, Events::Queues::ThreadSafeSinglePortBroadcaster& sim,
                     Events::Queues::ThreadSafeSinglePortBroadcaster& pres);
    // Deletes the arena processor; entries still in the garbage or arena lists are not released.
    ~cVykAssetManager() override;

    // An existing entry for the type stays unchanged (false).
    bool RegisterAssetCallbacks(assman::cAssetType type, assman::cAsset* (*process)(assman::cAssetID, const zt::Resource&, void*),
                                zt::Resource (*unprocess)(assman::cAsset*, void*), void* userData);
    void UnregisterAssetCallbacks(assman::cAssetType type);

    assman::cAsset* ProcessAsset(assman::cAssetID id, assman::cAssetType type, const zt::Resource& resource) override;
    zt::Resource UnprocessAsset(assman::cAsset* asset) override;

    // A new record added to the registry. When the registry already holds the id, the record is
    // still returned (its holder removes it by record later) but the first registration stays.
    // Null only when memory is short.
    assman::cAsset* AddRegistryAsset(assman::cAssetID id, assman::cAssetType type, void* data);
    // Removes that very record (a record of the same id registered by someone else stays),
    // frees it and returns its data. Null gives null.
    void* RemRegistryAsset(assman::cAsset* asset);
    void* RemRegistryAsset(assman::cAssetID id);
    void RegistryAddAsset(assman::cAsset* asset) override;
    void RegistryRemAsset(assman::cAsset* asset) override;

    // The registered data under the id, or null when nothing is registered.
    template <typename T> T* GetRegistryObject(assman::cAssetID id) {
        assman::cAsset* asset = mAssetRegistry->GetAsset(id);
        return asset ? static_cast<T*>(asset->mAssetData) : nullptr;
    }

    // Takes one more loaded reference and hands it to the collector (any thread). An id that is
    // not loaded is not queued.
    void GarbageCollectAsset(assman::cAssetID id) override;
    // One collector pass (main thread).
    virtual void Update();
    // Asks the streamer to centre on a position. This build's streaming is driven by the level
    // loader, so the asset manager itself does nothing here; subclasses may listen.
    virtual void MoveStreamFocus(const zt::math::fpu::Vector3Template<float>&) {}
    void DeferArenaRelease(zt::core::arena::Arena* arena) override;
    // Releases and frees every deferred arena; call only where no thread reads arenas.
    void UpdateArenaRelease();

    // Queue 2 of the presentation broadcaster. The announcement takes one loaded reference; the
    // withdrawal is followed by a callback message that hands it to the collector.
    void SendPresRegArenaMsg(assman::cAssetID arenaId);
    void SendPresDRegArenaMsg(assman::cAssetID arenaId);

    // The loaded world's bounding box: the union of the boxes the world's static collision
    // reports as it is registered (ExtendWorldBBox); all zero until the first one, which the
    // octrees that take it read as "no world box" (their own default).
    void ExtendWorldBBox(const zt::collision::AABBox& box);
    void ResetWorldBBox();
    bool HasWorldBBox() const { return mHasWorldBBox; }
    zt::collision::AABBox mWorldBBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    assman::cAssetRegistry* GetRegistry() const { return mAssetRegistry; }
    cProcessArenaAsset* GetProcessArenaAsset() const { return mProcessArenaAsset; }
    int32_t GetGarbageCollectIndex() const { return mGarbageCollectIndex.GetValue(); }
    int32_t GetGarbageReleaseIndex() const { return mGarbageReleaseIndex.GetValue(); }
    size_t GetDeferredArenaCount();

private:
    using tIdVector = std::vector<assman::cAssetID, dizov::qestl_allocator<dizov::kMemCategory_Asset.mCatId, 0, assman::cAssetID>>;
    using tArenaVector = std::vector<zt::core::arena::Arena*,
                                     dizov::qestl_allocator<dizov::kMemCategory_Asset.mCatId, 0, zt::core::arena::Arena*>>;

    uint32_t mAddGarbageIndex = 0;         // mGarbageListMutex
    Qe::Thread::Mutex mGarbageListMutex;
    Qe::Thread::Mutex mReleaseArenaMutex;
    assets::FixedHashMap<uint32_t, tAssetCallback, 32, 32, true> mAssetCallbackMap;
    tIdVector mAssetGarbageVectors[3];     // mGarbageListMutex
    tArenaVector mReleaseArenaVector;      // mReleaseArenaMutex
    cPresDRegArenaRequestCallback mPresDRegArenaRequestCallback;
    cSimDRegArenaRequestCallback mSimDRegArenaRequestCallback;
    Qe::Thread::AtomicInt32 mGarbageCollectIndex{1};
    Qe::Thread::AtomicInt32 mGarbageReleaseIndex{0};
    assman::cAssetRegistry* mAssetRegistry;
    cProcessArenaAsset* mProcessArenaAsset = nullptr;
    bool mHasWorldBBox = false;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Events::Queues::ThreadSafeSinglePortBroadcaster& mPresThreadBroadcaster;
};
