#include "locations/LocationManager.h"

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRegions.h"
#include "event/Broadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

namespace {

LocationMatrix ToMatrix(const didarez::tAffine& a) {
    auto row = [](const didarez::tVector3& v) { return zt::math::fpu::Vector3Template<float>(v.x, v.y, v.z); };
    return LocationMatrix(row(a.xAxis), row(a.yAxis), row(a.zAxis), row(a.wAxis));
}

LocationMatrix Shifted(LocationMatrix m, int32_t spawnIndex) {
    m.wAxis.z += -5.0f * float(spawnIndex);
    return m;
}

}  // namespace

cLocationManager::cLocationManager(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim)
    : cSimAssetLoader(kLoaderRequestSlots, assets, sim), mAssets(assets), mSimThreadBroadcaster(sim) {
    mRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimRegArena, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveRegArenaMsg, 0));
    mDRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimDRegArena, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveDRegArenaMsg, 0));
    mRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimRegCollection, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveRegCollectionMsg, 0));
    mDRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimDRegCollection, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveDRegCollectionMsg, 0));
}

cLocationManager::~cLocationManager() {
    mRegArenaHandle.Release();
    mDRegArenaHandle.Release();
    mRegCollectionHandle.Release();
    mDRegCollectionHandle.Release();
}

LocationMatrix cLocationManager::DefaultSpawnLocation(int32_t spawnIndex) {
    return LocationMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, -5.0f * float(spawnIndex + 1));
}

LocationMatrix cLocationManager::GetSpawnLocation(int32_t spawnIndex) { return DefaultSpawnLocation(spawnIndex); }

LocationMatrix cLocationManager::GetSpawnLocation(const char* name, int32_t spawnIndex) {
    return GetSpawnLocation(GetHashValue32(name), spawnIndex);
}

LocationMatrix cLocationManager::GetSpawnLocation(uint32_t locationKey, int32_t spawnIndex) {
    const didarez::tLocationDesc* location = FindLocation(locationKey);
    return location ? GetSpawnLocation(*location, spawnIndex) : DefaultSpawnLocation(spawnIndex);
}

LocationMatrix cLocationManager::GetSpawnLocation(const didarez::tLocationDesc& location, int32_t spawnIndex) {
    const uint32_t n = location.m_iNumSubLocations;
    const didarez::tSubLocationDesc* subs = location.m_SubLocations.get();
    if (n == 0 || !subs) return Shifted(ToMatrix(location.m_TransformMatrix), spawnIndex);
    if (spawnIndex >= 0 && uint32_t(spawnIndex) < n) return ToMatrix(subs[spawnIndex].m_TransformMatrix);
    return Shifted(ToMatrix(subs[0].m_TransformMatrix), spawnIndex);
}

const didarez::tLocationDesc* cLocationManager::FindLocation(uint32_t key) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mLocationMapping[i].mKey == key) return mLocationMapping[i].mLocation;
    return nullptr;
}

uint32_t cLocationManager::AddLocationData(const didarez::tLocationDescData* data) {
    if (!data) return 0;
    const didarez::tLocationDesc* locations = data->m_LocationDescs.get();
    uint32_t handled = 0;
    for (uint32_t i = 0; locations && i < data->m_uiNumLocationDescs; ++i) {
        const char* name = locations[i].m_Name.Get();
        if (!name) continue;
        const uint32_t key = GetHashValue32(name);
        Entry* entry = nullptr;
        for (uint32_t e = 0; e < mCount && !entry; ++e)
            if (mLocationMapping[e].mKey == key) entry = &mLocationMapping[e];
        if (!entry && mCount < kMaxLocations) entry = &mLocationMapping[mCount++];
        if (!entry) {
            if (!mReportedFull) OSReport("cLocationManager: more than %u locations; the rest are left out\n", kMaxLocations);
            mReportedFull = true;
            continue;
        }
        *entry = {key, &locations[i]};  // the same name again: the newer description
        const didarez::tVector3& at = locations[i].m_TransformMatrix.wAxis;
        cMsgLocationAdded added(zt::math::fpu::Vector3Template<float>(at.x, at.y, at.z), int32_t(key));
        mSimThreadBroadcaster.Post(added);
        ++handled;
    }
    return handled;
}

uint32_t cLocationManager::RemoveLocationData(const didarez::tLocationDescData* data) {
    if (!data) return 0;
    const didarez::tLocationDesc* first = data->m_LocationDescs.get();
    const didarez::tLocationDesc* last = first ? first + uint32_t(data->m_uiNumLocationDescs) : first;
    uint32_t removed = 0;
    for (uint32_t e = 0; e < mCount;) {
        if (mLocationMapping[e].mLocation >= first && mLocationMapping[e].mLocation < last) {
            mLocationMapping[e] = mLocationMapping[--mCount];
            ++removed;
        } else {
            ++e;
        }
    }
    return removed;
}

void cLocationManager::RegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_LocationList); it.Asset(); it.Next(kAssetType_LocationList))
        AddLocationData(static_cast<const didarez::tLocationDescData*>(it.Asset()->mAssetData));
}

void cLocationManager::DRegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_LocationList); it.Asset(); it.Next(kAssetType_LocationList))
        RemoveLocationData(static_cast<const didarez::tLocationDescData*>(it.Asset()->mAssetData));
}

void cLocationManager::ReceiveRegArenaMsg(const cMsgAssetSimRegArena& m) {
    RegArena(m.fArenaID, mAssets.GetRegistryObject<cArena>(m.fArenaID));
}

void cLocationManager::ReceiveDRegArenaMsg(const cMsgAssetSimDRegArena& m) {
    DRegArena(m.fArenaID, mAssets.GetRegistryObject<cArena>(m.fArenaID));
}

// A collection holds arenas and other assets: only its arenas hold location lists.
void cLocationManager::ReceiveRegCollectionMsg(const cMsgAssetSimRegCollection& m) {
    cCollection* collection = mAssets.GetRegistryObject<cCollection>(m.fCollectionID);
    if (!collection) return;
    for (auto it = collection->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena))
        RegArena(it.Asset()->mAssetID, static_cast<cArena*>(it.Asset()->mAssetData));
}

void cLocationManager::ReceiveDRegCollectionMsg(const cMsgAssetSimDRegCollection& m) {
    cCollection* collection = mAssets.GetRegistryObject<cCollection>(m.fCollectionID);
    if (!collection) return;
    for (auto it = collection->Begin(assman::kAssetType_Arena); it.Asset(); it.Next(assman::kAssetType_Arena))
        DRegArena(it.Asset()->mAssetID, static_cast<cArena*>(it.Asset()->mAssetData));
}

}  // namespace Vyk
