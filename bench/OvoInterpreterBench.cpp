// The UI byte-code interpreter on four loops (integer arithmetic, string concatenation, member
// get and set, calls): instructions per second, and the time of the same loop in the project's
// Lua 5.1 against it (lua_to_ovo below 1 means Lua is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "dizov/cCHeap.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"
#include "tools/ovo/OvoAssembler.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

constexpr uint32_t kHeapSize = 32u << 20;
constexpr int kLoops = 10000;

dizov::cCHeap& Heap() {
    static dizov::cCHeap* heap = new dizov::cCHeap("ovo interp bench", OSAllocFromMEM2ArenaLo(kHeapSize, 4096), kHeapSize);
    return *heap;
}
void* HostAllocate(uint32_t size) { return Heap().MallocAligned(size ? size : 1, 8, 0, 0, dizov::MemCategoryID(0)); }
void HostRelease(void* p) {
    if (p) Heap().Free(p);
}
void HostReleaseSize(void* p, uint32_t) { HostRelease(p); }

bool Runtime() {
    static const bool up = [] {
        gOvoFuncs.pfnMemAlloc = HostAllocate;
        gOvoFuncs.pfnMemAllocPerm = HostAllocate;
        gOvoFuncs.pfnMemFree = HostRelease;
        gOvoFuncs.pfnMemFreeSize = HostReleaseSize;
        return OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000) &&
               OvoReleaseVectorInitialize(gOvoInitParms.iDeferedVectorSize) && StringPool::Initialize(64) &&
               OvoValueInitialize() && gOvoActionInterpreter.initialize(gOvoInitParms);
    }();
    return up;
}

// A movie whose first frame sets things up and whose second runs `body` kLoops times.
struct Movie {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    uint8_t* constants = nullptr;
    OvoCharacterAnimation* root = nullptr;
};

bool Build(const std::string& setup, const std::string& body, Movie& m) {
    const std::string source = "movie b\nframe\n  action\n" + setup + "\n  end\nend\nframe\n  action\nPushWord " +
                               std::to_string(kLoops) + "\nStoreRegister 1\nPop\nloop:\n" + body +
                               "\nPushRegister 1\nDecrement\nStoreRegister 1\nBranchIfTrue loop\n  end\nend\n";
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    if (!corvalo::tools::ovo::OvoAssembler::Build(source, files, error)) return false;
    if (!OvoCheckMovie(files.ovo.data(), uint32_t(files.ovo.size()), files.constants.data(),
                       uint32_t(files.constants.size()))
             .ok)
        return false;
    m.size = uint32_t(files.ovo.size());
    m.image = static_cast<uint8_t*>(HostAllocate(m.size));
    m.constants = static_cast<uint8_t*>(HostAllocate(uint32_t(files.constants.size())));
    std::memcpy(m.image, files.ovo.data(), m.size);
    std::memcpy(m.constants, files.constants.data(), files.constants.size());
    m.root = OvoRootOf(m.image, m.constants);
    OvoResolveMovie(m.image, m.size, m.constants, uint32_t(files.constants.size()));
    return true;
}

const uint8_t* Script(const Movie& m, int frame) {
    OvoFrame* f = m.root->movie.aFrames.get() + frame;
    return static_cast<OvoControlStream*>(f->apControls.get()[0].get())->pActions.get();
}

uint32_t RunOnce(const uint8_t* code) {
    OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
    gOvoActionInterpreter.runStream(code, _OvoGetAnimationAtLevel(0), -1, nullptr);
    gOvoActionInterpreter.CleanupAfterExecution(saved);
    OvoReleaseDeferredValues();
    return gOvoActionInterpreter.mnStepBudget - gOvoActionInterpreter.mnStepsLeft;
}

double LuaSeconds(lua_State* L, const char* chunk, int runs) {
    if (luaL_loadstring(L, chunk) != 0) return 0;
    const int fn = lua_gettop(L);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        lua_pushvalue(L, fn);
        lua_call(L, 0, 0);
    }
    lua_settop(L, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Loop(benchmark::State& state, const std::string& setup, const std::string& body, const char* lua) {
    if (!Runtime()) return state.SkipWithError("no runtime");
    Movie m;
    if (!Build(setup, body, m)) return state.SkipWithError("the loop did not build");
    RunOnce(Script(m, 0));
    const uint8_t* loop = Script(m, 1);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    double ovo = 0, host = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        instructions += RunOnce(loop);
        ovo += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        host += LuaSeconds(L, lua, 1);
    }
    lua_close(L);
    state.counters["ovo_instr_per_s"] = ovo > 0 ? double(instructions) / ovo : 0;
    state.counters["lua_to_ovo"] = ovo > 0 ? host / ovo : 0;
    OvoUnresolveMovie(m.image, m.size, uint32_t(reinterpret_cast<uint8_t*>(m.root) - m.image), false);
    gOvoActionInterpreter.constantPool = OvoConstantPool{};
    HostRelease(m.image);
    HostRelease(m.constants);
}

void BM_IntegerArithmetic(benchmark::State& state) {
    Loop(state, "", "PushRegister 2\nPushByte 3\nAdd\nPushByte 7\nMultiply\nStoreRegister 2\nPop",
         "local i, s = 10000, 0 while i ~= 0 do s = (s + 3) * 7 s = s % 4294967296 i = i - 1 end");
}
BENCHMARK(BM_IntegerArithmetic)->Unit(benchmark::kMillisecond);

void BM_StringConcatenation(benchmark::State& state) {
    Loop(state, "", "PushRegister 2\nPushString \"ab\"\nAdd2\nStoreRegister 2\nPop",
         "local i, s = 10000, '' while i ~= 0 do s = s .. 'ab' i = i - 1 end");
}
BENCHMARK(BM_StringConcatenation)->Unit(benchmark::kMillisecond);

void BM_MemberGetSet(benchmark::State& state) {
    Loop(state, "PushString \"_global.o\"\nPushString \"k\"\nPush0\nPush1\nInitObject\nSetVariable",
         "PushStringGetVar \"o\"\nPushString \"k\"\nPushStringGetVar \"o\"\nPushStringGetMember \"k\"\nIncrement\nSetMember",
         "local o = {k = 0} local i = 10000 while i ~= 0 do o.k = o.k + 1 i = i - 1 end");
}
BENCHMARK(BM_MemberGetSet)->Unit(benchmark::kMillisecond);

void BM_Calls(benchmark::State& state) {
    Loop(state,
         "PushString \"_global.f\"\nDefineFunction2 \"\" regs 2 param 1 \"a\"\n  PushRegister 1\n  Return\nend\nSetVariable",
         "PushRegister 1\nPush1\nPushString \"f\"\nCallFunction\nPop",
         "local function f(a) return a end local i = 10000 while i ~= 0 do f(i) i = i - 1 end");
}
BENCHMARK(BM_Calls)->Unit(benchmark::kMillisecond);

}  // namespace
