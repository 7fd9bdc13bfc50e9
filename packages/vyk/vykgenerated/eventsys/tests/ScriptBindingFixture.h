#pragma once
// A challenge Lua state with the catalogue's post functions, the "Challenge" broadcaster on queue
// 4, and (on request) the stand-in challenge system with its post office.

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
    lua_State* L() const { return mManager->GetLuaState(); }
    Vyk::cMessageLuaStateManager& Manager() { return *mManager; }
    // Runs a chunk under a protected call; the error text, empty on success.
    std::string Run(const std::string& chunk);
    // Makes the challenge system with a post office over this state and installs it.
    ChallengeRuntime::cLuaPostOffice& StartChallengeSystem();

private:
    Vyk::cNoLuaBinding mUtility;
    std::unique_ptr<Vyk::cMessageLuaStateManager> mManager;
    std::unique_ptr<ChallengeRuntime::cLuaPostOffice> mPostOffice;
    ChallengeRuntime::cChallengeSystem mSystem;
};

}  // namespace binding_test
