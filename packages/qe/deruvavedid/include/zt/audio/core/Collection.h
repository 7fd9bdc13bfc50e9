#pragma once
// A pool of list nodes that links registrations (timer handles) to the engine. It grows in blocks,
// each as large as all earlier blocks together plus the request, and gives back its oldest block
// when the rest can hold every item.

#include <cstdint>

#include "zt/audio/core/Lists.h"

namespace zt::audio::core {

struct ItemHandle;

struct ItemNode {
    ListDNode node;  // first: a listed node is its ItemNode
    ItemHandle* pHandle;
    uint8_t inUse;  // in mUsed (also while a deferred removal waits)
};

// The first member of every handle kept in a collection.
struct ItemHandle {
    ItemNode* pNode = nullptr;
};

class Collection {
public:
    Collection() = default;
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    int32_t AddCapacity(int32_t n);             // a block of n + capacity nodes; 0, or 1 when allocation fails
    int32_t AddItem(ItemHandle* handle);        // 0, or AddCapacity's failure
    ItemNode* RemoveItemDeferred(ItemHandle* handle);  // unlinks; the node stays in the used list
    void RemoveNode(ItemNode* node);            // used list to free list
    ItemNode* GetNodes() const { return reinterpret_cast<ItemNode*>(mUsed.Head()); }  // newest first
    static ItemNode* Next(const ItemNode* node) { return reinterpret_cast<ItemNode*>(node->node.pnext); }
    void Clear();                               // removes every used node
    bool Defragment();                          // true when the oldest block was given back
    void Release();                             // frees every block

    int32_t Size() const { return mSize; }
    int32_t Capacity() const { return mCapacity; }
    int32_t Blocks() const { return mNodeBlocks.Entries(); }

private:
    struct NodeBlock {
        ListNode link;
        int32_t count;
        ItemNode* Nodes() { return reinterpret_cast<ItemNode*>(this + 1); }
    };

    ListQueue mNodeBlocks;  // oldest first
    ListDStack mFree;
    ListDStack mUsed;       // most recently added first
    int32_t mSize = 0;      // nodes in use
    int32_t mCapacity = 0;  // nodes in all blocks
};

}  // namespace zt::audio::core
