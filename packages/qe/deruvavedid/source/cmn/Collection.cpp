#include "zt/audio/core/Collection.h"

#include "zt/audio/core/System.h"

namespace zt::audio::core {

int32_t Collection::AddCapacity(int32_t n) {
    const int32_t count = n + mCapacity;
    if (count <= 0) return 1;
    void* memory = System::spInstance->Alloc(uint32_t(sizeof(NodeBlock) + sizeof(ItemNode) * count),
                                             "zt::audio::core::Collection: NodeBlock", 16, nullptr, 1);
    if (!memory) return 1;
    auto* block = new (memory) NodeBlock{};
    block->count = count;
    ItemNode* nodes = block->Nodes();
    for (int32_t i = 0; i < count; ++i) {
        new (&nodes[i]) ItemNode{};
        mFree.Push(&nodes[i].node);
    }
    mNodeBlocks.PushTail(&block->link);
    mCapacity += count;
    return 0;
}

int32_t Collection::AddItem(ItemHandle* handle) {
    if (mFree.Empty()) {
        if (const int32_t failure = AddCapacity(mSize + 1)) return failure;
    }
    auto* node = reinterpret_cast<ItemNode*>(mFree.Pop());
    node->pHandle = handle;
    node->inUse = 1;
    handle->pNode = node;
    mUsed.Push(&node->node);
    ++mSize;
    return 0;
}

ItemNode* Collection::RemoveItemDeferred(ItemHandle* handle) {
    ItemNode* node = handle->pNode;
    if (node) node->pHandle = nullptr;
    handle->pNode = nullptr;
    return node;
}

void Collection::RemoveNode(ItemNode* node) {
    if (!node || !node->inUse) return;
    mUsed.Remove(&node->node);
    node->pHandle = nullptr;
    node->inUse = 0;
    mFree.Push(&node->node);
    --mSize;
}

void Collection::Clear() {
    while (ItemNode* node = GetNodes()) {
        if (node->pHandle) RemoveItemDeferred(node->pHandle);
        RemoveNode(node);
    }
}

bool Collection::Defragment() {
    auto* block = reinterpret_cast<NodeBlock*>(mNodeBlocks.Head());
    if (!block || mNodeBlocks.Entries() < 2 || mCapacity - mSize < block->count) return false;
    ItemNode* nodes = block->Nodes();
    for (int32_t i = 0; i < block->count; ++i)
        if (!nodes[i].inUse) mFree.Remove(&nodes[i].node);
    // The other blocks now hold enough free nodes for every item that moves.
    for (int32_t i = 0; i < block->count; ++i) {
        ItemNode* node = &nodes[i];
        if (!node->inUse) continue;
        ItemHandle* handle = node->pHandle;
        mUsed.Remove(&node->node);
        node->inUse = 0;
        --mSize;
        if (handle) {
            handle->pNode = nullptr;
            AddItem(handle);
        }
    }
    mNodeBlocks.PopHead();
    mCapacity -= block->count;
    System::spInstance->Free(block);
    return true;
}

void Collection::Release() {
    while (ListNode* link = mNodeBlocks.PopHead()) System::spInstance->Free(link);
    mFree = ListDStack{};
    mUsed = ListDStack{};
    mSize = 0;
    mCapacity = 0;
}

}  // namespace zt::audio::core
