// One message delivered to a Lua function the way the post office serves a graph: the delivery
// record, the message table and the script call (routing to state graphs is not included).

#include <benchmark/benchmark.h>

#include "event/EventManager.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "luaState/LuaStateManager.h"
#include "vykgenerated/eventsys/LuaBindings.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

// Calls the script function in the registry slot `context` with the message table.
void CallScript(Vyk::cLuaMessageDeliveryInfo& info, void* context) {
    info.BuildMessageTable();
    lua_State* L = info.LuaState;
    lua_rawgeti(L, LUA_REGISTRYINDEX, int(reinterpret_cast<intptr_t>(context)));
    lua_pushvalue(L, info.GetTableIndex());
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
}

void BM_DeliverToLuaHandler(benchmark::State& state) {
    static Events::cEventManager events(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static const bool started = events.InitEventSystem();
    if (!started) return state.SkipWithError("no event system");
    Vyk::cNoLuaBinding binding;
    Vyk::cMessageLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binding);
    if (!manager.Init(&binding)) return state.SkipWithError("no state");
    lua_State* L = manager.GetLuaState();
    // The bound state's share of the pool, the post functions and pointer metatables included.
    state.counters["bound_pool_bytes"] = manager.GetMemPoolUsed();
    luaL_dostring(L, "score = 0 return function(m) if m.PhysicRequestWipeout then score = score + m.PlayerID end end");
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    // Tables pile up in the pool; the manager restores it whenever a delivery ends past the mark.
    if (!manager.TakeResetSnapshot()) return state.SkipWithError("no snapshot");
    state.counters["snapshot_bytes"] = manager.GetSnapshotStoredSize();
    cMsgWipeout message(1, true);
    for (auto _ : state) {
        Vyk::cLuaMessageDeliveryInfo info(message, &cMsgWipeout_BuildMessageTable, manager);
        info.LuaState = L;
        CallScript(info, reinterpret_cast<void*>(intptr_t(handler)));
    }
    state.counters["deliveries_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeliverToLuaHandler);

}  // namespace
