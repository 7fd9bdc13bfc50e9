// Attribute vaults read by scripts: a vault image and its dependency files (joined as in
// ReaderInputs.h) loaded from memory, then every field of every collection pushed as the scripts'
// lookups push it, through a collection's keys and through a list of data providers: arrays
// counted and indexed inside, at and past their ends, references followed two deep. A read must
// push exactly one value, never raise a script error, and leave the stack as it found it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Key.h"
#include "code/script/LuaManager.h"
#include "luaState/LuaAttributes.h"
#include "luaState/LuaStateManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "lua_attributes: %s\n", what);
    std::abort();
}

// Elements read of an array past its first ones: enough to cross a record's end, few enough that a
// count of thousands stays quick.
constexpr int32_t kElementsRead = 8;

bool HasMetatable(lua_State* L, int index, const char* name) {
    if (!lua_getmetatable(L, index)) return false;
    luaL_getmetatable(L, name);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void Inspect(lua_State* L, Vyk::cLuaAttributes& attributes, int depth);

// The value just pushed by a read, looked at and popped; the stack must have grown by one.
void Take(lua_State* L, Vyk::cLuaAttributes& attributes, int top, int depth) {
    if (lua_gettop(L) != top + 1) Fail("a read pushed other than one value");
    Inspect(L, attributes, depth);
    lua_pop(L, 1);
}

void Inspect(lua_State* L, Vyk::cLuaAttributes& attributes, int depth) {
    const int top = lua_gettop(L);
    switch (lua_type(L, -1)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (std::strlen(text) > length) Fail("a text runs past its length");
        break;
    }
    case LUA_TUSERDATA:
        if (HasMetatable(L, -1, Vyk::kLuaAttribArrayInfoMetaTable)) {
            const Vyk::tAttribArrayKeys keys = *static_cast<const Vyk::tAttribArrayKeys*>(lua_touserdata(L, -1));
            attributes.PushArrayCount(L, keys);
            if (lua_gettop(L) != top + 1 || lua_type(L, -1) != LUA_TNUMBER) Fail("an array's count is no number");
            const int32_t count = int32_t(std::min<lua_Number>(lua_tonumber(L, -1), 1e6f));
            lua_pop(L, 1);
            for (int32_t i = -1; i <= std::min(count, kElementsRead); ++i) {
                attributes.PushArrayElement(L, keys, i);
                Take(L, attributes, top, depth);
            }
            for (const int32_t i : {count - 1, count, count + 1}) {
                attributes.PushArrayElement(L, keys, i);
                Take(L, attributes, top, depth);
            }
        } else if (HasMetatable(L, -1, Vyk::kRefSpecMetaTable) && depth < 2) {
            for (const char* field : corvalo::fuzz::kLuaAttribFields) {
                lua_getfield(L, -1, field);
                Take(L, attributes, top, depth + 1);
            }
        }
        break;
    default: break;
    }
    if (lua_gettop(L) != top) Fail("looking at a value left the stack changed");
}

int ReadAll(lua_State* L) {
    Vyk::cLuaAttributes& attributes = Vyk::cLuaStateManager::FromState(L)->GetLuaAttributes();
    Attrib::Database* db = Attrib::Database::sThis;
    const int top = lua_gettop(L);
    for (uint64_t c = db->GetFirstClass(); c; c = db->GetNextClass(c)) {
        Attrib::Class* k = db->GetClass(c);
        if (!k) Fail("a listed class is not found");
        for (uint64_t n = k->GetFirstCollection(); n; n = k->GetNextCollection(n)) {
            const Vyk::tDataProviders providers = {Attrib::Instance(k->GetCollection(n), 0)};
            for (const char* field : corvalo::fuzz::kLuaAttribFields) {
                const uint64_t key = Attrib::StringToKey(field);
                attributes.PushCollectionField(L, c, n, key);
                Take(L, attributes, top, 0);
                attributes.PushProviderField(L, &providers, key);
                Take(L, attributes, top, 0);
            }
        }
    }
    return 0;
}

Vyk::cLuaStateManager& State() {
    static Lua::Manager utility;
    static Vyk::cLuaStateManager* state = [] {
        auto* m = new Vyk::cLuaStateManager(Vyk::kChallengeLuaPoolSize, &utility);
        if (!m->Init(&utility)) Fail("no Lua state");
        return m;
    }();
    return *state;
}

void ReadThroughLua() {
    if (!Attrib::Database::sThis) return;
    lua_State* L = State().GetLuaState();
    if (lua_cpcall(L, ReadAll, nullptr) != 0) {
        std::fprintf(stderr, "lua_attributes: %s\n", lua_tostring(L, -1));
        Fail("a read raised a script error");
    }
    if (lua_gettop(L) != 0) Fail("the stack is not balanced");
    lua_gc(L, LUA_GCCOLLECT, 0);  // the references' and arrays' userdata go before their vault
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::fuzz::AttribRuntime();
    State();
    if (const char* failure = corvalo::fuzz::RunVaultInput({data, size}, &ReadThroughLua)) Fail(failure);
    if (Attrib::Database::sThis) Fail("a database outlives its vault");
    return 0;
}
