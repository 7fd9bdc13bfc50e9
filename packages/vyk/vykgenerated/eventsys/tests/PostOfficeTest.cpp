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

// Every class's message, zero-filled behind its header: null texts and pointers, zero numbers.
struct ZeroMessage {
    alignas(16) uint8_t bytes[512] = {};
    Postrel::Message& Make(const Postrel::Registry::MessageInfo& info) {
        std::memset(bytes, 0, sizeof bytes);
        return *new (bytes) Postrel::Message(EventSys::Hash32(info.Definition->Kind), info.Size);
    }
};

struct Seen {
    ScriptState* state = nullptr;
    std::vector<uint32_t> kinds;
    int32_t deliveriesRunning = -1;
    bool builtOnce = true;
    bool tableOnTop = true;
    std::set<void*> graphs;
};

void Record(ChallengeRuntime::cStateGraph* graph, Vyk::cLuaMessageDeliveryInfo& info, void* context) {
    auto* seen = static_cast<Seen*>(context);
    lua_State* L = info.LuaState;
    seen->kinds.push_back(info.Message.mKind.Value);
    seen->deliveriesRunning = seen->state->Manager().GetMessagesBeingDelivered();
    seen->graphs.insert(graph);
    const int top = lua_gettop(L);
    info.BuildMessageTable();
    info.BuildMessageTable();
    // A second subscriber of the same message finds the table already there.
    if (lua_gettop(L) > top + 1) seen->builtOnce = false;
    if (!lua_istable(L, info.GetTableIndex())) seen->tableOnTop = false;
}

TEST_F(PostOffice, EveryClassIsRoutedToItsSubscribersWithItsTable) {
    ScriptState state;
    ChallengeRuntime::cLuaPostOffice& office = state.StartChallengeSystem();
    ASSERT_EQ(office.GetHandlers().size(), Postrel::Registry::kNumMessages);
    Seen seen;
    seen.state = &state;
    for (const Postrel::Registry::MessageInfo& info : Postrel::Registry::gMessageCatalogue)
        ASSERT_TRUE(office.Subscribe(info.Definition->Kind, nullptr, &Record, &seen));
    lua_State* L = state.L();
    const int top = lua_gettop(L);
    ZeroMessage storage;
    for (const Postrel::Registry::MessageInfo& info : Postrel::Registry::gMessageCatalogue) {
        Postrel::Message& m = storage.Make(info);
        m.mID = 5;  // the post office's handlers take every id
        Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
        EXPECT_EQ(lua_gettop(L), top) << info.Definition->Name << ": the table is popped after the delivery";
    }
    ASSERT_EQ(seen.kinds.size(), Postrel::Registry::kNumMessages);
    for (size_t i = 0; i < seen.kinds.size(); ++i) EXPECT_EQ(seen.kinds[i], Postrel::Registry::gMessageCatalogue[i].Definition->Kind);
    EXPECT_EQ(seen.deliveriesRunning, 1) << "the updater is told that a delivery runs";
    EXPECT_EQ(state.Manager().GetMessagesBeingDelivered(), 0) << "and that it ended";
    EXPECT_TRUE(seen.builtOnce);
    EXPECT_TRUE(seen.tableOnTop);
}

TEST_F(PostOffice, SubscribersOfOneMessageShareOneTableAndGetTheirGraph) {
    ScriptState state;
    ChallengeRuntime::cLuaPostOffice& office = state.StartChallengeSystem();
    Seen first, second;
    first.state = second.state = &state;
    auto* graphA = reinterpret_cast<ChallengeRuntime::cStateGraph*>(0x10);
    auto* graphB = reinterpret_cast<ChallengeRuntime::cStateGraph*>(0x20);
    ASSERT_TRUE(office.Subscribe(cMsgWipeout::kKind.Value, graphA, &Record, &first));
    ASSERT_TRUE(office.Subscribe(cMsgWipeout::kKind.Value, graphB, &Record, &second));
    lua_State* L = state.L();
    const int top = lua_gettop(L);
    cMsgWipeout m(4, true);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(first.graphs, (std::set<void*>{graphA}));
    EXPECT_EQ(second.graphs, (std::set<void*>{graphB}));
    EXPECT_TRUE(second.builtOnce) << "the second subscriber did not build another table";
    EXPECT_EQ(lua_gettop(L), top);
    office.Unsubscribe(cMsgWipeout::kKind.Value, graphA);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(first.kinds.size(), 1u);
    EXPECT_EQ(second.kinds.size(), 2u);
}

TEST_F(PostOffice, AMessageNobodySubscribesIsNeverMadeATable) {
    ScriptState state;
    state.StartChallengeSystem();
    lua_State* L = state.L();
    const int top = lua_gettop(L);
    const uint32_t usedBefore = state.Manager().GetMemPoolUsed();
    cMsgAreaEnter m("somewhere", 1);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(state.Manager().GetMemPoolUsed(), usedBefore) << "nothing was allocated in the state";
    EXPECT_EQ(state.Manager().GetMessagesBeingDelivered(), 0);
}

TEST_F(PostOffice, WithoutAChallengeSystemTheHandlersDropTheMessage) {
    ScriptState state;
    ChallengeRuntime::cLuaPostOffice& office = state.StartChallengeSystem();
    Seen seen;
    seen.state = &state;
    ASSERT_TRUE(office.Subscribe(cMsgWipeout::kKind.Value, nullptr, &Record, &seen));
    ChallengeRuntime::cChallengeSystem::Instance = nullptr;
    cMsgWipeout m(1, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_TRUE(seen.kinds.empty());
}

TEST_F(PostOffice, AFullSubscriberListRefusesTheNextGraph) {
    ScriptState state;
    ChallengeRuntime::cLuaPostOffice& office = state.StartChallengeSystem();
    for (uint32_t i = 0; i < ChallengeRuntime::kMaxSubscribersPerMessage; ++i)
        ASSERT_TRUE(office.Subscribe(1234u, nullptr, &Record, nullptr));
    EXPECT_FALSE(office.Subscribe(1234u, nullptr, &Record, nullptr));
}

TEST_F(PostOffice, DestroyingThePostOfficeRemovesItsHandlers) {
    { ScriptState state; state.StartChallengeSystem(); }
    // Handlers left by the first post office would route every message a second time.
    ScriptState state;
    Seen seen;
    seen.state = &state;
    ASSERT_TRUE(state.StartChallengeSystem().Subscribe(cMsgWipeout::kKind.Value, nullptr, &Record, &seen));
    cMsgWipeout m(1, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(seen.kinds.size(), 1u);
}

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
