#include "code/fe/hud2/HUD2.h"

#include <cstdio>
#include <cstring>


namespace Vyk::HUD {

const char* const gHUDComponentNames[eHUDComponent_Count] = {
    "TimerHUD",       "TrickTrialTimerHUD", "OutOfBoundTimerHUD", "CentralHUD",    "CountdownHUD",   "ObjectiveHUD",
    "SignUpHUD",      "AnywhereToggleHUD",  "AnywhereBrowserHUD", "TrickDisplayHUD", "MOMacroManagement", "GatesHUD",
    "GatePassedHUD",  "ScoreboardHUD",      "CellmoIconHUD",      "MOIconHUD",     "LowBatteryHUD",  "SubtitleHUD",
    "CommentHUD",     "TutorialHUD",        "WipeoutHUD",         "IntentionalWipeoutHUD", "PartyPlayCelebrationHUD"};

const char* HUDComponentName(int32_t component) {
    return component >= 0 && component < eHUDComponent_Count ? gHUDComponentNames[component] : nullptr;
}


}  // namespace Vyk::HUD
