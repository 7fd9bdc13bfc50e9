#include "command/CommandManager.h"

#include <new>

#include "command/Command.h"
#include "scaffold/Crc.h"

namespace Vyk {

CommandManager::NodePool::NodePool() {
    for (uint32_t i = kNodesInPlace; i-- > 0;) {
        mSlots[i].mNext = mFree;
        mFree = &mSlots[i];
    }
}

void* CommandManager::NodePool::Allocate(size_t size) {
    if (size <= kSlotSize && mFree) {
        Slot* slot = mFree;
        mFree = slot->mNext;
        return slot;
    }
    ++mHeapNodes;
    return ::operator new(size);
}

void CommandManager::NodePool::Free(void* p, size_t size) {
    Slot* slot = static_cast<Slot*>(p);
    if (slot >= mSlots && slot < mSlots + kNodesInPlace) {
        slot->mNext = mFree;
        mFree = slot;
        return;
    }
    --mHeapNodes;
    (void)size;  // the plain form: sized deallocation is not on by default in every compiler
    ::operator delete(p);
}

CommandManager::CommandManager() : mMap(Map::key_compare(), Map::allocator_type(&mPool)), mSyncLog(SL_High, SS_World, &GetCRC) {}

void CommandManager::RegisterReceiver(ICommandReceiver* receiver) {
    if (!receiver) return;
    mMap.emplace(receiver->GetReceiverID(), receiver);
}

void CommandManager::UnregisterReceiver(ICommandReceiver* receiver) {
    if (!receiver) return;
    mMap.erase(receiver->GetReceiverID());
}

void CommandManager::DoCommand(const Command& command, bool) {
    auto it = mMap.find(command.mReceiverID);
    if (it != mMap.end()) it->second->OnCommand(command);
}

}  // namespace Vyk
