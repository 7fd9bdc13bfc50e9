#pragma once
// The script module "Challenge": ending a challenge and keeping its best score, temporary trigger
// groups, the challenge markers of locations and trigger volumes, the session marker, the
// out-of-bounds and out-of-time states, a few front-end sounds and back-end flags.

struct lua_State;

namespace Lua {

void BindModuleChallenge(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
