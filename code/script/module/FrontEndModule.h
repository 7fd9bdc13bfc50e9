#pragma once
// The script module "FrontEnd": the in-game front-end screens, the multiplayer scoreboard and
// ready screens, the "101" help screens, the tutorial HUD animation, the photo's magazine cover
// and a few front-end and back-end flags.

struct lua_State;

namespace Lua {

void BindModuleFrontEnd(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
