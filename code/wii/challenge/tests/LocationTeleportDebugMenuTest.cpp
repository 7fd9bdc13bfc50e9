// The teleport menu over a location manager fed by one of our level arenas: its rows are the named
// locations by name, choosing one posts the teleport to its first spawn on the simulation queue,
// and what cannot be found or listed is left alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "code/wii/challenge/LocationTeleportDebugMenu.h"
#include "locations/LocationManager.h"
#include "menusys/cMenuSys.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "tools/worlddata/LevelArena.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;
using Vyk::cLocationManager;
using Vyk::Challenge::cLocationTeleportDebugMenu;

struct TeleportLog {
    void On(const cMsgTeleport& m) { got.push_back(m.fTransform); }
    std::vector<Vyk::LocationMatrix> got;
};

class TeleportMenuTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        locations = new cLocationManager(*manager, sim);
        handle.Set(sim.AddHandler<cMsgTeleport, TeleportLog, TeleportLog>(&log, &TeleportLog::On, 0));
    }
    void TearDown() override {
        handle.Release();
        delete locations;
        GameAssetTest::TearDown();
    }
    void Register(uint64_t id, const LevelArenaDesc& desc) {
        ASSERT_NE(LoadArena(id, BuildLevelArena(uint32_t(id), desc).file), nullptr);
        cMsgAssetSimRegArena m(id);
        sim.Post(m);
        sim.Dispatch();
    }
    // The keys through the system, as the game feeds them.
    void Press(cMenuSys& system, std::initializer_list<tMenuKeys> keys) {
        for (tMenuKeys k : keys) {
            const tMIR answer = system.getActiveMenu()->input(k);
            EXPECT_EQ(answer, MIR_None);
        }
        sim.Dispatch();
    }

    cLocationManager* locations = nullptr;
    TeleportLog log;
    Postrel::SmartHandle handle;
};

TEST_F(TeleportMenuTest, ListsTheLocationsByNameAndTeleportsToTheChosenOne) {
    LevelArenaDesc desc;
    desc.locations = {{"plaza", {10, 1, 20}, {{3, 0, 4}}}, {"bowl", {1, 2, 3}}, {"Alley", {-4, 0, 9}},
                      {"SAFERESPAWN_A", {50, 0, 50}}};
    Register(0x710, desc);
    cLocationTeleportDebugMenu menu;
    menu.SetTargets(locations, &sim);
    ASSERT_EQ(menu.Refresh(*locations), int(cLocationManager::kNumSeedLocations) + 3) << "safe respawn points are not listed";
    const std::vector<std::string> first = {"Alley", "bowl", "plaza", "SecurityGuardSeed0", "SeedLocation0"};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_STREQ(menu.GetLocationName(int(i)), first[i].c_str());
    EXPECT_EQ(menu.GetLocationName(-1), nullptr);
    EXPECT_EQ(menu.GetLocationName(menu.GetNumLocations()), nullptr);
    EXPECT_EQ(menu.NumItems, menu.GetNumLocations() + 1);

    cMenuSys system;
    ASSERT_TRUE(system.push(&menu));
    EXPECT_EQ(menu.getFocusItem(), menu.Items[1]) << "the title row takes no focus";
    Press(system, {kMenuKeyDown, kMenuKeyDown, kMenuKeySelect});
    ASSERT_EQ(log.got.size(), 1u);
    const Vyk::LocationMatrix plaza = locations->GetSpawnLocation("plaza", 0);
    EXPECT_FLOAT_EQ(log.got[0].wAxis.x, plaza.wAxis.x);
    EXPECT_FLOAT_EQ(log.got[0].wAxis.y, plaza.wAxis.y);
    EXPECT_FLOAT_EQ(log.got[0].wAxis.z, plaza.wAxis.z);
    EXPECT_EQ(system.getActiveMenu(), &menu) << "the menu stays open";
    Press(system, {kMenuKeyUp, kMenuKeySelect});
    ASSERT_EQ(log.got.size(), 2u);
    const Vyk::LocationMatrix bowl = locations->GetSpawnLocation("bowl", 0);
    EXPECT_FLOAT_EQ(log.got[1].wAxis.x, bowl.wAxis.x);
    EXPECT_FLOAT_EQ(log.got[1].wAxis.z, bowl.wAxis.z);
    EXPECT_EQ(system.getActiveMenu()->input(kMenuKeyCancel), MIR_PopMenu);
}

TEST_F(TeleportMenuTest, ListsEightyNineAndLeavesTheRestOut) {
    LevelArenaDesc desc;
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "spot%03d", i);
        desc.locations.push_back({name, {float(i), 0, 0}});
    }
    Register(0x711, desc);
    cLocationTeleportDebugMenu menu;
    EXPECT_EQ(menu.Refresh(*locations), cLocationTeleportDebugMenu::kMaxLocations);
    EXPECT_EQ(menu.NumItems, cMenu::kMaxItems);
    EXPECT_STREQ(menu.GetLocationName(0), "SecurityGuardSeed0");
    // A second refresh starts over rather than adding.
    EXPECT_EQ(menu.Refresh(*locations), cLocationTeleportDebugMenu::kMaxLocations);
    EXPECT_EQ(menu.NumItems, cMenu::kMaxItems);
}

TEST_F(TeleportMenuTest, NothingIsSentWithoutTargetsOrForALocationThatWent) {
    LevelArenaDesc desc;
    desc.locations = {{"ramp", {5, 0, 5}}};
    Register(0x712, desc);
    cLocationTeleportDebugMenu menu;
    menu.Refresh(*locations);
    cMenuSys system;
    system.push(&menu);
    EXPECT_STREQ(menu.GetLocationName(0), "ramp");
    Press(system, {kMenuKeySelect});
    EXPECT_TRUE(log.got.empty()) << "no targets";
    menu.SetTargets(locations, &sim);
    cMsgAssetSimDRegArena gone(0x712);
    sim.Post(gone);
    sim.Dispatch();
    Press(system, {kMenuKeySelect});
    EXPECT_TRUE(log.got.empty()) << "the location went with its arena";
    EXPECT_EQ(menu.onCommand(nullptr, 99), MIR_None);
    EXPECT_TRUE(log.got.empty());
}

}  // namespace
