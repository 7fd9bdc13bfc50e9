#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "ScriptBindingFixture.h"
#include "eventsys/EventSys.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "physout/TricksDataContainer.h"
#include "vykgenerated/eventsys/LuaBindings.h"

extern "C" {
#include "lua.h"
}

namespace {

using binding_test::ScriptState;

void PushRandomValue(lua_State* L, std::mt19937& random, const void* tricksUserdataHolder) {
    static const float kNumbers[] = {0.0f, -1.0f, 1.5f, 16777217.0f, 3e9f, -3e9f, 1e38f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    switch (random() % 9) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, random() % 2); break;
    case 2: lua_pushnumber(L, kNumbers[random() % std::size(kNumbers)]); break;
    case 3: lua_pushstring(L, "Challenge"); break;
    case 4: {
        const std::string text(random() % 300, char('a' + random() % 26));
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case 5: lua_newtable(L); break;
    case 6: lua_pushlightuserdata(L, &random); break;
    case 7: lua_newuserdata(L, random() % 3); break;  // too small to hold a pointer
    default:
        // The userdata of a received message table, its metatable included.
        lua_getfield(L, LUA_REGISTRYINDEX, "randomTricks");
        (void)tricksUserdataHolder;
        break;
    }
}

TEST(PostFunctionsRandom, RandomArgumentListsNeverBreakTheBindings) {
    binding_test::EnsureEvents();
    EventSys::ClearQueues(-1);
    ScriptState state;
    state.StartChallengeSystem();
    lua_State* L = state.L();
    Vyk::Physics::TricksDataContainer tricks;
    cMsgUpdateTricksBE_BuildMessageTable(L, cMsgUpdateTricksBE(&tricks));
    lua_getfield(L, -1, "TricksDataContainer");
    lua_setfield(L, LUA_REGISTRYINDEX, "randomTricks");
    lua_pop(L, 1);
    ASSERT_TRUE(state.Manager().TakeResetSnapshot());

    std::mt19937 random(20261217);
    const int top = lua_gettop(L);
    for (int round = 0; round < 20; ++round) {
        for (const Postrel::Registry::LuaMessageBinding& b : Postrel::Registry::gLuaMessageBindings) {
            if (!b.PostMessage) continue;
            const int count = int(random() % uint32_t(b.ScriptArguments + 4));
            lua_pushcfunction(L, b.PostMessage);
            // Most calls name the right number of arguments, so most messages are really queued.
            const int args = random() % 4 ? b.ScriptArguments + 1 : count;
            for (int i = 0; i < args; ++i) {
                if (i == 0 && random() % 4) lua_pushstring(L, "Challenge");
                else PushRandomValue(L, random, &tricks);
            }
            ASSERT_EQ(lua_pcall(L, args, LUA_MULTRET, 0), 0) << b.Name;
            EXPECT_EQ(lua_gettop(L), top) << b.Name << " returns no results";
            lua_settop(L, top);
        }
        // The texts of queued messages must survive a reset of the heap they came from.
        state.Manager().ResetHeap();
        for (int queue = 0; queue < EventSys::kNumQueues; ++queue) EventSys::Flush(queue);
        ASSERT_EQ(lua_gettop(L), top);
    }
    EXPECT_EQ(state.Manager().GetMessagesBeingDelivered(), 0);
    EventSys::ClearQueues(-1);
}

}  // namespace
