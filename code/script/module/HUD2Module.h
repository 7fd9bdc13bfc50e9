#pragma once
// The script module "HUD2": the challenge scripts' HUD groups, their timers and data records,
// and the texts of the central, completion, scoreboard, race and party-play messages, built from
// localised labels in fixed buffers.

#include <cstdint>

struct lua_State;

namespace Lua {

void BindModuleHUD2(lua_State* L, void** closureDataSlot, void* manager);

namespace ModuleHUD2 {
// The text of a result `value` of a challenge of type `type` into `out` (`size` bytes): "--" for
// no time and the time for the race types, currency for the hall of meat, otherwise the number
// with `decimals` decimals.
void FormatValueText(char* out, uint32_t size, int32_t type, float value, int32_t decimals);
}  // namespace ModuleHUD2

}  // namespace Lua
