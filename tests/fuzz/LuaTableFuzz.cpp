// Serialised script tables: the first byte chooses whether pointers are allowed, the rest is the
// stream. A stream that reads must leave exactly one table, and writing that table again must
// give a stream that reads back whole. Loaded functions are never called.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" {
#include "lua.h"
}

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "lua_table: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    static Vyk::cNoLuaBinding binding;
    static Vyk::cLuaStateManager* manager = [] {
        auto* m = new Vyk::cLuaStateManager(Vyk::kChallengeLuaPoolSize, &binding);
        if (!m->Init(&binding) || !m->TakeResetSnapshot()) Fail("the state does not start");
        return m;
    }();
    if (size < 1 || size > (1u << 16)) return 0;
    lua_State* L = manager->GetLuaState();
    const bool allowPointers = data[0] & 1;
    const uint32_t n = uint32_t(size - 1);
    const uint32_t used = Vyk::LuaBindUtil::DeserializeTable(L, data + 1, n, allowPointers);
    if (used == 0) {
        if (lua_gettop(L) != 0) Fail("a refused stream left values on the stack");
    } else {
        if (used > n) Fail("consumed more than the stream");
        if (lua_gettop(L) != 1 || !lua_istable(L, 1)) Fail("no single table pushed");
        std::vector<uint8_t> again(Vyk::LuaBindUtil::SerializeTable(L, nullptr, allowPointers));
        if (Vyk::LuaBindUtil::SerializeTable(L, again.data(), allowPointers) != again.size()) Fail("counts differ");
        if (Vyk::LuaBindUtil::DeserializeTable(L, again.data(), uint32_t(again.size()), allowPointers) != again.size())
            Fail("a written table does not read back");
    }
    lua_settop(L, 0);
    manager->ResetHeap();
    return 0;
}
