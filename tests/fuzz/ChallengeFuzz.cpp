// Challenge collections: a vault image and its dependency files (joined as in ReaderInputs.h)
// loaded from memory; every challenge collection becomes a state graph that is run, fed
// messages, reset across a Lua heap reset, terminated and destroyed. Then the activity manager
// builds its activities from the same data (mutated kinds, exclusion bytes and locations),
// box-tests a tester against a box per activity, starts, completes and unloads them. Mutated
// chunks, sizes, references and message ids must never crash, leave the Lua stack unbalanced or
// hang a delivery; unloading must give back every byte of attribute memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "challenge/StateGraph.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/script/LuaManager.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "trigger/TriggerTester.h"
#include "vykgenerated/eventsys/Messages.h"

extern "C" {
#include "lua.h"
}

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "challenge: %s\n", what);
    std::abort();
}


struct Runtime {
    Lua::Manager utility;
    Events::cEventManager events{Qe::Allocator::ICoreAllocator::GetDefaultAllocator()};
    Vyk::Challenge::cChallengeEventBroadcaster* broadcaster = nullptr;
    ChallengeRuntime::cChallengeSystem* system = nullptr;
};

Runtime& TheRuntime() {
    static Runtime* rt = [] {
        auto* r = new Runtime;
        if (!r->events.InitEventSystem()) Fail("no event system");
        r->broadcaster = new Vyk::Challenge::cChallengeEventBroadcaster;
        r->system = new ChallengeRuntime::cChallengeSystem(0x19000, &r->utility);
        if (!r->system->Init(&r->utility)) Fail("no challenge state");
        return r;
    }();
    return *rt;
}

void Feed(Runtime& rt, const std::vector<ChallengeRuntime::cStateGraph*>& graphs) {
    for (int32_t player = 0; player < 4; ++player) {
        cMsgWipeout wipeout(player, player & 1);
        rt.broadcaster->Post(wipeout);
        cMsgSequenceComplete sequence(player, 600, 0, 0, 1, 1, false, 0);
        rt.broadcaster->Post(sequence);
        cMsgStateEnter enter("initial");
        rt.broadcaster->Post(enter);
        rt.broadcaster->Dispatch();
    }
    for (ChallengeRuntime::cStateGraph* g : graphs) g->TerminateMission();
    rt.broadcaster->Dispatch();
}

class FuzzTester : public Vyk::cTriggerTester {
public:
    zt::collision::Vector3 at{0.0f, 0.0f, 0.0f};
    bool IsValid() const override { return true; }
    int GetID() const override { return 0; }
    zt::collision::Vector3 GetBasePosition() const override { return at; }
    zt::collision::Vector3 GetTopPosition() const override { return at + zt::collision::Vector3(0, 1.8f, 0); }
    zt::collision::Vector3 GetCentreOfMass() const override { return at + zt::collision::Vector3(0, 1, 0); }
};

class OpenProgression : public Vyk::Challenge::IActivityProgressionInterface {
public:
    bool IsChallengeActive(uint64_t key) override { return (key & 1) != 0; }
};

void RunActivities(Runtime& rt) {
    OpenProgression progression;
    Vyk::Challenge::cActivityManager manager(progression, *rt.system->LuaStateManager, *rt.system->ActivityStateManager,
                                             *rt.system->LuaPostOffice);
    manager.Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    manager.GameLoad(0, nullptr);
    // One box per activity along x, so the tester walks through each in turn.
    float x = 0.0f;
    for (const auto& [key, activity] : manager.GetActivities()) {
        manager.GetGlobalActivityTree().Insert(activity, zt::collision::AABBox(x, -2, -2, x + 4, 2, 2));
        x += 10.0f;
    }
    FuzzTester tester;
    for (float at = -5.0f; at <= x; at += 5.0f) {
        tester.at = {at, 0.0f, 0.0f};
        manager.Update(&tester);
        rt.broadcaster->Dispatch();
    }
    for (const auto& [key, activity] : manager.GetActivities()) {
        if (!manager.StartMainChallenge(key)) Fail("a known challenge did not start");
        rt.broadcaster->Dispatch();
    }
    for (const auto& [key, activity] : manager.GetActivities()) manager.CompleteChallenge(activity);
    manager.Update(&tester);
    manager.GameUnload();
    manager.Update(nullptr);
    rt.broadcaster->Dispatch();
    manager.DeInit();
    EventSys::ClearQueues(-1);
}

void RunChallenges(Runtime& rt) {
    Attrib::Database* db = Attrib::Database::sThis;
    if (!db) return;
    Attrib::Class* challenges = db->GetClass(Attrib::StringToKey("challenges"));
    if (!challenges) return;
    lua_State* L = rt.system->LuaStateManager->GetLuaState();
    const int top = lua_gettop(L);
    std::vector<ChallengeRuntime::cStateGraph*> graphs;
    {
        ChallengeRuntime::cStateGraphFactory factory(*rt.system->LuaStateManager, *rt.system->ActivityStateManager,
                                                     *rt.system->LuaPostOffice);
        for (uint64_t n = challenges->GetFirstCollection(); n && graphs.size() < 16; n = challenges->GetNextCollection(n)) {
            if (ChallengeRuntime::cStateGraph* g = factory.CreateStateGraph(n)) graphs.push_back(g);
        }
        for (ChallengeRuntime::cStateGraph* g : graphs) g->Run();
        rt.broadcaster->Dispatch();
        Feed(rt, graphs);
        rt.system->LuaStateManager->ResetHeap();
        Feed(rt, graphs);
        for (ChallengeRuntime::cStateGraph* g : graphs) {
            g->Suspend();
            g->Run();
        }
        Feed(rt, graphs);
        for (ChallengeRuntime::cStateGraph* g : graphs) {
            g->Reset();
            factory.DestroyStateGraph(g);
        }
        EventSys::ClearQueues(-1);
    }
    RunActivities(rt);
    if (lua_gettop(L) != top) Fail("the Lua stack is not where it was");
    rt.system->LuaStateManager->ResetHeap();
    for (uint64_t n = challenges->GetFirstCollection(); n; n = challenges->GetNextCollection(n))
        rt.system->ActivityStateManager->ClearActivityStateBlock(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::AttribRuntime();
    Runtime& rt = TheRuntime();
    if (const char* failure = corvalo::fuzz::RunVaultInput({data, size}, [&] { RunChallenges(rt); })) Fail(failure);
    return 0;
}
