#pragma once
// A challenge state graph: one running challenge, a set of named states whose message handlers
// are Lua chunks of the attribute data. While a state is current the graph is subscribed at the
// post office for its handlers' messages and those of its state named "global"; scripts change
// state with "ChangeState", which takes effect when the "Challenge" queue reaches it.
//
// Every live graph has a handle in a fixed registry: the slot in the low 8 bits, the slot's
// generation above them, 0 for no graph. Whatever may outlive a graph (a queued state change, a
// script's data-provider userdata, the "ChangeState" upvalue, a delivery's copied subscriber
// list) keeps the handle and resolves it on each use. Graphs are made, run and destroyed by the
// simulation thread only, so the registry takes no lock.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "luaState/LuaAttributes.h"
#include "luaState/LuaMessageDeliveryInfo.h"
#include "luaState/LuaStateManager.h"

struct lua_State;

namespace Attrib::Gen {
class challenges;
class challenge_states;
class challenge_messagehandlers;
}  // namespace Attrib::Gen

namespace Postrel { class Message; }

namespace ChallengeRuntime {

class cLuaPostOffice;
class IActivityStateAllocator;

using tStateGraphHandle = uint32_t;

inline constexpr uint32_t kMaxLiveStateGraphs = 256;
// Deliveries to graphs nested inside one another (a handler sending at once, which a handler
// answers at once...) beyond this are dropped and reported.
inline constexpr int32_t kMaxNestedGraphDeliveries = 16;
// The registry table that holds every graph's variable table, keyed by the collection key as 16
// upper-case hexadecimal digits.
inline constexpr char kActivityVarsRegistryTable[] = "ChallengeRuntime::ActivityVars";
// Header of a saved-variable block, big-endian: state name hash, flags (bit 0: running), length.
inline constexpr uint32_t kVarsBlockHeaderSize = 12;

class cState {
public:
    explicit cState(uint64_t collectionKey);
    ~cState();
    cState(const cState&) = delete;
    cState& operator=(const cState&) = delete;

    uint64_t GetKey() const { return mKey; }
    const char* GetName() const { return mName; }        // "" when the data has none
    uint32_t GetNameHash() const { return mNameHash; }   // stringhash32 of the name
    uint32_t GetNumMessageHandlers() const;
    uint64_t GetMessageHandler(uint32_t i) const;         // the i-th handler's collection key, 0 when missing

private:
    uint64_t mKey;
    Attrib::Gen::challenge_states* mData;
    char mName[64];
    uint32_t mNameHash;
};

class cMessageHandler {
public:
    cMessageHandler(uint64_t collectionKey, Vyk::ILuaStateHolder& holder);
    ~cMessageHandler();  // Detach
    cMessageHandler(const cMessageHandler&) = delete;
    cMessageHandler& operator=(const cMessageHandler&) = delete;

    uint64_t GetKey() const { return mKey; }
    uint32_t GetMessageID() const { return mMessageId; }
    const char* GetChunkName() const { return mChunkName; }
    uint32_t GetChunkSize() const { return mChunkSize; }  // 0: an empty or unusable chunk

    // Runs the handler's function with the three values at the given stack indexes under a
    // protected call; false (reported) when it is missing or raised an error. The stack is kept.
    bool HandleMessage(lua_State* L, int providerIndex, int tableIndex, int varsIndex);
    // Loads and runs the chunk once per heap. A chunk that fails is marked failed, reported once
    // and not tried again until the next heap reset.
    bool Attach(lua_State* L);
    void Detach(lua_State* L);
    void NotifyCodeFlushed();  // the heap is being reset: load again on next use
    void GenerateFunctionName(char (&buffer)[32]) const;  // "h_" and the key in 16 hex digits

    bool IsAttached() const { return mAttached; }
    bool HasFailed() const { return mFailed; }
    uint32_t GetLoadCount() const { return mLoadCount; }

private:
    uint64_t mKey;
    Vyk::ILuaStateHolder& mHolder;
    Attrib::Gen::challenge_messagehandlers* mData;
    const char* mChunk = nullptr;  // inside the collection's vault block, or null
    uint32_t mChunkSize = 0;
    uint32_t mMessageId = 0;
    char mChunkName[64];
    bool mAttached = false;
    bool mFailed = false;
    uint32_t mLoadCount = 0;  // loads in the life of the handler
};

using tStateMap = std::map<uint64_t, cState*>;             // by state collection key
using tHandlerMap = std::map<uint64_t, cMessageHandler*>;  // by handler collection key

class cStateGraph : public Vyk::IFlushedStateNotifier {
public:
    // Opens the challenge collection and gathers its states and handlers from the shared maps,
    // creating those not yet there. The graph starts in no state, not running.
    cStateGraph(uint64_t collectionKey, Vyk::ILuaStateHolder& holder, IActivityStateAllocator& allocator,
                Vyk::IMessageDeliveryUpdater& updater, cLuaPostOffice& postOffice, tStateMap& states,
                tHandlerMap& handlers);
    ~cStateGraph() override;  // saves a persistent challenge's variables, then unsubscribes
    cStateGraph(const cStateGraph&) = delete;
    cStateGraph& operator=(const cStateGraph&) = delete;

    const char* GetName() const { return mName; }
    uint64_t GetUniqueID() const { return mKey; }
    bool IsPersistent() const { return mPersistent; }
    const Attrib::Gen::challenges* GetChallengeData() const { return mData; }  // null when it could not be had
    void AddDataContainer(const Attrib::Instance& instance);
    const Vyk::tDataProviders& GetDataProviders() const { return mDataProviders; }
    void SetSelfContainerObject(void* owner) { mSelfContainerObject = owner; }
    void* GetOwnerOrSelf() { return mSelfContainerObject ? mSelfContainerObject : this; }

    void Run();      // without a state, queues the change to "initial"
    void Suspend();  // keeps the state, drops the subscriptions
    void Reset();    // no state, no variables, no saved block
    void TerminateMission();  // cMsgTerminateChallenge to this graph alone

    void EnterState(cState* state);  // null: no state after the exit message
    cState* GetStateByName(uint32_t nameHash) const;
    // Runs the handlers of the current state, then of "global", for the delivered message.
    void HandleMessage(Vyk::cLuaMessageDeliveryInfo& info);
    void HandleLocalMessage(const Postrel::Message& message, Vyk::tBuildLuaTableFunction builder);
    // False when there was something to save and no block could be had.
    bool SerializeVars(bool clear);
    void DeserializeVars();
    void NofityLuaStateFlushed() override;

    cState* GetCurrentState() const { return mCurrentState; }
    cState* GetRegisteredState() const { return mRegisteredState; }
    cState* GetGlobalState() const { return mGlobalState; }
    bool IsRunning() const { return mRunning; }
    bool AreVarsInLuaVM() const { return mVarsInLuaVM; }
    const std::vector<cMessageHandler*>* GetHandlersOf(const cState* state) const;

    tStateGraphHandle GetHandle() const { return mHandle; }
    static cStateGraph* FromHandle(tStateGraphHandle handle);  // null once the graph is gone
    static bool RegistryIsFull();

private:
    // A state takes at most 32 handlers in the data; with "global"'s, 64.
    using tHandlerList = std::array<cMessageHandler*, 64>;
    // The state's handlers (none for null), then those of "global"; their count.
    uint32_t HandlersOf(const cState* state, tHandlerList& out) const;
    void RegisterState(cState* state);
    void UnregisterState();
    void PushActivityVars(lua_State* L);
    void ClearActivityVars();
    void DeliverStateMessage(bool enter, const cState* state);

    uint64_t mKey;
    Attrib::Gen::challenges* mData;
    char mName[64];
    bool mPersistent = false;
    cState* mCurrentState = nullptr;
    cState* mRegisteredState = nullptr;
    cState* mGlobalState = nullptr;
    std::vector<std::pair<cState*, std::vector<cMessageHandler*>>> mStateHandlerMapping;  // data order
    bool mVarsInLuaVM = false;
    bool mRunning = false;
    Vyk::ILuaStateHolder& mHolder;
    IActivityStateAllocator& mAllocator;
    Vyk::IMessageDeliveryUpdater& mUpdater;
    cLuaPostOffice& mPostOffice;
    Vyk::tDataProviders mDataProviders;
    void* mSelfContainerObject = nullptr;
    tStateGraphHandle mHandle = 0;
};

// Builds graphs over one challenge system and owns the states and handlers they share.
class cStateGraphFactory {
public:
    cStateGraphFactory(Vyk::cMessageLuaStateManager& manager, IActivityStateAllocator& allocator,
                       cLuaPostOffice& postOffice);
    ~cStateGraphFactory();  // deletes every state and handler; graphs must be gone first
    cStateGraphFactory(const cStateGraphFactory&) = delete;
    cStateGraphFactory& operator=(const cStateGraphFactory&) = delete;

    // A new graph, registered for heap-reset notices; null when the live-graph registry is full.
    // Destroy it with DestroyStateGraph.
    cStateGraph* CreateStateGraph(uint64_t collectionKey);
    void DestroyStateGraph(cStateGraph* graph);

    const tStateMap& GetStateMap() const { return mStateMap; }
    const tHandlerMap& GetHandlerMap() const { return mHandlerMap; }

private:
    Vyk::cMessageLuaStateManager& mManager;
    IActivityStateAllocator& mAllocator;
    cLuaPostOffice& mPostOffice;
    tStateMap mStateMap;
    tHandlerMap mHandlerMap;
};

}  // namespace ChallengeRuntime
