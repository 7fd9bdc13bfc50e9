#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRegions.h"
#include "locations/LocationManager.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "scaffold/HashName.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztarena_base/Arena.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Vyk::cLocationManager;
using Vyk::LocationMatrix;
using Vyk::LocationVector;

// An asset manager that remembers where the streaming focus was asked to go.
class FocusAssetManager : public cVykAssetManager {
public:
    using cVykAssetManager::cVykAssetManager;
    void MoveStreamFocus(const LocationVector& at) override { focus.push_back(at); }
    std::vector<LocationVector> focus;
};

struct AddedLog {
    void On(const cMsgLocationAdded& m) { got.push_back({uint32_t(m.fhashname), m.fPosition}); }
    std::vector<std::pair<uint32_t, LocationVector>> got;
};

void ExpectAt(const LocationVector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

class LocationManagerTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        delete manager;
        focusing = new FocusAssetManager(&registry, sim, pres);
        manager = focusing;
        locations = new cLocationManager(*manager, sim);
        added.Set(sim.AddHandler<cMsgLocationAdded, AddedLog, AddedLog>(&log, &AddedLog::On, 0));
    }
    void TearDown() override {
        added.Release();
        delete locations;
        GameAssetTest::TearDown();
    }
    // Loads the arena and registers it through the simulation queue.
    void LoadAndRegister(uint64_t id, const LevelArenaDesc& desc) {
        ASSERT_NE(LoadArena(id, BuildLevelArena(uint32_t(id), desc).file), nullptr);
        Register(id);
    }
    void Register(uint64_t id) {
        cMsgAssetSimRegArena m(id);
        sim.Post(m);
        sim.Dispatch();
    }
    void Unregister(uint64_t id) {
        cMsgAssetSimDRegArena m(id);
        sim.Post(m);
        sim.Dispatch();
    }
    didarez::tLocationDescData* List(const LevelArenaDesc& desc) {
        return manager->GetRegistryObject<didarez::tLocationDescData>(desc.idBase + LevelArena::kLocationList);
    }

    FocusAssetManager* focusing = nullptr;
    cLocationManager* locations = nullptr;
    AddedLog log;
    Postrel::SmartHandle added;
};

LevelArenaDesc Plaza() {
    LevelArenaDesc desc;
    desc.locations = {{"plaza", {10, 1, 20}, {{3, 0, 4}, {6, 0, 8}}},
                      {"saferespawn_x", {50, 0, 50}},
                      {"", {7, 7, 7}},
                      {"SAFERESPAWN_B", {-50, 0, -50}},
                      {"bowl", {1, 2, 3}}};
    return desc;
}

TEST_F(LocationManagerTest, SeedsAreThereFromTheStartWithoutMessages) {
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);
    EXPECT_TRUE(locations->IsValidLocation("SeedLocation2"));
    ExpectAt(locations->GetLocationPosition("SeedLocation2"), 0, 0, 0);
    ExpectAt(locations->GetLocationPosition("SeedLocation6"), 26, 0, 61);
    ExpectAt(locations->GetLocationPosition("SecurityGuardSeed0"), 35.5f, -34.7f, 726.8f);
    EXPECT_FLOAT_EQ(locations->GetLocationOrientation("SeedLocation0").xAxis.x, 1.0f);
    EXPECT_FALSE(locations->IsValidLocation("nowhere"));
    ExpectAt(locations->GetLocationPosition("nowhere"), 0, 0, 0);
    const LocationMatrix unknown = locations->GetLocationOrientation("nowhere");
    EXPECT_EQ(unknown.yAxis.y, 1.0f);
    ExpectAt(unknown.wAxis, 0, 0, 0);
    sim.Dispatch();
    EXPECT_TRUE(log.got.empty());

    cLocationManager::tLocationList all;
    locations->GetAllAvailableLocations(all, true);
    ASSERT_EQ(all.mCount, cLocationManager::kNumSeedLocations);
    EXPECT_STREQ(all.mItems[0]->m_Name.Get(), "SecurityGuardSeed0");
    EXPECT_STREQ(all.mItems[1]->m_Name.Get(), "SeedLocation0");
    EXPECT_STREQ(all.mItems[8]->m_Name.Get(), "SeedLocation7");
    locations->GetAllAvailableLocations(all, false);
    ASSERT_EQ(all.mCount, cLocationManager::kNumSeedLocations);
    for (uint32_t i = 1; i < all.mCount; ++i)
        EXPECT_LT(GetHashValue32(all.mItems[i - 1]->m_Name.Get()), GetHashValue32(all.mItems[i]->m_Name.Get()));
}

TEST_F(LocationManagerTest, WithNothingActiveSpawnsRunAlongMinusZ) {
    const struct {
        int32_t index;
        float z;
    } cases[] = {{0, -5}, {3, -20}, {-1, 0}};
    for (const auto& c : cases) {
        const LocationMatrix m = locations->GetSpawnLocation(c.index);
        ExpectAt(m.wAxis, 0, 0.5f, c.z);
        EXPECT_EQ(m.xAxis.x, 1.0f);
    }
    EXPECT_TRUE(locations->IsSpawnerReady());
    EXPECT_FALSE(locations->IsActiveLocationReady());
}

TEST_F(LocationManagerTest, AnArenaEntersNamedLocationsAnnouncesThemAndSafePointsApart) {
    const LevelArenaDesc desc = Plaza();
    LoadAndRegister(0x700, desc);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations + 2);
    EXPECT_EQ(locations->GetSafeRespawnCount(), 2u);
    EXPECT_TRUE(locations->IsValidLocation("plaza"));
    EXPECT_FALSE(locations->IsValidLocation("saferespawn_x")) << "safe points are no locations";
    ASSERT_EQ(log.got.size(), 2u) << "no message for safe points or unnamed ones";
    EXPECT_EQ(log.got[0].first, GetHashValue32("plaza"));
    ExpectAt(log.got[0].second, 10, 1, 20);
    EXPECT_EQ(log.got[1].first, GetHashValue32("bowl"));
    const Vyk::tLocationEntry* safe = locations->GetSafeRespawnMappingBegin();
    ASSERT_EQ(locations->GetSafeRespawnMappingEnd() - safe, 2);
    for (; safe != locations->GetSafeRespawnMappingEnd(); ++safe)
        EXPECT_TRUE(safe->mKey == GetHashValue32("saferespawn_x") || safe->mKey == GetHashValue32("SAFERESPAWN_B"));

    // Sub-locations answer their own indices; beyond them sub-location 0 moves along -z.
    ExpectAt(locations->GetSpawnLocation("plaza", 0).wAxis, 3, 0, 4);
    ExpectAt(locations->GetSpawnLocation("plaza", 1).wAxis, 6, 0, 8);
    ExpectAt(locations->GetSpawnLocation("plaza", 4).wAxis, 3, 0, -16);
    ExpectAt(locations->GetSpawnLocation("bowl", 2).wAxis, 1, 2, -7);
    ExpectAt(locations->GetSpawnLocation("nowhere", 1).wAxis, 0, 0.5f, -10);

    Unregister(0x700);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);
    EXPECT_EQ(locations->GetSafeRespawnCount(), 0u);
    EXPECT_EQ(log.got.size(), 2u) << "removal sends nothing";
}

TEST_F(LocationManagerTest, APendingNameTurnsActiveWhenItsArenaArrivesAndGoesWithIt) {
    locations->SetActiveLocation("plaza", *manager, true);
    EXPECT_FALSE(locations->IsActiveLocationReady());
    EXPECT_EQ(locations->GetPendingLocation().LocationHash, GetHashValue32("plaza"));
    EXPECT_TRUE(locations->IsSpawnerReady()) << "the seeds are all there";
    ExpectAt(locations->GetSpawnLocation(0).wAxis, 0, 0.5f, -5);
    EXPECT_TRUE(focusing->focus.empty());

    const LevelArenaDesc desc = Plaza();
    LoadAndRegister(0x701, desc);
    ASSERT_TRUE(locations->IsActiveLocationReady());
    EXPECT_EQ(locations->GetPendingLocation().LocationHash, cLocationManager::kNoLocation);
    ExpectAt(locations->GetSpawnLocation(1).wAxis, 6, 0, 8);
    ASSERT_EQ(focusing->focus.size(), 1u);
    ExpectAt(focusing->focus[0], 3, 0, 4);

    // Set directly: active at once; without the reset flag the focus stays.
    locations->SetActiveLocation("bowl", *manager, false);
    ExpectAt(locations->GetSpawnLocation(0).wAxis, 1, 2, 3);
    EXPECT_EQ(focusing->focus.size(), 1u);
    locations->SetActiveLocation("SeedLocation6", *manager, true);
    ASSERT_EQ(focusing->focus.size(), 2u);
    ExpectAt(focusing->focus[1], 26, 0, 61);
    locations->SetActiveLocation("bowl", *manager, false);

    Unregister(0x701);
    EXPECT_FALSE(locations->IsActiveLocationReady());
    ExpectAt(locations->GetSpawnLocation(0).wAxis, 0, 0.5f, -5);

    locations->SetActiveLocation(nullptr, *manager, true);
    EXPECT_EQ(locations->GetPendingLocation().LocationHash, cLocationManager::kNoLocation) << "null does nothing";
    locations->SetActiveLocation("", *manager, true);
    EXPECT_EQ(locations->GetPendingLocation().LocationHash, cLocationManager::kNoLocation);
    EXPECT_FALSE(locations->IsActiveLocationReady());
    EXPECT_TRUE(locations->IsSpawnerReady());
}

TEST_F(LocationManagerTest, ACollectionHandsOnlyItsArenasOn) {
    const LevelArenaDesc desc = Plaza();
    assman::cAsset* arena = LoadArena(0x702, BuildLevelArena(0x702, desc).file);
    assman::cAsset* other = LoadPlain(0x703, kAssetType_LocationList, 64);
    ASSERT_NE(arena, nullptr);
    ASSERT_NE(other, nullptr);
    cCollection collection(2);
    collection.push_back(other);
    collection.push_back(arena);
    ASSERT_NE(manager->AddRegistryAsset(0x704, assman::kAssetType_Collection, &collection), nullptr);
    cMsgAssetSimRegCollection reg(0x704);
    sim.Post(reg);
    sim.Dispatch();
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations + 2);
    cMsgAssetSimDRegCollection dreg(0x704);
    sim.Post(dreg);
    sim.Dispatch();
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);
    manager->RemRegistryAsset(assman::cAssetID(0x704));
}

TEST_F(LocationManagerTest, DamagedListsAreReadSoundly) {
    LevelArenaDesc desc = Plaza();
    ASSERT_NE(LoadArena(0x705, BuildLevelArena(0x705, desc).file), nullptr);
    didarez::tLocationDescData* list = List(desc);
    ASSERT_NE(list, nullptr);
    didarez::tLocationDesc* entries = list->m_LocationDescs.get();
    // "bowl"'s name moved to the arena's last byte, made unterminated.
    cArena* arena = manager->GetRegistryObject<cArena>(0x705);
    const zt::ResourceDescriptor d = arena->mRwArena->m_resourceDescriptor.Get();
    char* last = static_cast<char*>(arena->mRwArena->m_resource[0].get()) + d.m_baseResourceDescriptors[0].m_size - 1;
    *last = 'x';
    entries[4].m_Name.m_Ptr = last;
    // "plaza" claims three sub-locations where the list has two: none count.
    entries[0].m_iNumSubLocations = 3u;
    Register(0x705);
    EXPECT_TRUE(locations->IsValidLocation("plaza"));
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations + 1) << "the bad name is skipped";
    ExpectAt(locations->GetSpawnLocation("plaza", 1).wAxis, 10, 1, 15);
    Unregister(0x705);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);

    // A count running the array outside the arena: the list is refused whole.
    list->m_uiNumLocationDescs = 1000000u;
    Register(0x705);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);
}

TEST_F(LocationManagerTest, AFullMapRefusesNewKeysAndKeepsWhatItHolds) {
    LevelArenaDesc desc;
    for (int i = 0; i < 600; ++i) desc.locations.push_back({"spot" + std::to_string(i), {float(i), 0, 0}});
    LoadAndRegister(0x706, desc);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kMaxLocations);
    EXPECT_EQ(log.got.size(), cLocationManager::kMaxLocations - cLocationManager::kNumSeedLocations);
    EXPECT_TRUE(locations->IsValidLocation("SeedLocation6"));
    EXPECT_TRUE(locations->IsValidLocation("spot0"));
    EXPECT_FALSE(locations->IsValidLocation("spot599"));
    Unregister(0x706);
    EXPECT_EQ(locations->GetLocationCount(), cLocationManager::kNumSeedLocations);
}

TEST_F(LocationManagerTest, AssetCallbacksCountLoadedAssets) {
    locations->AssetLoaded(1);
    locations->AssetLoaded(2);
    locations->AssetUnloaded(1);
    EXPECT_EQ(locations->GetNumAllocatedAssets(), 1);
    locations->AssetAdded(3);
    locations->AssetRemoved(3);
    locations->AssetMissing(4);
    EXPECT_EQ(locations->GetNumAllocatedAssets(), 1);
}

}  // namespace
