#include "code/script/module/SmallModules.h"

#include "code/assets/SkaterAssetManager.h"
#include "code/entity/SkaterManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "luabinding/LuaBinding.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"

extern "C" {
#include "lua.h"
}

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::BE::GameBackEnd;

// ---- "Random"

Vyk::Challenge::cChallengeStatus* Status() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->ChallengeStatus : nullptr;
}

int GetRandomNumber(lua_State* L) {
    Vyk::Challenge::cChallengeStatus* status = Status();
    return ResultInt(L, status ? status->GetRandomNumber(GetInt(L, 1)) : 0);
}

int GetRandomNumberRange(lua_State* L) {
    Vyk::Challenge::cChallengeStatus* status = Status();
    return ResultInt(L, status ? status->GetRandomNumberRange(GetInt(L, 1), GetInt(L, 2)) : 0);
}

int GetRandomFloatRange(lua_State* L) {
    Vyk::Challenge::cChallengeStatus* status = Status();
    return ResultFloat(L, status ? status->GetRandomNumberRange(GetFloat(L, 1), GetFloat(L, 2)) : 0.0f);
}

constexpr BIND kRandomModule[] = {
    {kBindFunction, "GetRandomNumber", GetRandomNumber, 0},
    {kBindFunction, "GetRandomNumberRange", GetRandomNumberRange, 0},
    {kBindFunction, "GetRandomFloatRange", GetRandomFloatRange, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "Trigger"

int ResetTriggerVolumeState(lua_State* L) {
    if (Vyk::cTriggerVolumeManager* triggers = GetTriggers()) triggers->ResetTriggerVolumeCollisionState(GetFloat(L, 1));
    return 0;
}

constexpr BIND kTriggerModule[] = {
    {kBindFunction, "ResetTriggerVolumeState", ResetTriggerVolumeState, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "SessionMarker"

int EnableUseMarker(lua_State* L) {
    cMsgEnableUseMarker message(GetBool(L, 1, true));
    Post(GetSimBroadcaster(), message);
    return 0;
}

int EnableSetMarker(lua_State* L) {
    cMsgEnableSetMarker message(GetBool(L, 1, true));
    Post(GetSimBroadcaster(), message);
    return 0;
}

constexpr BIND kSessionMarkerModule[] = {
    {kBindFunction, "EnableUseMarker", EnableUseMarker, 0},
    {kBindFunction, "EnableSetMarker", EnableSetMarker, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "CharacterManager"

cSkaterAssetManager* SkaterAssets() { return dizov::SingletonHolder<cSkaterAssetManager>::Get(); }

// Whether the skater loaded now is the player's: the same character and, for a created skater,
// the same profile's.
bool IsPlayersCharacterLoaded(const Vyk::BE::PlayersBackEnd& players, int32_t player) {
    const Vyk::BE::eCharacter ch = players.GetPlayerCharacter(player);
    if (ch != GameBackEnd::sGameInfo.character) return false;
    return ch != Vyk::BE::eCharacter_Custom || players.GetPlayerProfileNumber(player) == GameBackEnd::sGameInfo.currentCACNumber;
}

int UnloadCurrentCharacter(lua_State* L) {
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    cSkaterAssetManager* assets = SkaterAssets();
    if (!players || !assets || IsPlayersCharacterLoaded(*players, GetInt(L, 1))) return 0;
    assets->StopSkaterRendering();
    assets->UnloadSkaterSync();
    return 0;
}

int LoadPlayerCharacter(lua_State* L) {
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    if (!players) return 0;
    const int32_t player = GetInt(L, 1);
    if (IsPlayersCharacterLoaded(*players, player)) {
        if (Vyk::FE::OvoIntegration* ui = dizov::SingletonHolder<Vyk::FE::OvoIntegration>::Get())
            ui->CallFunction(Vyk::FE::eASCall_gblCharacterLoaded, false, 0, nullptr);
        return 0;
    }
    const Vyk::BE::eCharacter ch = players->GetPlayerCharacter(player);
    if (cSkaterAssetManager* assets = SkaterAssets()) assets->LoadSchemaFromCharacter(ch, true);
    if (GameBackEnd* game = GetGameBackEnd()) game->SetCharacterToLoad(ch);
    if (ch == Vyk::BE::eCharacter_Custom) GameBackEnd::sGameInfo.currentCACNumber = players->GetPlayerProfileNumber(player);
    return 0;
}

int SetAssetIDAndFlagRecreateSkater(lua_State*) {
    if (cSkaterAssetManager* assets = SkaterAssets()) assets->SetAssetIDAndFlagRecreateSkater(assets->GetSkaterAssetID());
    return 0;
}

int LoadPlayerCAC(lua_State* L) {
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    const int32_t player = GetInt(L, 1);
    if (!players || players->GetPlayerCharacter(player) != Vyk::BE::eCharacter_Custom) return ResultBool(L, false);
    const int32_t profile = players->GetPlayerProfileNumber(player);
    if (profile == GameBackEnd::sGameInfo.currentCACNumber) return ResultBool(L, false);
    Vyk::GameMemCardMan* memcard = dizov::SingletonHolder<Vyk::GameMemCardMan>::Get();
    if (!memcard) return ResultBool(L, false);
    memcard->LoadCACNumber(profile);
    return ResultBool(L, true);
}

int SetLoadingCharacterFlag(lua_State* L) {
    if (GameBackEnd* game = GetGameBackEnd()) game->mLoadingCharacter = GetBool(L, 1, false);
    return 0;
}

constexpr BIND kCharacterManagerModule[] = {
    {kBindFunction, "UnloadCurrentCharacter", UnloadCurrentCharacter, 0},
    {kBindFunction, "LoadPlayerCharacter", LoadPlayerCharacter, 0},
    {kBindFunction, "SetAssetIDAndFlagRecreateSkater", SetAssetIDAndFlagRecreateSkater, 0},
    {kBindFunction, "LoadPlayerCAC", LoadPlayerCAC, 0},
    {kBindFunction, "SetLoadingCharacterFlag", SetLoadingCharacterFlag, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "Online"

int GetLocalPlayerID(lua_State* L) {
    Vyk::SkaterManager* skaters = GetSkaters();
    return ResultInt(L, skaters ? skaters->GetLocalIndex() : 0);
}

constexpr BIND kOnlineModule[] = {
    {kBindFunction, "GetLocalPlayerID", GetLocalPlayerID, 0},
    {0, nullptr, nullptr, 0},
};

// ---- "Time"

int GetVisualGameTick(lua_State* L) {
    Vyk::Simulation* sim = GetSimulation();
    lua_pushnumber(L, lua_Number(sim ? sim->GetGameTick() : 0));
    return 1;
}

constexpr BIND kTimeModule[] = {
    {kBindFunction, "GetVisualGameTick", GetVisualGameTick, 0},
    {0, nullptr, nullptr, 0},
};

}  // namespace

void BindModuleRandom(lua_State* L, void** slot, void* manager) { BindModule(L, "Random", slot, manager, kRandomModule); }
void BindModuleTrigger(lua_State* L, void** slot, void* manager) { BindModule(L, "Trigger", slot, manager, kTriggerModule); }
void BindModuleSessionMarker(lua_State* L, void** slot, void* manager) {
    BindModule(L, "SessionMarker", slot, manager, kSessionMarkerModule);
}
void BindModuleCharacterManager(lua_State* L, void** slot, void* manager) {
    BindModule(L, "CharacterManager", slot, manager, kCharacterManagerModule);
}
void BindModuleOnline(lua_State* L, void** slot, void* manager) { BindModule(L, "Online", slot, manager, kOnlineModule); }
void BindModuleTime(lua_State* L, void** slot, void* manager) { BindModule(L, "Time", slot, manager, kTimeModule); }

}  // namespace Lua
