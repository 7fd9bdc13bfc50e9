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

// The bytes a push reads of a value.
template <typename T> constexpr uint32_t kBytes = uint32_t(sizeof(T));

}  // namespace

}  // namespace Vyk

namespace Lua {

using namespace Vyk;

// clang-format off
tLuaAccessorBinding gLuaAccessorBindings[kNumLuaAccessorBindings] = {
    {"Vyk::Challenge::tTriggerVolumeInstanceID",  PushTriggerVolumeID,                        nullptr, kBytes<C::tTriggerVolumeInstanceID>},
    {"Vyk::Challenge::tLocationID",               PushInPlace<C::tLocationID>,                nullptr, kBytes<C::tLocationID>},
    {"Vyk::Challenge::eContestType",              PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::tContestRoundDefinition",   PushReference<C::tContestRoundDefinition>,  nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tVisualEditorData",         PushInPlace<C::tVisualEditorData>,          nullptr, kBytes<C::tVisualEditorData>},
    {"Vyk::Challenge::eRaceType",                 PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eRaceGateAudio",            PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eRaceMusicProgress",        PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::tRaceHeatDefinition",       PushReference<C::tRaceHeatDefinition>,      nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tRaceLegDefinition",        PushReference<C::tRaceLegDefinition>,       nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tRaceBranchDefinition",     PushReference<C::tRaceBranchDefinition>,    nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tRaceGroupDefinition",      PushReference<C::tRaceGroupDefinition>,     nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tRaceGateDefinition",       PushReference<C::tRaceGateDefinition>,      nullptr, kBytes<Attrib::RefSpec>},
    {"Vyk::Challenge::tRaceMusicPaceDefinition",  PushReference<C::tRaceMusicPaceDefinition>, nullptr, kBytes<Attrib::RefSpec>},
    {"BE::tOwnTheLotRequirements",                PushInPlace<BE::tOwnTheLotRequirements>,    nullptr, kBytes<BE::tOwnTheLotRequirements>},
    {"BE::eStatistic",                            PushEnumeration,                            nullptr, 4},
    {"BE::tHallOfMeatRequirements",               PushInPlace<BE::tHallOfMeatRequirements>,   nullptr, kBytes<BE::tHallOfMeatRequirements>},
    {"BE::eHOMStatistic",                         PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eObjectiveFlow",            PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eVykChallengeIndicators",   PushEnumeration,                            nullptr, 4},
    {"Vyk::BE::eCharacter",                       PushEnumeration,                            nullptr, 4},
    {"Vyk::Audio::eVykCharacters",                PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eChallengePhotoCoverType",  PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eChallengeTypes",           PushEnumeration,                            nullptr, 4},
    {"Vyk::HUD::eHUDComponent",                   PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::eChallengeFlow",            PushEnumeration,                            nullptr, 4},
    {"Vyk::Challenge::tCompetitorInfo",           PushInPlace<C::tCompetitorInfo>,            nullptr, kBytes<C::tCompetitorInfo>},
    {"Vyk::Challenge::tCompetitorDefinition",     PushReference<C::tCompetitorDefinition>,    nullptr, kBytes<Attrib::RefSpec>},
};
// clang-format on

}  // namespace Lua
