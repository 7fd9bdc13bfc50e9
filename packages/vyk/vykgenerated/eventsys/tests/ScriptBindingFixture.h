#pragma once
// A challenge Lua state with the catalogue's post functions, the "Challenge" broadcaster on queue
// 4, and the challenge system around the state, installed on request.

#include <memory>
#include <string>

#include "challenge/ChallengeSystem.h"
#include "challenge/LuaPostOffice.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "luaState/LuaStateManager.h"

struct lua_State;

namespace binding_test {

// Starts the event system with the catalogue installed (once per process).
void EnsureEvents();

class ScriptState {
public:
    ScriptState();
    ~ScriptState();
    lua_State* L() const { return mSystem->LuaStateManager->GetLuaState(); }
    Vyk::cMessageLuaStateManager& Manager() { return *mSystem->LuaStateManager; }
    // Runs a chunk under a protected call; the error text, empty on success.
    std::string Run(const std::string& chunk);
    // Installs the challenge system of this state, so its post office's handlers deliver.
    ChallengeRuntime::cLuaPostOffice& StartChallengeSystem();

private:
    Vyk::cNoLuaBinding mUtility;
    std::unique_ptr<ChallengeRuntime::cChallengeSystem> mSystem;
};

}  // namespace binding_test
