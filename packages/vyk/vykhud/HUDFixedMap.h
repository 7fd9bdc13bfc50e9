#pragma once
// A hash map of fixed room keyed by 32-bit name hashes: `Capacity` entries chained into
// `Buckets` buckets, held in place, never allocating; an insert into a full map is refused.
// Walked in the order of its entries' slots: the order of insertion while nothing is erased, an
// erased entry's slot going to the next insert.

#include <cstdint>

namespace Vyk::HUD {

template <typename T, uint32_t Capacity, uint32_t Buckets> class HUDFixedMap {
    static_assert(Capacity > 0 && Capacity < 0x7FFF && Buckets > 0);

public:
    HUDFixedMap() { Clear(); }

    T* Find(uint32_t key) {
        for (int32_t i = mBuckets[key % Buckets]; i >= 0; i = mNodes[i].next)
            if (mNodes[i].key == key) return &mNodes[i].value;
        return nullptr;
    }
    const T* Find(uint32_t key) const { return const_cast<HUDFixedMap*>(this)->Find(key); }
    bool Contains(uint32_t key) const { return Find(key) != nullptr; }
    // False (nothing changed) when the key is present or the map is full.
    bool Insert(uint32_t key, const T& value) {
        if (Contains(key) || mFree < 0) return false;
        const int32_t n = mFree;
        mFree = mNodes[n].next;
        mNodes[n].key = key;
        mNodes[n].value = value;
        mNodes[n].used = true;
        mNodes[n].next = mBuckets[key % Buckets];
        mBuckets[key % Buckets] = int16_t(n);
        ++mSize;
        return true;
    }
    bool Erase(uint32_t key) {
        for (int16_t* link = &mBuckets[key % Buckets]; *link >= 0; link = &mNodes[*link].next) {
            Node& node = mNodes[*link];
            if (node.key != key) continue;
            const int16_t n = *link;
            *link = node.next;
            node.value = T{};
            node.used = false;
            node.next = mFree;
            mFree = n;
            --mSize;
            return true;
        }
        return false;
    }
    void Clear() {
        for (int16_t& b : mBuckets) b = -1;
        for (uint32_t i = 0; i < Capacity; ++i) {
            mNodes[i].value = T{};
            mNodes[i].used = false;
            mNodes[i].next = i + 1 < Capacity ? int16_t(i + 1) : int16_t(-1);
        }
        mFree = 0;
        mSize = 0;
    }
    uint32_t Size() const { return mSize; }
    bool IsFull() const { return mFree < 0; }
    // f(key, value&) for every entry in the map's order; f must not insert or erase.
    template <typename F> void ForEach(F&& f) {
        for (Node& node : mNodes)
            if (node.used) f(node.key, node.value);
    }
    template <typename F> void ForEach(F&& f) const {
        for (const Node& node : mNodes)
            if (node.used) f(node.key, node.value);
    }

private:
    struct Node {
        uint32_t key = 0;
        T value{};
        int16_t next = -1;
        bool used = false;
    };
    Node mNodes[Capacity];
    int16_t mBuckets[Buckets];
    int16_t mFree = 0;
    uint32_t mSize = 0;
};

}  // namespace Vyk::HUD
