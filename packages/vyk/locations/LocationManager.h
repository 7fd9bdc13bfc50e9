#pragma once
// The world's named places: every location of the location lists that registered arenas hold,
// keyed by the 32-bit hash of its name, and their spawn transforms. Active locations, the seed
// and safe-respawn tables and the streaming focus come with the location work; what is here is
// what the simulation's spawn needs. It is also the simulation's asset loader (queue 1). Main
// thread: its handlers run in the simulation's dispatch, before the simulation's own.

#include <cstdint>

#include "assets/SimPresAssetLoader.h"
#include "assman/AssetID.h"
#include "eventsys/Postrel.h"
#include "ztmath/Matrix.h"

class cArena;
class cMsgAssetSimRegArena;
class cMsgAssetSimDRegArena;
class cMsgAssetSimRegCollection;
class cMsgAssetSimDRegCollection;
namespace didarez {
struct tLocationDesc;
struct tLocationDescData;
}

namespace Vyk {

using LocationMatrix = zt::math::fpu::Matrix44AffineTemplate<float>;

class ILocationSpawner {
public:
    virtual ~ILocationSpawner() = default;
    virtual LocationMatrix GetSpawnLocation(int32_t spawnIndex) = 0;
    virtual bool IsSpawnerReady() = 0;
};

class cLocationManager : public ILocationSpawner, public cSimAssetLoader {
public:
    static constexpr uint32_t kMaxLocations = 512;
    static constexpr uint32_t kLoaderRequestSlots = 4;

    cLocationManager(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim);
    ~cLocationManager() override;

    LocationMatrix GetSpawnLocation(int32_t spawnIndex) override;  // no active location yet: the default
    bool IsSpawnerReady() override { return true; }
    LocationMatrix GetSpawnLocation(const char* name, int32_t spawnIndex);
    LocationMatrix GetSpawnLocation(uint32_t locationKey, int32_t spawnIndex);
    static LocationMatrix GetSpawnLocation(const didarez::tLocationDesc& location, int32_t spawnIndex);
    // Identity rotation at (0, 0.5, -5 (spawnIndex + 1)): the answer for an unknown location.
    static LocationMatrix DefaultSpawnLocation(int32_t spawnIndex);

    void RegArena(assman::cAssetID id, cArena* arena);
    void DRegArena(assman::cAssetID id, cArena* arena);
    uint32_t GetLocationCount() const { return mCount; }
    const didarez::tLocationDesc* FindLocation(uint32_t key) const;

private:
    struct Entry {
        uint32_t mKey;
        const didarez::tLocationDesc* mLocation;
    };
    void ReceiveRegArenaMsg(const cMsgAssetSimRegArena& m);
    void ReceiveDRegArenaMsg(const cMsgAssetSimDRegArena& m);
    void ReceiveRegCollectionMsg(const cMsgAssetSimRegCollection& m);
    void ReceiveDRegCollectionMsg(const cMsgAssetSimDRegCollection& m);
    // Named locations entered (each announced on queue 1) or removed.
    uint32_t AddLocationData(const didarez::tLocationDescData* data);
    uint32_t RemoveLocationData(const didarez::tLocationDescData* data);

    cVykAssetManager& mAssets;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster& mSimThreadBroadcaster;
    Entry mLocationMapping[kMaxLocations] = {};  // main thread
    uint32_t mCount = 0;
    bool mReportedFull = false;
    Postrel::SmartHandle mRegArenaHandle, mDRegArenaHandle, mRegCollectionHandle, mDRegCollectionHandle;
};

}  // namespace Vyk
