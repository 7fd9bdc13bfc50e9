#include "code/script/module/TrickModule.h"

#include <cstdlib>

#include "code/entity/Actor.h"
#include "code/script/module/ModuleSupport.h"
#include "interfaces/SkaterInterfaces.h"
#include "luabinding/LuaBinding.h"
#include "physout/PhysOut.h"
#include "skater/SkaterLibrary.h"
#include "vykscore/ScorableID.h"
#include "vykscore/ScoringQueries.h"
#include "vykscore/TrickScoringSettings.h"
#include "vykscore/WholeNumbers.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
namespace Score = Vyk::Score;
using Vyk::Physics::PhysOut;

Vyk::Actor* FindSkater(lua_State* L) {
    const int32_t player = GetInt(L, 1);
    Vyk::ISkaterManager* skaters = Vyk::Skater::gpSkaterManager;
    if (!Module::ValidPlayer(player) || !skaters) return nullptr;
    return skaters->FindByIndex(player);
}

// The record of the skater named by argument 1, null without one.
const PhysOut* Record(lua_State* L) {
    const Vyk::Actor* actor = FindSkater(L);
    return actor ? actor->GetPhysOut() : nullptr;
}

const Vyk::Physics::PhysOut_Scoring2* Scoring(lua_State* L) {
    const PhysOut* out = Record(L);
    return out ? out->mScoring2 : nullptr;
}

// A metric of the trick that ended in this step; 0 in any other step.
float EndedTrickMetric(const PhysOut* out, Score::ETrickMetricType metric) {
    float value = 0.0f;
    if (!Score::WasTrickCompleted(out) || !Score::GetCompletedTrick_Metric(out, metric, value)) return 0.0f;
    return value;
}

bool InAir(const PhysOut* out) { return out && out->mAir && out->mAir->mIsSkateboardAirborne; }

constexpr auto PushBoolResult = Module::ResultBool;
constexpr auto PushFloatResult = Module::ResultFloat;
constexpr auto PushIntResult = Module::ResultInt;

int FillTrickType(lua_State* L) {
    static constexpr const char* kNames[Score::eTrickTypeMax] = {
        "None",   "Air",    "Flip",      "FingerFlip", "Grab",   "Grind",    "Handplant",
        "NoComply", "Manual", "Slide", "HippyJump", "Revert", "Boneless", "Footplant"};
    for (int i = 0; i < Score::eTrickTypeMax; ++i) {
        lua_pushnumber(L, lua_Number(i));
        lua_setfield(L, 1, kNames[i]);
    }
    return 0;
}

int GetNumTrickType(lua_State* L) {
    const auto type = GetEnum<Score::ETrickType>(L, 2);
    return PushIntResult(L, uint8_t(Score::GetCompletedSequence_TrickTypeCount(Record(L), type)));
}
int IsSkaterInAirOrGrinding(lua_State* L) {
    const PhysOut* out = Record(L);
    return PushBoolResult(L, InAir(out) || Score::IsSkaterGrinding(out));
}
int IsSkaterInAir(lua_State* L) { return PushBoolResult(L, InAir(Record(L))); }
int IsInSequence(lua_State* L) { return PushBoolResult(L, Score::IsInACurrentSequence(Record(L))); }
int IsDoingTrick(lua_State* L) { return PushBoolResult(L, Score::IsInACurrentTrick(Record(L))); }
int GetDegreesOfSpin(lua_State* L) {
    return PushFloatResult(L, EndedTrickMetric(Record(L), Score::eTrickMetricTypePlayerYaw));
}
int GetHeight(lua_State* L) { return PushFloatResult(L, EndedTrickMetric(Record(L), Score::eTrickMetricTypeHeight)); }
int GetCompletedAirDegreesOfSpin(lua_State* L) {
    return PushFloatResult(L, float(Score::GetCompletedAirDegreesOfSpin(Record(L))));
}
int GetCompletedAirHeight(lua_State* L) { return PushFloatResult(L, Score::GetCompletedAirHeight(Record(L))); }
int GetCompletedAirTime(lua_State* L) { return PushFloatResult(L, Score::GetCompletedAirTime(Record(L))); }
int GetCompletedAirGrabTime(lua_State* L) { return PushFloatResult(L, Score::GetCompletedAirGrabTime(Record(L))); }
int GetCompletedAirGrabOccured(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushBoolResult(L, s && s->mAirFinishedData.mGrabOccured);
}
int GetAirGrabTime(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushFloatResult(L, s && s->mIsInState_Air ? s->mAirGrabTime : 0.0f);
}
int GetCompletedAirHorizontalDistance(lua_State* L) {
    return PushFloatResult(L, Score::GetCompletedAirHorizontalDistance(Record(L)));
}
int GetTime(lua_State* L) { return PushFloatResult(L, EndedTrickMetric(Record(L), Score::eTrickMetricTypeTime)); }
int GetTweak(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushBoolResult(L, s && s->mAirFinished && s->mAirFinishedData.mTweakOccured);
}
int GetGrindDistance(lua_State* L) { return PushFloatResult(L, Score::GetCompletedTrick_GrindDistance(Record(L))); }
int GetCompletedGrindDistance(lua_State* L) { return PushFloatResult(L, Score::GetCompletedGrindDistance(Record(L))); }
int MatchedPattern(lua_State* L) { return PushBoolResult(L, Score::HasPatternMatched(Record(L), 0)); }
int IsDoingTrickType(lua_State* L) {
    const auto type = Score::ETrickType(GetInt(L, 2));
    return PushBoolResult(L, Score::IsDoingATrickOfType(Record(L), type));
}
int GetScorableName(lua_State* L) {
    PushString(L, Score::GetScorableIDString(Score::EScorableID(GetInt(L, 1))));
    return 1;
}
int GetTrickName(lua_State* L) {
    const int32_t index = GetInt(L, 1);
    const char* name = "";
    if (index >= 0) {
        const Score::TrickScoringSettings trick{uint32_t(index)};
        if (trick.IsValid() && Score::IsValidScorableID(trick.GetScorableID())) name = trick.GetTrickName();
    }
    PushString(L, name);
    return 1;
}
int GetOverallTrickDistance(lua_State* L) {
    return PushFloatResult(L, EndedTrickMetric(Record(L), Score::eTrickMetricTypeDistanceOverall));
}
int GetTrickTypeFromScorableID(lua_State* L) {
    PushEnum(L, Score::GetTrickType(Score::EScorableID(GetInt(L, 1))));
    return 1;
}
int GetTrickIndexFromScorableID(lua_State* L) {
    const auto id = Score::EScorableID(GetInt(L, 1));
    if (!Score::IsValidScorableID(id)) return PushIntResult(L, -1);
    return PushIntResult(L, Score::TrickScoringSettings(Score::GetScorableIDString(id)).GetTrickIndexAsInt());
}
int DidCompletedAirStartSwitched(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushBoolResult(L, s && s->mAirFinishedData.mStartedSwitched);
}
int GetCompletedAir180Count(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushIntResult(L, s ? Score::SaturateInt(std::llabs(int64_t(s->mAirFinishedData.mPlayerSpin180Count))) : 0);
}
int IsLineTimerOn(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushBoolResult(L, s && s->mLineTimerPoints > 0);
}
int GetLineScore(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    return PushIntResult(L, s ? s->mLineScore : 0);
}
int IsInAirWithValidLaunchTrick(lua_State* L) {
    const Vyk::Physics::PhysOut_Scoring2* s = Scoring(L);
    if (!s || !s->mIsInState_Air || !Score::IsValidScorableID(s->mAirFirstScorableID)) return PushBoolResult(L, false);
    const Score::ETrickType type = Score::GetTrickType(s->mAirFirstScorableID);
    return PushBoolResult(L, type == Score::eTrickTypeAir || type == Score::eTrickTypeFlip);
}
int DisableWipeoutReset(lua_State* L) {
    if (Vyk::Actor* actor = FindSkater(L)) actor->PreventManualRespawn();
    return 0;
}

constexpr BIND kTrickModule[] = {
    {kBindEnum, "eTrickType", FillTrickType, 0},
    {kBindFunction, "GetNumTrickType", GetNumTrickType, 0},
    {kBindFunction, "IsSkaterInAirOrGrinding", IsSkaterInAirOrGrinding, 0},
    {kBindFunction, "IsSkaterInAir", IsSkaterInAir, 0},
    {kBindFunction, "IsInSequence", IsInSequence, 0},
    {kBindFunction, "IsDoingTrick", IsDoingTrick, 0},
    {kBindFunction, "GetDegreesOfSpin", GetDegreesOfSpin, 0},
    {kBindFunction, "GetHeight", GetHeight, 0},
    {kBindFunction, "GetCompletedAirDegreesOfSpin", GetCompletedAirDegreesOfSpin, 0},
    {kBindFunction, "GetCompletedAirHeight", GetCompletedAirHeight, 0},
    {kBindFunction, "GetCompletedAirTime", GetCompletedAirTime, 0},
    {kBindFunction, "GetCompletedAirGrabTime", GetCompletedAirGrabTime, 0},
    {kBindFunction, "GetCompletedAirGrabOccured", GetCompletedAirGrabOccured, 0},
    {kBindFunction, "GetAirGrabTime", GetAirGrabTime, 0},
    {kBindFunction, "GetCompletedAirHorizontalDistance", GetCompletedAirHorizontalDistance, 0},
    {kBindFunction, "GetTime", GetTime, 0},
    {kBindFunction, "GetTweak", GetTweak, 0},
    {kBindFunction, "GetGrindDistance", GetGrindDistance, 0},
    {kBindFunction, "GetCompletedGrindDistance", GetCompletedGrindDistance, 0},
    {kBindFunction, "MatchedPattern", MatchedPattern, 0},
    {kBindFunction, "IsDoingTrickType", IsDoingTrickType, 0},
    {kBindFunction, "GetScorableName", GetScorableName, 0},
    {kBindFunction, "GetTrickName", GetTrickName, 0},
    {kBindFunction, "GetOverallTrickDistance", GetOverallTrickDistance, 0},
    {kBindFunction, "GetTrickTypeFromScorableID", GetTrickTypeFromScorableID, 0},
    {kBindFunction, "GetTrickIndexFromScorableID", GetTrickIndexFromScorableID, 0},
    {kBindFunction, "DidCompletedAirStartSwitched", DidCompletedAirStartSwitched, 0},
    {kBindFunction, "GetCompletedAir180Count", GetCompletedAir180Count, 0},
    {kBindFunction, "IsLineTimerOn", IsLineTimerOn, 0},
    {kBindFunction, "GetLineScore", GetLineScore, 0},
    {kBindFunction, "IsInAirWithValidLaunchTrick", IsInAirWithValidLaunchTrick, 0},
    {kBindFunction, "DisableWipeoutReset", DisableWipeoutReset, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kTrickModule) / sizeof(kTrickModule[0]) == 33);  // the enum, 31 functions, the end

}  // namespace

void BindModuleTrick(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "Trick", closureDataSlot, manager, kTrickModule);
}

}  // namespace Lua
