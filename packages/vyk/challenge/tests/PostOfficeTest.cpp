#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ChallengeFixture.h"
#include "challenge/LuaPostOffice.h"
#include "eventsys/EventSys.h"
#include "vykgenerated/eventsys/LuaBindings.h"
#include "vykgenerated/eventsys/Registry.h"

extern "C" {
#include "lua.h"
}

namespace {

using namespace challenge_test;
using ChallengeRuntime::cStateGraph;

// "chal_every": one handler per message class, each counting its deliveries and reading the
// table it was given; "chal_many": one wipeout handler, for many graphs at once.
FixtureDefs Defs() {
    FixtureDefs d;
    // A state takes at most 32 handlers: the classes are spread over kEveryGraphs challenges.
    for (uint32_t i = 0; i < Postrel::Registry::kNumMessages; ++i) {
        const Postrel::Registry::MessageInfo& info = Postrel::Registry::gMessageCatalogue[i];
        const std::string name = std::string("hp_") + info.Definition->Name;
        d.handlers.push_back({name, info.Definition->Kind,
                              "vars.n = (vars.n or 0) + 1\n"
                              "if type(msg) == 'table' then for k, v in pairs(msg) do _G.fields = (_G.fields or 0) + 1 end end"});
        if (i % 32 == 0) {
            const std::string n = std::to_string(i / 32);
            d.states.push_back({"st_every" + n, "initial", {}});
            d.challenges.push_back({"chal_every" + n, false, {"st_every" + n}});
        }
        d.states.back().handlers.push_back(name);
    }
    d.handlers.push_back({"hp_many", cMsgWipeout::kKind.Value, "_G.hits = (_G.hits or 0) + 1"});
    d.states.push_back({"st_many", "initial", {"hp_many"}});
    d.challenges.push_back({"chal_many", false, {"st_many"}});
    return d;
}

class PostOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = LoadFixtureVault(Defs(), "postoffice"); }
    static void TearDownTestSuite() {
        ReleaseVault(sVault);
        sVault = nullptr;
    }
    void SetUp() override { ASSERT_NE(sVault, nullptr); }
    void TearDown() override {
        for (cStateGraph* g : graphs) rt.Factory().DestroyStateGraph(g);
    }
    cStateGraph* Start(const char* name) {
        cStateGraph* g = rt.Factory().CreateStateGraph(Key(name));
        graphs.push_back(g);
        g->Run();
        rt.Broadcaster().Dispatch();
        return g;
    }

    static Attrib::Vault* sVault;
    Runtime rt;
    std::vector<cStateGraph*> graphs;
};
Attrib::Vault* PostOffice::sVault = nullptr;

// Every class's message, zero-filled behind its header: null texts and pointers, zero numbers.
struct ZeroMessage {
    alignas(16) uint8_t bytes[512] = {};
    Postrel::Message& Make(const Postrel::Registry::MessageInfo& info) {
        std::memset(bytes, 0, sizeof bytes);
        return *new (bytes) Postrel::Message(EventSys::Hash32(info.Definition->Kind), info.Size);
    }
};

TEST_F(PostOffice, EveryClassReachesItsHandlerWithItsTable) {
    ASSERT_EQ(rt.PostOffice().GetHandlers().size(), Postrel::Registry::kNumMessages);
    std::vector<cStateGraph*> every;
    for (uint32_t i = 0; i * 32 < Postrel::Registry::kNumMessages; ++i) every.push_back(Start(("chal_every" + std::to_string(i)).c_str()));
    lua_State* L = rt.L();
    const int top = lua_gettop(L);
    ZeroMessage storage;
    for (const Postrel::Registry::MessageInfo& info : Postrel::Registry::gMessageCatalogue) {
        Postrel::Message& m = storage.Make(info);
        m.mID = 5;  // the post office's handlers take every id
        Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
        ASSERT_EQ(lua_gettop(L), top) << info.Definition->Name;
    }
    uint32_t handled = 0;
    for (cStateGraph* g : every) {
        // A heap reset may have moved the variables to the graph's block.
        if (!g->AreVarsInLuaVM()) g->DeserializeVars();
        const std::string n = rt.Var(*g, "n");
        ASSERT_NE(n, "nil") << g->GetName();
        handled += uint32_t(std::stoul(n));
    }
    // Each graph also saw its state's enter message (once more for the class cMsgStateEnter).
    EXPECT_EQ(handled, Postrel::Registry::kNumMessages + 1);
    lua_getglobal(L, "fields");
    EXPECT_GT(lua_tonumber(L, -1), 0.0f);
    lua_pop(L, 1);
    EXPECT_EQ(rt.Manager().GetMessagesBeingDelivered(), 0);
}

TEST_F(PostOffice, EveryGraphOfALongListIsServedOnce) {
    for (int i = 0; i < 40; ++i) Start("chal_many");
    EXPECT_EQ(rt.PostOffice().GetNumSubscribers(cMsgWipeout::kKind.Value), 40u);
    cMsgWipeout m(1, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    lua_State* L = rt.L();
    lua_getglobal(L, "hits");
    EXPECT_EQ(lua_tonumber(L, -1), 40.0f) << "more than the 32 copied inline";
    lua_pop(L, 1);
}

TEST_F(PostOffice, RegisteringTwiceLeavesOneEntryAndAnEmptiedListStays) {
    cStateGraph* g = Start("chal_many");
    const uint32_t id = cMsgWipeout::kKind.Value;
    rt.PostOffice().RegisterHandler(id, g);
    EXPECT_EQ(rt.PostOffice().GetNumSubscribers(id), 1u);
    g->Suspend();
    EXPECT_EQ(rt.PostOffice().GetNumSubscribers(id), 0u);
}

TEST_F(PostOffice, AMessageNobodyHandlesIsNeverMadeATable) {
    Start("chal_many");
    lua_State* L = rt.L();
    const int top = lua_gettop(L);
    const uint32_t usedBefore = rt.Manager().GetMemPoolUsed();
    cMsgAreaEnter m("somewhere", 1);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(rt.Manager().GetMemPoolUsed(), usedBefore) << "nothing was allocated in the state";
}

TEST_F(PostOffice, WithoutAChallengeSystemTheHandlersDropTheMessage) {
    Start("chal_many");
    ChallengeRuntime::cChallengeSystem::Instance = nullptr;
    cMsgWipeout m(1, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    ChallengeRuntime::cChallengeSystem::Instance = &rt.System();
    lua_State* L = rt.L();
    lua_getglobal(L, "hits");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(PostOffice, AResetAskedForDuringADeliveryWaitsForItsEnd) {
    cStateGraph* g = Start("chal_many");
    (void)g;
    rt.Manager().BeginDelivery();
    rt.Manager().ResetHeapWhenSafe();
    cMsgWipeout m(1, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    lua_State* L = rt.L();
    lua_getglobal(L, "hits");
    EXPECT_EQ(lua_tonumber(L, -1), 1.0f) << "the nested delivery did not reset the heap";
    lua_pop(L, 1);
    rt.Manager().EndDelivery();
    lua_getglobal(L, "hits");
    EXPECT_TRUE(lua_isnil(L, -1)) << "the outermost end did";
    lua_pop(L, 1);
}

}  // namespace
