#include "code/script/module/ChallengeModule.h"

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/PresentationSingletons.h"
#include "code/script/module/ModuleSupport.h"
#include "code/sim/NISManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luabinding/LuaBinding.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using ChallengeRuntime::cActivity;
using Vyk::Challenge::cVisualIndicatorManager;
using Vyk::Challenge::VykChallengeSystem;

// eChallengeFlow
constexpr int32_t kFlowExit = 0;
constexpr int32_t kFlowKill = 4;
constexpr int32_t kFlowCount = 5;
constexpr float kNoTimeYet = 999999.0f;  // a lower-is-better best of 0.0 means no time was set

constexpr char kOutOfTimeLoop[] = "ui_x_sec_left_loop";
constexpr char kHoMLoop[] = "ui_medical_bill_loop";

int FillObjectiveFlow(lua_State* L) {
    static constexpr EnumName k[] = {{"AllAtStart", 0}, {"Sequenced", 1}, {"AllTogether", 2}};
    return FillEnum(L, k);
}
int FillChallengeFlow(lua_State* L) {
    static constexpr EnumName k[] = {{"Exit", 0}, {"Restart", 1}, {"Win", 2}, {"Lose", 3}, {"Kill", 4}};
    return FillEnum(L, k);
}
int FillChallengePath(lua_State* L) {
    static constexpr EnumName k[] = {{"Hero", 0}, {"AntiHero", 1}, {"ProgressionFree", 2}};
    return FillEnum(L, k);
}
int FillTrainStationType(lua_State* L) {
    static constexpr EnumName k[] = {{"Dist_Financial_Upper", 0}, {"Dist_Financial_Lower", 1}, {"Dist_Urban_Res_Upper", 2},
                                 {"Dist_Urban_Res_Lower", 3}, {"Dist_Suburbs_Upper", 4},   {"Dist_Suburbs_Middle", 5},
                                 {"Dist_Suburbs_Lower", 6},   {"Dist_Oldtown_Upper", 7},   {"Dist_Oldtown_Middle", 8},
                                 {"Dist_Oldtown_Lower", 9},   {"Dist_Industrial", 10}};
    return FillEnum(L, k);
}
int FillDozozShopType(lua_State* L) {
    static constexpr EnumName k[] = {{"Hero", 0}, {"AntiHero", 1}, {"Ramsko", 2}};
    return FillEnum(L, k);
}
int FillTeleporterType(lua_State* L) {
    static constexpr EnumName k[] = {{"ElevatorUp", 0}, {"ElevatorDown", 1}, {"TellonEntry", 2}, {"TellonExit", 3},
                                 {"FerroEntry", 4}, {"FerroExit", 5},    {"Pro2Taxi", 6}};
    return FillEnum(L, k);
}
int FillProChallengeType(lua_State* L) {
    static constexpr EnumName k[] = {{"Goal01_BeatABD", 0},         {"Goal02_GrindDist", 1},      {"Goal03_JumpGap", 2},
                                 {"Goal04_TrickInSpot", 3},     {"Goal05_BeatABDSecurity", 4}, {"Goal06_LineTimerSpots", 5},
                                 {"Goal07_TrickPattern", 6},    {"Goal08_LineTimerXSpots", 7}};
    return FillEnum(L, k);
}
int FillChallengeIndicators(lua_State* L) {
    static constexpr EnumName k[] = {{"None", 0},          {"Signup_Mazzo", 1},   {"Signup_Tovan", 2},  {"Signup_Tutorial", 3},
                                 {"Obstacle", 4},      {"RaceNextGate", 5},   {"RaceGates", 6},     {"RaceFinish", 7},
                                 {"SpotNextGates", 8}, {"SpotGates", 9},      {"SpotFinish", 10},   {"ChallengeBoundary", 11},
                                 {"FollowMeTarget", 12}, {"Teleporter", 13},  {"PinchPoint", 14}};
    return FillEnum(L, k);
}
int FillChallengeMap(lua_State* L) {
    static constexpr EnumName k[] = {{"Suburbs", 2},  {"OrlimarMountain", 3}, {"Pool_Olympic1", 4}, {"Velmar", 5},   {"Barcelona", 6},
                                 {"Commcenter", 7}, {"DIY", 8},           {"Library", 9},       {"London", 10},  {"Matrix", 11},
                                 {"Megapark", 12}, {"Paris", 13},         {"Ferro", 14},        {"PlayGround", 15},
                                 {"Schoolyard", 16}, {"Spillway", 17},    {"Tellon", 18},       {"Shanghai", 19}, {"Vuz", 20}};
    return FillEnum(L, k);
}

cVisualIndicatorManager* Indicators() {
    VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->VisualIndicatorManager : nullptr;
}

// Whether `score` beats `best`; equal counts as better when lower is better.
bool Beats(float score, float best, bool lowerIsBetter) { return lowerIsBetter ? !(score > best) : score > best; }

int CompleteChallenge(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    VykChallengeSystem* challenges = GetChallenges();
    if (!activity || !challenges) return 0;
    const int32_t flow = GetInt(L, 2, kFlowCount);
    const bool lowerIsBetter = GetBool(L, 3, false);
    cProgressionManager& progression = challenges->GetProgressionManager();
    if (flow == kFlowKill) {
        const cActivity* main = challenges->ActivityManager->GetMainChallenge();
        const int32_t index = progression.FindIndex(main ? main->GetName() : nullptr);
        Vyk::BE::ProfileBackEnd* profile = GetProfileBackEnd();
        if (ValidBestScoreIndex(index, "Challenge.CompleteChallenge") && profile) {
            const float current = challenges->ObjectivesManager->GetCurrentPointsScore(*activity);
            if (Beats(current, profile->GetBestScores(index), lowerIsBetter)) profile->SetBestScores(index, current);
        }
    }
    challenges->ActivityManager->CompleteChallenge(activity);
    if (flow != kFlowExit) {
        progression.CloseChallenge(activity->GetName(), flow);
    } else {
        challenges->ActivityManager->ReevaluatePrereqActivities(challenges->GetSimBroadcaster());
    }
    return 0;
}

int CompleteMPChallenge(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    if (VykChallengeSystem* challenges = GetChallenges(); activity && challenges)
        challenges->ActivityManager->CompleteChallenge(activity);
    return 0;
}

int IncNumMPChallengePlayed(lua_State* L) {
    cProgressionManager* progression = GetProgression();
    return ResultBool(L, progression && progression->CheckForMultiplayerUnlocks(GetBool(L, 1, false)));
}

zt::IResourceAllocator* ChallengeAllocator() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Challenge);
}

int CreateTemporaryTriggerGroup(lua_State* L) {
    Vyk::cTriggerVolumeManager* triggers = GetTriggers();
    const char* name = GetString(L, 1);
    Vyk::cTriggerVolumeTemporaryGroup* group = triggers ? triggers->CreateTemporaryGroup(name ? name : "", ChallengeAllocator()) : nullptr;
    if (group) {
        PushData(L, group);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int DestroyTemporaryTriggerGroup(lua_State* L) {
    if (Vyk::cTriggerVolumeTemporaryGroup* group = GetGroupArg(L, 1)) GetTriggers()->DestroyTemporaryGroup(group, ChallengeAllocator());
    return 0;
}

int AddTriggerVolumeToGroup(lua_State* L) {
    if (Vyk::cTriggerVolumeTemporaryGroup* group = GetGroupArg(L, 1)) GetTriggers()->AddTriggerVolumeToGroup(group, GetFloat(L, 2));
    return 0;
}

int RemoveTriggerVolumeFromGroup(lua_State* L) {
    if (Vyk::cTriggerVolumeTemporaryGroup* group = GetGroupArg(L, 1))
        GetTriggers()->RemoveTriggerVolumeFromGroup(group, GetFloat(L, 2));
    return 0;
}

int PostNewABD(lua_State*) { return 0; }

int CheckIfCheatEnabled(lua_State* L) { return ResultInt(L, VykChallengeSystem::IsChallengeCheatEnabled() ? 1 : 0); }

int AddVisualIndicator(lua_State* L) {
    const Vyk::Challenge::tVisualEditorData* data = GetEditorDataArg(L, 1);
    if (cVisualIndicatorManager* indicators = Indicators(); data && indicators) indicators->AddVisualIndicator(*data);
    return 0;
}

int RemoveVisualIndicator(lua_State* L) {
    const Vyk::Challenge::tVisualEditorData* data = GetEditorDataArg(L, 1);
    if (cVisualIndicatorManager* indicators = Indicators(); data && indicators) indicators->RemoveVisualIndicator(*data);
    return 0;
}

int SetLocationVisual(lua_State* L) {
    const Vyk::Challenge::tLocationID* location = GetLocationArg(L, 1);
    cVisualIndicatorManager* indicators = Indicators();
    if (!location || !indicators) return 0;
    const int32_t indicator = GetInt(L, 2, 0);
    if (indicator == 0) {
        indicators->RemoveIndicator(*location);
    } else {
        indicators->AddIndicator(*location, indicator);
    }
    return 0;
}

// The trigger's marker, with the gate number read from `gateIndex` (0: none).
int SetTriggerMarker(lua_State* L, int gateIndex) {
    cVisualIndicatorManager* indicators = Indicators();
    if (!indicators) return 0;
    const float id = GetFloat(L, 1);
    const int32_t indicator = GetInt(L, 2, 0);
    if (indicator == 0) {
        indicators->RemoveIndicator(id);
    } else {
        indicators->AddIndicator(id, indicator, gateIndex ? GetInt(L, gateIndex, 0) : 0);
    }
    return 0;
}
int SetTriggerVisual(lua_State* L) { return SetTriggerMarker(L, 0); }
int SetRaceGateVisual(lua_State* L) { return SetTriggerMarker(L, 3); }

int ClearVisualIndicatorsByType(lua_State* L) {
    const int32_t indicator = GetInt(L, 1, 0);
    if (cVisualIndicatorManager* indicators = Indicators(); indicators && indicator != 0) indicators->ClearByType(indicator);
    return 0;
}

int SetAllChallengeVisualIndicators(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    if (cVisualIndicatorManager* indicators = Indicators(); activity && indicators) indicators->AddChallengeIndicators(*activity);
    return 0;
}

int RemoveAllChallengeVisualIndicators(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    if (cVisualIndicatorManager* indicators = Indicators(); activity && indicators)
        indicators->RemoveChallengeIndicators(*activity);
    return 0;
}

// The n-th (1-based) marker of the activity's challenge data; n below 1 or past the entries
// names none.
const Vyk::Challenge::tVisualEditorData* ChallengeMarker(lua_State* L) {
    const cActivity* activity = GetActivityArg(L, 1);
    const Attrib::Gen::challenges* data = activity ? activity->GetChallengeData() : nullptr;
    const int32_t n = GetInt(L, 2);
    if (!data || n < 1 || uint32_t(n) > data->Num_VisualIndicators()) return nullptr;
    return static_cast<const Vyk::Challenge::tVisualEditorData*>(
        data->GetAttributePointer(Attrib::Gen::challenges::Keys::VisualIndicators, uint32_t(n - 1)));
}

int SetChallengeVisualIndicatorByIndex(lua_State* L) {
    const Vyk::Challenge::tVisualEditorData* entry = ChallengeMarker(L);
    if (cVisualIndicatorManager* indicators = Indicators(); entry && indicators) indicators->AddVisualIndicator(*entry);
    return 0;
}

int RemoveChallengeVisualIndicatorByIndex(lua_State* L) {
    const Vyk::Challenge::tVisualEditorData* entry = ChallengeMarker(L);
    if (cVisualIndicatorManager* indicators = Indicators(); entry && indicators) indicators->RemoveVisualIndicator(*entry);
    return 0;
}

int ResetChallengeSessionMarker(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    if (!ValidPlayer(player)) return 0;
    cMsgSetMarker message(player);
    Post(GetSimBroadcaster(), message);
    return 0;
}

int SetNewSessionMarker(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    Vyk::SkaterManager* skaters = GetSkaters();
    const Vyk::Actor* actor = skaters && ValidPlayer(player) ? skaters->FindByIndex(player) : nullptr;
    if (!actor) return 0;
    cMsgSetSessionMarker message(actor->CalcRespawnTransform(), actor->GetFootForwardWithFakie());
    Post(GetSimBroadcaster(), message);
    return 0;
}

int IsNewHighscore(lua_State* L) {
    const float score = GetFloat(L, 1);
    const char* name = GetString(L, 2);
    const bool lowerIsBetter = GetBool(L, 3);
    cProgressionManager* progression = GetProgression();
    Vyk::BE::ProfileBackEnd* profile = GetProfileBackEnd();
    if (!progression || !profile) return ResultBool(L, false);
    const int32_t index = progression->FindIndex(name);
    if (!ValidBestScoreIndex(index, "Challenge.IsNewHighscore")) return ResultBool(L, false);
    float best = profile->GetBestScores(index);
    if (best == 0.0f && lowerIsBetter) best = kNoTimeYet;
    const bool isNew = Beats(score, best, lowerIsBetter);
    if (isNew) profile->SetBestScores(index, score);
    return ResultBool(L, isNew);
}

int SetOOB(lua_State* L) {
    const bool outOfBounds = GetBool(L, 1);
    cMsgOutOfBounds state(outOfBounds);
    Post(GetChallengeBroadcaster(), state);
    Vyk::BE::GameBackEnd* game = GetGameBackEnd();
    if (outOfBounds) {
        cMsgOutOfBoundsEffect effect;
        Post(GetPresentationBroadcaster(), effect);
        StartLoopingSound(kOutOfTimeLoop);
    } else {
        cMsgOutOfBoundsEffectOver effect;
        Post(GetPresentationBroadcaster(), effect);
        StopLoopingSound(kOutOfTimeLoop);
    }
    if (game) game->mOutOfBound = outOfBounds;
    return 0;
}

int OnFinalChallengeComplete(lua_State*) {
    if (Vyk::EndgameManager* endgame = GetEndgame()) endgame->SetEndgameState(Vyk::EndgameManager::ENDGAME_STATE_CREDITS_START_ROLL);
    return 0;
}

int SetObjectivesHighscore(lua_State* L) {
    cActivity* activity = GetActivityArg(L, 1);
    VykChallengeSystem* challenges = GetChallenges();
    Vyk::BE::ProfileBackEnd* profile = GetProfileBackEnd();
    if (!activity || !challenges || !profile) return 0;
    const int32_t index = challenges->GetProgressionManager().FindIndex(activity->GetUniqueID());
    if (ValidBestScoreIndex(index, "Challenge.SetObjectivesHighscore"))
        challenges->ObjectivesManager->SetObjectivesHighscore(*activity, profile->GetBestScores(index));
    return 0;
}

int NotifyNewWipeout(lua_State*) {
    if (Vyk::BE::WipeoutBackEnd* wipeout = GetWipeoutBackEnd()) wipeout->mPreviousWipeoutScore = 0;
    return 0;
}

int PlayHoMNewScoreSound(lua_State* L) {
    if (Vyk::BE::WipeoutBackEnd* wipeout = GetWipeoutBackEnd()) wipeout->PlayHoMSound(GetInt(L, 1, Vyk::BE::WipeoutBackEnd::kNoScore));
    return 0;
}

int PlayHoMSoundOut(lua_State*) {
    PlayFrontEndSound("ui_medical_bill_out");
    return 0;
}
int PlayHoMLoopingSound(lua_State*) {
    StartLoopingSound(kHoMLoop);
    return 0;
}
int StopHoMLoopingSound(lua_State*) {
    StopLoopingSound(kHoMLoop);
    return 0;
}
int PlayGatePassedSound(lua_State*) {
    PlayFrontEndSound("ui_gate_pass");
    return 0;
}
int PlayElectricWooshSound(lua_State*) {
    PlayFrontEndSound("gen_electric_woosh");
    return 0;
}

int SetOutOfTime(lua_State* L) {
    const bool outOfTime = GetBool(L, 1, false);
    if (outOfTime) {
        StartLoopingSound(kOutOfTimeLoop);
    } else {
        StopLoopingSound(kOutOfTimeLoop);
    }
    if (Vyk::BE::GameBackEnd* game = GetGameBackEnd()) game->mOutOfTime = outOfTime;
    return 0;
}

int PlayOutOfTimeSound(lua_State*) {
    PlayFrontEndSound("ui_time_up");
    return 0;
}

int SetPlayingHighlightReelFlag(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS()) nis->SetPlayingHighlightReel(GetBool(L, 1, false));
    return 0;
}

// A flag of the game back end from argument 1 (default false).
template <bool Vyk::BE::GameBackEnd::*Flag> int SetGameFlag(lua_State* L) {
    if (Vyk::BE::GameBackEnd* game = GetGameBackEnd()) game->*Flag = GetBool(L, 1, false);
    return 0;
}

int ShowTimerHud(lua_State* L) {
    if (Vyk::FE::FrontEndManager* fe = GetFrontEnd()) fe->mTimerHudVisible = GetBool(L, 1, true);
    return 0;
}

using Vyk::BE::GameBackEnd;

constexpr BIND kChallengeModule[] = {
    {kBindEnum, "eObjectiveFlow", FillObjectiveFlow, 0},
    {kBindEnum, "eChallengeFlow", FillChallengeFlow, 0},
    {kBindEnum, "eChallengeTypes", FillChallengeTypes, 0},
    {kBindEnum, "eChallengePath", FillChallengePath, 0},
    {kBindEnum, "eTrainStationType", FillTrainStationType, 0},
    {kBindEnum, "eDozozShopType", FillDozozShopType, 0},
    {kBindEnum, "eVykHUDTeleporterType", FillTeleporterType, 0},
    {kBindEnum, "eProChallengeType", FillProChallengeType, 0},
    {kBindEnum, "eChallengeIndicators", FillChallengeIndicators, 0},
    {kBindEnum, "eChallengeMap", FillChallengeMap, 0},
    {kBindFunction, "CompleteChallenge", CompleteChallenge, 0},
    {kBindFunction, "CompleteMPChallenge", CompleteMPChallenge, 0},
    {kBindFunction, "IncNumMPChallengePlayed", IncNumMPChallengePlayed, 0},
    {kBindFunction, "CreateTemporaryTriggerGroup", CreateTemporaryTriggerGroup, 0},
    {kBindFunction, "DestroyTemporaryTriggerGroup", DestroyTemporaryTriggerGroup, 0},
    {kBindFunction, "AddTriggerVolumeToGroup", AddTriggerVolumeToGroup, 0},
    {kBindFunction, "RemoveTriggerVolumeFromGroup", RemoveTriggerVolumeFromGroup, 0},
    {kBindFunction, "PostNewABD", PostNewABD, 0},
    {kBindFunction, "CheckIfCheatEnabled", CheckIfCheatEnabled, 0},
    {kBindFunction, "AddVisualIndicator", AddVisualIndicator, 0},
    {kBindFunction, "RemoveVisualIndicator", RemoveVisualIndicator, 0},
    {kBindFunction, "SetLocationVisual", SetLocationVisual, 0},
    {kBindFunction, "SetTriggerVisual", SetTriggerVisual, 0},
    {kBindFunction, "SetRaceGateVisual", SetRaceGateVisual, 0},
    {kBindFunction, "ClearVisualIndicatorsByType", ClearVisualIndicatorsByType, 0},
    {kBindFunction, "SetAllChallengeVisualIndicators", SetAllChallengeVisualIndicators, 0},
    {kBindFunction, "RemoveAllChallengeVisualIndicators", RemoveAllChallengeVisualIndicators, 0},
    {kBindFunction, "SetChallengeVisualIndicatorByIndex", SetChallengeVisualIndicatorByIndex, 0},
    {kBindFunction, "RemoveChallengeVisualIndicatorByIndex", RemoveChallengeVisualIndicatorByIndex, 0},
    {kBindFunction, "ResetChallengeSessionMarker", ResetChallengeSessionMarker, 0},
    {kBindFunction, "SetNewSessionMarker", SetNewSessionMarker, 0},
    {kBindFunction, "IsNewHighscore", IsNewHighscore, 0},
    {kBindFunction, "SetOOB", SetOOB, 0},
    {kBindFunction, "OnFinalChallengeComplete", OnFinalChallengeComplete, 0},
    {kBindFunction, "SetObjectivesHighscore", SetObjectivesHighscore, 0},
    {kBindFunction, "NotifyNewWipeout", NotifyNewWipeout, 0},
    {kBindFunction, "PlayHoMNewScoreSound", PlayHoMNewScoreSound, 0},
    {kBindFunction, "PlayHoMSoundOut", PlayHoMSoundOut, 0},
    {kBindFunction, "PlayHoMLoopingSound", PlayHoMLoopingSound, 0},
    {kBindFunction, "StopHoMLoopingSound", StopHoMLoopingSound, 0},
    {kBindFunction, "PlayGatePassedSound", PlayGatePassedSound, 0},
    {kBindFunction, "PlayElectricWooshSound", PlayElectricWooshSound, 0},
    {kBindFunction, "SetOutOfTime", SetOutOfTime, 0},
    {kBindFunction, "PlayOutOfTimeSound", PlayOutOfTimeSound, 0},
    {kBindFunction, "SetPlayingHighlightReelFlag", SetPlayingHighlightReelFlag, 0},
    {kBindFunction, "SetChallengeWasRestarted", SetGameFlag<&GameBackEnd::mChallengeWasRestarted>, 0},
    {kBindFunction, "SetBailedOrTeleportedInChallenge", SetGameFlag<&GameBackEnd::mBailedOrTeleportedInChallenge>, 0},
    {kBindFunction, "MarkObjectiveFailed", SetGameFlag<&GameBackEnd::mFailedAChallengeObjective>, 0},
    {kBindFunction, "ShowTimerHud", ShowTimerHud, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeModule) / sizeof(kChallengeModule[0]) == 50);  // 10 tables, 39 functions, the end

}  // namespace

void BindModuleChallenge(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Challenge", closureDataSlot, manager, kChallengeModule);
}

}  // namespace Lua
