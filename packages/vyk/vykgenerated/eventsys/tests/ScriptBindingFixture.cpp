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
    : mSystem(std::make_unique<ChallengeRuntime::cChallengeSystem>(0x19000, &mUtility)) {
    // Not installed until asked for: until then the post office's handlers drop every message.
    ChallengeRuntime::cChallengeSystem::Instance = nullptr;
    EXPECT_TRUE(mSystem->LuaStateManager->Init(&mUtility));
}

ScriptState::~ScriptState() = default;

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
    ChallengeRuntime::cChallengeSystem::Instance = mSystem.get();
    return *mSystem->LuaPostOffice;
}

}  // namespace binding_test
