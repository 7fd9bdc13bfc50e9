// The Lua the game runs is built with single-precision numbers, so that precompiled chunks and
// number formatting match the disc's scripts.

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

std::string Eval(const char* chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string result;
    if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) result = std::string("error: ") + lua_tostring(L, -1);
    else result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_close(L);
    return result;
}

TEST(LuaBuild, NumbersAreSinglePrecision) {
    EXPECT_EQ(sizeof(lua_Number), sizeof(float));
    struct Case {
        const char* chunk;
        const char* expected;
    };
    const Case cases[] = {
        {"return tostring(16777217 == 16777216)", "true"},  // 2^24 + 1 is not a float
        {"return tostring(0.1)", "0.1"},                     // "%.7g"
        {"return tostring(1/3)", "0.3333333"},
        {"return tostring(tonumber('3.4e38') * 10)", "inf"},
        {"return string.format('%d', 7.9)", "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
}

TEST(LuaBuild, NoDynamicLoadingOrHostCommands) {
    EXPECT_EQ(Eval("return tostring(pcall(io.popen, 'true'))"), "false");
    EXPECT_EQ(Eval("return type(package)"), "table") << "luaL_openlibs opens it; the game's state will not";
    EXPECT_EQ(Eval("local f, err = package.loadlib('libc.so.6', 'puts') return tostring(f)"), "nil");
}

}  // namespace
