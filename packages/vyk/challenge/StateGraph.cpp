#include "challenge/StateGraph.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Vault.h"
#include "challenge/ActivityStateManager.h"
#include "challenge/LuaPostOffice.h"
#include "event/QueueMutex.h"
#include "luaState/LuaSandbox.h"
#include "luabinding/LuaBindUtil.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/EventChangeState.h"
#include "vykgenerated/eventsys/LuaBindings.h"
#include "ztcore/StringHash.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace ChallengeRuntime {

namespace {

// ---- The live-graph registry ----

constexpr uint32_t kSlotBits = 8;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFFFFFFu >> kSlotBits;
static_assert(kMaxLiveStateGraphs == 1u << kSlotBits);

struct Slot {
    cStateGraph* graph = nullptr;
    uint32_t generation = 1;  // never 0, so no handle is 0
};

Slot gSlots[kMaxLiveStateGraphs];

tStateGraphHandle Register(cStateGraph* graph) {
    for (uint32_t i = 0; i < kMaxLiveStateGraphs; ++i) {
        if (gSlots[i].graph) continue;
        gSlots[i].graph = graph;
        return (gSlots[i].generation << kSlotBits) | i;
    }
    return 0;
}

void Unregister(tStateGraphHandle handle) {
    if (!handle) return;
    Slot& slot = gSlots[handle & kSlotMask];
    slot.graph = nullptr;
    // A new generation makes every handle of the old graph stale.
    slot.generation = (slot.generation + 1) & kGenerationMask;
    if (slot.generation == 0) slot.generation = 1;
}

const Vyk::tDataProviders* ProvidersOfHandle(uint32_t handle) {
    cStateGraph* graph = cStateGraph::FromHandle(handle);
    return graph ? &graph->GetDataProviders() : nullptr;
}

// Graph deliveries running inside one another on the simulation thread.
int32_t gDeliveryDepth = 0;

// ---- Attribute data read in place ----

// A text of the collection's vault, copied out; "" when it is missing or not inside the vault.
void CopyText(const Attrib::Instance& instance, const ptr32<const char>& slot, char (&out)[64]) {
    out[0] = 0;
    const Attrib::Collection* c = instance.GetCollectionPtr();
    if (!c || !c->Source() || !slot || !c->Source()->TextInDependency(slot.address())) return;
    std::snprintf(out, sizeof out, "%s", slot.get());
}

void FormatKey(uint64_t key, char (&out)[17]) { std::snprintf(out, sizeof out, "%016" PRIX64, key); }

// ---- Lua helpers ----

// Pushes the registry's table of variable tables, creating it when absent.
void PushVarsTable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kActivityVarsRegistryTable);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kActivityVarsRegistryTable);
}

int ChangeStateFunction(lua_State* L) {
    const auto handle = static_cast<tStateGraphHandle>(reinterpret_cast<uintptr_t>(lua_touserdata(L, lua_upvalueindex(1))));
    const char* name = lua_tostring(L, 1);
    cStateGraph* graph = cStateGraph::FromHandle(handle);
    if (!graph || !name) return 0;
    Events::Queues::QueueLock lock(cEventChangeState::kQueue);
    if (!cEventChangeState::Queue(graph, stringhash32(name)))
        OSReport("ChangeState(\"%s\"): the challenge queue is full\n", name);
    return 0;
}

}  // namespace

// ---- cState ----

cState::cState(uint64_t collectionKey) : mKey(collectionKey), mData(new Attrib::Gen::challenge_states(collectionKey, 0)) {
    CopyText(*mData, mData->StateName(), mName);
    mNameHash = stringhash32(mName);
}

cState::~cState() { delete mData; }

uint32_t cState::GetNumMessageHandlers() const { return mData->Num_MessageHandlers(); }

uint64_t cState::GetMessageHandler(uint32_t i) const {
    Attrib::RefSpec ref;
    return mData->MessageHandlers(ref, i) ? ref.GetCollectionKey() : 0;
}

// ---- cMessageHandler ----

cMessageHandler::cMessageHandler(uint64_t collectionKey, Vyk::ILuaStateHolder& holder)
    : mKey(collectionKey), mHolder(holder), mData(new Attrib::Gen::challenge_messagehandlers(collectionKey, 0)) {
    CopyText(*mData, mData->ChunkName(), mChunkName);
    mMessageId = mData->MessageId();
    const tLuaBlob& blob = mData->LuaBlob();
    const Attrib::Collection* c = mData->GetCollectionPtr();
    // Disc data: a chunk outside the vault's blocks, or a size without bytes, is an empty chunk.
    const uint32_t size = blob.Size;
    if (c && c->Source() && size != 0 && blob.Data) {
        mChunk = static_cast<const char*>(c->Source()->DependencyAt(blob.Data.address(), size));
        if (mChunk) mChunkSize = size;
    }
}

cMessageHandler::~cMessageHandler() {
    if (lua_State* L = mHolder.GetLuaState()) Detach(L);
    delete mData;
}

void cMessageHandler::GenerateFunctionName(char (&buffer)[32]) const {
    std::snprintf(buffer, sizeof buffer, "h_%016" PRIX64, mKey);
}

bool cMessageHandler::Attach(lua_State* L) {
    if (mAttached) return true;
    if (mFailed || mChunkSize == 0) return false;
    ++mLoadCount;
    char report[256] = {};
    // Disc chunks are loaded as text only: precompiled bytes are refused, since Lua's loader does
    // not check them.
    const int status = Vyk::LoadBufferChunk(L, mChunk, mChunkSize, mChunkName[0] ? mChunkName : "=handler", false);
    bool ok = status == 0;
    if (ok) {
        ok = Vyk::LuaBudgetedCall(L, 0, 0, Vyk::kLuaInstructionBudget, report, sizeof report);
    } else {
        std::snprintf(report, sizeof report, "%s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "unloadable chunk");
        lua_pop(L, 1);
    }
    if (!ok) {
        mFailed = true;
        OSReport("Challenge handler %016" PRIX64 " (%s) failed to load: %s\n", mKey, mChunkName, report);
        return false;
    }
    mAttached = true;
    return true;
}

void cMessageHandler::Detach(lua_State* L) {
    if (!mAttached) return;
    char name[32];
    GenerateFunctionName(name);
    // Globals are reached raw: a script's metatable on them would raise outside any protected call.
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    mAttached = false;
}

void cMessageHandler::NotifyCodeFlushed() {
    mAttached = false;
    mFailed = false;
}

bool cMessageHandler::HandleMessage(lua_State* L, int providerIndex, int tableIndex, int varsIndex) {
    if (!Attach(L)) return false;
    if (!lua_checkstack(L, 4)) return false;
    char name[32];
    GenerateFunctionName(name);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        OSReport("Challenge handler %016" PRIX64 " (%s) defines no function %s\n", mKey, mChunkName, name);
        return false;
    }
    lua_pushvalue(L, providerIndex);
    if (tableIndex) lua_pushvalue(L, tableIndex);
    else lua_pushnil(L);
    lua_pushvalue(L, varsIndex);
    // A handler past its budget fails as a raising one does.
    return Vyk::LuaBudgetedCall(L, 3, 0, Vyk::kLuaInstructionBudget);
}

// ---- cStateGraph ----

cStateGraph::cStateGraph(uint64_t collectionKey, Vyk::ILuaStateHolder& holder, IActivityStateAllocator& allocator,
                         Vyk::IMessageDeliveryUpdater& updater, cLuaPostOffice& postOffice, tStateMap& states,
                         tHandlerMap& handlers)
    : mKey(collectionKey),
      mData(new Attrib::Gen::challenges(collectionKey, 0)),
      mHolder(holder),
      mAllocator(allocator),
      mUpdater(updater),
      mPostOffice(postOffice),
      mHandle(Register(this)) {
    Vyk::SetProviderResolver(&ProvidersOfHandle);
    CopyText(*mData, mData->ChallengeName(), mName);
    mPersistent = mData->Persistent() != 0;
    const uint32_t globalHash = stringhash32("global");
    const uint32_t numStates = mData->Num_StateNodes();
    for (uint32_t i = 0; i < numStates; ++i) {
        Attrib::RefSpec ref;
        if (!mData->StateNodes(ref, i)) continue;
        const uint64_t key = ref.GetCollectionKey();
        cState*& state = states[key];
        if (!state) state = new cState(key);
        // A state named twice keeps its first place.
        if (GetHandlersOf(state)) continue;
        if (state->GetNameHash() == globalHash) mGlobalState = state;
        std::vector<cMessageHandler*> list;
        for (uint32_t h = 0; h < state->GetNumMessageHandlers(); ++h) {
            const uint64_t handlerKey = state->GetMessageHandler(h);
            if (!handlerKey) continue;
            cMessageHandler*& handler = handlers[handlerKey];
            if (!handler) handler = new cMessageHandler(handlerKey, holder);
            list.push_back(handler);
        }
        mStateHandlerMapping.emplace_back(state, std::move(list));
    }
    mDataProviders.push_back(*mData);
}

cStateGraph::~cStateGraph() {
    if (mPersistent) SerializeVars(true);
    UnregisterState();
    mStateHandlerMapping.clear();
    mDataProviders.clear();
    Unregister(mHandle);
    delete mData;
}

void cStateGraph::AddDataContainer(const Attrib::Instance& instance) { mDataProviders.push_back(instance); }

const std::vector<cMessageHandler*>* cStateGraph::GetHandlersOf(const cState* state) const {
    for (const auto& [s, list] : mStateHandlerMapping)
        if (s == state) return &list;
    return nullptr;
}

cStateGraph* cStateGraph::FromHandle(tStateGraphHandle handle) {
    if (!handle) return nullptr;
    const Slot& slot = gSlots[handle & kSlotMask];
    return slot.generation == (handle >> kSlotBits) ? slot.graph : nullptr;
}

bool cStateGraph::RegistryIsFull() {
    for (const Slot& slot : gSlots)
        if (!slot.graph) return false;
    return true;
}

uint32_t cStateGraph::HandlersOf(const cState* state, tHandlerList& out) const {
    uint32_t count = 0;
    for (const cState* s : {state, static_cast<const cState*>(mGlobalState)}) {
        const std::vector<cMessageHandler*>* list = s ? GetHandlersOf(s) : nullptr;
        if (!list) continue;
        for (cMessageHandler* h : *list)
            if (count < out.size()) out[count++] = h;
    }
    return count;
}

void cStateGraph::RegisterState(cState* state) {
    if (state == mRegisteredState) return;
    if (mRegisteredState) UnregisterState();
    tHandlerList handlers;
    const uint32_t count = HandlersOf(state, handlers);
    for (uint32_t i = 0; i < count; ++i) mPostOffice.RegisterHandler(handlers[i]->GetMessageID(), this);
    mRegisteredState = state;
}

void cStateGraph::UnregisterState() {
    if (!mRegisteredState) return;
    tHandlerList handlers;
    const uint32_t count = HandlersOf(mRegisteredState, handlers);
    for (uint32_t i = 0; i < count; ++i) mPostOffice.UnregisterHandler(handlers[i]->GetMessageID(), this);
    mRegisteredState = nullptr;
}

void cStateGraph::Run() {
    mRunning = true;
    if (mCurrentState) {
        RegisterState(mCurrentState);
        return;
    }
    Events::Queues::QueueLock lock(cEventChangeState::kQueue);
    if (!cEventChangeState::Queue(this, stringhash32("initial")))
        OSReport("cStateGraph %s: the challenge queue is full, \"initial\" is not entered\n", mName);
}

void cStateGraph::Suspend() {
    mRunning = false;
    UnregisterState();
}

void cStateGraph::Reset() {
    Suspend();
    ClearActivityVars();
    mAllocator.ClearActivityStateBlock(mKey);
    mCurrentState = nullptr;
}

void cStateGraph::TerminateMission() {
    cMsgTerminateChallenge message;
    HandleLocalMessage(message, &cMsgTerminateChallenge_BuildMessageTable);
}

cState* cStateGraph::GetStateByName(uint32_t nameHash) const {
    for (const auto& entry : mStateHandlerMapping)
        if (entry.first->GetNameHash() == nameHash) return entry.first;
    return nullptr;
}

void cStateGraph::DeliverStateMessage(bool enter, const cState* state) {
    if (enter) {
        cMsgStateEnter message(state->GetName());
        HandleLocalMessage(message, &cMsgStateEnter_BuildMessageTable);
    } else {
        cMsgStateExit message(state->GetName());
        HandleLocalMessage(message, &cMsgStateExit_BuildMessageTable);
    }
}

void cStateGraph::EnterState(cState* state) {
    if (!mRunning) return;
    if (!mVarsInLuaVM) DeserializeVars();
    if (state == mCurrentState) return;
    if (mCurrentState) DeliverStateMessage(false, mCurrentState);
    UnregisterState();
    // The exit handlers may have ended in a heap reset.
    if (!mVarsInLuaVM) DeserializeVars();
    mCurrentState = state;
    if (state) {
        RegisterState(state);
        DeliverStateMessage(true, state);
    }
}

void cStateGraph::HandleMessage(Vyk::cLuaMessageDeliveryInfo& info) {
    const uint32_t id = info.Message.mKind.Value;
    tHandlerList collected;
    const uint32_t all = HandlersOf(mCurrentState, collected);
    uint32_t count = 0;
    for (uint32_t i = 0; i < all; ++i)
        if (collected[i]->GetMessageID() == id) collected[count++] = collected[i];
    if (count == 0) return;
    lua_State* L = info.LuaState ? info.LuaState : mHolder.GetLuaState();
    if (!L) return;
    if (gDeliveryDepth >= kMaxNestedGraphDeliveries) {
        OSReport("cStateGraph %s: deliveries nested %d deep, message %08X dropped\n", mName, gDeliveryDepth, id);
        return;
    }
    ++gDeliveryDepth;
    info.LuaState = L;
    info.BuildMessageTable();
    const int top = lua_gettop(L);
    if (lua_checkstack(L, 8)) {
        // The data-provider userdata holds the graph's handle only: a script may keep it.
        auto* u = static_cast<Vyk::tProviderUserdata*>(lua_newuserdata(L, sizeof(Vyk::tProviderUserdata)));
        *u = Vyk::tProviderUserdata{nullptr, nullptr, mHandle};
        luaL_getmetatable(L, Vyk::kMultiDataProviderMetaTable);
        lua_setmetatable(L, -2);
        const int providerIndex = lua_gettop(L);
        PushActivityVars(L);
        const int varsIndex = lua_gettop(L);
        lua_pushstring(L, "ChangeState");
        lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(mHandle)));
        lua_pushcclosure(L, &ChangeStateFunction, 1);
        lua_rawset(L, LUA_GLOBALSINDEX);
        for (uint32_t i = 0; i < count; ++i) {
            info.StateGraphContext = this;
            info.HandlerContext = collected[i];
            collected[i]->HandleMessage(L, providerIndex, info.GetTableIndex(), varsIndex);
        }
    }
    lua_settop(L, top);
    --gDeliveryDepth;
}

void cStateGraph::HandleLocalMessage(const Postrel::Message& message, Vyk::tBuildLuaTableFunction builder) {
    Vyk::cLuaMessageDeliveryInfo info(message, builder, mUpdater);
    info.LuaState = mHolder.GetLuaState();
    mHolder.SetClosureData(GetOwnerOrSelf());
    HandleMessage(info);
    mHolder.SetClosureData(nullptr);
}

void cStateGraph::PushActivityVars(lua_State* L) {
    if (!mVarsInLuaVM) DeserializeVars();
    char key[17];
    FormatKey(mKey, key);
    PushVarsTable(L);
    lua_getfield(L, -1, key);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushnumber(L, static_cast<lua_Number>(float(mKey)));
        lua_setfield(L, -2, "kActivityID");
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, key);
    }
    lua_remove(L, -2);
    mVarsInLuaVM = true;
}

void cStateGraph::ClearActivityVars() {
    if (lua_State* L = mHolder.GetLuaState()) {
        char key[17];
        FormatKey(mKey, key);
        PushVarsTable(L);
        lua_pushnil(L);
        lua_setfield(L, -2, key);
        lua_pop(L, 1);
    }
    mVarsInLuaVM = false;
}

bool cStateGraph::SerializeVars(bool clear) {
    if (!mVarsInLuaVM) return true;
    lua_State* L = mHolder.GetLuaState();
    if (!L) return false;
    const bool allowPointers = !mPersistent;
    const int top = lua_gettop(L);
    char key[17];
    FormatKey(mKey, key);
    PushVarsTable(L);
    lua_getfield(L, -1, key);
    uint32_t length = 0;
    if (lua_istable(L, -1)) length = Vyk::LuaBindUtil::SerializeTable(L, nullptr, allowPointers);
    bool saved = false;
    auto* block = static_cast<uint8_t*>(mAllocator.AllocActivityStateBlock(mKey, length + kVarsBlockHeaderSize, mPersistent));
    if (block) {
        const be<uint32_t> header[3] = {be<uint32_t>(mCurrentState ? mCurrentState->GetNameHash() : 0u),
                                        be<uint32_t>(mRunning ? 1u : 0u), be<uint32_t>(length)};
        std::memcpy(block, header, kVarsBlockHeaderSize);
        if (length) Vyk::LuaBindUtil::SerializeTable(L, block + kVarsBlockHeaderSize, allowPointers);
        saved = true;
    } else {
        OSReport("cStateGraph %s: no block for %u bytes of variables, nothing saved\n", mName, length + kVarsBlockHeaderSize);
    }
    lua_settop(L, top);
    if (clear) {
        PushVarsTable(L);
        lua_pushnil(L);
        lua_setfield(L, -2, key);
        lua_settop(L, top);
        mVarsInLuaVM = false;
    }
    return saved;
}

void cStateGraph::DeserializeVars() {
    uint32_t size = 0;
    const auto* block = static_cast<const uint8_t*>(mAllocator.GetActivityStateBlock(mKey, &size));
    if (!block || size < kVarsBlockHeaderSize) return;
    be<uint32_t> header[3];
    std::memcpy(header, block, kVarsBlockHeaderSize);
    const uint32_t stateHash = header[0];
    const uint32_t length = header[2];
    if (uint64_t(length) + kVarsBlockHeaderSize > size) {
        OSReport("cStateGraph %s: saved variables claim %u bytes of a %u-byte block, not read\n", mName, length, size);
        return;
    }
    if (stateHash != 0) {
        if (cState* s = GetStateByName(stateHash)) mCurrentState = s;
    }
    if (length == 0) return;
    lua_State* L = mHolder.GetLuaState();
    if (!L) return;
    const int top = lua_gettop(L);
    if (Vyk::LuaBindUtil::DeserializeTable(L, block + kVarsBlockHeaderSize, length, !mPersistent) != 0) {
        char key[17];
        FormatKey(mKey, key);
        PushVarsTable(L);
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, key);
        mVarsInLuaVM = true;
    }
    lua_settop(L, top);
}

void cStateGraph::NofityLuaStateFlushed() {
    SerializeVars(true);
    for (auto& entry : mStateHandlerMapping)
        for (cMessageHandler* h : entry.second) h->NotifyCodeFlushed();
}

// ---- cStateGraphFactory ----

cStateGraphFactory::cStateGraphFactory(Vyk::cMessageLuaStateManager& manager, IActivityStateAllocator& allocator,
                                       cLuaPostOffice& postOffice)
    : mManager(manager), mAllocator(allocator), mPostOffice(postOffice) {}

cStateGraphFactory::~cStateGraphFactory() {
    for (auto& [key, handler] : mHandlerMap) delete handler;
    for (auto& [key, state] : mStateMap) delete state;
}

cStateGraph* cStateGraphFactory::CreateStateGraph(uint64_t collectionKey) {
    if (cStateGraph::RegistryIsFull()) {
        OSReport("cStateGraphFactory: %u graphs live, no graph for %016" PRIX64 "\n", kMaxLiveStateGraphs, collectionKey);
        return nullptr;
    }
    auto* graph = new cStateGraph(collectionKey, mManager, mAllocator, mManager, mPostOffice, mStateMap, mHandlerMap);
    mManager.AddNotifier(graph);
    return graph;
}

void cStateGraphFactory::DestroyStateGraph(cStateGraph* graph) {
    if (!graph) return;
    mManager.RemoveNotifier(graph);
    delete graph;
}

}  // namespace ChallengeRuntime
