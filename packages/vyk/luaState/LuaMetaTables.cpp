#include <string_view>

#include "AttribSys/runtime/Key.h"
#include "luaState/LuaAttributes.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"
#include "ztmath/Scalar.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Vyk {

namespace {

tProviderResolver gProviderResolver = nullptr;  // set once by the challenge runtime

// The userdata at argument 1 when it carries the named metatable, else an argument error.
void* CheckUserdata(lua_State* L, const char* metatable, const char* message) {
    void* p = lua_touserdata(L, 1);
    if (p && lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        luaL_getmetatable(L, metatable);
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (same) return p;
    }
    luaL_argerror(L, 1, message);
    return nullptr;
}

cLuaAttributes& Attributes(lua_State* L) { return cLuaStateManager::FromState(L)->GetLuaAttributes(); }

int InvalidMetaTableOperation(lua_State*) { return 0; }

int MultiDataProviderMetaTable__index(lua_State* L) {
    auto* u = static_cast<tProviderUserdata*>(
        CheckUserdata(L, kMultiDataProviderMetaTable, "cLuaStateManager::GetMultiDataProviderMetaTableName expected"));
    const char* key = luaL_checkstring(L, 2);
    const tDataProviders* providers = u->mProviders;
    if (u->mGraphHandle != 0) providers = gProviderResolver ? gProviderResolver(u->mGraphHandle) : nullptr;
    if (!providers) {
        lua_pushnil(L);
        return 1;
    }
    Attributes(L).PushProviderField(L, providers, Attrib::StringToKey(key));
    return 1;
}

int LuaAttribArrayInfoMetaTable__index(lua_State* L) {
    auto* array = static_cast<tAttribArrayKeys*>(CheckUserdata(L, kLuaAttribArrayInfoMetaTable,
                                                               "cLuaStateManager::GetLuaAttribArrayInfoMetaTableName() expected"));
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const int32_t k = zt::math::fpu::detail::TruncToInt32(float(lua_tonumber(L, 2)));
        // Scripts count from 1; the step down saturates like the conversion.
        Attributes(L).PushArrayElement(L, *array, k == INT32_MIN ? k : k - 1);
    } else if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "Count") {
        Attributes(L).PushArrayCount(L, *array);
    } else {
        lua_pushvalue(L, 2);
    }
    return 1;
}

int RefSpecMetaTable__index(lua_State* L) {
    auto* keys = static_cast<LuaBindUtil::tRefSpecKeys*>(
        CheckUserdata(L, kRefSpecMetaTable, "cLuaStateManager::GetRefSpecMetaTableName expected"));
    const char* key = luaL_checkstring(L, 2);
    Attributes(L).PushCollectionField(L, keys->mClassKey, keys->mCollectionKey, Attrib::StringToKey(key));
    return 1;
}

void Fill(lua_State* L, const char* name, lua_CFunction index, bool withLen) {
    LuaBindUtil::LoadMetatable(L, name);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    if (withLen) {
        lua_pushcfunction(L, InvalidMetaTableOperation);
        lua_setfield(L, -2, "__len");
    }
    lua_pushcfunction(L, InvalidMetaTableOperation);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, InvalidMetaTableOperation);
    lua_setfield(L, -2, "__eq");
    lua_pop(L, 1);
}

}  // namespace

void SetProviderResolver(tProviderResolver resolver) { gProviderResolver = resolver; }

void BindMetaTableAccessors(lua_State* L) {
    Fill(L, kMultiDataProviderMetaTable, MultiDataProviderMetaTable__index, true);
    Fill(L, kLuaAttribArrayInfoMetaTable, LuaAttribArrayInfoMetaTable__index, false);
    Fill(L, kRefSpecMetaTable, RefSpecMetaTable__index, true);
}

}  // namespace Vyk
