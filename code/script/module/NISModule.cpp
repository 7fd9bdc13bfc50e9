#include "code/script/module/NISModule.h"

#include "code/script/module/ModuleSupport.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "luabinding/LuaBinding.h"

extern "C" {
#include "lua.h"
}

namespace Lua {

// eChallengeTransitionType
namespace {
constexpr int32_t kToNIS = 1;
constexpr int32_t kToGameplayLoadScreen = 3;
constexpr int32_t kToChallengeAssetLoad = 4;
}  // namespace

Vyk::eTransitionType SceneCompletion(int32_t kind) {
    return kind == kToGameplayLoadScreen || kind == kToChallengeAssetLoad ? Vyk::TRANSITION_TYPE_LOADSCREEN
                                                                          : Vyk::TRANSITION_TYPE_NONE;
}

ChallengeTransition ChallengeTransitionFor(int32_t kind) {
    if (kind == kToNIS) return {Vyk::TRANSITION_TYPE_NISLOADSCREEN, Vyk::TRANSITION_END_PARAM_EXTERNALRELEASE};
    if (kind == kToGameplayLoadScreen) return {Vyk::TRANSITION_TYPE_LOADSCREEN, Vyk::TRANSITION_END_PARAM_EXTERNALRELEASE};
    return {Vyk::TRANSITION_TYPE_LOADSCREEN, Vyk::TRANSITION_END_PARAM_NORMAL};
}

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;

int FillSceneType(lua_State* L) {
    static constexpr EnumName k[] = {{"SCENE_TYPE_NONE", 0},
                                 {"SCENE_TYPE_FRONTEND", 1},
                                 {"SCENE_TYPE_FLYTHROUGH", 2},
                                 {"SCENE_TYPE_RACE_START", 3},
                                 {"SCENE_TYPE_HIGHLIGHT", 4},
                                 {"SCENE_TYPE_CHALLENGE_WIN", 5},
                                 {"SCENE_TYPE_DOZOZ_INTRO_OFFER", 6},
                                 {"SCENE_TYPE_DOZOZ_INTRO_ACCEPT", 7},
                                 {"SCENE_TYPE_DOZOZ_INTRO_DECLINE", 8},
                                 {"SCENE_TYPE_DOZOZ_OUTRO_WIN", 9},
                                 {"SCENE_TYPE_DOZOZ_OUTRO_LOSE", 10},
                                 {"SCENE_TYPE_SPOT_INTRO", 11},
                                 {"SCENE_TYPE_SPOT_OUTRO", 12},
                                 {"SCENE_TYPE_PRO_INTRO", 13},
                                 {"SCENE_TYPE_PRO_CHALLENGE_INTRO", 14},
                                 {"SCENE_TYPE_PRO_CHALLENGE_OUTRO", 15},
                                 {"SCENE_TYPE_RIGHT_OF_PASSAGE", 16},
                                 {"SCENE_TYPE_STORY", 17},
                                 {"SCENE_TYPE_TUTORIAL_INTRO", 18},
                                 {"SCENE_TYPE_TUTORIAL_OUTRO_SUCCESS", 19},
                                 {"SCENE_TYPE_TUTORIAL_OUTRO_FAILURE", 20},
                                 {"SCENE_TYPE_VIEW_MODE", 21}};
    return FillEnum(L, k);
}
int FillChallengeNotification(lua_State* L) {
    static constexpr EnumName k[] = {{"NIS_CHALLENGE_NOTIFY_NONE", 0},
                                 {"NIS_CHALLENGE_NOTIFY_COMPLETED", 1},
                                 {"NIS_FE_NOTIFY_ENTER_PHOTOVIEW", 2},
                                 {"NIS_FE_NOTIFY_PLAYING_KILLABLE", 3}};
    return FillEnum(L, k);
}
int FillChallengeTransitionType(lua_State* L) {
    static constexpr EnumName k[] = {{"Normal", 0},           {"ToNIS", 1},
                                 {"ToGameplay", 2},       {"ToGameplayLoadScreen", 3},
                                 {"ToChallengeAssetLoad", 4}, {"ToFESignup", 5}};
    return FillEnum(L, k);
}
int FillTransitionType(lua_State* L) {
    static constexpr EnumName k[] = {{"NONE", 0},     {"ENTER_GAME", 1}, {"LEAVE_GAME", 2},
                                 {"TELEPORT", 3}, {"LOADSCREEN", 4}, {"NISLOADSCREEN", 5}};
    return FillEnum(L, k);
}
int FillTransitionEndParam(lua_State* L) {
    static constexpr EnumName k[] = {{"NORMAL", 0}, {"EXTERNALRELEASE", 1}, {"ACTIVATEONLY", 2}};
    return FillEnum(L, k);
}

// A basic scene named by argument `sceneIndex`, ending as kind argument sceneIndex + 1 asks;
// the hide and pause flags from the two arguments after it when `flags`.
int BasicScene(lua_State* L, int sceneIndex, bool flags) {
    Vyk::NISManager* nis = GetNIS();
    if (!nis) return 0;
    const char* scene = GetString(L, sceneIndex);
    const Vyk::eTransitionType completion = SceneCompletion(GetInt(L, sceneIndex + 1, 0));
    const bool hide = flags && GetBool(L, sceneIndex + 2, false);
    const bool pause = flags && GetBool(L, sceneIndex + 3, false);
    nis->RunBasicNIS(scene, completion, hide, pause, false, true, nullptr, false);
    return 0;
}

int EnterBasicNIS(lua_State* L) { return BasicScene(L, 2, false); }
int EnterSceneNIS(lua_State* L) { return BasicScene(L, 1, false); }
int EnterSceneWithFlagsNIS(lua_State* L) { return BasicScene(L, 1, true); }

int EnterReplayNIS(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS())
        nis->RunReplayNIS(GetString(L, 1), uint32_t(GetInt(L, 2)), uint32_t(GetInt(L, 3)), SceneCompletion(GetInt(L, 4, 0)),
                          false, true, nullptr);
    return 0;
}

int SetupFlythroughNIS(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS()) nis->CameraInfoRequest(GetString(L, 1));
    return 0;
}

int KillNIS(lua_State*) {
    if (Vyk::NISManager* nis = GetNIS()) nis->KillNIS();
    return 0;
}

int SetSkaterAlpha(lua_State* L) {
    if (Vyk::NISManager* nis = GetNIS()) nis->SetSkaterAlpha(GetFloat(L, 1));
    return 0;
}

Vyk::TransitionManager* Transitions() {
    Vyk::Simulation* sim = GetSimulation();
    return sim ? sim->GetTransitionManager() : nullptr;
}

// Kinds outside the enumeration are refused by the manager; they reach it as given.
int BeginTransition(lua_State* L) {
    if (Vyk::TransitionManager* transitions = Transitions())
        transitions->BeginTransition(GetEnum<Vyk::eTransitionType>(L, 1, Vyk::TRANSITION_TYPE_NONE),
                                     GetEnum<Vyk::eTransitionEndParam>(L, 2, Vyk::TRANSITION_END_PARAM_NORMAL));
    return 0;
}

int BeginChallengeTransition(lua_State* L) {
    const ChallengeTransition t = ChallengeTransitionFor(GetInt(L, 1, 0));
    if (Vyk::TransitionManager* transitions = Transitions()) transitions->BeginTransition(t.type, t.end);
    return 0;
}

int EndTransition(lua_State*) {
    if (Vyk::TransitionManager* transitions = Transitions()) transitions->EndTransition(false);
    return 0;
}

constexpr BIND kNISModule[] = {
    {kBindEnum, "eSceneType", FillSceneType, 0},
    {kBindEnum, "eNISChallengeNotification", FillChallengeNotification, 0},
    {kBindFunction, "EnterBasicNIS", EnterBasicNIS, 0},
    {kBindFunction, "EnterReplayNIS", EnterReplayNIS, 0},
    {kBindFunction, "SetupFlythroughNIS", SetupFlythroughNIS, 0},
    {kBindFunction, "EnterFlythroughNIS", EnterSceneWithFlagsNIS, 0},
    {kBindFunction, "EnterIntroOfferNIS", EnterSceneNIS, 0},
    {kBindFunction, "EnterIntroAcceptNIS", EnterSceneWithFlagsNIS, 0},
    {kBindFunction, "EnterIntroDeclineNIS", EnterSceneNIS, 0},
    {kBindFunction, "EnterOutroWinNIS", EnterSceneNIS, 0},
    {kBindFunction, "EnterOutroLoseNIS", EnterSceneNIS, 0},
    {kBindFunction, "EnterExtendedNIS", EnterBasicNIS, 0},
    {kBindFunction, "KillNIS", KillNIS, 0},
    {kBindFunction, "SetSkaterAlpha", SetSkaterAlpha, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kNISModule) / sizeof(kNISModule[0]) == 15);  // 2 tables, 12 functions, the end

constexpr BIND kTransitionModule[] = {
    {kBindEnum, "eChallengeTransitionType", FillChallengeTransitionType, 0},
    {kBindEnum, "eTransitionType", FillTransitionType, 0},
    {kBindEnum, "eTransitionEndParam", FillTransitionEndParam, 0},
    {kBindFunction, "BeginTransition", BeginTransition, 0},
    {kBindFunction, "BeginChallengeTransition", BeginChallengeTransition, 0},
    {kBindFunction, "EndTransition", EndTransition, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kTransitionModule) / sizeof(kTransitionModule[0]) == 7);

}  // namespace

void BindModuleNIS(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "NIS", closureDataSlot, manager, kNISModule);
}

void BindModuleTransition(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Transition", closureDataSlot, manager, kTransitionModule);
}

}  // namespace Lua
