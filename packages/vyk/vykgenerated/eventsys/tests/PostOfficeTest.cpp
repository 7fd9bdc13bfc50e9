#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "ScriptBindingFixture.h"
#include "eventsys/EventSys.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "vykgenerated/eventsys/LuaBindings.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using binding_test::ScriptState;

class PostOffice : public ::testing::Test {
protected:
    void SetUp() override {
        binding_test::EnsureEvents();
        EventSys::ClearQueues(-1);
    }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// Routing to state graphs is tested with real graphs in packages/vyk/challenge/tests.

// The delivery record on its own: a builder-less record pushes nil, once.
struct CountingUpdater : Vyk::IMessageDeliveryUpdater {
    int begun = 0, ended = 0;
    void BeginDelivery() override { ++begun; }
    void EndDelivery() override { ++ended; }
};

TEST_F(PostOffice, ADeliveryRecordWithoutBuilderPushesNilOnce) {
    ScriptState state;
    lua_State* L = state.L();
    CountingUpdater updater;
    cMsgWipeout m(1, false);
    const int top = lua_gettop(L);
    {
        Vyk::cLuaMessageDeliveryInfo info(m, nullptr, updater);
        EXPECT_EQ(updater.begun, 1);
        info.BuildMessageTable();  // no state yet: nothing
        EXPECT_EQ(lua_gettop(L), top);
        info.LuaState = L;
        info.BuildMessageTable();
        info.BuildMessageTable();
        EXPECT_EQ(lua_gettop(L), top + 1);
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pushinteger(L, 5);  // left behind by a handler
    }
    EXPECT_EQ(updater.ended, 1);
    EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
