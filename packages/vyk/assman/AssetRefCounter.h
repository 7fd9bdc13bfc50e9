#pragma once
// Reference counts per asset id in a fixed table: N nodes held in place and B buckets, so that
// the first N ids allocate nothing. Ids beyond N take nodes from the asset manager's category
// and give them back when their count ends. Not locked: the owner serialises access.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "assman/AssetID.h"

namespace assman {

namespace detail {
void* AllocRefCounterNode(size_t size);  // null when memory is short
void FreeRefCounterNode(void* node);
}  // namespace detail

template <uint32_t N, uint32_t B> class cAssetRefCounter {
    static_assert(N > 0 && B > 0);

public:
    cAssetRefCounter() {
        mBuckets.fill(nullptr);
        for (uint32_t i = 0; i < N; ++i) mNodes[i].mNext = i + 1 < N ? &mNodes[i + 1] : nullptr;
        mFree = &mNodes[0];
    }
    ~cAssetRefCounter() { Clear(); }
    cAssetRefCounter(const cAssetRefCounter&) = delete;
    cAssetRefCounter& operator=(const cAssetRefCounter&) = delete;

    // True when the id was not counted before (its count is now 1); false when an existing count
    // went up, or when no node could be had for a new id (nothing counted then).
    bool AddAsset(cAssetID id) {
        Node** slot = Find(id);
        if (*slot) {
            ++(*slot)->mCount;
            return false;
        }
        Node* node = TakeNode();
        if (!node) return false;
        node->mID = id;
        node->mCount = 1;
        node->mNext = nullptr;
        *slot = node;
        ++mSize;
        return true;
    }
    // True when the count reached zero and the id went; false otherwise, and for an id that is
    // not counted.
    bool RemAsset(cAssetID id) {
        Node** slot = Find(id);
        Node* node = *slot;
        if (!node) return false;
        if (--node->mCount != 0) return false;
        *slot = node->mNext;
        GiveNode(node);
        --mSize;
        return true;
    }
    uint32_t GetCount(cAssetID id) {
        Node* node = *Find(id);
        return node ? node->mCount : 0;
    }
    uint32_t Size() const { return mSize; }
    uint32_t OverflowNodes() const { return mOverflow; }
    void Clear() {
        for (Node*& head : mBuckets) {
            while (Node* node = head) {
                head = node->mNext;
                GiveNode(node);
            }
        }
        mSize = 0;
    }

private:
    struct Node {
        uint64_t mID = 0;
        uint32_t mCount = 0;
        Node* mNext = nullptr;
    };

    // The link that holds the id's node, or the null link at the end of its chain.
    Node** Find(cAssetID id) {
        Node** link = &mBuckets[cAssetIDHash()(id) % B];
        while (*link && (*link)->mID != uint64_t(id)) link = &(*link)->mNext;
        return link;
    }
    bool InPlace(const Node* node) const { return node >= &mNodes[0] && node < &mNodes[0] + N; }
    Node* TakeNode() {
        if (Node* node = mFree) {
            mFree = node->mNext;
            return node;
        }
        void* block = detail::AllocRefCounterNode(sizeof(Node));
        if (!block) return nullptr;
        ++mOverflow;
        return new (block) Node();
    }
    void GiveNode(Node* node) {
        if (InPlace(node)) {
            node->mNext = mFree;
            mFree = node;
            return;
        }
        --mOverflow;
        detail::FreeRefCounterNode(node);
    }

    std::array<Node*, B> mBuckets;
    std::array<Node, N> mNodes;
    Node* mFree = nullptr;
    uint32_t mSize = 0;
    uint32_t mOverflow = 0;  // nodes taken from the heap
};

}  // namespace assman
