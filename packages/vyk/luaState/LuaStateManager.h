#pragma once
// One Lua state living in a private, fixed-size pool. The collector never runs: memory comes
// back by restoring the whole pool from a snapshot taken right after the state was built.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "luaState/LuaAttributes.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

struct lua_State;

namespace Vyk {

class ILuaStateHolder {
public:
    virtual ~ILuaStateHolder() = default;
    virtual lua_State* GetLuaState() = 0;
    virtual void SetClosureData(void* data) = 0;
};

class ILuaStateUtility {
public:
    virtual ~ILuaStateUtility() = default;
    virtual void PerformLuaCBinding(lua_State* L, void** closureDataSlot) = 0;
    virtual void PerformLuaGlobalBinding(lua_State* L) = 0;
    virtual void PerformChallengeBinding(lua_State* L) = 0;
    virtual int GetLuaAccessorBindingTable(tLuaAccessorBinding** table) {
        (void)table;
        return 0;
    }
};

// A utility that binds nothing: states with the libraries and the sandbox only.
class cNoLuaBinding : public ILuaStateUtility {
public:
    void PerformLuaCBinding(lua_State*, void**) override {}
    void PerformLuaGlobalBinding(lua_State*) override {}
    void PerformChallengeBinding(lua_State*) override {}
};

class IFlushedStateNotifier {
public:
    virtual ~IFlushedStateNotifier() = default;
    virtual void NofityLuaStateFlushed() = 0;
};

class IMessageDeliveryUpdater {
public:
    virtual ~IMessageDeliveryUpdater() = default;
    virtual void BeginDelivery() = 0;
    virtual void EndDelivery() = 0;
};

inline constexpr uint32_t kLuaSmallClassCount = 16;   // index 0 unused; classes 1..15 are small
// The console's byte figures describe 4-byte pointers; a 64-bit host keeps the same script data
// in about twice the bytes, so the pools and their low-water room grow with the pointer size.
inline constexpr uint32_t kLuaHostScale = uint32_t(sizeof(void*) / 4);
inline constexpr uint32_t kLuaLowWaterBytes = 0x3000 * kLuaHostScale;
// The largest block taken from the heap when the pool cannot serve: more than any script of the
// game asks for, and a bound on what a corrupt size in loaded bytecode can make us take.
inline constexpr uint32_t kLuaMaxEmergencyBlock = 16u << 20;
inline constexpr uint32_t kChallengeLuaPoolSize = 137632 * kLuaHostScale;
inline constexpr uint32_t kObjectivesLuaPoolSize = 0x12400 * kLuaHostScale;

class cLuaStateManager : public ILuaStateHolder {
public:
    cLuaStateManager(uint32_t poolSize, ILuaStateUtility* utility);
    ~cLuaStateManager() override;
    cLuaStateManager(const cLuaStateManager&) = delete;
    cLuaStateManager& operator=(const cLuaStateManager&) = delete;

    lua_State* GetLuaState() override { return LuaState; }
    void SetClosureData(void* data) override { ClosureData = data; }
    // Builds, binds and sandboxes the state under a protected call; false (no state) when any of
    // it fails or the pool could not be had.
    virtual bool Init(ILuaStateUtility* utility);
    virtual bool CanResetHeap() { return true; }

    // False, keeping no snapshot, while blocks from the general heap are live: the reset would
    // free them under the restored state.
    bool TakeResetSnapshot();
    void FreeResetSnapshot();
    void ResetHeap();  // nothing without a snapshot or while CanResetHeap says no
    void ResetHeapWhenSafe();

    void AddNotifier(IFlushedStateNotifier* notifier);
    void RemoveNotifier(IFlushedStateNotifier* notifier);
    uint32_t GetNotifierCount() const { return static_cast<uint32_t>(NotifyVector.size()); }

    // The pool's allocator, also reachable from tests.
    void* Alloc(uint32_t n);
    void Free(void* p, uint32_t n);
    // Lua's allocation callback; `ud` is the manager.
    static void* LuaAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
    // The manager that owns a state built by Init.
    static cLuaStateManager* FromState(lua_State* L);

    uint32_t GetMemPoolSize() const { return MemPoolSize; }
    uint32_t GetMemPoolUsed() const { return MemPoolUsed; }
    const uint8_t* GetMemPoolBlock() const { return MemPoolBlock; }
    bool GetNeedToResetHeap() const { return NeedToResetHeap; }
    bool HasSnapshot() const { return HeapSnapshot != nullptr; }
    bool IsSnapshotCompressed() const { return HeapSnapshotCompressed; }
    uint32_t GetSnapshotStoredSize() const { return HeapSnapshotCompressed ? HeapSnapshotCompressedSize : HeapSnapshotSize; }
    uint32_t GetEmergencyBlockCount() const { return static_cast<uint32_t>(EmergencyBlocks.size()); }
    bool OwnsPoolBlock(const void* p) const;
    cLuaAttributes& GetLuaAttributes() { return LuaActivityAttributes; }

protected:
    cLuaAttributes LuaActivityAttributes;
    lua_State* LuaState = nullptr;
    void* ClosureData = nullptr;
    uint32_t MemPoolSize = 0;
    uint32_t MemPoolUsed = 0;
    uint8_t* MemPoolBlock = nullptr;
    uint8_t* SmallFreeBlockChain[kLuaSmallClassCount] = {};
    std::map<uint32_t, uint8_t*> LargeFreeBlocks;
    std::vector<uint8_t*> EmergencyBlocks;
    uint8_t* HeapSnapshot = nullptr;
    uint32_t HeapSnapshotSize = 0;
    uint32_t HeapSnapshotCompressedSize = 0;
    bool HeapSnapshotCompressed = false;
    bool NeedToResetHeap = false;
    std::vector<IFlushedStateNotifier*> NotifyVector;

private:
    void CloseState();
    uint8_t* HeapAlloc(uint64_t n, const char* tag);
    void HeapFree(void* p);

    // Chosen once, when the manager is made: a manager made before the memory categories exist
    // keeps the allocator its blocks came from, rather than freeing them into the category's.
    Qe::Allocator::ICoreAllocator* HeapAllocator = nullptr;
};

class cMessageLuaStateManager : public cLuaStateManager, public IMessageDeliveryUpdater {
public:
    using cLuaStateManager::cLuaStateManager;
    bool CanResetHeap() override { return MessagesBeingDelivered < 1; }
    void BeginDelivery() override { ++MessagesBeingDelivered; }
    void EndDelivery() override;
    int32_t GetMessagesBeingDelivered() const { return MessagesBeingDelivered; }

private:
    int32_t MessagesBeingDelivered = 0;
};

}  // namespace Vyk

namespace Vyk {
// What a "MultiDataProviderMetaTable" userdata holds: the owner and its data providers, or (for a
// challenge state graph's) only the graph's handle, resolved on every read, since a script may
// keep the userdata past the graph's life: a gone graph reads as nil.
struct tProviderUserdata {
    void* mOwner;
    const tDataProviders* mProviders;
    uint32_t mGraphHandle;  // 0: read mProviders
};
// Turns a graph handle into its data providers; null when the graph is gone.
using tProviderResolver = const tDataProviders* (*)(uint32_t graphHandle);
void SetProviderResolver(tProviderResolver resolver);
// The three named metatables through which scripts read attribute data.
inline constexpr char kMultiDataProviderMetaTable[] = "MultiDataProviderMetaTable";
inline constexpr char kLuaAttribArrayInfoMetaTable[] = "LuaAttribArrayInfoMetaTable";
inline constexpr char kRefSpecMetaTable[] = "RefSpecMetaTable";
void BindMetaTableAccessors(lua_State* L);
}  // namespace Vyk
