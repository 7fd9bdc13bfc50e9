#include "ScriptBindingFixture.h"

#include <gtest/gtest.h>

#include "event/EventManager.h"
#include "eventsys/EventSys.h"
#include "vykgenerated/eventsys/Registry.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace binding_test {

void EnsureEvents() {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    ASSERT_TRUE(started);
}

ScriptState::ScriptState()
    : mManager(std::make_unique<Vyk::cMessageLuaStateManager>(Vyk::kChallengeLuaPoolSize, &mUtility)) {
    EXPECT_TRUE(mManager->Init(&mUtility));
}

ScriptState::~ScriptState() {
    if (ChallengeRuntime::cChallengeSystem::Instance == &mSystem) ChallengeRuntime::cChallengeSystem::Instance = nullptr;
    mPostOffice.reset();
}

std::string ScriptState::Run(const std::string& chunk) {
    lua_State* state = L();
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(state, 0, 0, 0) != 0) {
        std::string error = lua_isstring(state, -1) ? lua_tostring(state, -1) : "error";
        lua_pop(state, 1);
        return error.empty() ? "error" : error;
    }
    return {};
}

ChallengeRuntime::cLuaPostOffice& ScriptState::StartChallengeSystem() {
    if (!mPostOffice) mPostOffice = std::make_unique<ChallengeRuntime::cLuaPostOffice>(mManager.get());
    mSystem.LuaStateManager = mManager.get();
    mSystem.LuaPostOffice = mPostOffice.get();
    ChallengeRuntime::cChallengeSystem::Instance = &mSystem;
    return *mPostOffice;
}

}  // namespace binding_test
