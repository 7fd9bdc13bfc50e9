#include "code/script/LuaManager.h"

#include "code/script/LuaAccessors.h"

#include <array>

namespace Lua {

namespace {
// No module is written yet; rows go here in binding order ("AI", "Challenge", ...).
constexpr std::array<ModuleEntry, 0> kModules{};
}  // namespace

std::span<const ModuleEntry> sModuleList() { return kModules; }

void Manager::PerformLuaCBinding(lua_State* L, void** closureDataSlot) {
    for (const ModuleEntry& m : kModules) m.bind(L, closureDataSlot, nullptr);
    // "HighlightReel" and "Objectives" with their managers come with the challenge sub-system.
}

int Manager::GetLuaAccessorBindingTable(Vyk::tLuaAccessorBinding** table) {
    if (table) *table = gLuaAccessorBindings;
    return int(kNumLuaAccessorBindings);
}

}  // namespace Lua
