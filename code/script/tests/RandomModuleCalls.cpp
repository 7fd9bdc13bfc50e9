#include "code/script/tests/RandomModuleCalls.h"

#include <random>

#include "platform/os/Host.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace script_test {

void SetRandomPointers(lua_State* L, const void* near, uint64_t seed) {
    std::mt19937_64 random(seed);
    lua_newtable(L);
    const uintptr_t base = reinterpret_cast<uintptr_t>(platform::os::MemoryBase());
    const uintptr_t record = reinterpret_cast<uintptr_t>(near);
    for (int i = 1; i <= 48; ++i) {
        uintptr_t p = 0;
        switch (i % 4) {
            case 0: p = uintptr_t(random()); break;
            case 1: p = base + uintptr_t(random() % platform::os::MemorySize()); break;
            case 2: p = record + uintptr_t(random() % 96) - 48; break;
            default: p = uintptr_t(random() % 4096); break;
        }
        lua_pushlightuserdata(L, reinterpret_cast<void*>(p));
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "pointers");
}

std::string CallEveryFunction(lua_State* L, const std::string& modules, const std::string& values, int seed, int rounds,
                              int maxArguments) {
    const std::string script = "math.randomseed(" + std::to_string(seed) + ")\n" + "local values = { " + values + " }\n" +
                               "local modules = { " + modules + " }\n" + "local rounds, most = " + std::to_string(rounds) +
                               ", " + std::to_string(maxArguments) + "\n" + R"(
        local functions = {}
        for _, m in ipairs(modules) do
            for name, f in pairs(_G[m]) do
                if type(f) == "function" then functions[#functions + 1] = { m .. "." .. name, f } end
            end
        end
        table.sort(functions, function(a, b) return a[1] < b[1] end)
        local calls = 0
        for round = 1, rounds do
            for _, entry in ipairs(functions) do
                local args, n = {}, math.random(0, most)
                for i = 1, n do
                    local pick = math.random(1, #values + 2)
                    if pick == #values + 1 then args[i] = pointers[math.random(1, #pointers)]
                    elseif pick == #values + 2 then args[i] = nil
                    else args[i] = values[pick] end
                end
                local ok, err = pcall(entry[2], unpack(args, 1, n))
                if not ok then return entry[1] .. ": " .. tostring(err) end
                calls = calls + 1
            end
        end
        return #functions .. " functions, " .. calls .. " calls"
    )";
    std::string out;
    if (luaL_loadbuffer(L, script.data(), script.size(), "random") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        out = std::string("error: ") + lua_tostring(L, -1);
    } else {
        out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nothing";
    }
    lua_pop(L, 1);
    return out;
}

}  // namespace script_test
