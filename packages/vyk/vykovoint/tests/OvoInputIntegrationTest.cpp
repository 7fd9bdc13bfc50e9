// The UI runtime's controller input and extern variables: repeat suppression by group, the
// input-state stack, the pointer on both display shapes, connection reports, and the extern
// table with its command path.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dizov/XAllocator.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoVariableIntegration.h"

namespace {

using namespace Vyk::FE;
using Players = OvoInputIntegration::tPlayerInput[OvoInputIntegration::kNumPlayersRead];

// What reached the runtime, one line per call: "in TYPE STATE CONTROLLER", "pos X Y C", "call NAME",
// "flush".
std::vector<std::string> gSent;
void Record(const std::string& line) { gSent.push_back(line); }

class OvoInput : public ::testing::Test {
protected:
    void SetUp() override {
        gSent.clear();
        OvoInputIntegration::sSink = {
            [](uint32_t t, uint32_t s, uint32_t c) {
                Record("in " + std::to_string(t) + " " + std::to_string(s) + " " + std::to_string(c));
            },
            [](int x, int y, uint8_t c) {
                Record("pos " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
            },
            [](const char* name) { Record(std::string("call ") + name); },
            [] { Record("flush"); },
        };
        for (auto& p : players) {
            p = {};
            p.connected = p.buttonsUpdated = true;  // the pointer's own test switches it on
        }
        input.Process(players, false);  // the connections are seen
        gSent.clear();
    }
    void TearDown() override { OvoInputIntegration::UseRuntimeSink(); }

    // The entry of a UI action in the mapping table.
    static uint32_t Entry(const char* name) {
        for (uint32_t e = 0; e < OvoInputIntegration::kNumMappings; ++e)
            if (std::strcmp(OvoInputIntegration::mPlatformButtonMap[e].ovoName, name) == 0) return e;
        ADD_FAILURE() << name;
        return 0;
    }
    void Hold(uint32_t player, const char* action, bool on = true) { players[player].actions[Entry(action)] = on; }
    // One update; what it sent.
    std::vector<std::string> Step(bool widescreen = false) {
        gSent.clear();
        input.Process(players, widescreen);
        return gSent;
    }

    OvoInputIntegration input;
    Players players;
};

using Lines = std::vector<std::string>;

TEST_F(OvoInput, TheFirstButtonOfTheGroupWinsAndTheSecondWaitsForItsDelay) {
    // Select comes after Start in the table: both held, Start goes first.
    Hold(0, "OvoSelect");
    Hold(0, "OvoStart");
    EXPECT_EQ(Step(), (Lines{"in 301 0 2"}));
    Hold(0, "OvoStart", false);
    EXPECT_EQ(Step(), Lines{}) << "the group is held back on the update after";
    EXPECT_EQ(Step(), Lines{}) << "and on the one its counter passes 2";
    EXPECT_EQ(Step(), (Lines{"in 300 0 2"}));
    // A shift has no group: held, it goes every update, beside a button.
    Hold(0, "OvoSelect", false);
    Hold(0, "OvoRShift1");
    Hold(0, "OvoNext");
    EXPECT_EQ(Step(), (Lines{"in 309 0 2"})) << "select still holds the buttons back";
    EXPECT_EQ(Step(), (Lines{"in 309 0 2"}));
    EXPECT_EQ(Step(), (Lines{"in 302 0 2", "in 309 0 2"})) << "table order: next, then the shift";
    EXPECT_EQ(Step(), (Lines{"in 309 0 2"}));
}

TEST_F(OvoInput, ButtonsHoldBackEveryControllerDirectionsOnlyTheirOwn) {
    struct Case {
        const char* what;
        const char* first;   // player 0's
        const char* second;  // player 1's, the same update
        Lines sent;
    };
    const Case cases[] = {
        {"two directions", "OvoUp", "OvoDown", {"in 14 0 2", "in 15 0 3"}},
        {"a button, then a button", "OvoNext", "OvoPrevious", {"in 302 0 2"}},
        {"a direction, then a button", "OvoLeft", "OvoNext", {"in 1 0 2", "in 302 0 3"}},
        {"a button, then a direction", "OvoNext", "OvoRight", {"in 302 0 2", "in 2 0 3"}},
    };
    for (const Case& c : cases) {
        OvoInputIntegration fresh;
        input = fresh;
        for (auto& p : players) std::memset(p.actions, 0, sizeof p.actions);
        input.Process(players, false);
        Hold(0, c.first);
        Hold(1, c.second);
        EXPECT_EQ(Step(), c.sent) << c.what;
    }
    // A direction blocks its own controller for five updates.
    OvoInputIntegration fresh;
    input = fresh;
    for (auto& p : players) std::memset(p.actions, 0, sizeof p.actions);
    input.Process(players, false);
    Hold(0, "OvoUp");
    uint32_t ups = 0;
    for (int i = 0; i < 14; ++i) ups += uint32_t(Step().size());
    EXPECT_EQ(ups, 3u) << "held for 14 updates: sent on the 1st, the 7th and the 13th";
}

TEST_F(OvoInput, AfterAPopFourUpdatesPassWithoutInput) {
    ASSERT_TRUE(input.PushInputState());
    EXPECT_EQ(input.GetCurDepth(), 1);
    Hold(0, "OvoStartReleased");  // no group: it would go every update
    EXPECT_EQ(Step(), Lines{}) << "a pushed row has every controller off";
    input.SetActiveStatus(0, true);
    EXPECT_EQ(Step(), (Lines{"in 301 1 2"}));
    ASSERT_TRUE(input.PopInputState(-1));
    EXPECT_EQ(input.GetCurDepth(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Step(), Lines{}) << "update " << i;
    EXPECT_EQ(Step(), (Lines{"in 301 1 2"}));
}

TEST_F(OvoInput, TheStackHasFourRowsAndRefusesToGoPastThem) {
    EXPECT_FALSE(input.PopInputState(-1)) << "below row 0";
    EXPECT_EQ(input.GetCurDepth(), 0);
    Hold(0, "OvoStartReleased");
    EXPECT_EQ(Step(), (Lines{"in 301 1 2"})) << "a refused pop silences nothing";
    for (int i = 1; i < OvoInputIntegration::kNumDepths; ++i) EXPECT_TRUE(input.PushInputState()) << i;
    EXPECT_EQ(input.GetCurDepth(), 3);
    EXPECT_FALSE(input.PushInputState()) << "past row 3";
    EXPECT_EQ(input.GetCurDepth(), 3);
    // Rows taken out from below: row 1 goes, the rows above move down.
    input.SetActiveStatus(1, true);  // row 3: player 1 on
    ASSERT_TRUE(input.PopInputState(1));
    EXPECT_EQ(input.GetCurDepth(), 2);
    EXPECT_TRUE(input.IsActive(2, 1)) << "row 3 moved to row 2";
    EXPECT_TRUE(input.IsActive(0, 0) && input.IsActive(0, 1) && !input.IsActive(0, 2));
    // All four at once also empties the runtime's queue.
    gSent.clear();
    input.SetActiveStatus(-1, true);
    EXPECT_EQ(gSent, (Lines{"flush"}));
    EXPECT_TRUE(input.IsActive(2, 3));
}

TEST_F(OvoInput, ThePointerIsPlacedOnTheDisplayAndClampedToIt) {
    struct Case {
        const char* what;
        bool widescreen;
        float valid, x, y;
        Lines sent;
    };
    const Case cases[] = {
        {"the right edge, widescreen", true, 1, 1, 0, {"pos 747 240 0"}},
        {"the right edge, 4:3", false, 1, 1, 0, {"pos 640 240 0"}},
        {"the left edge, widescreen", true, 1, -1, -1, {"pos -107 0 0"}},
        {"past the edges", false, 1, 3, 5, {"pos 640 480 0"}},
        {"not a number", false, 1, std::nanf(""), -5, {"pos 320 0 0"}},
        {"not valid: the last again", false, 0, 0.5f, 0.5f, {"pos 320 0 0"}},
    };
    players[0].pointerUpdated = true;
    for (const Case& c : cases) {
        players[0].remoteValid = c.valid;
        players[0].remoteX = c.x;
        players[0].remoteY = c.y;
        EXPECT_EQ(Step(c.widescreen), c.sent) << c.what;
    }
    players[0].remoteValid = 1;
    players[0].remoteX = 0.5f;
    players[0].roll = 0.25f;
    players[0].pointerUpdated = false;
    EXPECT_EQ(Step(), Lines{}) << "a pointer the scripts switched off is kept, not sent";
    EXPECT_EQ(input.GetDPDPosX(0), 480);
    EXPECT_FLOAT_EQ(input.GetRoll(0), 0.25f);
    // The pointer's button goes as the first mouse button of pointer controller 10 + player.
    players[1].next = 1;
    players[1].nextReleased = 1;
    EXPECT_EQ(Step(), (Lines{"in 0 0 11", "in 0 1 11"}));
}

TEST_F(OvoInput, OnlyConnectedActiveControllersWithTheirButtonsOnDriveTheUI) {
    input.SetCallbackFunctionName("_global.onControllers");
    Hold(0, "OvoStartReleased");
    Hold(1, "OvoStartReleased");
    players[1].connected = false;
    EXPECT_EQ(Step(), (Lines{"in 301 1 2", "call _global.onControllers"})) << "player 0, then player 1";
    EXPECT_FALSE(input.IsConnected(1));
    EXPECT_EQ(Step(), (Lines{"in 301 1 2"})) << "told once";
    players[0].buttonsUpdated = false;
    EXPECT_EQ(Step(), Lines{});
    players[0].buttonsUpdated = true;
    input.SetActiveStatus(0, false);
    EXPECT_EQ(Step(), Lines{});
    players[1].connected = true;
    input.SetActiveStatus(1, true);
    EXPECT_EQ(Step(), (Lines{"call _global.onControllers", "in 301 1 3"}));
}

class ExternVariables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dizov::XAllocator::Instance(); }
};

TEST_F(ExternVariables, TheGameRegistersItsSevenNamesAndScriptsWriteOnlyThose) {
    VykOvoVariableIntegration vars(true, false);
    ASSERT_TRUE(vars.Initialize());
    EXPECT_EQ(OvoVariableIntegration::GetNumExtern(), 7u);
    struct Read {
        const char* name;
        const char* value;
    };
    const Read reads[] = {{"Debug", "0"},          {"PAL", "0"},  {"Overlay", "1"}, {"Widescreen", "0"},
                          {"NumControllers", "3"}, {"draggingControllerId", "0"},   {"stopDraggingControllerId", "0"},
                          {"overlay", "pickle"},   {"", "pickle"}, {"Missing", "pickle"}};
    for (const Read& r : reads) EXPECT_STREQ(OvoVariableIntegration::GetValue(r.name), r.value) << r.name;

    OvoVariableIntegration::SetExternVariable("draggingControllerId", "1");
    EXPECT_STREQ(OvoVariableIntegration::GetValue("draggingControllerId"), "1");
    EXPECT_FALSE(OvoVariableIntegration::SetExternal("Missing", "1")) << "no entry is made";
    EXPECT_STREQ(OvoVariableIntegration::GetValue("Missing"), "pickle");
    // A long value keeps 31 bytes, and never half a character.
    OvoVariableIntegration::SetExternVariable("Debug", "0123456789012345678901234567890123456789");
    EXPECT_STREQ(OvoVariableIntegration::GetValue("Debug"), "0123456789012345678901234567890");
    OvoVariableIntegration::SetExternVariable("Debug", "012345678901234567890123456789\xC3\xA9");
    EXPECT_STREQ(OvoVariableIntegration::GetValue("Debug"), "012345678901234567890123456789");
    // The table holds 16.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(OvoVariableIntegration::RegisterExternVariable(("v" + std::to_string(i)).c_str(), "x"));
    EXPECT_FALSE(OvoVariableIntegration::RegisterExternVariable("v9", "x"));
    EXPECT_STREQ(OvoVariableIntegration::GetValue("v9"), "pickle");
}

TEST_F(ExternVariables, CommandsSetOnlyTheDraggingIdsToAController) {
    VykOvoVariableIntegration vars(false, true);
    ASSERT_TRUE(vars.Initialize());
    EXPECT_STREQ(OvoVariableIntegration::GetValue("Widescreen"), "1");
    struct Case {
        const char* command;
        const char* argument;
        bool taken;
    };
    const Case cases[] = {
        {"draggingControllerId", "3", true},   {"stopDraggingControllerId", "2", true},
        {"draggingControllerId", "4", false},  {"draggingControllerId", "-1", false},
        {"draggingControllerId", "12", false}, {"draggingControllerId", "", false},
        {"Overlay", "1", false},               {"NumControllers", "0", false},
        {"quit", "", false},                   {nullptr, "1", false},
        {"draggingControllerId", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string before = OvoVariableIntegration::GetValue(c.command ? c.command : "");
        EXPECT_EQ(OvoVariableIntegration::Command(c.command, c.argument), c.taken)
            << (c.command ? c.command : "(null)") << " " << (c.argument ? c.argument : "(null)");
        if (!c.taken && c.command) { EXPECT_EQ(OvoVariableIntegration::GetValue(c.command), before) << c.command; }
    }
    EXPECT_STREQ(OvoVariableIntegration::GetValue("draggingControllerId"), "3");
    EXPECT_STREQ(OvoVariableIntegration::GetValue("stopDraggingControllerId"), "2");
    EXPECT_STREQ(OvoVariableIntegration::GetValue("Overlay"), "0");
}

}  // namespace
