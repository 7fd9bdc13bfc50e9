#pragma once
// The small script modules of the challenge state: "Random", "Trigger", "SessionMarker",
// "CharacterManager", "BalanceBoard", "Online", "Pause" and "Time", each a handful of adapters.

struct lua_State;

namespace Lua {

void BindModuleRandom(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleTrigger(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleSessionMarker(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleCharacterManager(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleBalanceBoard(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleOnline(lua_State* L, void** closureDataSlot, void* manager);
void BindModulePause(lua_State* L, void** closureDataSlot, void* manager);
void BindModuleTime(lua_State* L, void** closureDataSlot, void* manager);

}  // namespace Lua
