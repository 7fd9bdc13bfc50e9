#include "code/fe/hud2/HUD2.h"

#include <cstdio>
#include <cstring>

#include "vykobjectives/ChallengeObjective.h"
#include "vykobjectives/ChallengeObjectiveGroup.h"

namespace Vyk::HUD {

void ObjectiveHUDData::SetDirty() {
    for (uint32_t i = 0; i < mNumObjectives && i < kMaxObjectives; ++i)
        if (mObjectives[i]) mObjectives[i]->mDirty = true;
}

bool ObjectiveHUDData::IsDirty() const {
    for (uint32_t i = 0; i < mNumObjectives && i < kMaxObjectives; ++i)
        if (mObjectives[i] && mObjectives[i]->mDirty) return true;
    return mDirty != 0;
}

void ObjectiveHUDData::ResetDirty() {
    for (uint32_t i = 0; i < mNumObjectives && i < kMaxObjectives; ++i)
        if (mObjectives[i]) mObjectives[i]->mDirty = false;
    mDirty = 0;
}

void ObjectiveHUDData::SetScore(int32_t score) {
    if (score == mScore) return;
    mScore = score;
    mScoringDataDirty = true;
}

void ObjectiveHUDData::RefreshObjectives() {
    if (!mObjectiveGroup) return;
    const Challenge::cChallengeObjective* shown[kMaxObjectives] = {};
    mNumObjectives = static_cast<const Challenge::cChallengeObjectiveGroup*>(mObjectiveGroup)->GetDisplayedObjectives(kMaxObjectives, shown);
    for (uint32_t i = 0; i < kMaxObjectives; ++i) mObjectives[i] = const_cast<Challenge::cChallengeObjective*>(shown[i]);
}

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

void OutOfBoundTimerHUD::SetTextBuf(const char* text) { Keep(mText, text); }

HUDGroup::HUDGroup(const char* hudName) {
    Add(hudName);
    mInUse = true;
    mFixed = true;
}

void HUDGroup::Reset(const char* name) {
    *this = HUDGroup();
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "");
}

bool HUDGroup::Add(const char* hudName) {
    if (mCount == kMaxHUDs) return false;
    std::snprintf(mHUDNames[mCount], kMaxHUDName, "%s", hudName ? hudName : "");
    mHUDs[mCount] = HUDInstance();
    ++mCount;
    return true;
}

HUDInstance* HUDGroup::GetHUD(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < mCount; ++i)
        if (std::strcmp(mHUDNames[i], name) == 0) return &mHUDs[i];
    return nullptr;
}

}  // namespace Vyk::HUD
