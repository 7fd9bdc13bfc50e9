#include "code/script/LuaAccessors.h"

#include "AttribSys/runtime/Database.h"
#include "luabinding/LuaBindUtil.h"
#include "vykgenerated/attribsys/ValueTypes.h"
#include "ztcore/Endian.h"

extern "C" {
#include "lua.h"
}

namespace Vyk {

namespace {

using Attrib::Attribute;

// The volume's 64-bit id, rounded to a single-precision number; its name stays behind.
void PushTriggerVolumeID(lua_State* L, const Attribute& a, uint32_t i) {
    lua_pushnumber(L, lua_Number(uint64_t(a.Get<Challenge::tTriggerVolumeInstanceID>(i).VolumeID)));
}

// Records the script modules' native functions read in place: a pointer at the value (the
// default data for a missing element).
template <typename T> void PushInPlace(lua_State* L, const Attribute& a, uint32_t i) {
    lua_pushlightuserdata(L, const_cast<T*>(&a.Get<T>(i)));
}

// A record whose only field is a collection reference: followed by name like a RefSpec.
template <typename T> void PushReference(lua_State* L, const Attribute& a, uint32_t i) {
    static_assert(sizeof(T) == sizeof(Attrib::RefSpec));
    LuaBindUtil::AttachRefSpecLookup(L, a.Get<Attrib::RefSpec>(i));
}

void PushEnumeration(lua_State* L, const Attribute& a, uint32_t i) {
    lua_pushnumber(L, lua_Number(int32_t(a.Get<be<int32_t>>(i))));
}

namespace C = Challenge;

}  // namespace

}  // namespace Vyk

namespace Lua {

using namespace Vyk;

// clang-format off
tLuaAccessorBinding gLuaAccessorBindings[kNumLuaAccessorBindings] = {
    {"Vyk::Challenge::tTriggerVolumeInstanceID",  PushTriggerVolumeID,                        nullptr},
    {"Vyk::Challenge::tLocationID",               PushInPlace<C::tLocationID>,                nullptr},
    {"Vyk::Challenge::eContestType",              PushEnumeration,                            nullptr},
    {"Vyk::Challenge::tContestRoundDefinition",   PushReference<C::tContestRoundDefinition>,  nullptr},
    {"Vyk::Challenge::tVisualEditorData",         PushInPlace<C::tVisualEditorData>,          nullptr},
    {"Vyk::Challenge::eRaceType",                 PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eRaceGateAudio",            PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eRaceMusicProgress",        PushEnumeration,                            nullptr},
    {"Vyk::Challenge::tRaceHeatDefinition",       PushReference<C::tRaceHeatDefinition>,      nullptr},
    {"Vyk::Challenge::tRaceLegDefinition",        PushReference<C::tRaceLegDefinition>,       nullptr},
    {"Vyk::Challenge::tRaceBranchDefinition",     PushReference<C::tRaceBranchDefinition>,    nullptr},
    {"Vyk::Challenge::tRaceGroupDefinition",      PushReference<C::tRaceGroupDefinition>,     nullptr},
    {"Vyk::Challenge::tRaceGateDefinition",       PushReference<C::tRaceGateDefinition>,      nullptr},
    {"Vyk::Challenge::tRaceMusicPaceDefinition",  PushReference<C::tRaceMusicPaceDefinition>, nullptr},
    {"BE::tOwnTheLotRequirements",                PushInPlace<BE::tOwnTheLotRequirements>,    nullptr},
    {"BE::eStatistic",                            PushEnumeration,                            nullptr},
    {"BE::tHallOfMeatRequirements",               PushInPlace<BE::tHallOfMeatRequirements>,   nullptr},
    {"BE::eHOMStatistic",                         PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eObjectiveFlow",            PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eVykChallengeIndicators",   PushEnumeration,                            nullptr},
    {"Vyk::BE::eCharacter",                       PushEnumeration,                            nullptr},
    {"Vyk::Audio::eVykCharacters",                PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eChallengePhotoCoverType",  PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eChallengeTypes",           PushEnumeration,                            nullptr},
    {"Vyk::HUD::eHUDComponent",                   PushEnumeration,                            nullptr},
    {"Vyk::Challenge::eChallengeFlow",            PushEnumeration,                            nullptr},
    {"Vyk::Challenge::tCompetitorInfo",           PushInPlace<C::tCompetitorInfo>,            nullptr},
    {"Vyk::Challenge::tCompetitorDefinition",     PushReference<C::tCompetitorDefinition>,    nullptr},
};
// clang-format on

}  // namespace Lua
