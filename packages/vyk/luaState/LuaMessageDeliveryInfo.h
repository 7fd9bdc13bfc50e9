#pragma once
// One delivery of one message to the challenge scripts. Creating the record tells the updater
// that a delivery begins (so the Lua heap is not reset under it) and destroying it that it ended;
// the message's Lua table is built on the first request only and popped when the record goes.

#include <cstdint>

struct lua_State;

namespace Postrel { class Message; }

namespace Vyk {

class IMessageDeliveryUpdater;

// Pushes the message as a new table (net stack change +1).
using tBuildLuaTableFunction = void (*)(lua_State* L, const Postrel::Message& message);

class cLuaMessageDeliveryInfo {
public:
    cLuaMessageDeliveryInfo(const Postrel::Message& message, tBuildLuaTableFunction builder,
                            IMessageDeliveryUpdater& updater);
    virtual ~cLuaMessageDeliveryInfo();
    cLuaMessageDeliveryInfo(const cLuaMessageDeliveryInfo&) = delete;
    cLuaMessageDeliveryInfo& operator=(const cLuaMessageDeliveryInfo&) = delete;

    // Builds the table (nil without a builder) on LuaState once; nothing without a state.
    void BuildMessageTable();
    // The table's absolute stack index once built, else 0.
    int GetTableIndex() const { return LuaTableBuilt ? TableIndex : 0; }

    const Postrel::Message& Message;
    tBuildLuaTableFunction BuildLuaTableFunction;
    bool LuaTableBuilt = false;
    lua_State* LuaState = nullptr;
    void* StateGraphContext = nullptr;
    void* HandlerContext = nullptr;
    IMessageDeliveryUpdater& Updater;

private:
    int TableIndex = 0;
};

}  // namespace Vyk
