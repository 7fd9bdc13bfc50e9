#include "code/fe/ScreenManager.h"

namespace Vyk::FE {

const sScreenTemplates gScreenTemplate[eVykFEScreenState_Max] = {
    {"Ignore", nullptr, eTransitionType_None, 0},
    {"SignUp_Poster", "fe/hud/challenge_signup.swf", eTransitionType_None, 0},
    {"HUD_Photo_Challenge_Overlay", "fe/hud/hud_photo_challenge_overlay.swf", eTransitionType_None, 0},
    {"TimerHUD", "fe/hud/hudtimer.swf", eTransitionType_None, 0},
    {"TrickTrialTimerHUD", "fe/hud/hudtricktrialtimer.swf", eTransitionType_None, 0},
    {"OutOfBoundTimerHUD", "fe/hud/hudoutofboundtimer.swf", eTransitionType_None, 0},
    {"CentralHUD", "fe/hud/hudcentral.swf", eTransitionType_None, 0},
    {"CountdownHUD", "fe/hud/hudcountdown.swf", eTransitionType_None, 0},
    {"ObjectiveHUD", "fe/hud/hudobjective.swf", eTransitionType_None, 0},
    {"TrickDisplay", "fe/hud/hudtrickdisplay.swf", eTransitionType_None, 0},
    {"SignUpHUD", "fe/hud/hudsignup.swf", eTransitionType_None, 0},
    {"AnywhereToggleHUD", "fe/hud/hudanywheretoggle.swf", eTransitionType_None, 0},
    {"AnywhereBrowserHUD", "fe/hud/hudanywherebrowser.swf", eTransitionType_None, 0},
    {"GatesHUD", "fe/hud/hudgates.swf", eTransitionType_None, 0},
    {"GatePassedHUD", "fe/hud/hudgatepassed.swf", eTransitionType_None, 0},
    {"ScoreboardHUD", "fe/hud/hudscoreboard.swf", eTransitionType_None, 0},
    {"CellmoIconHUD", "fe/hud/hudcellmoicon.swf", eTransitionType_None, 0},
    {"LowBatteryHUD", "fe/hud/hudlowbattery.swf", eTransitionType_None, 0},
    {"CommentHUD", "fe/hud/hudcomment.swf", eTransitionType_None, 0},
    {"MOIconHUD", "fe/hud/hudMOicon.swf", eTransitionType_None, 0},
    {"SubtitleHUD", "fe/hud/hudsubtitles.swf", eTransitionType_None, 0},
    {"TutorialHUD", "fe/hud/hudtutorial.swf", eTransitionType_None, 0},
    {"WipeoutHUD", "fe/hud/hudwipeout.swf", eTransitionType_None, 0},
    {"IntentionalWipeoutHUD", "fe/hud/hudintentionalwipeout.swf", eTransitionType_None, 0},
    {"BalanceBoardTricksHUD", "fe/hud/hudbalanceboardtricks.swf", eTransitionType_None, 0},
    {"SessionMarkerHUD", "fe/hud/hudsessionmarker.swf", eTransitionType_None, 0},
    {"PartyPlayCelebrationHUD", "fe/hud/hudpartyplaycelebration.swf", eTransitionType_None, 0},
    {"MOMacroManagement", "fe/hud/MOMacroManagement.swf", eTransitionType_None, 0},
    {"IntroTest", "fe/example/introtest.swf", eTransitionType_None, 0},
    {"BootScreen", "fe/main/BootScreen.swf", eTransitionType_None, 0},
    {"MainMenu", "fe/main/F01_MainMenu.swf", eTransitionType_None, 0},
    {"DemoMainMenu", "fe/main/F01_DemoMainMenu.swf", eTransitionType_None, 0},
    {"CreateASkater", "fe/createaskater/F02_CreateASkater.swf", eTransitionType_None, 0},
    {"MultiplayerSummary", "fe/multiplayer/F37_Multiplayer.swf", eTransitionType_None, 0},
    {"MyReplays", "fe/media/F41_MyReplays.swf", eTransitionType_None, 0},
};

const sScreenTemplates* GetScreenTemplate(int32_t state) {
    return state >= 0 && state < eVykFEScreenState_Max ? &gScreenTemplate[state] : nullptr;
}

}  // namespace Vyk::FE
