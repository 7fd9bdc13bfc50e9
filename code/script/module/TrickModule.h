#pragma once
// The script module "Trick": scoring questions about a skater by its player index, and lookups
// on scorable ids and trick indices. A player with no skater answers false, 0 or 0.0.

struct lua_State;

namespace Lua {

void BindModuleTrick(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
