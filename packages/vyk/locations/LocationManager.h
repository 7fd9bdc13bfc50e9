#pragma once
// The world's named places: the nine seed locations and every named location of the location
// lists that registered arenas hold, keyed by the 32-bit hash of the name; names starting with
// "SAFERESPAWN" (any case) go to a map of safe respawn points instead. It holds the active
// location, pending by name until its data arrives, and answers spawn transforms, positions and
// orientations by name. It is also the simulation's asset loader (queue 1). Main thread: its
// handlers run in the simulation's dispatch, before the simulation's own.
//
// Arena data is checked as it is entered: a location whose name does not end inside its arena is
// skipped, and sub-locations reaching outside the list's sub-location array count as none. Both
// maps are fixed (512 and 1024 entries); a full map refuses new keys (reported once).

#include <cstdint>

#include "assets/SimPresAssetLoader.h"
#include "assman/AssetID.h"
#include "eventsys/Postrel.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

class cArena;
class cMsgAssetSimRegArena;
class cMsgAssetSimDRegArena;
class cMsgAssetSimRegCollection;
class cMsgAssetSimDRegCollection;
namespace didarez {
struct tLocationDesc;
struct tLocationDescData;
struct tSubLocationDesc;
}
namespace zt::core::arena {
struct Arena;
}

namespace Vyk {

using LocationMatrix = zt::math::fpu::Matrix44AffineTemplate<float>;
using LocationVector = zt::math::fpu::Vector3Template<float>;

class ILocationSpawner {
public:
    virtual ~ILocationSpawner() = default;
    virtual LocationMatrix GetSpawnLocation(int32_t spawnIndex) = 0;
    virtual bool IsSpawnerReady() = 0;
};

// A location as entered: its description and the sub-locations found sound.
struct tLocationEntry {
    uint32_t mKey = 0;
    const didarez::tLocationDesc* mDesc = nullptr;
    const didarez::tSubLocationDesc* mSubs = nullptr;
    uint32_t mNumSubs = 0;
};

class cLocationManager : public ILocationSpawner, public cSimAssetLoader {
public:
    static constexpr uint32_t kMaxLocations = 512;
    static constexpr uint32_t kMaxSafeRespawns = 1024;
    static constexpr uint32_t kMaxGlobalLocationInfo = 16;
    static constexpr uint32_t kNumSeedLocations = 9;
    static constexpr uint32_t kLoaderRequestSlots = 4;
    static constexpr uint32_t kNoLocation = 0xFFFFFFFFu;
    static constexpr const char* kSafeRespawnPrefix = "SAFERESPAWN";

    struct tGlobalLocationInfo {
        char Name[128] = {};
        assman::cAssetID AssetID;
        bool Loaded = false;
    };
    struct tPendingLocationInfo {
        uint32_t LocationHash = kNoLocation;
        bool ResetToFirstSpawn = false;
    };
    // Room for every location the manager holds.
    struct tLocationList {
        const didarez::tLocationDesc* mItems[kMaxLocations] = {};
        uint32_t mCount = 0;
    };

    cLocationManager(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim);
    ~cLocationManager() override;

    LocationMatrix GetSpawnLocation(int32_t spawnIndex) override;
    bool IsSpawnerReady() override;
    virtual LocationMatrix GetSpawnLocation(const char* name, int32_t spawnIndex);
    virtual LocationMatrix GetSpawnLocation(uint32_t locationKey, int32_t spawnIndex);
    virtual bool IsActiveLocationReady() const { return mActiveLocation.mDesc != nullptr; }
    static LocationMatrix GetSpawnLocation(const tLocationEntry& location, int32_t spawnIndex);
    // An entry's own transform (locations and safe respawn points alike).
    static LocationMatrix GetLocationTransform(const tLocationEntry& location);
    // Identity rotation at (0, 0.5, -5 (spawnIndex + 1)): the answer for an unknown location.
    static LocationMatrix DefaultSpawnLocation(int32_t spawnIndex);

    // A null name does nothing; an empty one makes nothing pending.
    void SetActiveLocation(const char* locationName, cVykAssetManager& assetManager, bool resetToFirstSpawn);
    const didarez::tLocationDesc* GetActiveLocation() const { return mActiveLocation.mDesc; }
    const tPendingLocationInfo& GetPendingLocation() const { return mPendingLocation; }

    bool IsValidLocation(const char* name) const;
    bool IsValidLocation(uint32_t locationKey) const;
    // By value: the stored transforms are big-endian arena data.
    LocationVector GetLocationPosition(const char* name) const;
    LocationVector GetLocationPosition(uint32_t locationKey) const;
    LocationMatrix GetLocationOrientation(const char* name) const;
    LocationMatrix GetLocationOrientation(uint32_t locationKey) const;
    // Every location in ascending key order, or by name (case-insensitive) when asked.
    void GetAllAvailableLocations(tLocationList& out, bool sortByName) const;
    const tLocationEntry* GetSafeRespawnMappingBegin() const { return mSafeRespawnMapping; }
    const tLocationEntry* GetSafeRespawnMappingEnd() const { return mSafeRespawnMapping + mSafeCount; }

    void RegArena(assman::cAssetID id, cArena* arena);
    void DRegArena(assman::cAssetID id, cArena* arena);
    // Named locations handled / removed from the location list registered under the id; the
    // arena bounds the list's data.
    uint32_t AddLocationData(assman::cAssetID id, const zt::core::arena::Arena* arena);
    uint32_t RemoveLocationData(assman::cAssetID id, const zt::core::arena::Arena* arena);

    uint32_t GetLocationCount() const { return mCount; }
    uint32_t GetSafeRespawnCount() const { return mSafeCount; }
    int32_t GetNumAllocatedAssets() const { return mNumAllocatedAssets; }
    const tLocationEntry* FindLocation(uint32_t key) const;

    void AssetMissing(assman::cAssetID) override {}
    void AssetLoaded(assman::cAssetID) override;
    void AssetAdded(assman::cAssetID id) override;
    void AssetRemoved(assman::cAssetID id) override;
    void AssetUnloaded(assman::cAssetID) override;

private:
    struct GlobalInfoEntry {
        assman::cAssetID mId;
        tGlobalLocationInfo mInfo;
    };
    void ReceiveRegArenaMsg(const cMsgAssetSimRegArena& m);
    void ReceiveDRegArenaMsg(const cMsgAssetSimDRegArena& m);
    void ReceiveRegCollectionMsg(const cMsgAssetSimRegCollection& m);
    void ReceiveDRegCollectionMsg(const cMsgAssetSimDRegCollection& m);
    void CreateSeeds();
    void MoveFocusToFirstSpawn(cVykAssetManager& assetManager);

    cVykAssetManager& mAssets;
    GlobalInfoEntry mGlobalLocationInfo[kMaxGlobalLocationInfo];  // sorted by id; nothing adds
    uint32_t mGlobalInfoCount = 0;
    int32_t mNumAllocatedAssets = 0;  // interrupts off
    tPendingLocationInfo mPendingLocation;
    tLocationEntry mActiveLocation;
    tLocationEntry mLocationMapping[kMaxLocations];       // sorted by key
    uint32_t mCount = 0;
    tLocationEntry mSafeRespawnMapping[kMaxSafeRespawns];  // sorted by key
    uint32_t mSafeCount = 0;
    LocationMatrix mDefaultStreamerLocationOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    LocationMatrix mDefaultLocationOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    LocationVector mDefaultLocationPosistion{0, 0, 0};
    didarez::tLocationDesc* mDebugSeedLocations[kNumSeedLocations] = {};
    uint32_t mSeedKeys[kNumSeedLocations] = {};
    bool mReportedFull = false;
    bool mReportedBadData = false;
    Postrel::SmartHandle mRegArenaHandle, mDRegArenaHandle, mRegCollectionHandle, mDRegCollectionHandle;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
};

}  // namespace Vyk
