#pragma once
// The screen templates the game registers with the UI movie's screen script: one row per screen
// kind, indexed by eVykFEScreenState. A row's movie path keeps its ".swf" ending; the runtime
// strips it when it loads the screen.

#include <cstdint>

namespace Vyk::FE {

enum TransitionType : int32_t {
    eTransitionType_None = 0,
    eTransitionType_TransitionAtEnd = 1,
    eTransitionType_TransitionNow = 2,
};

enum eVykFEScreenState : int32_t {
    eVykFEScreenState_Unknown = -1,
    eVykFEScreenState_Ignore = 0,
    eVykFEScreenState_SignUp_Poster = 1,
    eVykFEScreenState_HUD_Photo_Challenge_Overlay = 2,
    eVykFEScreenState_TimerHUD = 3,
    eVykFEScreenState_TrickTrialTimerHUD = 4,
    eVykFEScreenState_OutOfBoundTimerHUD = 5,
    eVykFEScreenState_CentralHUD = 6,
    eVykFEScreenState_CountdownHUD = 7,
    eVykFEScreenState_ObjectiveHUD = 8,
    eVykFEScreenState_TrickDisplay = 9,
    eVykFEScreenState_SignUpHUD = 10,
    eVykFEScreenState_AnywhereToggleHUD = 11,
    eVykFEScreenState_AnywhereBrowserHUD = 12,
    eVykFEScreenState_GatesHUD = 13,
    eVykFEScreenState_GatePassedHUD = 14,
    eVykFEScreenState_ScoreboardHUD = 15,
    eVykFEScreenState_CellmoIconHUD = 16,
    eVykFEScreenState_LowBatteryHUD = 17,
    eVykFEScreenState_CommentHUD = 18,
    eVykFEScreenState_MOIconHUD = 19,
    eVykFEScreenState_SubtitleHUD = 20,
    eVykFEScreenState_TutorialHUD = 21,
    eVykFEScreenState_WipeoutHUD = 22,
    eVykFEScreenState_IntentionalWipeoutHUD = 23,
    eVykFEScreenState_BalanceBoardTricksHUD = 24,
    eVykFEScreenState_SessionMarkerHUD = 25,
    eVykFEScreenState_PartyPlayCelebrationHUD = 26,
    eVykFEScreenState_MOMacroManagement = 27,
    eVykFEScreenState_IntroTest = 28,
    eVykFEScreenState_BootScreen = 29,
    eVykFEScreenState_MainMenu = 30,
    eVykFEScreenState_DemoMainMenu = 31,
    eVykFEScreenState_CreateASkater = 32,
    eVykFEScreenState_MultiplayerSummary = 33,
    eVykFEScreenState_MyReplays = 34,
    eVykFEScreenState_Max = 35,
};

struct sScreenTemplates {
    const char* mScreenTemplate;  // the name the script knows
    const char* mScreenUrl;       // null for row 0
    TransitionType mTransitionType;
    uint8_t mIs3D;
};

extern const sScreenTemplates gScreenTemplate[eVykFEScreenState_Max];

// The row of a screen state; null outside 0 to 34.
const sScreenTemplates* GetScreenTemplate(int32_t state);

}  // namespace Vyk::FE
