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
#include "code/script/module/NISModule.h"
#include "code/script/module/ObjectivesModule.h"
#include "code/script/module/SmallModules.h"
#include "code/script/module/TrickModule.h"

#include <array>

namespace Lua {

namespace {
// In binding order; "HighlightReel" comes with the challenge sub-system. "Objectives" reaches
// the challenge system's objectives manager itself.
constexpr std::array<ModuleEntry, 23> kModules{{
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
    {"Objectives", BindModuleObjectives},
}};
}  // namespace

std::span<const ModuleEntry> sModuleList() { return kModules; }

void Manager::PerformLuaCBinding(lua_State* L, void** closureDataSlot) {
    for (const ModuleEntry& m : kModules) m.bind(L, closureDataSlot, nullptr);
    // "HighlightReel" with its manager comes with the challenge sub-system.
}

int Manager::GetLuaAccessorBindingTable(Vyk::tLuaAccessorBinding** table) {
    if (table) *table = gLuaAccessorBindings;
    return int(kNumLuaAccessorBindings);
}

}  // namespace Lua
