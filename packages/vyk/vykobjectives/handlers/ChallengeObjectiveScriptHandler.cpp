#include "vykobjectives/handlers/ChallengeObjectiveScriptHandler.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaSandbox.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBinding.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/ValueTypes.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace Vyk::Challenge {

namespace {

constexpr char kWrapper[] = "function %s() \n%s\n end";
// Registry table: function name -> number of handlers whose chunk defined it.
constexpr char kUsersKey[] = "ObjectiveFunctionUsers";

struct tUsersChange {
    const char* mName;
    int32_t mDelta;
    int32_t mUsers;
};

// Runs under lua_cpcall: the table may have to grow.
int ChangeUsers(lua_State* L) {
    auto* change = static_cast<tUsersChange*>(lua_touserdata(L, 1));
    lua_getfield(L, LUA_REGISTRYINDEX, kUsersKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (change->mDelta <= 0) return 0;
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kUsersKey);
    }
    lua_getfield(L, -1, change->mName);
    int32_t users = int32_t(lua_tointeger(L, -1)) + change->mDelta;
    lua_pop(L, 1);
    if (users < 0) users = 0;
    if (users == 0) lua_pushnil(L);
    else lua_pushinteger(L, users);
    lua_setfield(L, -2, change->mName);
    if (users == 0 && change->mDelta < 0) {
        // Raw: a script's metatable on the globals runs no code here.
        lua_pushstring(L, change->mName);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    change->mUsers = users;
    return 0;
}

int32_t AdjustUsers(lua_State* L, const char* name, int32_t delta) {
    tUsersChange change{name, delta, 0};
    if (lua_cpcall(L, ChangeUsers, &change) != 0) {
        lua_pop(L, 1);
        return -1;
    }
    return change.mUsers;
}

}  // namespace

namespace ObjectiveUtils {

namespace {
tObjectiveClosureData* ActiveClosure(lua_State* L) {
    auto* slot = static_cast<void**>(Lua::Binding::GetClosureData(L, 1, nullptr));
    return slot ? static_cast<tObjectiveClosureData*>(*slot) : nullptr;
}
}  // namespace

cChallengeObjective* GetActiveObjective(lua_State* L) {
    tObjectiveClosureData* data = ActiveClosure(L);
    return data ? data->Objective : nullptr;
}
cChallengeObjectiveGroup* GetActiveObjectiveGroup(lua_State* L) {
    tObjectiveClosureData* data = ActiveClosure(L);
    return data ? data->ObjectiveGroup : nullptr;
}
bool IsHandlingObjectiveSequenceComplete(lua_State* L) {
    tObjectiveClosureData* data = ActiveClosure(L);
    return data && data->IsSequenceComplete;
}

}  // namespace ObjectiveUtils

cChallengeObjectiveScriptHandler::cChallengeObjectiveScriptHandler(ILuaStateHolder& holder, const tCompiledLua& source,
                                                                   uint64_t key, const char* namePart, int32_t index)
    : mLuaStateHolder(holder), SourceLuaScript(source) {
    // The key as 16 upper-case hex digits; snprintf cuts the name to 31 characters.
    std::snprintf(mFunctionName, sizeof mFunctionName, "h_%016" PRIX64 "_%s_%d", key, namePart ? namePart : "",
                  int(index));
}

cChallengeObjectiveScriptHandler::~cChallengeObjectiveScriptHandler() {
    if (lua_State* L = mLuaStateHolder.GetLuaState()) Detach(L);
    FreeBuffer();
}

void cChallengeObjectiveScriptHandler::FreeBuffer() {
    if (mAttachedBuffer) dizov::Free(mAttachedBuffer);
    mAttachedBuffer = nullptr;
}

void cChallengeObjectiveScriptHandler::Report(const char* what, const char* detail) {
    if (mReports) return;
    mReports = 1;
    OSReport("Objective script %s: %s%s%s\n", mFunctionName, what, detail && *detail ? ": " : "", detail ? detail : "");
}

void cChallengeObjectiveScriptHandler::Attach(lua_State* L) {
    if (mAttached || !L) return;
    const char* source = SourceLuaScript.SourceLua.get();
    if (!source || !*source) return;
    const size_t size = std::strlen(kWrapper) + std::strlen(source) + 33;
    mAttachedBuffer = new (dizov::kMemCategory_Challenge, "cChallengeObjectiveScriptHandler::AttachedBuffer", 0) char[size];
    if (!mAttachedBuffer) return;  // stays unattached: the next use tries again
    std::snprintf(mAttachedBuffer, size, kWrapper, mFunctionName, source);
    // A script that fails to load is not loaded again until the next heap reset.
    mAttached = true;
    const int top = lua_gettop(L);
    if (LoadBufferChunk(L, mAttachedBuffer, std::strlen(mAttachedBuffer), mFunctionName, false) != 0) {
        Report("does not load", lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    char error[256] = {};
    // The chunk only defines the function, but a source can close the wrapper early.
    const bool ran = LuaBudgetedCall(L, 0, 0, kInstructionBudget, error, sizeof error, false);
    lua_settop(L, top);
    if (!ran) {
        Report("failed while loading", error);
        return;
    }
    mCountedUser = AdjustUsers(L, mFunctionName, +1) > 0;
}

bool cChallengeObjectiveScriptHandler::ExecuteScript() {
    lua_State* L = mLuaStateHolder.GetLuaState();
    const char* source = SourceLuaScript.SourceLua.get();
    if (!L || !source || !*source) return false;  // no condition of this kind: nothing to report
    Attach(L);
    const int top = lua_gettop(L);
    lua_pushstring(L, mFunctionName);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        Report("has no function", nullptr);
        return false;
    }
    char error[256] = {};
    const bool ran = LuaBudgetedCall(L, 0, 1, kInstructionBudget, error, sizeof error, false);
    if (!ran) {
        lua_settop(L, top);
        Report("failed", error);
        return false;
    }
    const bool result = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return result;
}

void cChallengeObjectiveScriptHandler::Detach(lua_State* L) {
    if (!mAttached) return;
    if (L && mCountedUser) AdjustUsers(L, mFunctionName, -1);
    mCountedUser = false;
    FreeBuffer();
    mAttached = false;
}

void cChallengeObjectiveScriptHandler::NotifyCodeFlushed() {
    mAttached = false;
    mCountedUser = false;  // the counts went with the heap
    FreeBuffer();
}

int32_t cChallengeObjectiveScriptHandler::GetNameUsers(lua_State* L, const char* name) {
    if (!L || !name) return 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kUsersKey);
    int32_t users = 0;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        users = int32_t(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return users;
}

}  // namespace Vyk::Challenge
