#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChallengeFixture.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/LuaPostOffice.h"
#include "eventsys/EventSys.h"
#include "eventsys/Postrel.h"
#include "vykgenerated/eventsys/EventChangeState.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/StringHash.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

using namespace challenge_test;
using ChallengeRuntime::cStateGraph;

const uint32_t kEnter = cMsgStateEnter::kKind.Value;
const uint32_t kExit = cMsgStateExit::kKind.Value;
const uint32_t kWipeout = cMsgWipeout::kKind.Value;
const uint32_t kTerminate = cMsgTerminateChallenge::kKind.Value;

// Handlers append to vars.log; cMsgWipeout's PlayerID picks what the initial state asks for.
FixtureDefs Defs() {
    FixtureDefs d;
    d.handlers = {
        {"h_init_enter", kEnter, "vars.log = (vars.log or '') .. 'enter:' .. msg.StateName .. ';'"},
        {"h_init_exit", kExit, "vars.log = (vars.log or '') .. 'exit:' .. msg.StateName .. ';'"},
        {"h_init_wipe", kWipeout,
         "vars.log = (vars.log or '') .. 'init;'\n"
         "if msg.PlayerID == 1 then ChangeState('s2') end\n"
         "if msg.PlayerID == 2 then ChangeState('nosuch') end\n"
         "if msg.PlayerID == 3 then ChangeState('initial') end\n"
         "if msg.PlayerID == 4 then vars.keep = ChangeState end\n"
         "if msg.PlayerID == 5 then vars.act = act end"},
        {"h_init_term", kTerminate, "vars.log = (vars.log or '') .. 'terminated;'"},
        {"h_global_wipe", kWipeout, "vars.log = (vars.log or '') .. 'global;'"},
        {"h_s2_enter", kEnter, "vars.log = (vars.log or '') .. 'enter:' .. msg.StateName .. ';'"},
        {"h_s2_wipe", kWipeout, "vars.log = (vars.log or '') .. 's2;'"},
        // Errors: a handler that raises, one whose chunk does not load, one that runs after both.
        {"h_err_raise", kWipeout, "error('boom')"},
        {"h_err_syntax", kWipeout, "this is not lua"},
        {"h_err_after", kWipeout, "vars.after = (vars.after or 0) + 1"},
        // Variables of every kind, for the heap-reset tests.
        {"h_vars_wipe", kWipeout,
         "vars.n = 42.5; vars.s = 'text'; vars.b = true; vars.t = {x = {y = 'deep'}}\n"
         "vars.f = function() return 7 end; vars.u = act; vars.count = (vars.count or 0) + 1"},
        // Chunk records that point nowhere: a size without bytes, bytes outside the vault.
        {"h_blob_null", kWipeout, "", "bytes 00 00 01 00 00 00 00 00"},
        {"h_blob_outside", kWipeout, "", "bytes 00 00 00 10 7f ff ff 00"},
        {"h_blob_after", kWipeout, "vars.after = (vars.after or 0) + 1"},
        // Subscriptions changed by an earlier graph during a delivery, and deliveries nested.
        {"h_mid_wipe", kWipeout,
         "vars.seen = (vars.seen or 0) + 1\n"
         "if act.ChallengeName == 'chal_mid' and msg.PlayerID == 7 then TestStartOther() end\n"
         "if act.ChallengeName == 'chal_mid' and msg.PlayerID == 8 then TestStopOther() end"},
        {"h_nest", kWipeout, "vars.depth = (vars.depth or 0) + 1\nTestSendAgain()"},
    };
    d.states = {
        {"st_blob", "initial", {"h_blob_null", "h_blob_outside", "h_blob_after"}},
        {"st_mid", "initial", {"h_mid_wipe"}},
        {"st_nest", "initial", {"h_nest"}},
        {"st_initial", "initial", {"h_init_enter", "h_init_exit", "h_init_wipe", "h_init_term"}},
        {"st_global", "global", {"h_global_wipe"}},
        {"st_s2", "s2", {"h_s2_enter", "h_s2_wipe", "h_init_exit"}},
        {"st_err", "initial", {"h_err_raise", "h_err_syntax", "h_err_after"}},
        {"st_vars", "initial", {"h_vars_wipe"}},
    };
    d.challenges = {
        {"chal_main", false, {"st_initial", "st_global", "st_s2"}},
        {"chal_main_twin", false, {"st_initial", "st_global", "st_s2"}},
        {"chal_err", false, {"st_err"}},
        {"chal_vars", false, {"st_vars"}},
        {"chal_persist", true, {"st_vars"}},
        {"chal_blob", false, {"st_blob"}},
        {"chal_mid", false, {"st_mid"}},
        {"chal_mid_other", false, {"st_mid"}},
        {"chal_nest", false, {"st_nest"}},
    };
    return d;
}

class StateGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sVault = LoadFixtureVault(Defs(), "graphs"); }
    static void TearDownTestSuite() {
        ReleaseVault(sVault);
        sVault = nullptr;
    }
    void SetUp() override { ASSERT_NE(sVault, nullptr); }

    cStateGraph* Make(const char* name) {
        cStateGraph* g = rt.Factory().CreateStateGraph(Key(name));
        graphs.push_back(g);
        return g;
    }
    void TearDown() override {
        for (cStateGraph* g : graphs) rt.Factory().DestroyStateGraph(g);
    }
    void Wipeout(int32_t player) {
        cMsgWipeout m(player, false);
        ASSERT_NE(rt.Broadcaster().Post(m), nullptr);
        rt.Broadcaster().Dispatch();
    }
    std::string Log(const cStateGraph* g) { return rt.Var(*g, "log"); }

    static Attrib::Vault* sVault;
    Runtime rt;
    std::vector<cStateGraph*> graphs;
};
Attrib::Vault* StateGraph::sVault = nullptr;

TEST_F(StateGraph, GathersItsStatesAndSharesThemWithOtherGraphs) {
    cStateGraph* a = Make("chal_main");
    cStateGraph* b = Make("chal_main_twin");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetName(), "chal_main");
    EXPECT_EQ(a->GetUniqueID(), Key("chal_main"));
    ASSERT_NE(a->GetGlobalState(), nullptr);
    EXPECT_STREQ(a->GetGlobalState()->GetName(), "global");
    EXPECT_EQ(a->GetStateByName(stringhash32("s2")), b->GetStateByName(stringhash32("s2"))) << "one cState per collection";
    EXPECT_EQ(a->GetStateByName(stringhash32("missing")), nullptr);
    EXPECT_EQ(rt.Factory().GetStateMap().size(), 3u);
    EXPECT_EQ(rt.Factory().GetHandlerMap().size(), 7u) << "h_init_exit is shared by two states";
    EXPECT_EQ(a->GetHandlersOf(a->GetStateByName(stringhash32("s2")))->size(), 3u);
    EXPECT_EQ(a->GetCurrentState(), nullptr);
    EXPECT_FALSE(a->IsRunning());
}

TEST_F(StateGraph, RunEntersInitialAtTheFlushAndGlobalFollowsTheCurrentState) {
    cStateGraph* g = Make("chal_main");
    Wipeout(0);
    EXPECT_EQ(Log(g), "nil") << "not running: nothing subscribed, not even global";
    g->Run();
    EXPECT_EQ(g->GetCurrentState(), nullptr) << "the change waits for the queue";
    rt.Broadcaster().Dispatch();
    ASSERT_NE(g->GetCurrentState(), nullptr);
    EXPECT_STREQ(g->GetCurrentState()->GetName(), "initial");
    EXPECT_EQ(Log(g), "enter:initial;");
    Wipeout(0);
    EXPECT_EQ(Log(g), "enter:initial;init;global;");
    EXPECT_EQ(Key(g->GetName()), g->GetUniqueID());
    EXPECT_EQ(rt.Eval(*g, "v.kActivityID == " + std::to_string(float(g->GetUniqueID()))), "true");
}

TEST_F(StateGraph, ChangeStateAppliesInQueueOrderWhileOtherGraphsStillRun) {
    cStateGraph* a = Make("chal_main");
    cStateGraph* b = Make("chal_main_twin");
    a->Run();
    b->Run();
    rt.Broadcaster().Dispatch();
    // Both receive the message; a's change lands after b's handlers for the same message.
    Wipeout(1);
    EXPECT_EQ(Log(a), "enter:initial;init;global;exit:initial;enter:s2;");
    EXPECT_EQ(Log(b), "enter:initial;init;global;exit:initial;enter:s2;");
    EXPECT_STREQ(a->GetCurrentState()->GetName(), "s2");
    Wipeout(0);
    EXPECT_EQ(Log(a), "enter:initial;init;global;exit:initial;enter:s2;s2;global;");
}

TEST_F(StateGraph, TheCurrentStateIsNotReenteredAndAnUnknownNameLeavesNoState) {
    cStateGraph* g = Make("chal_main");
    g->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(3);  // ChangeState("initial") while in "initial"
    EXPECT_EQ(Log(g), "enter:initial;init;global;");
    Wipeout(2);  // ChangeState("nosuch")
    EXPECT_EQ(Log(g), "enter:initial;init;global;init;global;exit:initial;");
    EXPECT_EQ(g->GetCurrentState(), nullptr);
    EXPECT_EQ(rt.PostOffice().GetNumSubscribers(kWipeout), 0u) << "no state, no subscriptions, no global";
    Wipeout(0);
    EXPECT_EQ(Log(g), "enter:initial;init;global;init;global;exit:initial;");
}

TEST_F(StateGraph, SuspendKeepsTheStateAndRunResubscribesWithoutMessages) {
    cStateGraph* g = Make("chal_main");
    g->Run();
    rt.Broadcaster().Dispatch();
    g->Suspend();
    Wipeout(0);
    EXPECT_EQ(Log(g), "enter:initial;");
    g->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    EXPECT_EQ(Log(g), "enter:initial;init;global;");
    g->TerminateMission();
    EXPECT_EQ(Log(g), "enter:initial;init;global;terminated;");
    g->Reset();
    EXPECT_EQ(g->GetCurrentState(), nullptr);
    EXPECT_EQ(Log(g), "nil") << "variables and block dropped";
    EXPECT_EQ(rt.System().ActivityStateManager->GetActivityStateBlock(g->GetUniqueID()), nullptr);
}

TEST_F(StateGraph, ADestroyedGraphsQueuedChangeAndKeptClosuresDoNothing) {
    cStateGraph* g = Make("chal_main");
    g->Run();
    rt.Factory().DestroyStateGraph(g);
    graphs.clear();
    cStateGraph* successor = Make("chal_main");  // likely the same slot
    EXPECT_EQ(rt.Broadcaster().Dispatch(), 1);
    EXPECT_EQ(successor->GetCurrentState(), nullptr);
    // A ChangeState and a data-provider userdata kept by a script past their graph's life.
    successor->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(4);
    Wipeout(5);
    ASSERT_EQ(rt.Eval(*successor, "type(v.keep)"), "function");
    ASSERT_EQ(rt.Eval(*successor, "v.act.ChallengeName"), "chal_main");
    ASSERT_EQ(rt.Eval(*successor, "(function() _G.kept_keep, _G.kept_act = v.keep, v.act; return 1 end)()"), "1");
    rt.Factory().DestroyStateGraph(successor);
    graphs.clear();
    cStateGraph* third = Make("chal_main");
    third->Run();
    rt.Broadcaster().Dispatch();
    EXPECT_EQ(rt.Eval(*third, "(function() _G.kept_keep('s2'); return 1 end)()"), "1");
    EXPECT_EQ(rt.Broadcaster().Dispatch(), 0) << "a dead graph's ChangeState posts nothing";
    EXPECT_STREQ(third->GetCurrentState()->GetName(), "initial");
    EXPECT_EQ(rt.Eval(*third, "_G.kept_act.ChallengeName"), "nil");
}

TEST_F(StateGraph, AnErroringHandlerIsReportedAndTheNextHandlerAndGraphRun) {
    cStateGraph* bad = Make("chal_err");
    cStateGraph* good = Make("chal_main");
    bad->Run();
    good->Run();
    rt.Broadcaster().Dispatch();
    lua_State* L = rt.L();
    const int top = lua_gettop(L);
    Wipeout(0);
    Wipeout(0);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(rt.Var(*bad, "after"), "2");
    EXPECT_EQ(Log(good), "enter:initial;init;global;init;global;");
    const auto& handlers = rt.Factory().GetHandlerMap();
    ChallengeRuntime::cMessageHandler* syntax = handlers.at(Key("h_err_syntax"));
    EXPECT_TRUE(syntax->HasFailed());
    EXPECT_EQ(syntax->GetLoadCount(), 1u) << "a failed chunk is not loaded again in the same heap";
    rt.Manager().ResetHeap();
    Wipeout(0);
    EXPECT_EQ(syntax->GetLoadCount(), 2u) << "but once more after a reset";
}

TEST_F(StateGraph, VariablesSurviveAForcedHeapReset) {
    cStateGraph* g = Make("chal_vars");
    g->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    ASSERT_EQ(rt.Var(*g, "count"), "1");
    rt.Manager().ResetHeap();
    EXPECT_FALSE(g->AreVarsInLuaVM());
    EXPECT_EQ(rt.Var(*g, "count"), "nil") << "the registry was reset";
    Wipeout(0);
    EXPECT_EQ(rt.Var(*g, "count"), "2");
    EXPECT_EQ(rt.Var(*g, "n"), "42.5");
    EXPECT_EQ(rt.Var(*g, "s"), "text");
    EXPECT_EQ(rt.Var(*g, "b"), "true");
    EXPECT_EQ(rt.Eval(*g, "v.t.x.y"), "deep");
    EXPECT_EQ(rt.Eval(*g, "v.f()"), "7");
    EXPECT_EQ(rt.Eval(*g, "v.kActivityID == " + std::to_string(float(g->GetUniqueID()))), "true");
    EXPECT_STREQ(g->GetCurrentState()->GetName(), "initial");
}

TEST_F(StateGraph, APersistentChallengeDropsUserdataWhenSaved) {
    cStateGraph* persistent = Make("chal_persist");
    cStateGraph* plain = Make("chal_vars");
    persistent->Run();
    plain->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    EXPECT_EQ(rt.Eval(*persistent, "type(v.u)"), "userdata");
    rt.Manager().ResetHeap();
    Wipeout(0);
    EXPECT_EQ(rt.Eval(*persistent, "type(v.u)"), "userdata") << "set again by this delivery";
    rt.Manager().ResetHeap();
    EXPECT_EQ(rt.Var(*persistent, "count"), "nil");
    persistent->DeserializeVars();
    EXPECT_EQ(rt.Var(*persistent, "count"), "2");
    EXPECT_EQ(rt.Eval(*persistent, "type(v.u)"), "nil");
    EXPECT_EQ(rt.Eval(*plain, "v"), "nil");
    plain->DeserializeVars();
    EXPECT_EQ(rt.Var(*plain, "count"), "2");
    EXPECT_EQ(rt.Eval(*plain, "type(v.u)"), "userdata") << "a plain challenge keeps its userdata";
    EXPECT_EQ(rt.Eval(*plain, "v.u.ChallengeName"), "chal_vars") << "and it still reads its graph's data";
}

TEST_F(StateGraph, ASharedChunkLoadsOncePerHeap) {
    cStateGraph* a = Make("chal_vars");
    cStateGraph* b = Make("chal_persist");
    a->Run();
    b->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    Wipeout(0);
    ChallengeRuntime::cMessageHandler* h = rt.Factory().GetHandlerMap().at(Key("h_vars_wipe"));
    EXPECT_EQ(h->GetLoadCount(), 1u);
    rt.Manager().ResetHeap();
    Wipeout(0);
    EXPECT_EQ(h->GetLoadCount(), 2u);
    EXPECT_EQ(rt.Var(*a, "count"), "3");
    EXPECT_EQ(rt.Var(*b, "count"), "3");
}

TEST_F(StateGraph, SavedBlocksThatDoNotHoldTheirLengthAreNotRead) {
    cStateGraph* g = Make("chal_vars");
    g->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    ASSERT_TRUE(g->SerializeVars(true));
    uint32_t size = 0;
    auto* block = static_cast<uint8_t*>(rt.System().ActivityStateManager->GetActivityStateBlock(g->GetUniqueID(), &size));
    ASSERT_NE(block, nullptr);
    ASSERT_GT(size, ChallengeRuntime::kVarsBlockHeaderSize);
    // The header is big-endian: the state's hash, running, then the length.
    EXPECT_EQ((uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3]), stringhash32("initial"));
    EXPECT_EQ(block[7], 1);
    const uint32_t length = uint32_t(block[8]) << 24 | uint32_t(block[9]) << 16 | uint32_t(block[10]) << 8 | block[11];
    EXPECT_EQ(length + ChallengeRuntime::kVarsBlockHeaderSize, size);
    block[11] = uint8_t(block[11] + 1);  // one byte longer than the block
    g->DeserializeVars();
    EXPECT_FALSE(g->AreVarsInLuaVM());
    block[11] = uint8_t(block[11] - 1);
    g->DeserializeVars();
    EXPECT_TRUE(g->AreVarsInLuaVM());
    EXPECT_EQ(rt.Var(*g, "count"), "1");
}

TEST_F(StateGraph, ChunkRecordsPointingOutsideTheVaultAreEmptyChunks) {
    cStateGraph* g = Make("chal_blob");
    g->Run();
    rt.Broadcaster().Dispatch();
    Wipeout(0);
    const auto& handlers = rt.Factory().GetHandlerMap();
    EXPECT_EQ(handlers.at(Key("h_blob_null"))->GetChunkSize(), 0u);
    EXPECT_EQ(handlers.at(Key("h_blob_outside"))->GetChunkSize(), 0u);
    EXPECT_EQ(handlers.at(Key("h_blob_null"))->GetLoadCount(), 0u);
    EXPECT_EQ(rt.Var(*g, "after"), "1") << "the handler after them runs";
}

// An allocator that has no memory: saving fails, and says so.
struct NoBlocks : ChallengeRuntime::IActivityStateAllocator {
    void* AllocActivityStateBlock(uint64_t, uint32_t, bool) override { return nullptr; }
    void* GetActivityStateBlock(uint64_t, uint32_t* size) override {
        if (size) *size = 0;
        return nullptr;
    }
    void ClearActivityStateBlock(uint64_t) override {}
};

TEST_F(StateGraph, AFailedBlockAllocationSavesNothing) {
    NoBlocks none;
    ChallengeRuntime::tStateMap states;
    ChallengeRuntime::tHandlerMap handlers;
    {
        cStateGraph g(Key("chal_vars"), rt.Manager(), none, rt.Manager(), rt.PostOffice(), states, handlers);
        g.Run();
        rt.Broadcaster().Dispatch();
        Wipeout(0);
        ASSERT_TRUE(g.AreVarsInLuaVM());
        EXPECT_FALSE(g.SerializeVars(false));
        EXPECT_TRUE(g.AreVarsInLuaVM()) << "the table is still there";
        g.Suspend();
    }
    for (auto& [k, h] : handlers) delete h;
    for (auto& [k, st] : states) delete st;
}

cStateGraph* gOther = nullptr;
int TestStartOther(lua_State*) {
    gOther->Run();
    return 0;
}
int TestStopOther(lua_State*) {
    gOther->Suspend();
    return 0;
}

TEST_F(StateGraph, SubscriptionsChangedDuringADeliveryTakeEffectForTheNextOne) {
    cStateGraph* first = Make("chal_mid");
    gOther = Make("chal_mid_other");
    first->Run();
    gOther->Run();
    rt.Broadcaster().Dispatch();
    lua_register(rt.L(), "TestStartOther", &TestStartOther);
    lua_register(rt.L(), "TestStopOther", &TestStopOther);
    Wipeout(8);  // the first graph unsubscribes the other, which still gets this one
    EXPECT_EQ(rt.Var(*gOther, "seen"), "1");
    Wipeout(0);
    EXPECT_EQ(rt.Var(*gOther, "seen"), "1");
    Wipeout(7);  // subscribes it again: not for this delivery
    EXPECT_EQ(rt.Var(*gOther, "seen"), "1");
    Wipeout(0);
    EXPECT_EQ(rt.Var(*gOther, "seen"), "2");
    EXPECT_EQ(rt.Var(*first, "seen"), "4");
}

int TestSendAgain(lua_State*) {
    cMsgWipeout again(0, false);
    Postrel::Message::Send(again, EventSys::Hash32("Challenge"));
    return 0;
}

TEST_F(StateGraph, DeliveriesNestedInOneAnotherStopAtTheBound) {
    cStateGraph* g = Make("chal_nest");
    g->Run();
    rt.Broadcaster().Dispatch();
    lua_register(rt.L(), "TestSendAgain", &TestSendAgain);
    lua_State* L = rt.L();
    const int top = lua_gettop(L);
    cMsgWipeout m(0, false);
    Postrel::Message::Send(m, EventSys::Hash32("Challenge"));
    EXPECT_EQ(rt.Var(*g, "depth"), std::to_string(ChallengeRuntime::kMaxNestedGraphDeliveries));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(rt.Manager().GetMessagesBeingDelivered(), 0);
}

}  // namespace

namespace {

using namespace challenge_test;

class EventChangeState : public StateGraph {};

TEST_F(EventChangeState, TakesOneThirtyTwoByteBlockAndNamesItself) {
    cStateGraph* g = Make("chal_main");
    EventSys::Internal::Queue* queue = EventSys::Internal::Queues[cEventChangeState::kQueue];
    const uint8_t* before = queue->mCreationPoint;
    cEventChangeState* event = cEventChangeState::Queue(g, stringhash32("initial"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(queue->mCreationPoint - before, 32);
    EXPECT_EQ(event->fEventSize, 32u);
    EXPECT_STREQ(event->GetEventName(), "cEventChangeState");
    EXPECT_EQ(event->fStateGraph, g->GetHandle());
    EXPECT_EQ(event->fStateNameHash, stringhash32("initial"));
}

TEST_F(EventChangeState, DoesNothingWithoutAGraphOrAName) {
    cStateGraph* g = Make("chal_main");
    g->Run();
    EventSys::ClearQueues(-1);
    ASSERT_NE(cEventChangeState::Queue(g, 0), nullptr);
    ASSERT_NE(cEventChangeState::Queue(nullptr, stringhash32("initial")), nullptr);
    EXPECT_EQ(rt.Broadcaster().Dispatch(), 2);
    EXPECT_EQ(g->GetCurrentState(), nullptr);
}

}  // namespace
