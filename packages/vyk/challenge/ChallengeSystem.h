#pragma once
// The challenge system as the script bindings reach it: the singleton with its Lua state manager
// and post office. Until the challenge runtime lands, whoever runs the scripts (a test) fills the
// members and sets Instance; the bindings drop every message while Instance is null.

namespace Vyk { class cMessageLuaStateManager; }

namespace ChallengeRuntime {

class cLuaPostOffice;

class cChallengeSystem {
public:
    static cChallengeSystem* Instance;

    Vyk::cMessageLuaStateManager* LuaStateManager = nullptr;
    cLuaPostOffice* LuaPostOffice = nullptr;
    void* ActivityStateManager = nullptr;
};

}  // namespace ChallengeRuntime
