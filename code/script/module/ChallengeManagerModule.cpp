#include "code/script/module/ChallengeManagerModule.h"

#include <algorithm>

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "luabinding/LuaBinding.h"
#include "vykchallenge/ChallengeStatus.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Challenge::cChallengeStatus;
using Vyk::Challenge::SkaterInfo;

cChallengeStatus* Status() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->ChallengeStatus : nullptr;
}

// The entry of the player in argument 1; null for a player outside 0-3 or without a status.
SkaterInfo* Skater(lua_State* L) {
    cChallengeStatus* status = Status();
    return status ? status->Skater(GetInt(L, 1)) : nullptr;
}

// The challenge types whose ranks go by race time: RaceTime, RaceTrick, Point2PointRace,
// DeathRace, SpotRace, RaceTime_MP.
constexpr int32_t kRaceTypes[] = {13, 14, 32, 33, 34, 50};

bool IsRaceType(int32_t type) {
    for (int32_t race : kRaceTypes)
        if (race == type) return true;
    return false;
}

// The players back end's switch: the boolean is argument 1, the player argument 2.
template <void (Vyk::BE::PlayersBackEnd::*Set)(int32_t, bool)> int SetPlayerSwitch(lua_State* L) {
    const bool on = GetBool(L, 1);
    const int32_t player = GetInt(L, 2);
    if (Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd(); players && ValidPlayer(player)) (players->*Set)(player, on);
    return 0;
}

int GetSkaterCount(lua_State* L) {
    cChallengeStatus* status = Status();
    return ResultInt(L, status ? status->mNumSkater : 0);
}

int GetNumHumanSkaters(lua_State* L) {
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    return ResultInt(L, players ? players->GetNumPlayers() : 0);
}

int GetNumMultiplayerRounds(lua_State* L) {
    Vyk::BE::GameBackEnd* game = GetGameBackEnd();
    return ResultInt(L, game ? game->mMultiplayerRounds : 0);
}

int SetPlayerScore(lua_State* L) {
    cChallengeStatus* status = Status();
    const int32_t player = GetInt(L, 1);
    if (!status || !ValidPlayer(player)) return 0;
    status->SetSkaterScore(player, GetInt(L, 2));
    status->mRankingDF = 1;
    return 0;
}

int SetExpiringTimer(lua_State* L) {
    if (cChallengeStatus* status = Status()) status->mExpiringTimerID = GetInt(L, 1);
    return 0;
}

// The race course of the challenge's definition: start, check points (at most 38 taken) and finish
// by volume id, laps when looping, the penalty per missed gate.
Vyk::Challenge::ChallengeRaceCourse CourseOf(const ChallengeRuntime::cActivity& activity) {
    Vyk::Challenge::ChallengeRaceCourse course;
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    if (!data) return course;
    course.looping = bool(data->IsLooping());
    course.laps = int32_t(data->NumLaps());
    course.startLine = uint64_t(data->StartLine().VolumeID);
    course.finishLine = uint64_t(data->FinishLine().VolumeID);
    course.penaltyPerMissedGate = float(data->PenaltyPerMissedGate());
    course.numCheckPoints = int32_t(data->Num_CheckPoints());
    const int32_t taken = std::min(course.numCheckPoints, Vyk::Challenge::ChallengeRaceCourse::kMaxCheckPoints);
    for (int32_t i = 0; i < taken; ++i) {
        Vyk::Challenge::tTriggerVolumeInstanceID point{};
        if (data->CheckPoints(point, uint32_t(i))) course.checkPoints[i] = uint64_t(point.VolumeID);
    }
    course.numCheckPointBonusTimes = int32_t(std::min<uint32_t>(data->Num_CheckPointBonusTime(), 40));
    for (int32_t i = 0; i < course.numCheckPointBonusTimes; ++i) {
        be<float> bonus{0.0f};
        if (data->CheckPointBonusTime(bonus, uint32_t(i))) course.checkPointBonusTime[i] = float(bonus);
    }
    return course;
}

int SetupChallengeStatus(lua_State*) {
    cChallengeStatus* status = Status();
    if (!status) return 0;
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    const ChallengeRuntime::cActivity* main = GetChallenges()->ActivityManager->GetMainChallenge();
    const bool race = main && IsRaceType(main->GetChallengeType());
    status->SetupChallenge(players ? players->GetNumPlayers() : 1, race);
    status->mChallengeType = main ? main->GetChallengeType() : 0;
    if (const Vyk::SkaterManager* skaters = GetSkaters()) status->mLocalPlayerID = skaters->GetLocalSimIndex();
    if (race) status->SetupCourse(CourseOf(*main));
    return 0;
}

// A status operation without arguments.
template <void (cChallengeStatus::*Op)()> int StatusOp(lua_State*) {
    if (cChallengeStatus* status = Status()) (status->*Op)();
    return 0;
}

// A status operation on (player, number).
template <void (cChallengeStatus::*Op)(int32_t, int32_t)> int PlayerOp(lua_State* L) {
    if (cChallengeStatus* status = Status()) (status->*Op)(GetInt(L, 1), GetInt(L, 2));
    return 0;
}

// A field of the player's entry from argument 2.
template <int32_t SkaterInfo::*Field> int SetSkaterField(lua_State* L) {
    if (SkaterInfo* s = Skater(L)) s->*Field = GetInt(L, 2);
    return 0;
}

// The flag first, then the clock at this moment into the race time.
template <uint8_t SkaterInfo::*Flag> int MarkPlayerDone(lua_State* L) {
    if (SkaterInfo* s = Skater(L)) {
        s->*Flag = 1;
        s->mRaceTime = Status()->GetChallengeTime();
    }
    return 0;
}

int GetPlayerWon(lua_State* L) {
    cChallengeStatus* status = Status();
    return ResultInt(L, status ? status->mSkaterRanks[0] : 0);
}

int GetAllHumanFinished(lua_State* L) {
    cChallengeStatus* status = Status();
    return ResultBool(L, status && status->GetAllHumanFinished());
}

int SetCurrentRound(lua_State* L) {
    if (cChallengeStatus* status = Status()) status->mCurrentRound = GetInt(L, 1);
    return 0;
}

int SetLastGateTimeBonus(lua_State* L) {
    if (cChallengeStatus* status = Status()) status->mLastGateTimeBonus = GetFloat(L, 1);
    return 0;
}

int SetPlayer(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    if (!ValidPlayer(player)) return 0;
    cMsgSetPlayer message(player);
    Post(GetSimBroadcaster(), message);
    return 0;
}

int SpawnPlayer(lua_State* L) {
    if (GetBool(L, 1)) {
        cMsgSpawnPlayer message;
        Post(GetSimBroadcaster(), message);
    } else {
        cMsgUnspawnPlayer message;
        Post(GetSimBroadcaster(), message);
    }
    return 0;
}

int SwitchCamera(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    if (Vyk::SkaterManager* skaters = GetSkaters(); skaters && ValidPlayer(player)) skaters->SetLocalIndex(player);
    return 0;
}

int SetMultiplierActive(lua_State* L) {
    const bool active = GetBool(L, 1);
    const int32_t player = GetInt(L, 2);
    Vyk::BE::PlayersBackEnd* players = GetPlayersBackEnd();
    if (!players || !ValidPlayer(player)) return 0;
    players->SetMultiplierActive(player, active);
    Vyk::FE::FrontEndManager* fe = GetFrontEnd();
    auto* display = fe ? static_cast<Vyk::HUD::TrickDisplayHUD*>(fe->GetHUDManager()->GetComponent("TrickDisplayHUD")) : nullptr;
    if (display && display->IsLoaded()) display->SetMultiplierActive(active);
    return 0;
}

int GetEventType(lua_State* L) {
    Vyk::BE::GameBackEnd* game = GetGameBackEnd();
    return ResultInt(L, game ? int32_t(game->mEventType) : 0);
}

using Vyk::BE::PlayersBackEnd;

constexpr BIND kChallengeManagerModule[] = {
    {kBindFunction, "SetManualsAreConnectors", SetPlayerSwitch<&PlayersBackEnd::SetManualsAreConnectors>, 0},
    {kBindFunction, "SetResetSequence", SetPlayerSwitch<&PlayersBackEnd::SetResetSequence>, 0},
    {kBindFunction, "GetSkaterCount", GetSkaterCount, 0},
    {kBindFunction, "GetNumHumanSkaters", GetNumHumanSkaters, 0},
    {kBindFunction, "GetNumMultiplayerRounds", GetNumMultiplayerRounds, 0},
    {kBindFunction, "SetPlayerScore", SetPlayerScore, 0},
    {kBindFunction, "SetExpiringTimer", SetExpiringTimer, 0},
    {kBindFunction, "SetupChallengeStatus", SetupChallengeStatus, 0},
    {kBindFunction, "PurgeChallengeStatus", StatusOp<&cChallengeStatus::PurgeChallenge>, 0},
    {kBindFunction, "NotifyPlayerHitWayPoint", PlayerOp<&cChallengeStatus::PlayerHitWayPoint>, 0},
    {kBindFunction, "NotifyPlayerNextWayPoint", SetSkaterField<&SkaterInfo::mNextWayPoint>, 0},
    {kBindFunction, "NotifyNumMissedWayPoint", PlayerOp<&cChallengeStatus::PlayerMissedWayPoints>, 0},
    {kBindFunction, "NotifyLapFinished", SetSkaterField<&SkaterInfo::mLapsCompleted>, 0},
    {kBindFunction, "NotifyPlayerDNF", MarkPlayerDone<&SkaterInfo::mDNF>, 0},
    {kBindFunction, "NotifyPlayerDQF", MarkPlayerDone<&SkaterInfo::mDQF>, 0},
    {kBindFunction, "NotifyPlayerFinished", MarkPlayerDone<&SkaterInfo::mFinished>, 0},
    {kBindFunction, "ChallengeStart", StatusOp<&cChallengeStatus::ChallengeStart>, 0},
    {kBindFunction, "ChallengeResetProgress", StatusOp<&cChallengeStatus::ResetProgress>, 0},
    {kBindFunction, "ChallengeStop", StatusOp<&cChallengeStatus::ChallengeStop>, 0},
    {kBindFunction, "GetPlayerWon", GetPlayerWon, 0},
    {kBindFunction, "GetAllHumanFinished", GetAllHumanFinished, 0},
    {kBindFunction, "SetCurrentRound", SetCurrentRound, 0},
    {kBindFunction, "SetLastGateTimeBonus", SetLastGateTimeBonus, 0},
    {kBindFunction, "SetPlayer", SetPlayer, 0},
    {kBindFunction, "SpawnPlayer", SpawnPlayer, 0},
    {kBindFunction, "SwitchCamera", SwitchCamera, 0},
    {kBindFunction, "SetMultiplierActive", SetMultiplierActive, 0},
    {kBindFunction, "GetEventType", GetEventType, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeManagerModule) / sizeof(kChallengeManagerModule[0]) == 29);  // 28 functions, the end

}  // namespace

void BindModuleChallengeManager(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "ChallengeManager", closureDataSlot, manager, kChallengeManagerModule);
}

}  // namespace Lua
