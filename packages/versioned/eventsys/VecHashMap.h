#pragma once
// Open-addressed hash table with linear probing over one array of slots. Each home slot remembers
// how far the keys that hash to it were pushed (`mMax`), so a lookup probes only that far, and a
// removal repairs the probe runs instead of leaving tombstones. `MaxCollision` is the longest
// probe distance tolerated before the table is rebuilt (then grown one slot at a time). The
// probing rules themselves are shared with the attribute tables (ProbeTable.h).
//
// Policy: static void* Alloc(uint32_t bytes); static void Free(void* block, uint32_t bytes).
// The key 0 is reserved and never found.

#include <cstdint>
#include <new>

#include "eventsys/ProbeTable.h"

namespace EventSys::Internal {

template <typename Key, typename Value, typename Policy, uint32_t MaxCollision>
class vechashmap_base {
public:
    struct Node {
        Key mKey;
        Value* mPtr;  // the slot's own address marks an empty slot
        uint32_t mMax;

        bool IsEmpty() const { return mPtr == reinterpret_cast<const Value*>(this); }
        void SetEmpty() {
            mKey = 0;
            mPtr = reinterpret_cast<Value*>(this);
        }
        void SetSearchLength(uint32_t d) {
            if (d > mMax) mMax = d;
        }
        void Move(Node& from) {  // takes key and value, leaves `from` empty
            mKey = from.mKey;
            mPtr = from.mPtr;
            from.SetEmpty();
        }
    };

    explicit vechashmap_base(uint32_t initialSize = 0) {
        if (initialSize) RebuildTable(initialSize);
    }
    ~vechashmap_base() {
        if (mTable) Policy::Free(mTable, mTableSize * sizeof(Node));
    }
    vechashmap_base(const vechashmap_base&) = delete;
    vechashmap_base& operator=(const vechashmap_base&) = delete;

    uint32_t Home(Key key) const { return uint32_t(key) % mTableSize; }

    uint32_t FindIndex(Key key) const { return probe::FindIndex(View{const_cast<vechashmap_base*>(this)}, mNumEntries, key); }

    Value* Find(Key key) const {
        if (key == 0) return nullptr;
        uint32_t i = FindIndex(key);
        if (i >= mTableSize || mTable[i].IsEmpty()) return nullptr;
        return mTable[i].mPtr;
    }

    // False when the key is present (the table is then unchanged) or memory ran out.
    bool Add(Key key, Value* value) {
        bool added = InternalAdd(key, value);
        if (mWorstCollision > MaxCollision) RebuildTable(mTableSize);
        return added;
    }

    Value* Remove(Key key) { return RemoveIndex(FindIndex(key)); }

    uint32_t Size() const { return mNumEntries; }
    uint32_t TableSize() const { return mTableSize; }
    uint32_t WorstCollision() const { return mWorstCollision; }
    const Node& NodeAt(uint32_t i) const { return mTable[i]; }

private:
    uint32_t Next(uint32_t i) const { return i + 1 == mTableSize ? 0 : i + 1; }

    bool InternalAdd(Key key, Value* value) {
        if (mNumEntries == mTableSize && !RebuildTable(mTableSize + 1)) return false;
        View view{this};
        const uint32_t home = Home(key);
        uint32_t slot = 0, steps = 0;
        if (probe::FindFreeSlot(view, key, home, UINT32_MAX, slot, steps) != probe::FreeSlot::kFound) return false;
        mTable[slot].mKey = key;
        mTable[slot].mPtr = value;
        probe::NoteDistance(view, home, steps);
        ++mNumEntries;
        return true;
    }

    // Rebuilds at `n` slots, growing one slot at a time while some key is too far from its home.
    // On allocation failure the old table is kept.
    bool RebuildTable(uint32_t n) {
        for (;;) {
            auto* fresh = static_cast<Node*>(Policy::Alloc(n * sizeof(Node)));
            if (!fresh) return false;
            Node* old = mTable;
            uint32_t oldSize = mTableSize;
            mTable = fresh;
            mTableSize = n;
            mNumEntries = 0;
            mWorstCollision = 0;
            CopyFromOldTable(old, oldSize);
            if (mWorstCollision <= MaxCollision) return true;
            ++n;
        }
    }

    void CopyFromOldTable(Node* old, uint32_t oldSize) {
        for (uint32_t i = 0; i < mTableSize; ++i) {
            new (&mTable[i]) Node;
            mTable[i].SetEmpty();
            mTable[i].mMax = 0;
        }
        if (!old) return;
        for (uint32_t i = 0; i < oldSize; ++i) {
            if (!old[i].IsEmpty()) InternalAdd(old[i].mKey, old[i].mPtr);
        }
        Policy::Free(old, oldSize * sizeof(Node));
    }

    Value* RemoveIndex(uint32_t i) {
        if (i >= mTableSize || mTable[i].IsEmpty()) return nullptr;
        Value* value = mTable[i].mPtr;
        const uint32_t home = Home(mTable[i].mKey);
        mTable[i].SetEmpty();
        --mNumEntries;
        View view{this};
        probe::RepairAfterRemove(view, home, i);
        return value;
    }

    // What the shared probing rules see of this table. An empty slot belongs to no chain.
    struct View {
        vechashmap_base* m;
        uint32_t Size() const { return m->mTableSize; }
        uint32_t Home(Key key) const { return m->Home(key); }
        bool IsEmpty(uint32_t i) const { return m->mTable[i].IsEmpty(); }
        Key KeyAt(uint32_t i) const { return m->mTable[i].mKey; }
        uint32_t MaxAt(uint32_t i) const { return m->mTable[i].mMax; }
        void SetMaxAt(uint32_t i, uint32_t v) { m->mTable[i].mMax = v; }
        bool IsMember(uint32_t i, uint32_t home) const { return !IsEmpty(i) && Home(KeyAt(i)) == home; }
        void MoveEntry(uint32_t to, uint32_t from) { m->mTable[to].Move(m->mTable[from]); }
        uint32_t Worst() const { return m->mWorstCollision; }
        void SetWorst(uint32_t v) { m->mWorstCollision = v; }
    };
    Node* mTable = nullptr;
    uint32_t mTableSize = 0;
    uint32_t mNumEntries = 0;
    uint32_t mFixedAlloc : 1 = 0;
    uint32_t mWorstCollision : 31 = 0;
};

template <typename Value, typename Policy, uint32_t MaxCollision>
using vechashmap64 = vechashmap_base<unsigned long long, Value, Policy, MaxCollision>;

}  // namespace EventSys::Internal
