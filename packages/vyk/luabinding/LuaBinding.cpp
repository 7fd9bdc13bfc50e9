#include "luabinding/LuaBinding.h"

#include <cstdint>

namespace Lua::Binding {

void BindModule(lua_State* L, const char* moduleName, void* upvalue1, void* upvalue2, const BIND* table) {
    if (moduleName) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, moduleName);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    for (const BIND* e = table; e && e->name; ++e) {
        if (e->kind != kBindNumber && e->kind != kBindFunction && e->kind != kBindEnum) break;
        lua_pushstring(L, e->name);
        if (e->kind == kBindNumber) {
            lua_pushnumber(L, e->number);
        } else if (e->kind == kBindFunction) {
            lua_pushlightuserdata(L, upvalue1);
            lua_pushlightuserdata(L, upvalue2);
            lua_pushcclosure(L, e->function, 2);
        } else {
            lua_newtable(L);
            if (e->function) {
                // The filler works on the table on top and leaves it there.
                lua_pushcfunction(L, e->function);
                lua_pushvalue(L, -2);
                lua_call(L, 1, 0);
            }
        }
        lua_settable(L, -3);
    }
    lua_pop(L, 1);
}

int32_t RoundInt(float x) {
    // In double, so that adding the half cannot round up a value just below it.
    const double d = x >= 0 ? double(x) + 0.5 : double(x) - 0.5;
    if (d != d || d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483648.0) return INT32_MAX;
    return static_cast<int32_t>(d);
}

bool GetBool(lua_State* L, int index, bool fallback) {
    return lua_type(L, index) == LUA_TBOOLEAN ? lua_toboolean(L, index) != 0 : fallback;
}

int32_t GetInt(lua_State* L, int index) { return RoundInt(float(lua_tonumber(L, index))); }

int32_t GetInt(lua_State* L, int index, int32_t fallback) {
    return lua_isnumber(L, index) ? RoundInt(float(lua_tonumber(L, index))) : fallback;
}

void* GetData(lua_State* L, int index, void* fallback) {
    return lua_type(L, index) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, index) : fallback;
}

void* GetClosureData(lua_State* L, int n, void* fallback) {
    const int at = lua_upvalueindex(n);
    return lua_isuserdata(L, at) ? lua_touserdata(L, at) : fallback;
}

}  // namespace Lua::Binding
