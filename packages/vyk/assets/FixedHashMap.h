#pragma once
// A small hash map of fixed capacity for the asset layer's callback tables: `Nodes` nodes and
// `Buckets` chains held in place; with `Overflow` further nodes come from the "Asset" category,
// otherwise an insert into a full map fails. Not synchronised: the tables are written only while
// their owner is built or destroyed.
#include <cstddef>
#include <cstdint>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace assets {

template <typename Key, typename Value, uint32_t Nodes, uint32_t Buckets, bool Overflow> class FixedHashMap {
public:
    FixedHashMap() {
        for (uint32_t i = 0; i < Nodes; ++i) mPool[i].mNext = i + 1 < Nodes ? &mPool[i + 1] : nullptr;
        mFree = &mPool[0];
    }
    ~FixedHashMap() { Clear(); }
    FixedHashMap(const FixedHashMap&) = delete;
    FixedHashMap& operator=(const FixedHashMap&) = delete;

    // False when the key is present (its value stays) or no node can be had.
    bool Insert(Key key, const Value& value) {
        if (Find(key)) return false;
        Node* n = Take();
        if (!n) return false;
        n->mKey = key;
        n->mValue = value;
        Node*& head = mBuckets[Bucket(key)];
        n->mNext = head;
        head = n;
        ++mSize;
        return true;
    }
    Value* Find(Key key) {
        for (Node* n = mBuckets[Bucket(key)]; n; n = n->mNext)
            if (n->mKey == key) return &n->mValue;
        return nullptr;
    }
    bool Erase(Key key) {
        for (Node** link = &mBuckets[Bucket(key)]; *link; link = &(*link)->mNext) {
            if ((*link)->mKey != key) continue;
            Node* n = *link;
            *link = n->mNext;
            Give(n);
            --mSize;
            return true;
        }
        return false;
    }
    void Clear() {
        for (Node*& head : mBuckets)
            while (Node* n = head) {
                head = n->mNext;
                Give(n);
            }
        mSize = 0;
    }
    uint32_t Size() const { return mSize; }

private:
    struct Node {
        Key mKey{};
        Value mValue{};
        Node* mNext = nullptr;
    };
    static uint32_t Bucket(Key key) { return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 40) % Buckets; }
    bool InPool(const Node* n) const { return n >= &mPool[0] && n < &mPool[0] + Nodes; }
    Node* Take() {
        if (Node* n = mFree) {
            mFree = n->mNext;
            return n;
        }
        if constexpr (Overflow) return new (dizov::kMemCategory_Asset, "FixedHashMapNode", 0) Node();
        return nullptr;
    }
    void Give(Node* n) {
        if (InPool(n)) {
            n->mNext = mFree;
            mFree = n;
        } else {
            dizov::Delete(n);
        }
    }

    Node mPool[Nodes];
    Node* mBuckets[Buckets] = {};
    Node* mFree = nullptr;
    uint32_t mSize = 0;
};

}  // namespace assets
