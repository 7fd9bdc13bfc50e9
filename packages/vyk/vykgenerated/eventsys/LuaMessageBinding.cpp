#include "vykgenerated/eventsys/LuaMessageBinding.h"

#include <cstring>

#include "challenge/ChallengeSystem.h"
#include "challenge/LuaPostOffice.h"
#include "event/QueueMutex.h"
#include "eventsys/EventSys.h"
#include "luaState/LuaStateManager.h"
#include "luabinding/LuaBindUtil.h"

extern "C" {
#include "lua.h"
}

namespace Postrel::Registry {

bool tHandlerHandles::push_back(HHANDLER handle) {
    if (mSize == kCapacity) return false;
    mData[mSize++] = handle;
    return true;
}

}  // namespace Postrel::Registry

namespace Postrel::LuaBinding {

void NewTable(lua_State* L) { lua_createtable(L, 0, 0); }

void SetNumber(lua_State* L, const char* key, float value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void SetBool(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

void SetText(lua_State* L, const char* key, const char* text) {
    if (!text) return;
    lua_pushstring(L, text);
    lua_setfield(L, -2, key);
}

void SetPointer(lua_State* L, const char* key, const void* pointer, const char* metatable) {
    if (!pointer) return;
    // A host pointer: 8 bytes here.
    auto* slot = static_cast<const void**>(lua_newuserdata(L, sizeof(const void*)));
    *slot = pointer;
    Vyk::LuaBindUtil::AttachMetatable(L, metatable);
    lua_setfield(L, -2, key);
}

void Deliver(const Message& message, Vyk::tBuildLuaTableFunction builder) {
    ChallengeRuntime::cChallengeSystem* system = ChallengeRuntime::cChallengeSystem::Instance;
    if (!system || !system->LuaStateManager || !system->LuaPostOffice) return;
    Vyk::cLuaMessageDeliveryInfo info(message, builder, *system->LuaStateManager);
    system->LuaPostOffice->RouteMessage(info);
}

bool CheckArgumentCount(lua_State* L, int fields, const char* refusal) {
    const int given = lua_gettop(L);
    if (given == fields + 1) return true;
    EventSys::EventSysUserNulPrint(refusal, given - 1);
    return false;
}

int32_t SaturateToInt32(float value) {
    if (value != value) return 0;
    if (value <= -2147483648.0f) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(value);
}

uint32_t SaturateToUInt32(float value) {
    if (value != value || value <= 0.0f) return 0;
    if (value >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

uint64_t SaturateToUInt64(float value) {
    if (value != value || value <= 0.0f) return 0;
    if (value >= 18446744073709551616.0f) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

int32_t ToInt(lua_State* L, int index) { return SaturateToInt32(float(lua_tonumber(L, index))); }
uint32_t ToUInt(lua_State* L, int index) { return SaturateToUInt32(float(lua_tonumber(L, index))); }
float ToFloat(lua_State* L, int index) { return float(lua_tonumber(L, index)); }
bool ToBool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
uint64_t ToUInt64(lua_State* L, int index) { return SaturateToUInt64(float(lua_tonumber(L, index))); }
const char* ToText(lua_State* L, int index) { return lua_tolstring(L, index, nullptr); }

const Vyk::Physics::TricksDataContainer* ToTricks(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kTricksMetatable);
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!ours || lua_objlen(L, index) < sizeof(const void*)) return nullptr;
    const void* pointer = nullptr;
    std::memcpy(&pointer, lua_touserdata(L, index), sizeof pointer);
    return static_cast<const Vyk::Physics::TricksDataContainer*>(pointer);
}

void EnqueueFromScript(lua_State* L, Message& message, int32_t queue, const char* const* const* texts,
                       uint32_t textCount) {
    const EventSys::Hash32 port(lua_tolstring(L, 1, nullptr));
    if (queue < 0 || queue >= EventSys::kNumQueues) return;
    // Other threads' posters to this queue hold the same lock; the texts must follow the copy
    // with nothing queued in between.
    ::Events::Queues::QueueLock lock(queue);
    EventSys::Internal::Queue* q = EventSys::Internal::Queues[queue];
    if (!q) return;
    uint64_t needed = sizeof(EPostman) + EventSys::Internal::RoundUp16(message.mSize);
    for (uint32_t i = 0; i < textCount; ++i)
        if (const char* text = *texts[i]) needed += EventSys::Internal::RoundUp16(uint32_t(std::strlen(text) + 1));
    if (needed > UINT32_MAX || !q->Fits(uint32_t(needed))) {
        q->ReportOverflow();
        return;
    }
    EPostman* postman = Message::Enqueue(message, port, queue);
    if (!postman) return;
    auto* copy = reinterpret_cast<uint8_t*>(postman->GetMessage());
    const auto* base = reinterpret_cast<const uint8_t*>(&message);
    for (uint32_t i = 0; i < textCount; ++i) {
        const char* text = *texts[i];
        if (!text) continue;
        const void* kept = q->EmbedField(postman, text, uint32_t(std::strlen(text) + 1));
        const size_t offset = size_t(reinterpret_cast<const uint8_t*>(texts[i]) - base);
        std::memcpy(copy + offset, &kept, sizeof kept);
    }
}

void LoadPointerMetatables(lua_State* L) {
    for (const char* name : {kInputMetatable, kCallbackMetatable, kTricksMetatable}) {
        Vyk::LuaBindUtil::LoadMetatable(L, name);
        lua_pop(L, 1);
    }
}

}  // namespace Postrel::LuaBinding
