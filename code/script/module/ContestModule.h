#pragma once
// The script modules "Contest" (the commentator's contest lines and the crowd's contest state)
// and "Race" (race enumerations, a racer's distance to a gate, the gate sound).

#include <cstdint>

struct lua_State;

namespace Lua {

void BindModuleContest(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleRace(lua_State* L, void** closureDataSlot, void* manager);

namespace ModuleContest {
// The contest speech bit of a marquee character's display name; 0 for no name or any other name.
int32_t GetSpeechCharacterFromString(const char* name);
}  // namespace ModuleContest

}  // namespace Lua
