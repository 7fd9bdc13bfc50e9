#include "challenge/ChallengeSystem.h"

#include "challenge/ActivityStateManager.h"
#include "challenge/LuaPostOffice.h"
#include "luaState/LuaStateManager.h"

namespace ChallengeRuntime {

cChallengeSystem* cChallengeSystem::Instance = nullptr;

uint32_t cChallengeSystem::PoolSizeFor(uint32_t requested) {
    const float scaled = float(requested + 0x3000u) * 1.2f;
    const auto s = static_cast<uint32_t>(scaled);
    return s + 32 - (s % 32);
}

cChallengeSystem::cChallengeSystem(uint32_t requestedHeapSize, Vyk::ILuaStateUtility* utility) {
    Instance = this;
    LuaStateManager = new Vyk::cMessageLuaStateManager(PoolSizeFor(requestedHeapSize) * Vyk::kLuaHostScale, utility);
    LuaPostOffice = new cLuaPostOffice(LuaStateManager);
    ActivityStateManager = new cActivityStateManager();
}

cChallengeSystem::~cChallengeSystem() {
    delete ActivityStateManager;
    delete LuaPostOffice;
    delete LuaStateManager;
    ActivityStateManager = nullptr;
    LuaPostOffice = nullptr;
    LuaStateManager = nullptr;
    if (Instance == this) Instance = nullptr;
}

bool cChallengeSystem::Init(Vyk::ILuaStateUtility* utility) {
    return LuaStateManager->Init(utility) && LuaStateManager->TakeResetSnapshot();
}

Vyk::cMessageLuaStateManager* cChallengeSystem::GetLuaStateManager() {
    return Instance ? Instance->LuaStateManager : nullptr;
}

cLuaPostOffice* cChallengeSystem::GetLuaPostOffice() { return Instance ? Instance->LuaPostOffice : nullptr; }

}  // namespace ChallengeRuntime
