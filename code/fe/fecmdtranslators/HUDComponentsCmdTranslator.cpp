#include "code/fe/fecmdtranslators/HUDComponentsCmdTranslator.h"

#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/fecmdtranslators/TrickDisplayCmdTranslator.h"
#include "code/fe/hud2/CountdownHUD.h"
#include "code/fe/hud2/ObjectiveHUD.h"
#include "code/fe/hud2/ScoreboardHUD.h"
#include "code/fe/hud2/SignUpHUD.h"
#include "code/fe/hud2/TimerHUD.h"
#include "code/fe/hud2/TrickDisplayHUD.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "vykchallenge/ChallengeTemplate.h"
#include "ovo/StringPool.h"
#include "vykrender/render/deferred/DeferredMan.h"

namespace Vyk::HUD {

namespace {

constexpr float kWipeoutOffsets[HUDComponentsCmdTranslator::kWipeoutOffsetFrames] = {0, 0, 10, 20, 30, 60, 70, 80, 80, 80};

template <typename T> T* Find(const char* name) {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? static_cast<T*>(fe->GetHUDManager()->GetComponent(name)) : nullptr;
}

ObjectiveHUD* Objectives() { return Find<ObjectiveHUD>(ObjectiveHUD::kHUDName); }

OvoValue* Undefined() { return OvoValueFactory::CreateUndefined(); }
OvoValue* Text(const char* text) { return OvoValueFactory::CreateString(text ? text : ""); }
OvoValue* Integer(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Boolean(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }

OvoValue* Array(OvoValue** values, int32_t count) {
    OvoValue* array = OvoValueFactory::CreateArray(count, values);
    return array ? array : Undefined();
}

// The objective of argument 0, or -1 outside the four.
int32_t ObjectiveIndex() {
    const int32_t i = FE::OvoBaseCmdTranslator::GetIntParam(0);
    return i >= 0 && i < ObjectiveHUD::kMaxObjectives ? i : -1;
}

}  // namespace

bool HUDComponentsCmdTranslator::WipeoutViewportOffset(int32_t frame, float& x) {
    // The magnitude as unsigned, so the lowest int has one too.
    const uint32_t f = frame < 0 ? 0u - uint32_t(frame) : uint32_t(frame);
    if (f >= uint32_t(kWipeoutOffsetFrames)) return false;
    x = kWipeoutOffsets[f];
    return true;
}

const char* const HUDComponentsCmdTranslator::kMethodNames[HUDComponentsCmdTranslator::kNumMethods] = {
    "Timer_GetData",
    "Scoreboard_GetData",
    "TrickTrialTimer_GetData",
    "DistanceMeter_GetData",
    "Objective_GetData",
    "Objective_GetScoringData",
    "Objective_GetMaxNumObjectives",
    "Objective_GetNumObjectives",
    "Objective_GetObjectiveState",
    "Objective_GetObjectiveType",
    "Objective_GetObjectiveValue",
    "Objective_ReadyToDisplayNewObjectives",
    "Objective_IsInTutorialMode",
    "Countdown_GetCountdownTime",
    "TrickDisplay_GetCurrentTrickName",
    "TrickDisplay_GetSequenceMultiplier",
    "SignUpHUD_GetChallengeName",
    "Scoreboard_GetLocationID",
    "HOMMilestone_WipeoutAnimComplete",
    "WipeoutHUD_NewWipeoutFrame",
};

namespace {

const OvoNativeFn kMethodFns[HUDComponentsCmdTranslator::kNumMethods] = {
    HUDComponentsCmdTranslator::sMethod_Timer_GetData,
    HUDComponentsCmdTranslator::sMethod_Scoreboard_GetData,
    HUDComponentsCmdTranslator::sMethod_TrickTrialTimer_GetData,
    HUDComponentsCmdTranslator::sMethod_DistanceMeter_GetData,
    HUDComponentsCmdTranslator::sMethod_Objective_GetData,
    HUDComponentsCmdTranslator::sMethod_Objective_GetScoringData,
    HUDComponentsCmdTranslator::sMethod_Objective_GetMaxNumObjectives,
    HUDComponentsCmdTranslator::sMethod_Objective_GetNumObjectives,
    HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveState,
    HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveType,
    HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveValue,
    HUDComponentsCmdTranslator::sMethod_Objective_ReadyToDisplayNewObjectives,
    HUDComponentsCmdTranslator::sMethod_Objective_IsInTutorialMode,
    HUDComponentsCmdTranslator::sMethod_Countdown_GetCountdownTime,
    HUDComponentsCmdTranslator::sMethod_TrickDisplay_GetCurrentTrickName,
    HUDComponentsCmdTranslator::sMethod_TrickDisplay_GetSequenceMultiplier,
    HUDComponentsCmdTranslator::sMethod_SignUpHUD_GetChallengeName,
    HUDComponentsCmdTranslator::sMethod_Scoreboard_GetLocationID,
    HUDComponentsCmdTranslator::sMethod_HOMMilestone_WipeoutAnimComplete,
    HUDComponentsCmdTranslator::sMethod_WipeoutHUD_NewWipeoutFrame,
};

}  // namespace

void HUDComponentsCmdTranslator::Initialize() {
    for (uint32_t i = 0; i < kNumMethods; ++i) AddMethod(kMethodNames[i], kMethodFns[i]);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Timer_GetData(OvoValue*, int) {
    const TimerHUD* timer = Find<TimerHUD>(TimerHUD::kHUDName);
    if (!timer) return Undefined();
    OvoValue* values[2] = {Text(timer->GetTimeText()), Integer(int32_t(timer->GetColour()))};
    return Array(values, 2);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Scoreboard_GetData(OvoValue*, int) {
    const ScoreboardHUD* scoreboard = Find<ScoreboardHUD>(ScoreboardHUD::kHUDName);
    return scoreboard ? Text(scoreboard->GetTimeText()) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_TrickTrialTimer_GetData(OvoValue*, int) {
    const TrickTrialTimerHUD* timer = Find<TrickTrialTimerHUD>(TrickTrialTimerHUD::kHUDName);
    return timer ? Text(timer->GetTimeText()) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Countdown_GetCountdownTime(OvoValue*, int) {
    const CountdownHUD* countdown = Find<CountdownHUD>(CountdownHUD::kHUDName);
    return countdown ? Integer(countdown->GetCountdownVal()) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_DistanceMeter_GetData(OvoValue*, int) { return Undefined(); }

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetData(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    if (!o) return Undefined();
    const ChallengeRuntime::cActivity* challenge = ObjectiveHUD::FindChallenge(o->mKey);
    if (!challenge) return Undefined();
    OvoValue* values[kObjectiveDataValues];
    int32_t n = 0;
    values[n++] = Text(Challenge::GetChallengeTemplate(ObjectiveHUD::ChallengeTypeOf(*challenge)).mNoPathIcon);
    values[n++] = Text(o->mTitle);
    values[n++] = Integer(o->mScore);
    values[n++] = Boolean(o->mScoreEnabled);
    values[n++] = Integer(o->mNumObjectives);
    for (int32_t i = 0; i < ObjectiveHUD::kMaxObjectives; ++i) {
        values[n++] = Text(o->mObjectiveTitle[i]);
        values[n++] = Text(o->mValue[i]);
        values[n++] = Integer(o->mState[i]);
        values[n++] = Boolean(o->mType[i] != 0);
    }
    return Array(values, n);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetScoringData(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    if (!o) return Undefined();
    OvoValue* values[2] = {Integer(o->mScore), Integer(o->mRequiredScore)};
    return Array(values, 2);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetMaxNumObjectives(OvoValue*, int) {
    return Integer(ObjectiveHUD::kMaxObjectives);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetNumObjectives(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    return o ? Integer(o->mNumObjectives) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveState(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    const int32_t i = ObjectiveIndex();
    return o && i >= 0 ? Integer(o->mState[i]) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveType(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    const int32_t i = ObjectiveIndex();
    return o && i >= 0 ? Boolean(o->mType[i] != 0) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_GetObjectiveValue(OvoValue*, int) {
    const ObjectiveHUD* o = Objectives();
    const int32_t i = ObjectiveIndex();
    return o && i >= 0 ? Text(o->mValue[i]) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_ReadyToDisplayNewObjectives(OvoValue*, int) {
    if (ObjectiveHUD* o = Objectives()) o->SetReadyToDisplayNewObjectives(true);
    return Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Objective_IsInTutorialMode(OvoValue*, int) {
    const BE::GameMode mode = BE::GameBackEnd::sGameInfo.gameMode;
    return Boolean(BE::BackEndManager::Get<BE::GameBackEnd>() && (mode == BE::GM_Tutorial || mode == BE::GM_CareerTutorial));
}

OvoValue* HUDComponentsCmdTranslator::sMethod_TrickDisplay_GetCurrentTrickName(OvoValue*, int) {
    const TrickDisplayHUD* display = Find<TrickDisplayHUD>(TrickDisplayHUD::kHUDName);
    return display ? CreatePackedText(display->GetTrickDisplayCurrentTrickName()) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_TrickDisplay_GetSequenceMultiplier(OvoValue*, int) {
    return OvoValueFactory::CreateFloat(TrickDisplayHUD::GetTrickDisplaySequenceMultiplier());
}

OvoValue* HUDComponentsCmdTranslator::sMethod_SignUpHUD_GetChallengeName(OvoValue*, int) {
    const SignUpHUD* signUp = Find<SignUpHUD>(SignUpHUD::kHUDName);
    return signUp ? Text(signUp->GetCurrentChallengeName()) : Undefined();
}

OvoValue* HUDComponentsCmdTranslator::sMethod_Scoreboard_GetLocationID(OvoValue*, int) {
    return Integer(BE::GameBackEnd::sGameInfo.gameLevel);
}

OvoValue* HUDComponentsCmdTranslator::sMethod_HOMMilestone_WipeoutAnimComplete(OvoValue*, int) { return Undefined(); }

OvoValue* HUDComponentsCmdTranslator::sMethod_WipeoutHUD_NewWipeoutFrame(OvoValue*, int) {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (!game || game->mQuittingToFE) return Undefined();
    float x = 0.0f;
    if (!WipeoutViewportOffset(GetIntParam(0), x)) return Undefined();
    if (Render::Deferred::DeferredMan* renderer = Render::Deferred::DeferredMan::m_pInstance) renderer->SetViewportOffset(x, 0.0f);
    return Undefined();
}

}  // namespace Vyk::HUD
