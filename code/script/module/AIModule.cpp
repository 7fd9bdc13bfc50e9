#include "code/script/module/AIModule.h"

#include "AttribSys/runtime/Key.h"
#include "activity/Activity.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/sim/Simulation.h"
#include "code/sim/world/SimWorld.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "locations/LocationManager.h"
#include "luabinding/LuaBinding.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/AttribSysUtils.h"
#include "vykbreadcrumb/BreadCrumbManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykgenerated/eventsys/Messages.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Challenge::tLocationID;
using Matrix = Vyk::LocationMatrix;

constexpr float kGroundProbeDepth = 50000.0f;  // how far below a spawn point the ground is looked for
constexpr float kCrumbLift = 0.5f;             // the crumb sits this far above the ground

Vyk::cLocationManager* Locations() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetLocationManager() : nullptr;
}

const char* NameOf(const tLocationID& location) { return location.LocationName.get(); }

// Makes the location the active one, as a challenge start does (not moved to its first spawn).
void Activate(const tLocationID* location) {
    Vyk::Simulation* sim = GetSimulation();
    Vyk::cLocationManager* locations = Locations();
    if (!location || !locations || !sim->GetAssetManager()) return;
    locations->SetActiveLocation(NameOf(*location), *sim->GetAssetManager(), false);
}

// The location at `index`, else a checked location at `fallback` (a light userdata the script
// passes there).
const tLocationID* LocationOrFallback(lua_State* L, int index, int fallback) {
    const tLocationID* location = GetLocationArg(L, index);
    return location ? location : GetLocationArg(L, fallback);
}

Vyk::Actor* FindActor(int32_t player) {
    Vyk::SkaterManager* skaters = GetSkaters();
    return skaters && ValidPlayer(player) ? skaters->FindByIndex(player) : nullptr;
}

void ClearTeleportWait() {
    Vyk::BE::GameBackEnd* game = GetGameBackEnd();
    if (game && game->mWaitForSkaterTeleport) game->SetWaitForSkaterTeleport(false);
}

void PostTeleport(const Matrix& spawn) {
    cMsgTeleport teleport(spawn);
    Post(GetSimBroadcaster(), teleport);
}

void PostSessionMarker(const Matrix& spawn, const Vyk::Actor& actor) {
    cMsgSetSessionMarker marker(spawn, actor.GetLastSetFootForward());
    Post(GetSimBroadcaster(), marker);
}

void PostPin(bool pin) {
    cMsgPinPlayer message(pin);
    Post(GetSimBroadcaster(), message);
}

int StreamTeleportLocalPlayer(lua_State* L) {
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    const int32_t active = players ? players->mActivePlayerIndex : 0;
    Vyk::Actor* actor = FindActor(active);
    const tLocationID* location = GetLocationArg(L, 1);
    Vyk::cLocationManager* locations = Locations();
    // An unknown location would leave no location active, so nothing moves.
    if (!actor || !location || !locations) return 0;
    Activate(location);
    const Matrix spawn = locations->GetSpawnLocation(GetInt(L, 2, active));
    if (GetBool(L, 3, false)) PostSessionMarker(spawn, *actor);
    return 0;
}

int ResetPlayersPosition(lua_State* L) {
    Vyk::cLocationManager* locations = Locations();
    if (!locations) return 0;
    Activate(LocationOrFallback(L, 1, 2));
    for (int32_t i = 0; i < kMaxPlayers; ++i) {
        const Matrix spawn = locations->GetSpawnLocation(i);
        if (FindActor(i)) PostTeleport(spawn);
    }
    return 0;
}

int ForceStop(lua_State* L) {
    PostPin(GetBool(L, 1));
    return 0;
}

// The spawn transform with its position moved onto the ground below it, raised by the lift; the
// spawn itself when there is no world or no ground.
Matrix GroundedCrumb(const Matrix& spawn) {
    Vyk::Simulation* sim = GetSimulation();
    Vyk::SimWorld* world = sim ? sim->GetSimWorld() : nullptr;
    const Vyk::Physics::IIsland* island = world ? world->GetIsland() : nullptr;
    Matrix crumb = spawn;
    Vyk::Physics::PhysicsUtility::CollTestResult hit;
    const Vyk::Physics::PhysicsUtility::Vector3 start = spawn.wAxis;
    const Vyk::Physics::PhysicsUtility::Vector3 end = start + Vyk::Physics::PhysicsUtility::Vector3{0.0f, -kGroundProbeDepth, 0.0f};
    if (island && Vyk::Physics::PhysicsUtility::LineWorldCollisionTest(start, end, *island, &hit))
        crumb.wAxis = hit.mPosition + Vyk::Physics::PhysicsUtility::Vector3{0.0f, kCrumbLift, 0.0f};
    return crumb;
}

int RepositionAI(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    Vyk::Actor* actor = FindActor(player);
    Vyk::cLocationManager* locations = Locations();
    if (!locations) return 0;
    Activate(LocationOrFallback(L, 2, 4));
    const Matrix spawn = locations->GetSpawnLocation(GetInt(L, 3, player));
    PostTeleport(spawn);
    if (actor && GetBool(L, 4, false)) PostSessionMarker(spawn, *actor);
    ClearTeleportWait();
    // Without an actor there are no crumbs to ground.
    Vyk::Skater::BreadCrumbManager* crumbs = actor ? actor->GetBreadCrumbSystem() : nullptr;
    if (!crumbs) return 0;
    crumbs->ClearBreadCrumbs();
    crumbs->DropBreadCrumb(GroundedCrumb(spawn));
    return 0;
}

int PinAI(lua_State*) {
    PostPin(true);
    return 0;
}

int UnpinAI(lua_State*) {
    PostPin(false);
    ClearTeleportWait();
    return 0;
}

int GetCharacterName(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    const char* name = "";
    if (Vyk::BE::GameBackEnd::sGameInfo.gameMode == Vyk::BE::GM_Career) {
        if (Vyk::BE::ProfileBackEnd* profile = GetProfileBackEnd()) name = profile->GetCareerNickName(Vyk::BE::kCurrentProfile);
    } else if (Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd()) {
        name = players->GetPlayerName(player - 1);
    }
    PushString(L, name ? name : "");
    return 1;
}

int GetIfSkaterIsRegularStance(lua_State* L) {
    const Vyk::Actor* actor = FindActor(GetInt(L, 1));
    return ResultBool(L, !actor || actor->GetNaturalStance() == Vyk::Skater::REGULAR);
}

int SpawnSkaterRegular(lua_State* L) {
    Vyk::Actor* actor = FindActor(GetInt(L, 1));
    if (!actor) return 0;
    const Vyk::Skater::FootForward foot = GetBool(L, 2) ? Vyk::Skater::FOOTFORWARD_LEFT : Vyk::Skater::FOOTFORWARD_RIGHT;
    if (actor->GetAIController()) {
        actor->SpawnFootForwardStance(foot);
    } else {
        cMsgSetSpawnStance stance(foot);
        Post(GetSimBroadcaster(), stance);
    }
    return 0;
}

// The profile name of the current activity's competitor `index`; null past its competitors.
const char* CompetitorName(lua_State* L, int32_t index) {
    const ChallengeRuntime::cActivity* activity = GetCurrentActivity(L);
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    if (!data || index < 0 || uint32_t(index) >= data->Num_Competitors()) return nullptr;
    const auto* competitor = static_cast<const Vyk::Challenge::tCompetitorInfo*>(
        data->GetAttributePointer(Attrib::Gen::challenges::Keys::Competitors, uint32_t(index)));
    return competitor ? competitor->ProfileName.get() : nullptr;
}

int GetAIRaceTalent(lua_State* L) {
    const char* name = CompetitorName(L, GetInt(L, 1));
    const bool max = GetBool(L, 2);
    uint64_t match = 0;
    if (name) {
        AttribSysUtils::KeyVector keys;
        AttribSysUtils::GetLeafCollections(Attrib::Gen::ai_characters::kClassKey, Attrib::StringToKey("default"), keys);
        for (uint64_t key : keys) {
            const Attrib::Gen::ai_characters profile(key, 0);
            const char* profileName = profile.ProfileName().get();
            if (profileName && std::strcmp(profileName, name) == 0) match = key;  // the last one wins
        }
    }
    be<float> talent{0.0f};
    if (match) {
        const Attrib::Gen::ai_characters profile(match, 0);
        if (max) {
            profile.Race_Score_Max(talent);
        } else {
            profile.Race_Score_Min(talent);
        }
    }
    return ResultFloat(L, float(talent));
}

int IsValidLocation(lua_State* L) { return ResultBool(L, GetLocationArg(L, 1) != nullptr); }

constexpr BIND kAIModule[] = {
    {kBindFunction, "StreamTeleportLocalPlayer", StreamTeleportLocalPlayer, 0},
    {kBindFunction, "ResetPlayersPosition", ResetPlayersPosition, 0},
    {kBindFunction, "ForceLocalPlayerStop", ForceStop, 0},
    {kBindFunction, "ForceLocalPlayerAndAIStop", ForceStop, 0},
    {kBindFunction, "RepositionAI", RepositionAI, 0},
    {kBindFunction, "PinAI", PinAI, 0},
    {kBindFunction, "UnpinAI", UnpinAI, 0},
    {kBindFunction, "GetCharacterName", GetCharacterName, 0},
    {kBindFunction, "GetIfSkaterIsRegularStance", GetIfSkaterIsRegularStance, 0},
    {kBindFunction, "SpawnSkaterRegular", SpawnSkaterRegular, 0},
    {kBindFunction, "GetAIRaceTalent", GetAIRaceTalent, 0},
    {kBindFunction, "IsValidLocation", IsValidLocation, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kAIModule) / sizeof(kAIModule[0]) == 13);

}  // namespace

void BindModuleAI(lua_State* L, void** closureDataSlot, void* manager) { BindModule(L, "AI", closureDataSlot, manager, kAIModule); }

}  // namespace Lua
