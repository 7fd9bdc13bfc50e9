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

namespace {
void Keep(char (&out)[kMaxHUDText], const char* text) { std::snprintf(out, sizeof(out), "%s", text ? text : ""); }
}  // namespace

void CentralHUD::ShowCenteredMessage(const char* text) {
    Keep(mCentered, text);
    ++mMessages;
}
void CentralHUD::ShowRightMessage(const char* text) {
    Keep(mRight, text);
    ++mMessages;
}
void CentralHUD::ShowCompleteMessage(const char* text, const char* extra, bool flag) {
    Keep(mComplete, text);
    Keep(mCompleteExtra, extra);
    mCompleteFlag = flag;
    ++mMessages;
}
void CentralHUD::ShowMilestoneCompleteMessage(int32_t argumentCount, const char* countText, const char* const* titles) {
    Keep(mMilestoneCount, countText);
    mMilestoneArguments = argumentCount;
    for (int32_t i = 0; i < kMaxMilestoneTitles; ++i) Keep(mMilestoneTitles[i], i + 1 < argumentCount && titles ? titles[i] : "");
    ++mMilestoneMessages;
}
void CentralHUD::ShowHOMMilestoneCompleteMessage(int32_t argumentCount, const char* countText, const char* const* titles) {
    Keep(mMilestoneCount, countText);
    mHOMArguments = argumentCount;
    for (int32_t i = 0; i < 2; ++i) Keep(mHOMTitles[i], i + 1 < argumentCount && titles ? titles[i] : "");
    ++mHOMMessages;
}
void GatePassedHUD::DisplayCheckpointMsg(bool leads, const char* text) {
    mLeads = leads;
    Keep(mCheckpoint, text);
}
void GatePassedHUD::DisplayGatePassedBonus(const char* text) { Keep(mBonus, text); }
void PartyPlayCelebrationHUD::PlayCelebrationMessage(const char* text) { Keep(mMessage, text); }

}  // namespace Vyk::HUD
