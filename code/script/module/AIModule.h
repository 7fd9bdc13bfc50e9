#pragma once
// The script module "AI": places, pins and steers the skaters of a challenge (the local player
// and the computer-controlled racers), and answers their names, stances and racing talent.

struct lua_State;

namespace Lua {

void BindModuleAI(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
