// Queued deliveries through the "Challenge" broadcaster to 1, 8 and 32 running state graphs with
// a small Lua handler: the bus, the post office, the per-graph values and the protected call. The
// figure is the deliveries per second and the cost of one handler call as a multiple of a plain
// lua_pcall of the same function; allocations outside the Lua pool are counted (0 expected).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "bench/BenchVault.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/ChallengeSystem.h"
#include "challenge/StateGraph.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/script/LuaManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "tools/vault/VaultFile.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "vykgenerated/eventsys/Messages.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

namespace vault = corvalo::tools::vault;

constexpr int kMaxGraphs = 32;
constexpr char kBody[] = "vars.n = (vars.n or 0) + msg.PlayerID";

// kMaxGraphs challenges sharing one state with one wipeout handler, loaded from memory.
bool LoadVault() {
    static const bool loaded = [] {
        vault::Schema schema;
        std::string error;
        if (!vault::ParseSchema(corvalo::bench::ReadText(CORVALO_ATTRIB_SCHEMA), schema, error)) return false;
        std::string text = "collection challenge_messagehandlers bench_wipe\n  LuaBlob = lua \"bench_wipe.lua\"\n"
                           "  MessageId = " + std::to_string(cMsgWipeout::kKind.Value) + "\nend\n"
                           "collection challenge_states bench_initial\n  StateName = \"initial\"\n"
                           "  MessageHandlers = [ref challenge_messagehandlers bench_wipe]\nend\n";
        for (int i = 0; i < kMaxGraphs; ++i) {
            const std::string name = "bench_challenge" + std::to_string(i);
            text += "collection challenges " + name + "\n  ChallengeName = \"" + name +
                    "\"\n  StateNodes = [ref challenge_states bench_initial]\nend\n";
        }
        std::vector<vault::SourceCollection> sources;
        if (!vault::ParseSources(text, sources, error)) return false;
        sources[0].mValues[0].mItems[0] = vault::LuaItem("bench_wipe.lua", kBody);
        vault::VaultFiles files;
        return vault::WriteVault(schema, sources, {}, files, error) &&
               corvalo::bench::LoadVaultFromMemory(files, "bench::challenge");
    }();
    return loaded;
}

// Seconds per plain protected call of the handler's function with three arguments.
double PlainCallSeconds(lua_State* L) {
    const std::string chunk = std::string("return function(act, msg, vars) ") + kBody + " end";
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) return 0;
    const int fn = lua_gettop(L);
    lua_newtable(L);
    const int vars = lua_gettop(L);
    lua_newtable(L);
    lua_pushnumber(L, 1);
    lua_setfield(L, -2, "PlayerID");
    const int msg = lua_gettop(L);
    constexpr int kCalls = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
        lua_pushvalue(L, fn);
        lua_pushnil(L);
        lua_pushvalue(L, msg);
        lua_pushvalue(L, vars);
        if (lua_pcall(L, 3, 0, 0) != 0) lua_pop(L, 1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lua_settop(L, fn - 1);
    return seconds / kCalls;
}

void BM_QueuedDeliveryToGraphs(benchmark::State& state) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    if (!started || !LoadVault()) return state.SkipWithError("no event system or vault");
    const int graphCount = int(state.range(0));
    Lua::Manager utility;
    Vyk::Challenge::cChallengeEventBroadcaster broadcaster;
    ChallengeRuntime::cChallengeSystem system(0x19000, &utility);
    if (!system.Init(&utility)) return state.SkipWithError("no challenge state");
    const double plain = PlainCallSeconds(system.LuaStateManager->GetLuaState());
    std::vector<ChallengeRuntime::cStateGraph*> graphs;
    {
        ChallengeRuntime::cStateGraphFactory factory(*system.LuaStateManager, *system.ActivityStateManager,
                                                     *system.LuaPostOffice);
        for (int i = 0; i < graphCount; ++i) {
            ChallengeRuntime::cStateGraph* g =
                factory.CreateStateGraph(Attrib::StringToKey(("bench_challenge" + std::to_string(i)).c_str()));
            if (!g) return state.SkipWithError("no graph");
            g->Run();
            graphs.push_back(g);
        }
        broadcaster.Dispatch();
        cMsgWipeout message(1, false);
        uint32_t mostOutside = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            broadcaster.Post(message);
            broadcaster.Dispatch();
            mostOutside = std::max(mostOutside, system.LuaStateManager->GetEmergencyBlockCount());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double perCall = state.iterations() ? seconds / (double(state.iterations()) * graphCount) : 0;
        state.counters["handler_call_vs_plain_pcall"] = plain > 0 ? perCall / plain : 0;
        state.counters["deliveries_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["handler_calls_per_second"] =
            benchmark::Counter(double(state.iterations()) * graphCount, benchmark::Counter::kIsRate);
        state.counters["plain_pcall_ns"] = plain * 1e9;
        state.counters["allocations_outside_pool"] = mostOutside;
        for (ChallengeRuntime::cStateGraph* g : graphs) factory.DestroyStateGraph(g);
    }
    EventSys::ClearQueues(-1);
}
BENCHMARK(BM_QueuedDeliveryToGraphs)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
