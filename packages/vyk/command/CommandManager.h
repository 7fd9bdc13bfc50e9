#pragma once
// Receivers by id, and the synchronous delivery of commands to them. The map keeps its first 51
// nodes in place and takes further ones from the general heap. Main thread only: receivers
// register and leave as skaters and their bodies are built and destroyed.

#include <cstddef>
#include <cstdint>
#include <map>

#include "scaffold/SyncLog.h"

namespace Vyk {

class Command;

class ICommandReceiver {
public:
    virtual ~ICommandReceiver() = default;
    virtual void OnCommand(const Command& command) = 0;
    virtual uint32_t GetReceiverID() const = 0;
};

class CommandManager {
public:
    static constexpr uint32_t kNodesInPlace = 51;

    CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    void RegisterReceiver(ICommandReceiver* receiver);    // an id already registered keeps its receiver
    void UnregisterReceiver(ICommandReceiver* receiver);  // removes whatever is registered under its id
    void DoCommand(const Command& command, bool flag);    // an unregistered id drops the command

    uint32_t GetReceiverCount() const { return uint32_t(mMap.size()); }
    uint32_t GetHeapNodes() const { return mPool.mHeapNodes; }  // nodes beyond those in place
    SyncLog& GetSyncLog() { return mSyncLog; }

private:
    struct NodePool {
        static constexpr size_t kSlotSize = 64;
        union Slot {
            Slot* mNext;
            alignas(std::max_align_t) unsigned char mBytes[kSlotSize];
        };
        NodePool();
        void* Allocate(size_t size);
        void Free(void* p, size_t size);
        Slot mSlots[kNodesInPlace];
        Slot* mFree = nullptr;
        uint32_t mHeapNodes = 0;
    };
    template <typename T> struct NodeAllocator {
        using value_type = T;
        explicit NodeAllocator(NodePool* pool) : mPool(pool) {}
        template <typename U> NodeAllocator(const NodeAllocator<U>& o) : mPool(o.mPool) {}
        T* allocate(size_t n) { return static_cast<T*>(mPool->Allocate(n * sizeof(T))); }
        void deallocate(T* p, size_t n) { mPool->Free(p, n * sizeof(T)); }
        template <typename U> bool operator==(const NodeAllocator<U>& o) const { return mPool == o.mPool; }
        NodePool* mPool;
    };
    using Map = std::map<uint32_t, ICommandReceiver*, std::less<uint32_t>,
                         NodeAllocator<std::pair<const uint32_t, ICommandReceiver*>>>;

    NodePool mPool;  // before the map, which gives its nodes back to it
    Map mMap;
    SyncLog mSyncLog;  // kept for determinism checks; the manager writes nothing into it
};

}  // namespace Vyk
