#include "luaState/LuaMessageDeliveryInfo.h"

#include "luaState/LuaStateManager.h"

extern "C" {
#include "lua.h"
}

namespace Vyk {

cLuaMessageDeliveryInfo::cLuaMessageDeliveryInfo(const Postrel::Message& message, tBuildLuaTableFunction builder,
                                                 IMessageDeliveryUpdater& updater)
    : Message(message), BuildLuaTableFunction(builder), Updater(updater) {
    Updater.BeginDelivery();
}

cLuaMessageDeliveryInfo::~cLuaMessageDeliveryInfo() {
    // Whatever handlers left above the table goes with it.
    if (LuaTableBuilt && LuaState && lua_gettop(LuaState) >= TableIndex) lua_settop(LuaState, TableIndex - 1);
    Updater.EndDelivery();
}

void cLuaMessageDeliveryInfo::BuildMessageTable() {
    if (LuaTableBuilt || !LuaState) return;
    // A table of at most 8 fields needs a key, a value and a metatable above it.
    if (!lua_checkstack(LuaState, 8)) return;
    if (BuildLuaTableFunction) BuildLuaTableFunction(LuaState, Message);
    else lua_pushnil(LuaState);
    TableIndex = lua_gettop(LuaState);
    LuaTableBuilt = true;
}

}  // namespace Vyk
