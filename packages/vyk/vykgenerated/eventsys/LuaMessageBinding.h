#pragma once
// What the generated script bindings of the message catalogue share (vykgenerated/eventsys/
// LuaBindings.h holds the generated functions): the fixed vector of handler handles, the steps
// of a message table, the argument conversions of the post functions, and the enqueue that keeps
// a posted message's texts alive.

#include <array>
#include <cstdint>

#include "eventsys/Postrel.h"
#include "luaState/LuaMessageDeliveryInfo.h"

struct lua_State;

namespace Vyk::Physics { struct TricksDataContainer; }

namespace Postrel::Registry {

// Up to 256 handler handles, filled once by BindAllMessageHandlersToLua.
class tHandlerHandles {
public:
    static constexpr uint32_t kCapacity = 256;

    bool reserve(uint32_t n) const { return n <= kCapacity; }  // the room is inline
    bool push_back(HHANDLER handle);                            // false when full
    void clear() { mSize = 0; }
    uint32_t size() const { return mSize; }
    HHANDLER operator[](uint32_t i) const { return mData[i]; }
    const HHANDLER* begin() const { return mData.data(); }
    const HHANDLER* end() const { return mData.data() + mSize; }

private:
    std::array<HHANDLER, kCapacity> mData{};
    uint32_t mSize = 0;
};

}  // namespace Postrel::Registry

namespace Postrel::LuaBinding {

// Registry names of the metatables of pointer fields.
inline constexpr char kInputMetatable[] = "const Vyk::Input::InputVYK";
inline constexpr char kCallbackMetatable[] = "assman::cAssetRequestCallback";
inline constexpr char kTricksMetatable[] = "const Vyk::Physics::TricksDataContainer";

// Message tables: each sets one key of the table on top of the stack.
void NewTable(lua_State* L);
void SetNumber(lua_State* L, const char* key, float value);
void SetBool(lua_State* L, const char* key, bool value);
void SetText(lua_State* L, const char* key, const char* text);  // no key for null
// A full userdata holding the pointer, with the metatable of `metatable` when registered; no key
// for null.
void SetPointer(lua_State* L, const char* key, const void* pointer, const char* metatable);

// The handler of every class: one delivery through the challenge system's post office; dropped
// while no challenge system (or its manager or post office) exists.
void Deliver(const Message& message, Vyk::tBuildLuaTableFunction builder);

// Post functions. False, after the refusal text went to the user print with the argument count
// minus one, unless the script passed exactly `fields` + 1 arguments.
bool CheckArgumentCount(lua_State* L, int fields, const char* refusal);
// Numbers convert toward zero and saturate; NaN and non-numbers give 0.
int32_t ToInt(lua_State* L, int index);
uint32_t ToUInt(lua_State* L, int index);
float ToFloat(lua_State* L, int index);
bool ToBool(lua_State* L, int index);
uint64_t ToUInt64(lua_State* L, int index);
const char* ToText(lua_State* L, int index);  // null unless a string or a number
// The pointer held by a full userdata with the tricks metatable; null for anything else.
const Vyk::Physics::TricksDataContainer* ToTricks(lua_State* L, int index);

// Queues the message on the port named by argument 1 and on `queue`, holding the queue's mutex.
// Each text named in `texts` (slots of `message`) is copied into the queue right behind the
// message copy, and the copy's slot points there, so a heap reset before the flush loses nothing.
// Nothing is queued when the message and its texts do not fit together.
void EnqueueFromScript(lua_State* L, Message& message, int32_t queue, const char* const* const* texts,
                       uint32_t textCount);

// Registers the three pointer metatables by name in the state.
void LoadPointerMetatables(lua_State* L);

// Pure conversions of a script number, shared with tests.
int32_t SaturateToInt32(float value);
uint32_t SaturateToUInt32(float value);
uint64_t SaturateToUInt64(float value);

}  // namespace Postrel::LuaBinding
