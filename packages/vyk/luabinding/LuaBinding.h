#pragma once
// Declarative module tables and the argument and result helpers of native script functions.
// Helpers never raise Lua errors: a missing or mistyped argument gives 0, false, null or the
// stated default. Lua numbers are single-precision floats.

#include <cstdint>

extern "C" {
#include "lua.h"
}

namespace Lua::Binding {

enum : uint32_t { kBindNumber = 1, kBindFunction = 2, kBindEnum = 3 };

struct BIND {
    uint32_t kind;
    const char* name;  // null ends the table
    lua_CFunction function;
    float number;
};

// Binds `table` into a new global table `moduleName` (or into the globals when null). Every
// function becomes a closure whose upvalues are the two light userdata.
void BindModule(lua_State* L, const char* moduleName, void* upvalue1, void* upvalue2, const BIND* table);

// Halves round away from zero; the conversion saturates.
int32_t RoundInt(float x);

inline void PushBool(lua_State* L, bool b) { lua_pushboolean(L, b); }
inline bool GetBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
bool GetBool(lua_State* L, int index, bool fallback);
inline void PushInt(lua_State* L, int32_t v) { lua_pushnumber(L, lua_Number(v)); }
int32_t GetInt(lua_State* L, int index);
int32_t GetInt(lua_State* L, int index, int32_t fallback);
inline void PushFloat(lua_State* L, float v) { lua_pushnumber(L, v); }
inline float GetFloat(lua_State* L, int index) { return float(lua_tonumber(L, index)); }
inline void PushString(lua_State* L, const char* s) { lua_pushstring(L, s); }
inline const char* GetString(lua_State* L, int index) { return lua_tolstring(L, index, nullptr); }

template <typename E> void PushEnum(lua_State* L, E v) { PushInt(L, static_cast<int32_t>(v)); }
template <typename E> E GetEnum(lua_State* L, int index) { return static_cast<E>(GetInt(L, index)); }
template <typename E> E GetEnum(lua_State* L, int index, E fallback) {
    return static_cast<E>(GetInt(L, index, static_cast<int32_t>(fallback)));
}
template <typename T> void PushData(lua_State* L, T* p) { lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(p))); }
inline void* GetData(lua_State* L, int index) { return lua_touserdata(L, index); }
void* GetData(lua_State* L, int index, void* fallback);
void* GetClosureData(lua_State* L, int n, void* fallback);

}  // namespace Lua::Binding

namespace Lua::BindUtil {
// The object the current call acts for, read through the closure-data slot in upvalue 1.
template <typename T> T GetObjectData(lua_State* L) {
    auto* slot = static_cast<void**>(Binding::GetClosureData(L, 1, nullptr));
    return slot ? static_cast<T>(*slot) : nullptr;
}
// The module's manager in upvalue 2.
template <typename T> T GetManagerData(lua_State* L) { return static_cast<T>(Binding::GetClosureData(L, 2, nullptr)); }
}  // namespace Lua::BindUtil
