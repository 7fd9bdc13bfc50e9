#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "ScriptBindingFixture.h"
#include "event/Broadcaster.h"
#include "event/QueueMutex.h"
#include "eventsys/EventSys.h"
#include "physout/TricksDataContainer.h"
#include "vykgenerated/eventsys/LuaBindings.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using binding_test::ScriptState;

// What the event system's user print received.
std::string gPrinted;
void CapturePrint(const char* text) { gPrinted += text; }

class ScriptBindings : public ::testing::Test {
protected:
    void SetUp() override {
        binding_test::EnsureEvents();
        EventSys::ClearQueues(-1);
        gPrinted.clear();
        EventSys::SetPrintSink(&CapturePrint);
    }
    void TearDown() override {
        EventSys::SetPrintSink(nullptr);
        EventSys::ClearQueues(-1);
    }
};

// The table on top of the stack as key -> "type:value" (numbers with nine digits, userdata by the
// name of its metatable).
std::map<std::string, std::string> Contents(lua_State* L) {
    std::map<std::string, std::string> out;
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        std::string value = luaL_typename(L, -1);
        char number[32];
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            std::snprintf(number, sizeof number, ":%.9g", double(lua_tonumber(L, -1)));
            value += number;
            break;
        case LUA_TBOOLEAN: value += lua_toboolean(L, -1) ? ":true" : ":false"; break;
        case LUA_TSTRING: value += std::string(":") + lua_tostring(L, -1); break;
        case LUA_TUSERDATA:
            if (lua_getmetatable(L, -1)) {
                lua_getfield(L, -1, "metatablename");
                value += std::string(":") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
                lua_pop(L, 2);
            }
            break;
        default: break;
        }
        out[lua_tostring(L, -2)] = value;
        lua_pop(L, 1);
    }
    return out;
}

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "number:%.9g", double(float(v)));
    return text;
}

TEST_F(ScriptBindings, MessageTablesHoldTheFieldsScriptsCanRead) {
    ScriptState state;
    lua_State* L = state.L();
    Vyk::Physics::TricksDataContainer tricks;
    Util::FastString<36> trickName("kickflip");
    zt::math::vpu::Matrix44Affine matrix{};
    char buffer[8] = "zolt";
    struct Case {
        const char* what;
        std::function<void()> build;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"no fields", [&] { cMsgChallengeObjectiveComplete_BuildMessageTable(L, cMsgChallengeObjectiveComplete()); }, {}},
        {"int and flag", [&] { cMsgWipeout_BuildMessageTable(L, cMsgWipeout(3, true)); },
         {{"PlayerID", Num(3)}, {"PhysicRequestWipeout", "boolean:true"}}},
        {"text", [&] { cMsgAreaEnter_BuildMessageTable(L, cMsgAreaEnter("park", -2)); },
         {{"AreaName", "string:park"}, {"PlayerID", Num(-2)}}},
        {"null text", [&] { cMsgAreaEnter_BuildMessageTable(L, cMsgAreaEnter(nullptr, 2)); }, {{"PlayerID", Num(2)}}},
        {"unsigned", [&] { cMsgEnterFilmReplay_BuildMessageTable(L, cMsgEnterFilmReplay(4000000000u, 7u, -1, false)); },
         {{"StartFrameNumber", Num(4000000000.0)}, {"EndFrameNumber", Num(7)}, {"AutoTimeID", Num(-1)},
          {"IsSecurityFilm", "boolean:false"}}},
        {"64-bit key rounded", [&] { cMsgChallengeAssetLoadComplete_BuildMessageTable(L, cMsgChallengeAssetLoadComplete(0x123456789ull)); },
         {{"ActivityKey", Num(double(float(0x123456789ull)))}}},
        {"record field left out",
         [&] { cMsgTrickComplete_BuildMessageTable(L, cMsgTrickComplete(trickName, 1, 2, 3, 4, 5, 6, 7ull)); },
         {{"TrickIndex", Num(1)}, {"TrickType", Num(2)}, {"PlayerID", Num(3)}, {"TrickScore", Num(4)},
          {"TrickReversed", Num(5)}, {"TrickEntry", Num(6)}, {"TrickAttribKey", Num(7)}}},
        {"message number, text buffer and matrix left out",
         [&] { cMsgZoltReply_BuildMessageTable(L, cMsgZoltReply(9, 8, 7, 1.5f, buffer, matrix)); },
         {{"MsgId", Num(9)}, {"IntegerValue", Num(7)}, {"FloatValue", Num(1.5)}}},
        {"null pointer", [&] { cMsgUpdateTricksBE_BuildMessageTable(L, cMsgUpdateTricksBE(nullptr)); }, {}},
        {"pointer", [&] { cMsgUpdateTricksBE_BuildMessageTable(L, cMsgUpdateTricksBE(&tricks)); },
         {{"TricksDataContainer", "userdata:const Vyk::Physics::TricksDataContainer"}}},
    };
    for (const Case& c : cases) {
        const int top = lua_gettop(L);
        c.build();
        ASSERT_EQ(lua_gettop(L), top + 1) << c.what;
        ASSERT_EQ(lua_type(L, -1), LUA_TTABLE) << c.what;
        EXPECT_EQ(Contents(L), c.expected) << c.what;
        lua_settop(L, top);
    }
    // The userdata holds the pointer itself.
    cMsgUpdateTricksBE_BuildMessageTable(L, cMsgUpdateTricksBE(&tricks));
    lua_getfield(L, -1, "TricksDataContainer");
    ASSERT_EQ(lua_objlen(L, -1), sizeof(void*));
    const void* held = nullptr;
    std::memcpy(&held, lua_touserdata(L, -1), sizeof held);
    EXPECT_EQ(held, &tricks);
}

// What the handlers on the "Challenge" port received, straight from the bus.
std::vector<cMsgWipeout> gWipeouts;
void OnWipeout(const cMsgWipeout& m) { gWipeouts.push_back(m); }
std::vector<std::string> gAreas;
void OnAreaEnter(const cMsgAreaEnter& m) { gAreas.push_back(m.fAreaName ? m.fAreaName : "(null)"); }
std::vector<cMsgLocationAdded> gLocations;
void OnLocationAdded(const cMsgLocationAdded& m) { gLocations.push_back(m); }
std::vector<const void*> gTricks;
void OnUpdateTricks(const cMsgUpdateTricksBE& m) { gTricks.push_back(m.fTricksDataContainer); }

TEST_F(ScriptBindings, APostedMessageWaitsInItsHomeQueue) {
    ScriptState state;
    gWipeouts.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnWipeout, EventSys::Hash32("Challenge"), 0));
    ASSERT_EQ(state.Run("cMsgWipeout('Challenge', 0, true)"), "");
    EXPECT_TRUE(gWipeouts.empty()) << "scripts never send at once";
    EXPECT_EQ(EventSys::Flush(4), 1);
    ASSERT_EQ(gWipeouts.size(), 1u);
    EXPECT_EQ(gWipeouts[0].fPlayerID, 0);
    EXPECT_TRUE(gWipeouts[0].fPhysicRequestWipeout);
    EXPECT_EQ(gPrinted, "");
}

std::vector<std::string> gHeld;
void OnHeld(const cMsgInputPatternHeld& m) {
    gHeld.push_back(std::string(m.fPatternName ? m.fPatternName : "") + "/" + std::to_string(m.fInputIndex));
}

// The one input message scripts may post goes to the game's input queue and reaches a handler on
// the game's input port (where the skaters' listeners are) when the game dispatches it.
TEST_F(ScriptBindings, AScriptsHeldPatternReachesTheGamesInputPort) {
    ScriptState state;
    gHeld.clear();
    Vyk::GameInputBroadcaster port;
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnHeld, EventSys::Hash32("GameInputBroadcaster"), 0));
    ASSERT_EQ(state.Run("cMsgInputPatternHeld('GameInputBroadcaster', 'kickflip', 1)"), "");
    EXPECT_TRUE(gHeld.empty()) << "scripts never send at once";
    port.Dispatch();
    ASSERT_EQ(gHeld.size(), 1u);
    EXPECT_EQ(gHeld[0], "kickflip/1");
}

TEST_F(ScriptBindings, AWrongArgumentCountPostsNothingAndReportsTheCount) {
    ScriptState state;
    gWipeouts.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnWipeout, EventSys::Hash32("Challenge"), 0));
    const struct {
        const char* call;
        const char* report;
    } cases[] = {
        {"cMsgWipeout('Challenge', 0)", "Script called cMsgWipeout with 1 parameters instead of 2... ignoring\n"},
        {"cMsgWipeout('Challenge', 0, true, 5)", "Script called cMsgWipeout with 3 parameters instead of 2... ignoring\n"},
        {"cMsgWipeout()", "Script called cMsgWipeout with -1 parameters instead of 2... ignoring\n"},
        {"cMsgSpawnPlayer('Challenge', 1)", "Script called cMsgSpawnPlayer with 1 parameters instead of 0... ignoring\n"},
    };
    for (const auto& c : cases) {
        gPrinted.clear();
        EXPECT_EQ(state.Run(c.call), "") << "the script sees no error: " << c.call;
        EXPECT_EQ(gPrinted, c.report) << c.call;
        EXPECT_EQ(EventSys::Flush(4) + EventSys::Flush(1), 0) << c.call;
    }
    EXPECT_TRUE(gWipeouts.empty());
    EXPECT_EQ(state.Run("cMsgSpawnPlayer('x')"), "");
    EXPECT_EQ(EventSys::Flush(1), 1) << "a message without fields takes the port name only";
}

TEST_F(ScriptBindings, OnlyPostableClassesAreGlobals) {
    ScriptState state;
    lua_State* L = state.L();
    uint32_t functions = 0;
    for (const Postrel::Registry::LuaMessageBinding& b : Postrel::Registry::gLuaMessageBindings) {
        lua_getglobal(L, b.Name);
        if (b.PostMessage) {
            EXPECT_EQ(lua_tocfunction(L, -1), b.PostMessage) << b.Name;
            ++functions;
        } else {
            EXPECT_TRUE(lua_isnil(L, -1)) << b.Name;
        }
        lua_pop(L, 1);
    }
    EXPECT_EQ(functions, Postrel::Registry::kNumPostableMessages);
    EXPECT_NE(state.Run("cMsgTrickComplete('Challenge')"), "") << "calling a class without post function calls nil";
    EXPECT_NE(state.Run("cMsgTeleport('Challenge')"), "");
}

TEST_F(ScriptBindings, ThePositionOfALocationIsAlwaysTheOrigin) {
    ScriptState state;
    gLocations.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnLocationAdded, EventSys::Hash32("Challenge"), 0));
    ASSERT_EQ(state.Run("cMsgLocationAdded('Challenge', {x = 1, y = 2, z = 3}, 77)"), "");
    EXPECT_EQ(EventSys::Flush(1), 1);
    ASSERT_EQ(gLocations.size(), 1u);
    EXPECT_EQ(gLocations[0].fPosition.x, 0.0f);
    EXPECT_EQ(gLocations[0].fPosition.y, 0.0f);
    EXPECT_EQ(gLocations[0].fPosition.z, 0.0f);
    EXPECT_EQ(gLocations[0].fhashname, 77);
}

TEST_F(ScriptBindings, APortThatIsNotANameReachesNoHandler) {
    ScriptState state;
    gWipeouts.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnWipeout, EventSys::Hash32("Challenge"), 0));
    ASSERT_EQ(state.Run("cMsgWipeout({}, 1, true) cMsgWipeout(nil, 1, true) cMsgWipeout('', 1, true)"), "");
    EXPECT_EQ(EventSys::Flush(4), 3) << "queued on port 0";
    EXPECT_TRUE(gWipeouts.empty());
}

TEST_F(ScriptBindings, APostedTextOutlivesAHeapResetBeforeTheFlush) {
    ScriptState state;
    gAreas.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnAreaEnter, EventSys::Hash32("Challenge"), 0));
    ASSERT_TRUE(state.Manager().TakeResetSnapshot());
    // Built at run time, so the string lives in pool memory the reset gives back.
    ASSERT_EQ(state.Run("local n = string.rep('skate', 3) .. tostring(42) cMsgAreaEnter('Challenge', n, 1) "
                        "cMsgAreaEnter('Challenge', 12.5, 1) cMsgAreaEnter('Challenge', false, 1)"),
              "");
    state.Manager().ResetHeap();
    EXPECT_EQ(EventSys::Flush(4), 3);
    EXPECT_EQ(gAreas, (std::vector<std::string>{"skateskateskate42", "12.5", "(null)"}));
}

// Posts from a script until queue 4 reports its overflow (once: each report dumps the queue).
void FillQueueFour(ScriptState& state) {
    EventSys::Internal::Queue* q = EventSys::Internal::Queues[4];
    for (int i = 0; i < 100000 && q->Fits(48); ++i) ASSERT_EQ(state.Run("cMsgWipeout('Challenge', 1, false)"), "");
    ASSERT_EQ(state.Run("cMsgWipeout('Challenge', 1, false)"), "");
}

TEST_F(ScriptBindings, AQueueTooFullForTheTextsTakesNothing) {
    ScriptState state;
    // With queue 4 nearly full, a message with a long text is refused whole rather than queued
    // without its text.
    FillQueueFour(state);
    ASSERT_NE(gPrinted, "") << "the queue overflowed";
    gAreas.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnAreaEnter, EventSys::Hash32("Challenge"), 0));
    ASSERT_EQ(state.Run("cMsgAreaEnter('Challenge', string.rep('x', 4000), 1)"), "");
    EventSys::Flush(4);
    EXPECT_TRUE(gAreas.empty());
}

// The lock count of queue 4's mutex when the event system reported.
int32_t gLockCountAtReport = -1;
void RecordLock(const char*) {
    if (Qe::Thread::Mutex* m = Events::Queues::GetQueueMutex(4)) gLockCountAtReport = m->GetLockCount();
}

TEST_F(ScriptBindings, PostingHoldsTheHomeQueuesBroadcasterMutex) {
    ScriptState state;
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    gLockCountAtReport = -1;
    EventSys::SetPrintSink(&RecordLock);
    // The overflow report is made inside the enqueue.
    FillQueueFour(state);
    EXPECT_EQ(gLockCountAtReport, 1);
    EXPECT_EQ(broadcaster.GetMutex().GetLockCount(), 0);
}

// A handler inside the queue-4 dispatch runs a script that posts: the recursive mutex lets it.
ScriptState* gPostingState = nullptr;
void OnWipeoutPostAgain(const cMsgWipeout& m) {
    gWipeouts.push_back(m);
    if (m.fPlayerID < 2) {
        EXPECT_EQ(gPostingState->Run("cMsgWipeout('Challenge', " + std::to_string(m.fPlayerID + 1) + ", false)"), "");
    }
}

TEST_F(ScriptBindings, AScriptPostingDuringTheDispatchDoesNotBlock) {
    ScriptState state;
    gPostingState = &state;
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    gWipeouts.clear();
    Postrel::SmartHandle direct(Postrel::Handler::Create(&OnWipeoutPostAgain, broadcaster.BroadcasterPort, 0));
    ASSERT_EQ(state.Run("cMsgWipeout('Challenge', 0, false)"), "");
    EXPECT_EQ(broadcaster.Dispatch(), 3);
    ASSERT_EQ(gWipeouts.size(), 3u);
    EXPECT_EQ(gWipeouts[2].fPlayerID, 2);
}

TEST_F(ScriptBindings, NumbersSaturateInsteadOfOverflowing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in;
        int32_t asInt;
        uint32_t asUInt;
        uint64_t asKey;
    } cases[] = {
        {0.0f, 0, 0u, 0u},
        {-7.9f, -7, 0u, 0u},
        {7.9f, 7, 7u, 7u},
        {3e9f, INT32_MAX, 3000000000u, 3000000000u},
        {-3e9f, INT32_MIN, 0u, 0u},
        {1e30f, INT32_MAX, UINT32_MAX, UINT64_MAX},
        {inf, INT32_MAX, UINT32_MAX, UINT64_MAX},
        {-inf, INT32_MIN, 0u, 0u},
        {nan, 0, 0u, 0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Postrel::LuaBinding::SaturateToInt32(c.in), c.asInt) << c.in;
        EXPECT_EQ(Postrel::LuaBinding::SaturateToUInt32(c.in), c.asUInt) << c.in;
        EXPECT_EQ(Postrel::LuaBinding::SaturateToUInt64(c.in), c.asKey) << c.in;
    }
    // And through a post function.
    ScriptState state;
    gWipeouts.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnWipeout, EventSys::Hash32("Challenge"), 0));
    ASSERT_EQ(state.Run("cMsgWipeout('Challenge', 0/0, 1) cMsgWipeout('Challenge', -1/0, nil) cMsgWipeout('Challenge', 'x', 0)"), "");
    EventSys::Flush(4);
    ASSERT_EQ(gWipeouts.size(), 3u);
    EXPECT_EQ(gWipeouts[0].fPlayerID, 0);
    EXPECT_TRUE(gWipeouts[0].fPhysicRequestWipeout);
    EXPECT_EQ(gWipeouts[1].fPlayerID, INT32_MIN);
    EXPECT_FALSE(gWipeouts[1].fPhysicRequestWipeout);
    EXPECT_EQ(gWipeouts[2].fPlayerID, 0) << "a non-number converts to 0";
    EXPECT_TRUE(gWipeouts[2].fPhysicRequestWipeout) << "0 is true in Lua";
}

TEST_F(ScriptBindings, TheTricksPointerComesOnlyFromItsOwnUserdata) {
    ScriptState state;
    lua_State* L = state.L();
    Vyk::Physics::TricksDataContainer tricks;
    gTricks.clear();
    Postrel::SmartHandle handle(Postrel::Handler::Create(&OnUpdateTricks, EventSys::Hash32("Challenge"), 0));
    // A table received with the message gives its userdata to the script.
    cMsgUpdateTricksBE_BuildMessageTable(L, cMsgUpdateTricksBE(&tricks));
    lua_setglobal(L, "received");
    lua_pushlightuserdata(L, &tricks);
    lua_setglobal(L, "light");
    ASSERT_EQ(state.Run("cMsgUpdateTricksBE('Challenge', received.TricksDataContainer) "
                        "cMsgUpdateTricksBE('Challenge', light) "
                        "cMsgUpdateTricksBE('Challenge', io.open ~= nil and newproxy and newproxy() or {}) "
                        "cMsgUpdateTricksBE('Challenge', 12)"),
              "");
    EventSys::Flush(4);
    EXPECT_EQ(gTricks, (std::vector<const void*>{&tricks, nullptr, nullptr, nullptr}));
}

}  // namespace
