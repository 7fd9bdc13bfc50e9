// The hosted Lua state: a table-churning script on the pool against the stock allocator and
// collector, one heap reset of the challenge pool, and table serialisation throughput.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

// Small enough to stay inside the pool between resets.
constexpr char kChurn[] = "local s = 0 for i = 1, 200 do local t = {i, i + 1, x = i} s = s + t[2] + t.x end return s";

double SecondsToRun(lua_State* L, int runs, Vyk::cLuaStateManager* reset) {
    luaL_loadstring(L, kChurn);
    const int chunk = lua_gettop(L);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        lua_pushvalue(L, chunk);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
        if (reset && reset->GetNeedToResetHeap()) {
            lua_settop(L, 0);
            reset->ResetHeap();
            luaL_loadstring(L, kChurn);
        }
    }
    lua_settop(L, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TableChurnPoolToStock(benchmark::State& state) {
    Vyk::cNoLuaBinding binding;
    Vyk::cLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binding);
    if (!manager.Init(&binding) || !manager.TakeResetSnapshot()) return state.SkipWithError("no state");
    lua_State* stock = luaL_newstate();
    luaL_openlibs(stock);
    double pool = 0, host = 0;
    for (auto _ : state) {
        pool += SecondsToRun(manager.GetLuaState(), 50, &manager);
        host += SecondsToRun(stock, 50, nullptr);
    }
    lua_close(stock);
    state.counters["pool_to_stock"] = pool / host;
    state.counters["pool_us_per_run"] = pool * 1e6 / (50.0 * double(state.iterations()));
}
BENCHMARK(BM_TableChurnPoolToStock)->Unit(benchmark::kMillisecond);

void BM_ResetChallengePool(benchmark::State& state) {
    Vyk::cNoLuaBinding binding;
    Vyk::cLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binding);
    if (!manager.Init(&binding) || !manager.TakeResetSnapshot()) return state.SkipWithError("no state");
    lua_State* L = manager.GetLuaState();
    for (auto _ : state) {
        state.PauseTiming();
        luaL_dostring(L, "junk = {} for i = 1, 2000 do junk[i] = {i} end");
        lua_settop(L, 0);
        state.ResumeTiming();
        manager.ResetHeap();
    }
    state.counters["pool_bytes"] = manager.GetMemPoolSize();
    state.counters["restored_bytes"] = manager.GetMemPoolUsed();
    state.counters["snapshot_bytes"] = manager.GetSnapshotStoredSize();
}
BENCHMARK(BM_ResetChallengePool)->Unit(benchmark::kMicrosecond);

void BM_SerializeTable(benchmark::State& state) {
    Vyk::cNoLuaBinding binding;
    Vyk::cLuaStateManager manager(Vyk::kChallengeLuaPoolSize, &binding);
    if (!manager.Init(&binding)) return state.SkipWithError("no state");
    lua_State* L = manager.GetLuaState();
    luaL_dostring(L, "local t = {} for i = 1, 100 do t['key' .. string.char(97 + i % 26)] = i * 1.5 t[i] = {x = i, name = 'v' .. i} end return t");
    std::vector<uint8_t> out(Vyk::LuaBindUtil::SerializeTable(L, nullptr, false));
    for (auto _ : state) benchmark::DoNotOptimize(Vyk::LuaBindUtil::SerializeTable(L, out.data(), false));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["stream_bytes"] = double(out.size());
}
BENCHMARK(BM_SerializeTable);

}  // namespace
