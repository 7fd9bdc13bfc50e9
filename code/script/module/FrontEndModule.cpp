#include "code/script/module/FrontEndModule.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "activity/Activity.h"
#include "code/audio/AudioSingletons.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/script/module/HUD2Module.h"
#include "code/script/module/ModuleSupport.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/WipeoutBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "luabinding/LuaBinding.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::FE::FrontEndManager;

constexpr int32_t kBestTrickMP = 48;
constexpr int32_t kFlowCount = 5;

int FillCoverType(lua_State* L) {
    static constexpr EnumName k[] = {{"NoCover", 0}, {"Cover1", 1}, {"Cover2", 2}, {"Cover3", 3},
                                     {"Cover4", 4},  {"Cover5", 5}, {"Cover6", 6}};
    return FillEnum(L, k);
}

// Shows or hides a component of the in-game HUD, when it has it.
void ShowComponent(const char* name, bool show) {
    FrontEndManager* fe = GetFrontEnd();
    if (Vyk::HUD::IHUDComponent* component = fe ? fe->GetHUDManager()->GetComponent(name) : nullptr) component->Show(show);
}

int SetChallengeStatus(lua_State* L) {
    if (cProgressionManager* progression = GetProgression()) progression->mCurrentChallengeStatus = GetInt(L, 1, kFlowCount);
    return 0;
}

int IsHUDReady(lua_State* L) {
    FrontEndManager* fe = GetFrontEnd();
    return ResultBool(L, fe && fe->mHUDReady);
}

int OpenInGameFEScreen(lua_State* L) {
    const char* name = GetString(L, 1);
    const bool showCursor = GetBool(L, 2, true);
    if (auto* input = dizov::SingletonHolder<Vyk::Input::InputManager>::Get()) input->ResetAllPhysicalVibrations();
    ShowComponent("TrickDisplayHUD", false);
    ShowComponent("ObjectiveHUD", false);
    cMsgOpenInGameScreen message(name, showCursor);
    PostKeepingText(GetChallengeBroadcaster(), message, &cMsgOpenInGameScreen::fScreenName);
    return 0;
}

int CloseInGameFEScreen(lua_State*) {
    ShowComponent("TrickDisplayHUD", true);
    if (Vyk::Audio::VykSpeechSystem* speech = GetSpeech()) speech->StopAllSpeech();
    if (FrontEndManager* fe = GetFrontEnd()) fe->CloseScreenInGame();
    return 0;
}

int Nothing(lua_State*) { return 0; }

// A UI call with the first `Count` arguments as texts.
template <int32_t Index, int Count> int TextCall(lua_State* L) {
    if constexpr (Count == 1) {
        CallUI(Index, {GetString(L, 1)});
    } else if constexpr (Count == 4) {
        CallUI(Index, {GetString(L, 1), GetString(L, 2), GetString(L, 3), GetString(L, 4)});
    } else {
        static_assert(Count == 0);
        CallUI(Index, {});
    }
    return 0;
}

int SetScoreboardPlayerResult(lua_State* L) {
    const char* t1 = GetString(L, 1);
    const char* t2 = GetString(L, 2);
    const char* t3 = GetString(L, 3);
    const char* t4 = GetString(L, 4);
    const int32_t type = GetInt(L, 5);
    char value[64] = {};
    ModuleHUD2::FormatValueText(value, sizeof(value), type, GetFloat(L, 6), type == kBestTrickMP ? 0 : 2);
    CallUI(Vyk::FE::eASCall_Scoreboard_SetPlayerResult, {t1, t2, t3, value, t4});
    return 0;
}

int SetCoverMag(lua_State* L) {
    if (auto* screenshots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>())
        screenshots->SetCoverNumber(int32_t(std::max<int64_t>(int64_t(GetInt(L, 1, 0)) - 1, INT32_MIN)));
    return 0;
}

int Show101(lua_State* L) {
    // The activity's handle is checked: one that holds no live activity shows nothing.
    const ChallengeRuntime::cActivity* activity = GetActivityArg(L, 1);
    FrontEndManager* fe = GetFrontEnd();
    if (!activity || !fe) return ResultBool(L, false);
    const int32_t index = GetInt(L, 2, -1);
    int32_t type = GetInt(L, 3, -1);
    if (type == -1) type = activity->GetChallengeType();
    return ResultBool(L, fe->Show101(type, index, false, true));
}

int ShowTutorialHUD(lua_State* L) {
    char number[16];
    std::snprintf(number, sizeof(number), "%d", GetInt(L, 1, -1));
    CallUI(Vyk::FE::eASCall_HUDTutorial_PlayAnim, {number});
    return 0;
}

int BlockHOMScreen(lua_State* L) {
    if (Vyk::BE::WipeoutBackEnd* wipeout = GetWipeoutBackEnd()) wipeout->mChallengeRequestedBlock = GetBool(L, 1, true);
    return 0;
}

using namespace Vyk::FE;

constexpr BIND kFrontEndModule[] = {
    {kBindEnum, "eChallengePhotoCoverType", FillCoverType, 0},
    {kBindEnum, "eChallengeTypes", FillChallengeTypes, 0},
    {kBindFunction, "SetChallengeStatus", SetChallengeStatus, 0},
    {kBindFunction, "IsHUDReady", IsHUDReady, 0},
    {kBindFunction, "OpenInGameFEScreen", OpenInGameFEScreen, 0},
    {kBindFunction, "CloseInGameFEScreen", CloseInGameFEScreen, 0},
    {kBindFunction, "OpenSignUpPoster", Nothing, 0},
    {kBindFunction, "OpenPressADialog", Nothing, 0},
    {kBindFunction, "SetScoreboardNumPlayers", TextCall<eASCall_Scoreboard_SetNumPlayers, 1>, 0},
    {kBindFunction, "SetScoreboardEventType", TextCall<eASCall_Scoreboard_SetEventType, 1>, 0},
    {kBindFunction, "SetScoreboardPlayerResult", SetScoreboardPlayerResult, 0},
    {kBindFunction, "SetScoreboardChallengeInfo", TextCall<eASCall_Scoreboard_SetChallengeInfo, 4>, 0},
    {kBindFunction, "SetReadyScreenRound", TextCall<eASCall_PlayerReady_SetReadyScreenRound, 1>, 0},
    {kBindFunction, "SetReadyScreenPlayer", TextCall<eASCall_PlayerReady_SetReadyScreenPlayer, 1>, 0},
    {kBindFunction, "SetCoverMag", SetCoverMag, 0},
    {kBindFunction, "Show101", Show101, 0},
    {kBindFunction, "ShowTutorialHUD", ShowTutorialHUD, 0},
    {kBindFunction, "CharacterLoaded", TextCall<eASCall_gblCharacterLoaded, 0>, 0},
    {kBindFunction, "BlockHOMScreen", BlockHOMScreen, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kFrontEndModule) / sizeof(kFrontEndModule[0]) == 20);  // 2 tables, 17 functions, the end

}  // namespace

void BindModuleFrontEnd(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "FrontEnd", closureDataSlot, manager, kFrontEndModule);
}

}  // namespace Lua
