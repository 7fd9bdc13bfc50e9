// The eight modules of the objectives' Lua state. Each function reads the objective whose test is
// running (and its group) through the closure data; called outside a test it answers nil, 0 or
// false. Arguments out of range (rounds, bones, damage levels) read 0.
#include "luabinding/LuaBinding.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Vyk::Challenge {

namespace {

using namespace Lua::Binding;
using ObjectiveUtils::GetActiveObjective;
using ObjectiveUtils::GetActiveObjectiveGroup;

int Nil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}
int Int(lua_State* L, int64_t v) {
    PushInt(L, int32_t(v));
    return 1;
}
int Float(lua_State* L, float v) {
    PushFloat(L, v);
    return 1;
}
int Bool(lua_State* L, bool v) {
    PushBool(L, v);
    return 1;
}

// ObjectivePoints

int GetSequencePoints(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Int(L, o ? o->mLastSequencePoints : 0);
}
int GetObjAccumulatedPoints(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Int(L, o ? o->mTotalPoints : 0);
}
int GetGroupAccumulatedPoints(lua_State* L) {
    const cChallengeObjectiveGroup* g = GetActiveObjectiveGroup(L);
    return Int(L, g ? g->GetAccumulatedPoints() : 0);
}
int IsSequenceCompletePoints(lua_State* L) { return Bool(L, ObjectiveUtils::IsHandlingObjectiveSequenceComplete(L)); }
int GetGroupPointsRequirement(lua_State* L) {
    const cChallengeObjectiveGroup* g = GetActiveObjectiveGroup(L);
    return Int(L, g ? g->PointsRequirement : 0);
}
int AddToObjectiveCounter(lua_State* L) {
    cChallengeObjective* o = GetActiveObjective(L);
    if (!o) return Nil(L);
    const float x = GetFloat(L, 1);
    o->AddToObjectiveCounter(x);
    return Float(L, x);
}
int SetObjectiveCounter(lua_State* L) {
    cChallengeObjective* o = GetActiveObjective(L);
    if (!o) return Nil(L);
    const float x = GetFloat(L, 1);
    o->SetObjectiveCounter(x);
    return Float(L, x);
}
int GetObjectiveCounter(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mObjectiveCounter : 0.0f);
}
int GetObjectiveHighscore(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mObjectiveHighscore : 0.0f);
}

// ObjectiveTrigger, ObjectiveGrind: ids as the floats scripts know them.

template <bool (cChallengeObjective::*Query)(float) const> int IdQuery(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Bool(L, o && (o->*Query)(GetFloat(L, 1)));
}

template <float GrindObjectiveData::*Field> int GrindValue(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mGrindData.*Field : 0.0f);
}
template <float ManualObjectiveData::*Field> int ManualValue(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mManualData.*Field : 0.0f);
}
template <float AirObjectiveData::*Field> int AirValue(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mAirData.*Field : 0.0f);
}

// ObjectiveRound

// Round r as an index 0-4, or -1 outside 1-5.
int32_t RoundIndex(lua_State* L) {
    const int32_t r = GetInt(L, 1);
    return r >= 1 && r <= int32_t(cChallengeObjective::kRounds) ? r - 1 : -1;
}
int GetRoundScore(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const int32_t i = RoundIndex(L);
    return Int(L, o && i >= 0 ? o->mRoundScore[i] : 0);
}
int GetRoundRank(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const int32_t i = RoundIndex(L);
    return Int(L, o && i >= 0 ? o->mRoundRank[i] : 0);
}
int GetOverallRank(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Int(L, o ? o->mOverallRank : 0);
}

// ObjectiveTricks: names hashed as attribute keys.

template <bool (cChallengeObjective::*Query)(const char*) const> int NameQuery(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const char* name = GetString(L, 1);
    return Bool(L, o && name && (o->*Query)(name));
}
int GetNumSpecificTrickGroupInSequence(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const char* name = GetString(L, 1);
    return Int(L, o && name ? o->GetNumSpecificTrickGroupInSequence(name) : 0);
}

// ObjectiveHOM

int GetScore(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Int(L, o ? o->mHOMData.mScore : 0);
}
template <float HOMObjectiveData::*Field> int HOMValue(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    return Float(L, o ? o->mHOMData.*Field : 0.0f);
}
int GetBoneState(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const int32_t b = GetInt(L, 1);
    const bool valid = b >= 1 && b <= int32_t(HOMObjectiveData::kBones);
    return Int(L, o && valid ? o->mHOMData.mBoneData[b - 1] : 0);
}
int GetNumBonesAtDamageLevel(lua_State* L) {
    const cChallengeObjective* o = GetActiveObjective(L);
    const int32_t d = GetInt(L, 1);
    const bool valid = d >= 0 && d < int32_t(HOMObjectiveData::kDamageLevels);
    return Int(L, o && valid ? o->mHOMData.mDamageLevels[d] : 0);
}

using O = cChallengeObjective;

constexpr BIND kPointsModule[] = {
    {kBindFunction, "GetSequencePoints", GetSequencePoints, 0},
    {kBindFunction, "GetAccumulatedPoints", GetObjAccumulatedPoints, 0},
    {kBindFunction, "GetGroupAccumulatedPoints", GetGroupAccumulatedPoints, 0},
    {kBindFunction, "IsSequenceCompletePoints", IsSequenceCompletePoints, 0},
    {kBindFunction, "GetGroupPointsRequirement", GetGroupPointsRequirement, 0},
    {kBindFunction, "AddToObjectiveCounter", AddToObjectiveCounter, 0},
    {kBindFunction, "SetObjectiveCounter", SetObjectiveCounter, 0},
    {kBindFunction, "GetObjectiveCounter", GetObjectiveCounter, 0},
    {kBindFunction, "GetObjectiveHighscore", GetObjectiveHighscore, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kTriggerModule[] = {
    {kBindFunction, "EnteredVolume", IdQuery<&O::HasEnteredVolume>, 0},
    {kBindFunction, "EnteredVolumeInCurrentSequence", IdQuery<&O::HasEnteredVolumeInCurrentSequence>, 0},
    {kBindFunction, "DidManualInSpecificVolume", IdQuery<&O::DidManualInSpecificVolume>, 0},
    {kBindFunction, "DidGrindInSpecificVolume", IdQuery<&O::DidGrindInSpecificVolume>, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kGrindModule[] = {
    {kBindFunction, "DidSpecificGrind", IdQuery<&O::DidSpecificGrind>, 0},
    {kBindFunction, "DidSpecificGrindInSequence", IdQuery<&O::DidSpecificGrindInSequence>, 0},
    {kBindFunction, "GetLastGrindLength", GrindValue<&GrindObjectiveData::mGrindLength>, 0},
    {kBindFunction, "GetTotalGrindLength", GrindValue<&GrindObjectiveData::mTotalGrindLength>, 0},
    {kBindFunction, "GetMaxGrindLengthInSequence", GrindValue<&GrindObjectiveData::mMaxGrindLengthInSequence>, 0},
    {kBindFunction, "GetTotalGrindLengthInSequence", GrindValue<&GrindObjectiveData::mTotalGrindLengthInSequence>, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kManualModule[] = {
    {kBindFunction, "GetLastManualLength", ManualValue<&ManualObjectiveData::mManualLength>, 0},
    {kBindFunction, "GetTotalManualLength", ManualValue<&ManualObjectiveData::mTotalManualLength>, 0},
    {kBindFunction, "GetMaxManualLengthInSequence", ManualValue<&ManualObjectiveData::mMaxManualLengthInSequence>, 0},
    {kBindFunction, "GetTotalManualLengthInSequence", ManualValue<&ManualObjectiveData::mTotalManualLengthInSequence>, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kAirModule[] = {
    {kBindFunction, "GetAirTime", AirValue<&AirObjectiveData::mLastAirTime>, 0},
    {kBindFunction, "GetTotalAirTime", AirValue<&AirObjectiveData::mTotalAirTime>, 0},
    {kBindFunction, "GetAirHeight", AirValue<&AirObjectiveData::mLastAirHeight>, 0},
    {kBindFunction, "GetTotalAirHeight", AirValue<&AirObjectiveData::mTotalAirHeight>, 0},
    {kBindFunction, "GetDegreesOfSpin", AirValue<&AirObjectiveData::mDegreesOfSpin>, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kRoundModule[] = {
    {kBindFunction, "GetRoundScore", GetRoundScore, 0},
    {kBindFunction, "GetRoundRank", GetRoundRank, 0},
    {kBindFunction, "GetOverallRank", GetOverallRank, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kTricksModule[] = {
    {kBindFunction, "DidSpecificTrickGroup", NameQuery<&O::DidSpecificTrickGroup>, 0},
    {kBindFunction, "DidSpecificTrickGroupInSequence", NameQuery<&O::DidSpecificTrickGroupInSequence>, 0},
    {kBindFunction, "DidSpecificTrickPattern", NameQuery<&O::DidSpecificTrickPattern>, 0},
    {kBindFunction, "GetNumSpecificTrickGroupInSequence", GetNumSpecificTrickGroupInSequence, 0},
    {0, nullptr, nullptr, 0},
};
constexpr BIND kHOMModule[] = {
    {kBindFunction, "GetScore", GetScore, 0},
    {kBindFunction, "GetMaxAirDrop", HOMValue<&HOMObjectiveData::mMaxAirDrop>, 0},
    {kBindFunction, "GetMaxAirTime", HOMValue<&HOMObjectiveData::mMaxAirTime>, 0},
    {kBindFunction, "GetWipeoutDuration", HOMValue<&HOMObjectiveData::mWipeoutDurationInSeconds>, 0},
    {kBindFunction, "GetWipeoutSpeed", HOMValue<&HOMObjectiveData::mWipeoutSpeed>, 0},
    {kBindFunction, "GetBoneState", GetBoneState, 0},
    {kBindFunction, "GetNumBonesAtDamageLevel", GetNumBonesAtDamageLevel, 0},
    {0, nullptr, nullptr, 0},
};

struct tObjectiveModule {
    const char* mName;
    const BIND* mTable;
};
constexpr tObjectiveModule kObjectiveModules[] = {
    {"ObjectivePoints", kPointsModule}, {"ObjectiveTrigger", kTriggerModule}, {"ObjectiveGrind", kGrindModule},
    {"ObjectiveManual", kManualModule}, {"ObjectiveAir", kAirModule},         {"ObjectiveRound", kRoundModule},
    {"ObjectiveTricks", kTricksModule}, {"ObjectiveHOM", kHOMModule},
};

}  // namespace

void BindObjectiveModules(lua_State* L, void** closureDataSlot, cChallengeObjectivesManager* manager) {
    for (const tObjectiveModule& module : kObjectiveModules)
        BindModule(L, module.mName, closureDataSlot, manager, module.mTable);
}

}  // namespace Vyk::Challenge
