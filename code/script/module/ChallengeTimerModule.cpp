#include "code/script/module/ChallengeTimerModule.h"

#include "code/script/module/ModuleSupport.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "luabinding/LuaBinding.h"
#include "vykchallenge/ChallengeTimerManager.h"

namespace Lua {

namespace {

using namespace Lua::Binding;
using namespace Lua::Module;
using Vyk::Challenge::cChallengeTimerManager;

cChallengeTimerManager* Timers() {
    Vyk::Challenge::VykChallengeSystem* challenges = GetChallenges();
    return challenges ? challenges->TimerManager : nullptr;
}

int AddTimer(lua_State* L, Vyk::Challenge::eChallengeTimerType type, float seconds) {
    cChallengeTimerManager* timers = Timers();
    return ResultInt(L, timers ? timers->AddTimer(type, seconds, GetCurrentActivity(L)) : -1);
}

int AddCountdownTimer(lua_State* L) { return AddTimer(L, Vyk::Challenge::eChallengeTimerType_CountDown, GetFloat(L, 1)); }
int AddCountupTimer(lua_State* L) { return AddTimer(L, Vyk::Challenge::eChallengeTimerType_CountUp, 0.0f); }

int RemoveTimer(lua_State* L) {
    if (cChallengeTimerManager* timers = Timers()) timers->RemoveTimer(GetInt(L, 1), GetCurrentActivity(L));
    return 0;
}

int ResetCountdownTimer(lua_State* L) {
    if (cChallengeTimerManager* timers = Timers()) timers->ResetTimer(GetInt(L, 1), GetFloat(L, 2));
    return 0;
}

int GetTime(lua_State* L) {
    cChallengeTimerManager* timers = Timers();
    return ResultFloat(L, timers ? timers->GetTime(GetInt(L, 1)) : -1.0f);
}

constexpr BIND kChallengeTimerModule[] = {
    {kBindFunction, "AddCountdownTimer", AddCountdownTimer, 0},
    {kBindFunction, "AddCountupTimer", AddCountupTimer, 0},
    {kBindFunction, "AddHUDCountdownTimer", AddCountdownTimer, 0},
    {kBindFunction, "RemoveHUDCountdownTimer", RemoveTimer, 0},
    {kBindFunction, "RemoveCountdownTimer", RemoveTimer, 0},
    {kBindFunction, "RemoveCountupTimer", RemoveTimer, 0},
    {kBindFunction, "ResetCountdownTimer", ResetCountdownTimer, 0},
    {kBindFunction, "AddCountupTimer", AddCountupTimer, 0},  // listed twice, the same function
    {kBindFunction, "GetCountupTime", GetTime, 0},
    {kBindFunction, "GetCountdownTime", GetTime, 0},
    {0, nullptr, nullptr, 0},
};
static_assert(sizeof(kChallengeTimerModule) / sizeof(kChallengeTimerModule[0]) == 11);

}  // namespace

void BindModuleChallengeTimer(lua_State* L, void** closureDataSlot, void* manager) {
    BindModule(L, "ChallengeTimer", closureDataSlot, manager, kChallengeTimerModule);
}

}  // namespace Lua
