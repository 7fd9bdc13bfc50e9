#pragma once
// The root of the challenge script runtime: the Lua state every challenge state graph runs in,
// the post office that routes "Challenge" messages to the graphs, and the keeper of the graphs'
// saved variables. One instance at a time, reachable through Instance; the script bindings drop
// every message while there is none.

#include <cstdint>

namespace Vyk {
class cMessageLuaStateManager;
class ILuaStateUtility;
}  // namespace Vyk

namespace ChallengeRuntime {

class cLuaPostOffice;
class cActivityStateManager;

class cChallengeSystem {
public:
    static cChallengeSystem* Instance;

    // The pool for a requested heap size: (r + 0x3000) * 1.2 in single precision, then up to the
    // next multiple of 32 (a full 32 more when it is one already). 0x19000 gives 137632.
    static uint32_t PoolSizeFor(uint32_t requested);

    cChallengeSystem(uint32_t requestedHeapSize, Vyk::ILuaStateUtility* utility);
    ~cChallengeSystem();  // the activity state manager, the post office, the state manager
    cChallengeSystem(const cChallengeSystem&) = delete;
    cChallengeSystem& operator=(const cChallengeSystem&) = delete;

    // Builds and binds the state, then snapshots it so every reset returns to it; false when the
    // state could not be built or no snapshot could be kept.
    bool Init(Vyk::ILuaStateUtility* utility);

    static Vyk::cMessageLuaStateManager* GetLuaStateManager();
    static cLuaPostOffice* GetLuaPostOffice();

    Vyk::cMessageLuaStateManager* LuaStateManager = nullptr;
    cLuaPostOffice* LuaPostOffice = nullptr;
    cActivityStateManager* ActivityStateManager = nullptr;
};

}  // namespace ChallengeRuntime
