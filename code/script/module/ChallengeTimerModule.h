#pragma once
// The script module "ChallengeTimer": count-down and count-up timers of the challenge timer
// manager, owned by the activity whose handler makes them.

struct lua_State;

namespace Lua {

void BindModuleChallengeTimer(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
