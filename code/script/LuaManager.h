#pragma once
// The utility that binds the script modules into the challenge Lua state. Modules are bound in
// the order of sModuleList, each with the closure-data slot as upvalue 1 and no manager.

#include <span>

#include "luaState/LuaStateManager.h"

namespace Lua {

using ModuleBindFunction = void (*)(lua_State* L, void** closureDataSlot, void* manager);

struct ModuleEntry {
    const char* name;
    ModuleBindFunction bind;
};

// The modules of the challenge state in binding order; each module adds its row as it lands.
std::span<const ModuleEntry> sModuleList();

class Manager : public Vyk::ILuaStateUtility {
public:
    void PerformLuaCBinding(lua_State* L, void** closureDataSlot) override;
    void PerformLuaGlobalBinding(lua_State*) override {}
    void PerformChallengeBinding(lua_State*) override {}
    int GetLuaAccessorBindingTable(Vyk::tLuaAccessorBinding** table) override;
};

}  // namespace Lua
