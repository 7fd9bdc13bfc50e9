#pragma once
// The "HighlightReel" script module: a challenge's highlight group, its highlights and their
// play. Bound after the listed modules, with the challenge system's highlight-reel manager as
// upvalue 2; groups travel as light userdata and are looked up in the manager before use.

struct lua_State;

namespace Lua {

void BindModuleHighlightReel(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
