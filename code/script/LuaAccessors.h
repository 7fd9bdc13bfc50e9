#pragma once
// The game's attribute types as scripts see them: the 28 entries of the accessor binding table,
// in the order the challenge Lua manager hands them out.

#include <cstdint>

#include "luaState/LuaAttributes.h"

namespace Lua {

inline constexpr uint32_t kNumLuaAccessorBindings = 28;
extern Vyk::tLuaAccessorBinding gLuaAccessorBindings[kNumLuaAccessorBindings];

}  // namespace Lua
