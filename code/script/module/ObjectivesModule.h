#pragma once
// The script module "Objectives" of the challenge scripts' state: makes, steers and deletes the
// objective groups of the running activity. Groups travel as light userdata and are looked up
// among the objectives manager's groups before use, so a deleted or forged one answers nil and
// changes nothing; so do objective and failure indices outside the group.

struct lua_State;

namespace Lua {

// `manager` is the objectives manager, or null for the challenge system's.
void BindModuleObjectives(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
