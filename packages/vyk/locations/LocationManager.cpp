#include "locations/LocationManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRegions.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/Broadcaster.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk {

namespace {

struct SeedRow {
    const char* name;
    float x, y, z;
};
constexpr SeedRow kSeeds[cLocationManager::kNumSeedLocations] = {
    {"SeedLocation0", 118.5f, -35.8f, 675.0f}, {"SeedLocation1", -60.0f, 0.0f, 10.0f},
    {"SeedLocation2", 0.0f, 0.0f, 0.0f},       {"SeedLocation3", 48.7f, -2.4f, 60.3f},
    {"SeedLocation4", 61.8f, -37.2f, 692.0f},  {"SeedLocation5", 119.5f, -35.8f, 675.0f},
    {"SeedLocation6", 26.0f, 0.0f, 61.0f},     {"SeedLocation7", -75.0f, 0.0f, 55.0f},
    {"SecurityGuardSeed0", 35.5f, -34.7f, 726.8f},
};

LocationMatrix ToMatrix(const didarez::tAffine& a) {
    auto row = [](const didarez::tVector3& v) { return LocationVector(v.x, v.y, v.z); };
    return LocationMatrix(row(a.xAxis), row(a.yAxis), row(a.zAxis), row(a.wAxis));
}

LocationMatrix Shifted(LocationMatrix m, int32_t spawnIndex) {
    m.wAxis.z += -5.0f * float(spawnIndex);
    return m;
}

bool IsSafeRespawnName(const char* name) {
    return strncasecmp(name, cLocationManager::kSafeRespawnPrefix, std::strlen(cLocationManager::kSafeRespawnPrefix)) == 0;
}

// The bytes left in the arena block holding p, or 0 when p lies in none of them.
uint64_t BytesLeftInArena(const zt::core::arena::Arena* arena, const void* p) {
    if (!arena || !p) return 0;
    const zt::ResourceDescriptor d = arena->m_resourceDescriptor.Get();
    const auto* at = static_cast<const uint8_t*>(p);
    for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
        const auto* start = static_cast<const uint8_t*>(arena->m_resource[k].get());
        const uint64_t size = d.m_baseResourceDescriptors[k].m_size;
        if (start && at >= start && uint64_t(at - start) < size) return size - uint64_t(at - start);
    }
    return 0;
}

// A name whose terminator lies inside the arena; anything else reads as no name.
const char* NameInArena(const zt::core::arena::Arena* arena, const char* name) {
    const uint64_t left = BytesLeftInArena(arena, name);
    return left && std::memchr(name, 0, size_t(left)) ? name : nullptr;
}

// Sorted fixed maps by key: the index of the key, or where it would go.
uint32_t LowerBound(const tLocationEntry* map, uint32_t count, uint32_t key) {
    return uint32_t(std::lower_bound(map, map + count, key, [](const tLocationEntry& e, uint32_t k) { return e.mKey < k; }) - map);
}

// Enters or overwrites; false when the map is full and the key is new.
bool Put(tLocationEntry* map, uint32_t& count, uint32_t capacity, const tLocationEntry& entry) {
    const uint32_t at = LowerBound(map, count, entry.mKey);
    if (at < count && map[at].mKey == entry.mKey) {
        map[at] = entry;
        return true;
    }
    if (count == capacity) return false;
    std::move_backward(map + at, map + count, map + count + 1);
    map[at] = entry;
    ++count;
    return true;
}

bool Erase(tLocationEntry* map, uint32_t& count, uint32_t key) {
    const uint32_t at = LowerBound(map, count, key);
    if (at == count || map[at].mKey != key) return false;
    std::move(map + at + 1, map + count, map + at);
    --count;
    return true;
}

const tLocationEntry* Find(const tLocationEntry* map, uint32_t count, uint32_t key) {
    const uint32_t at = LowerBound(map, count, key);
    return at < count && map[at].mKey == key ? &map[at] : nullptr;
}

// The list's locations, when the whole array lies in the arena; null otherwise.
const didarez::tLocationDesc* LocationsInArena(const didarez::tLocationDescData* list, const zt::core::arena::Arena* arena) {
    if (!list || list->m_uiNumLocationDescs == 0) return nullptr;
    const didarez::tLocationDesc* first = list->m_LocationDescs.get();
    const uint64_t bytes = uint64_t(list->m_uiNumLocationDescs) * sizeof(didarez::tLocationDesc);
    return BytesLeftInArena(arena, first) >= bytes ? first : nullptr;
}

// A location's entry with the sub-locations that lie inside the list's own sub-location array
// (and the arena); any that reach past it count as none.
tLocationEntry EntryOf(const didarez::tLocationDescData& list, const didarez::tLocationDesc& location,
                       const zt::core::arena::Arena* arena, uint32_t key) {
    tLocationEntry entry{key, &location, nullptr, 0};
    const uint32_t n = location.m_iNumSubLocations;
    const didarez::tSubLocationDesc* subs = location.m_SubLocations.get();
    const didarez::tSubLocationDesc* all = list.m_SubLocationDescs.get();
    const uint32_t total = list.m_uiNumSubLocationDescs;
    if (n == 0 || !subs || !all || subs < all) return entry;
    const uint64_t index = uint64_t(subs - all);
    if (index >= total || n > total - index) return entry;
    if (BytesLeftInArena(arena, subs) < uint64_t(n) * sizeof(didarez::tSubLocationDesc)) return entry;
    entry.mSubs = subs;
    entry.mNumSubs = n;
    return entry;
}

}  // namespace

cLocationManager::cLocationManager(cVykAssetManager& assets, ::Events::Queues::ThreadSafeSinglePortBroadcaster& sim)
    : cSimAssetLoader(kLoaderRequestSlots, assets, sim), mAssets(assets), mSimThreadBroadcaster(sim) {
    CreateSeeds();
    mRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimRegArena, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveRegArenaMsg, 0));
    mDRegArenaHandle.Set(sim.AddHandler<cMsgAssetSimDRegArena, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveDRegArenaMsg, 0));
    mRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimRegCollection, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveRegCollectionMsg, 0));
    mDRegCollectionHandle.Set(sim.AddHandler<cMsgAssetSimDRegCollection, cLocationManager, cLocationManager>(
        this, &cLocationManager::ReceiveDRegCollectionMsg, 0));
}

// Seeds are zeroed descriptions at their table positions, named by copies of the table's names.
void cLocationManager::CreateSeeds() {
    for (uint32_t i = 0; i < kNumSeedLocations; ++i) {
        const SeedRow& row = kSeeds[i];
        mSeedKeys[i] = GetHashValue32(row.name);
        void* block = operator new(sizeof(didarez::tLocationDesc), dizov::kMemCategory_Challenge, "SeedData0", 0);
        if (!block) continue;
        std::memset(block, 0, sizeof(didarez::tLocationDesc));
        auto* seed = static_cast<didarez::tLocationDesc*>(block);
        seed->m_TransformMatrix.xAxis.x = 1.0f;
        seed->m_TransformMatrix.yAxis.y = 1.0f;
        seed->m_TransformMatrix.zAxis.z = 1.0f;
        seed->m_TransformMatrix.wAxis.x = row.x;
        seed->m_TransformMatrix.wAxis.y = row.y;
        seed->m_TransformMatrix.wAxis.z = row.z;
        const size_t length = std::strlen(row.name) + 1;
        // The name slot holds a console address: without the game's heaps (host memory) the seed
        // keeps its key from the table but goes unnamed.
        void* name = operator new[](length, dizov::kMemCategory_Challenge, "SeedData0::Name", 0);
        if (name && zt::core::IsInConsoleMemory(name, uint32_t(length))) {
            std::memcpy(name, row.name, length);
            seed->m_Name.m_Ptr = static_cast<const char*>(name);
        } else {
            dizov::Free(name);
        }
        mDebugSeedLocations[i] = seed;
        Put(mLocationMapping, mCount, kMaxLocations, {mSeedKeys[i], seed, nullptr, 0});
    }
}

cLocationManager::~cLocationManager() {
    for (uint32_t i = 0; i < kNumSeedLocations; ++i) {
        didarez::tLocationDesc* seed = mDebugSeedLocations[i];
        if (!seed) continue;
        const tLocationEntry* entry = Find(mLocationMapping, mCount, mSeedKeys[i]);
        if (entry && entry->mDesc == seed) Erase(mLocationMapping, mCount, mSeedKeys[i]);
        if (mActiveLocation.mDesc == seed) mActiveLocation = {};
        dizov::Free(const_cast<char*>(seed->m_Name.Get()));
        dizov::Free(seed);
    }
    mRegArenaHandle.Release();
    mDRegArenaHandle.Release();
    mRegCollectionHandle.Release();
    mDRegCollectionHandle.Release();
}

// ---- spawn transforms ----

LocationMatrix cLocationManager::DefaultSpawnLocation(int32_t spawnIndex) {
    return LocationMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, -5.0f * float(spawnIndex + 1));
}

LocationMatrix cLocationManager::GetSpawnLocation(int32_t spawnIndex) {
    if (mActiveLocation.mDesc) return GetSpawnLocation(mActiveLocation, spawnIndex);
    if (mPendingLocation.LocationHash != kNoLocation && IsValidLocation(mPendingLocation.LocationHash))
        return GetSpawnLocation(mPendingLocation.LocationHash, spawnIndex);
    return DefaultSpawnLocation(spawnIndex);
}

LocationMatrix cLocationManager::GetSpawnLocation(const char* name, int32_t spawnIndex) {
    return GetSpawnLocation(GetHashValue32(name), spawnIndex);
}

LocationMatrix cLocationManager::GetSpawnLocation(uint32_t locationKey, int32_t spawnIndex) {
    const tLocationEntry* location = FindLocation(locationKey);
    return location ? GetSpawnLocation(*location, spawnIndex) : DefaultSpawnLocation(spawnIndex);
}

LocationMatrix cLocationManager::GetSpawnLocation(const tLocationEntry& location, int32_t spawnIndex) {
    const uint32_t n = location.mNumSubs;
    if (n == 0 || !location.mSubs) return Shifted(ToMatrix(location.mDesc->m_TransformMatrix), spawnIndex);
    if (spawnIndex >= 0 && uint32_t(spawnIndex) < n) return ToMatrix(location.mSubs[spawnIndex].m_TransformMatrix);
    return Shifted(ToMatrix(location.mSubs[0].m_TransformMatrix), spawnIndex);
}

bool cLocationManager::IsSpawnerReady() {
    if (mPendingLocation.LocationHash == kNoLocation) return true;
    uint32_t seeds = 0;
    for (const didarez::tLocationDesc* seed : mDebugSeedLocations) seeds += seed ? 1 : 0;
    return mCount >= seeds;
}

void cLocationManager::MoveFocusToFirstSpawn(cVykAssetManager& assetManager) {
    assetManager.MoveStreamFocus(GetSpawnLocation(0).wAxis);
}

void cLocationManager::SetActiveLocation(const char* locationName, cVykAssetManager& assetManager, bool resetToFirstSpawn) {
    if (!locationName) return;
    const uint32_t key = locationName[0] ? GetHashValue32(locationName) : kNoLocation;
    if (const tLocationEntry* entry = FindLocation(key)) {
        mActiveLocation = *entry;
        mPendingLocation = {};
    } else {
        mActiveLocation = {};
        mPendingLocation = {key, resetToFirstSpawn};
    }
    if (resetToFirstSpawn && mActiveLocation.mDesc) MoveFocusToFirstSpawn(assetManager);
}

// ---- lookups ----

const tLocationEntry* cLocationManager::FindLocation(uint32_t key) const { return Find(mLocationMapping, mCount, key); }

bool cLocationManager::IsValidLocation(const char* name) const { return IsValidLocation(GetHashValue32(name)); }
bool cLocationManager::IsValidLocation(uint32_t locationKey) const { return FindLocation(locationKey) != nullptr; }

LocationVector cLocationManager::GetLocationPosition(const char* name) const { return GetLocationPosition(GetHashValue32(name)); }
LocationVector cLocationManager::GetLocationPosition(uint32_t locationKey) const {
    const tLocationEntry* entry = FindLocation(locationKey);
    return entry ? ToMatrix(entry->mDesc->m_TransformMatrix).wAxis : mDefaultLocationPosistion;
}

LocationMatrix cLocationManager::GetLocationTransform(const tLocationEntry& location) {
    return ToMatrix(location.mDesc->m_TransformMatrix);
}

LocationMatrix cLocationManager::GetLocationOrientation(const char* name) const {
    return GetLocationOrientation(GetHashValue32(name));
}
LocationMatrix cLocationManager::GetLocationOrientation(uint32_t locationKey) const {
    const tLocationEntry* entry = FindLocation(locationKey);
    return entry ? ToMatrix(entry->mDesc->m_TransformMatrix) : mDefaultLocationOrientation;
}

void cLocationManager::GetAllAvailableLocations(tLocationList& out, bool sortByName) const {
    out.mCount = 0;
    for (uint32_t i = 0; i < mCount && out.mCount < kMaxLocations; ++i) out.mItems[out.mCount++] = mLocationMapping[i].mDesc;
    if (!sortByName) return;
    std::sort(out.mItems, out.mItems + out.mCount, [](const didarez::tLocationDesc* a, const didarez::tLocationDesc* b) {
        const char* na = a->m_Name.Get();
        const char* nb = b->m_Name.Get();
        return strcasecmp(na ? na : "", nb ? nb : "") < 0;
    });
}

// ---- location data ----

uint32_t cLocationManager::AddLocationData(assman::cAssetID id, const zt::core::arena::Arena* arena) {
    const auto* list = mAssets.GetRegistryObject<const didarez::tLocationDescData>(id);
    const didarez::tLocationDesc* locations = LocationsInArena(list, arena);
    if (!locations) return 0;
    uint32_t handled = 0;
    for (uint32_t i = 0; i < list->m_uiNumLocationDescs; ++i) {
        const didarez::tLocationDesc& location = locations[i];
        const char* stored = location.m_Name.Get();
        const char* name = NameInArena(arena, stored);
        if (!name) {
            if (stored && !mReportedBadData)
                OSReport("cLocationManager: a location name runs outside its arena; the location is skipped\n");
            mReportedBadData = mReportedBadData || stored;
            continue;
        }
        const uint32_t key = GetHashValue32(name);
        const tLocationEntry entry = EntryOf(*list, location, arena, key);
        if (IsSafeRespawnName(name)) {
            if (Put(mSafeRespawnMapping, mSafeCount, kMaxSafeRespawns, entry)) {
                ++handled;
            } else {
                if (!mReportedFull) OSReport("cLocationManager: more than %u safe respawn points; the rest are left out\n", kMaxSafeRespawns);
                mReportedFull = true;
            }
            continue;
        }
        if (!Put(mLocationMapping, mCount, kMaxLocations, entry)) {
            if (!mReportedFull) OSReport("cLocationManager: more than %u locations; the rest are left out\n", kMaxLocations);
            mReportedFull = true;
            continue;
        }
        const didarez::tVector3& at = location.m_TransformMatrix.wAxis;
        cMsgLocationAdded added(LocationVector(at.x, at.y, at.z), int32_t(key));
        mSimThreadBroadcaster.Post(added);  // under the broadcaster's mutex
        if (mPendingLocation.LocationHash != kNoLocation && mPendingLocation.LocationHash == key) {
            mActiveLocation = entry;
            if (mPendingLocation.ResetToFirstSpawn) MoveFocusToFirstSpawn(mAssets);
            mPendingLocation = {};
        }
        ++handled;
    }
    return handled;
}

uint32_t cLocationManager::RemoveLocationData(assman::cAssetID id, const zt::core::arena::Arena* arena) {
    const auto* list = mAssets.GetRegistryObject<const didarez::tLocationDescData>(id);
    const didarez::tLocationDesc* locations = LocationsInArena(list, arena);
    if (!locations) return 0;
    uint32_t removed = 0;
    for (uint32_t i = 0; i < list->m_uiNumLocationDescs; ++i) {
        const didarez::tLocationDesc& location = locations[i];
        if (mActiveLocation.mDesc == &location) mActiveLocation = {};
        // By key, as entered; a name skipped on entry was never entered.
        const char* name = NameInArena(arena, location.m_Name.Get());
        if (name) {
            const uint32_t key = GetHashValue32(name);
            if (IsSafeRespawnName(name) ? Erase(mSafeRespawnMapping, mSafeCount, key) : Erase(mLocationMapping, mCount, key))
                ++removed;
        }
    }
    return removed;
}

void cLocationManager::RegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_LocationList); it.Asset(); it.Next(kAssetType_LocationList))
        AddLocationData(it.Asset()->mAssetID, arena->mRwArena);
}

void cLocationManager::DRegArena(assman::cAssetID, cArena* arena) {
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_LocationList); it.Asset(); it.Next(kAssetType_LocationList))
        RemoveLocationData(it.Asset()->mAssetID, arena->mRwArena);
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

// ---- asset callbacks ----

void cLocationManager::AssetLoaded(assman::cAssetID) {
    const bool interrupts = OSDisableInterrupts();
    ++mNumAllocatedAssets;
    OSRestoreInterrupts(interrupts);
}

void cLocationManager::AssetUnloaded(assman::cAssetID) {
    const bool interrupts = OSDisableInterrupts();
    --mNumAllocatedAssets;
    OSRestoreInterrupts(interrupts);
}

void cLocationManager::AssetAdded(assman::cAssetID id) {
    for (uint32_t i = 0; i < mGlobalInfoCount; ++i)
        if (mGlobalLocationInfo[i].mId == id) mGlobalLocationInfo[i].mInfo.Loaded = true;
}

void cLocationManager::AssetRemoved(assman::cAssetID id) {
    for (uint32_t i = 0; i < mGlobalInfoCount; ++i)
        if (mGlobalLocationInfo[i].mId == id) {
            std::move(mGlobalLocationInfo + i + 1, mGlobalLocationInfo + mGlobalInfoCount, mGlobalLocationInfo + i);
            --mGlobalInfoCount;
            return;
        }
}

}  // namespace Vyk
