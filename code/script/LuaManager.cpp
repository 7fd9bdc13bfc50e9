#include "code/script/LuaManager.h"

#include "code/script/LuaAccessors.h"
#include "code/script/module/AIModule.h"
#include "code/script/module/ChallengeManagerModule.h"
#include "code/script/module/ChallengeModule.h"
#include "code/script/module/ChallengeReplayModule.h"
#include "code/script/module/ChallengeTimerModule.h"
#include "code/script/module/ChallengeSpeechModule.h"
#include "code/script/module/ContestModule.h"
#include "code/script/module/FrontEndModule.h"
#include "code/script/module/HUD2Module.h"
#include "code/script/module/HighlightReelModule.h"
#include "code/script/module/NISModule.h"
#include "code/script/module/ObjectivesModule.h"
#include "code/script/module/SmallModules.h"
#include "code/script/module/TrickModule.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"

#include <array>

namespace Lua {

namespace {
// In binding order; "HighlightReel" and "Objectives" follow with their managers.
constexpr std::array<ModuleEntry, 22> kModules{{
    {"AI", BindModuleAI},
    {"Challenge", BindModuleChallenge},
    {"ChallengeManager", BindModuleChallengeManager},
    {"ChallengeReplay", BindModuleChallengeReplay},
    {"ChallengeTimer", BindModuleChallengeTimer},
    {"Contest", BindModuleContest},
    {"FrontEnd", BindModuleFrontEnd},
    {"HUD2", BindModuleHUD2},
    {"NIS", BindModuleNIS},
    {"Online", BindModuleOnline},
    {"Pause", BindModulePause},
    {"Random", BindModuleRandom},
    {"Transition", BindModuleTransition},
    {"Trick", BindModuleTrick},
    {"Trigger", BindModuleTrigger},
    {"ChallengeAsset", BindModuleChallengeAsset},
    {"Race", BindModuleRace},
    {"SessionMarker", BindModuleSessionMarker},
    {"Time", BindModuleTime},
    {"ChallengeSpeech", BindModuleChallengeSpeech},
    {"CharacterManager", BindModuleCharacterManager},
    {"BalanceBoard", BindModuleBalanceBoard},
}};
}  // namespace

std::span<const ModuleEntry> sModuleList() { return kModules; }

void Manager::PerformLuaCBinding(lua_State* L, void** closureDataSlot) {
    for (const ModuleEntry& m : kModules) m.bind(L, closureDataSlot, nullptr);
    // The challenge system binds while it builds its sub-systems, so it need not be initialised.
    Vyk::Challenge::VykChallengeSystem* challenges = Vyk::Simulation::GetChallengeSystem();
    BindModuleHighlightReel(L, closureDataSlot, challenges ? challenges->HighlightReelManager : nullptr);
    // "Objectives" without a manager finds the challenge system's itself when called.
    BindModuleObjectives(L, closureDataSlot, challenges ? challenges->ObjectivesManager : nullptr);
}

int Manager::GetLuaAccessorBindingTable(Vyk::tLuaAccessorBinding** table) {
    if (table) *table = gLuaAccessorBindings;
    return int(kNumLuaAccessorBindings);
}

}  // namespace Lua
