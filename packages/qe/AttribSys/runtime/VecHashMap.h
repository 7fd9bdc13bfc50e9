#pragma once
// A table of object pointers by 64-bit key: the database's classes and each class's collections.
// Probing and repair follow the node table's rules; slots stay 16 bytes because the pointer is a
// 32-bit console address (the objects come from the Attrib category). Past `MaxSearch` an add
// rebuilds the table larger, and a rebuild that still leaves a key too far from home retries one
// slot larger, up to the 16-bit size limit.
//
// Policy: static void* Alloc(uint32_t bytes); static void Free(void* block, uint32_t bytes).
// With DeleteOnClear, Clear destroys the objects through their Delete().

#include <algorithm>
#include <cstdint>

#include "AttribSys/runtime/HashMap.h"
#include "eventsys/ProbeTable.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/Ptr32.h"

namespace Attrib {

template <typename Key, typename T, typename Policy, bool DeleteOnClear, uint32_t MaxSearch> class VecHashMap {
public:
    struct Node {
        uint64_t mKey;
        ptr32<T> mPtr;  // the slot's own console address when empty
        uint32_t mMax;  // search length of this slot

        bool IsEmpty() const { return mPtr.address() == zt::core::ToConsoleAddress(this); }
        void SetEmpty() {
            mKey = 0;
            mPtr.setAddress(zt::core::ToConsoleAddress(this));
        }
    };
    static_assert(sizeof(Node) == 16);

    explicit VecHashMap(uint32_t reserve = 0) {
        if (reserve) RebuildTable(reserve);
    }
    ~VecHashMap() { FreeStorage(); }
    VecHashMap(const VecHashMap&) = delete;
    VecHashMap& operator=(const VecHashMap&) = delete;

    uint32_t Home(Key key) const { return uint32_t(key) % mTableSize; }
    uint32_t FindIndex(Key key) const {
        return EventSys::Internal::probe::FindIndex(View{const_cast<VecHashMap*>(this)}, mNumEntries, key);
    }
    T* Find(Key key) const {
        if (key == 0) return nullptr;
        const uint32_t i = FindIndex(key);
        return ValidIndex(i) ? mTable[i].mPtr.get() : nullptr;
    }
    bool ValidIndex(uint32_t slot) const { return slot < mTableSize && !mTable[slot].IsEmpty(); }
    uint32_t GetNextValidIndex(uint32_t slot) const {  // UINT32_MAX starts from 0
        for (uint32_t i = slot + 1; i < mTableSize; ++i) {
            if (!mTable[i].IsEmpty()) return i;
        }
        return mTableSize;
    }

    // The key of the next occupied slot after `slot` (UINT32_MAX starts from 0), or 0 at the end;
    // the key after `key` in table order, or 0.
    Key ScanForValidKey(uint32_t slot) const {
        const uint32_t next = GetNextValidIndex(slot);
        return ValidIndex(next) ? mTable[next].mKey : 0;
    }
    Key NextKey(Key key) const {
        const uint32_t at = FindIndex(key);
        return ValidIndex(at) ? ScanForValidKey(at) : 0;
    }

    // False when the key is present or 0, or the table cannot make room.
    bool Add(Key key, T* value) {
        const bool added = InternalAdd(key, value);
        if (mWorstCollision > MaxSearch && !mCrowded) RebuildTable(ATTRIB_GROWTABLE(mTableSize));
        return added;
    }
    bool InternalAdd(Key key, T* value) {
        if (key == 0 || !value) return false;
        if (mNumEntries == mTableSize && !RebuildTable(ATTRIB_GROWTABLE(mTableSize))) return false;
        View view{this};
        const uint32_t home = Home(key);
        uint32_t slot = 0, steps = 0;
        using EventSys::Internal::probe::FreeSlot;
        if (EventSys::Internal::probe::FindFreeSlot(view, key, home, UINT32_MAX, slot, steps) != FreeSlot::kFound) {
            return false;
        }
        mTable[slot].mKey = key;
        mTable[slot].mPtr = value;
        EventSys::Internal::probe::NoteDistance(view, home, steps);
        ++mNumEntries;
        return true;
    }
    T* Remove(Key key) { return RemoveIndex(FindIndex(key)); }
    T* RemoveIndex(uint32_t slot) {
        if (!ValidIndex(slot)) return nullptr;
        T* value = mTable[slot].mPtr.get();
        mCrowded = false;  // known again at the next rebuild
        const uint32_t home = Home(mTable[slot].mKey);
        mTable[slot].SetEmpty();
        --mNumEntries;
        View view{this};
        EventSys::Internal::probe::RepairAfterRemove(view, home, slot);
        return value;
    }

    // Rebuilds at `size` slots, then one slot larger while some key lies more than MaxSearch from
    // its home; at the 16-bit limit the last table is kept as it is. False (table unchanged) when
    // memory runs out or `size` cannot hold the entries. Size 0 frees the storage of an empty table.
    bool RebuildTable(uint32_t size) {
        if (size == 0) {
            if (mNumEntries == 0 && mFixedAlloc == 0) FreeStorage();
            return mNumEntries == 0;
        }
        // Homes are the low 32 bits modulo the size, so keys whose low words lie in a run of w
        // values keep their homes within w slots at every size: with c such keys, some key lies at
        // least c - w slots from home whatever the size. When that exceeds the search limit no size
        // helps: the first table is kept rather than trying every size up to the limit, and adds
        // stop growing the table for it (a corrupt vault can hold such keys).
        mCrowded = LeastWorstCollision() > MaxSearch;
        for (;; ++size) {
            if (size > kMaxTableSize || size < mNumEntries) return false;
            auto* fresh = static_cast<Node*>(Policy::Alloc(size * uint32_t(sizeof(Node))));
            if (!fresh) return false;
            Node* old = mTable;
            const uint16_t oldSize = mTableSize, oldEntries = mNumEntries, oldWorst = mWorstCollision;
            mTable = fresh;
            mTableSize = uint16_t(size);
            CopyFromOldTable(old, oldSize, false);
            if (mWorstCollision <= MaxSearch || size == kMaxTableSize || mCrowded) {
                if (old) Policy::Free(old, oldSize * uint32_t(sizeof(Node)));
                return true;
            }
            Policy::Free(fresh, size * uint32_t(sizeof(Node)));
            mTable = old;
            mTableSize = oldSize;
            mNumEntries = oldEntries;
            mWorstCollision = oldWorst;
        }
    }
    // The largest (keys in a run of low words) - (run length) over all runs: a bound below the
    // worst collision at every table size (all entries when no scratch memory is left, which
    // only means growing stops early).
    uint32_t LeastWorstCollision() const {
        if (mNumEntries < 2) return 0;
        const uint32_t bytes = mNumEntries * uint32_t(sizeof(uint32_t));
        auto* low = static_cast<uint32_t*>(Policy::Alloc(bytes));
        if (!low) return mNumEntries;
        uint32_t n = 0;
        for (uint32_t i = 0; i < mTableSize && n < mNumEntries; ++i) {
            if (!mTable[i].IsEmpty()) low[n++] = uint32_t(mTable[i].mKey);
        }
        std::sort(low, low + n);
        // Over i <= j: (j - i + 1) - (low[j] - low[i] + 1) = f(j) - f(i), f(k) = k - low[k].
        int64_t best = 0, least = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const int64_t f = int64_t(k) - int64_t(low[k]);
            if (k == 0 || f < least) least = f;
            best = std::max(best, f - least);
        }
        Policy::Free(low, bytes);
        return uint32_t(best);
    }
    // Empties the current storage and re-inserts every entry of `old` in slot order.
    void CopyFromOldTable(Node* old, uint32_t oldSize, bool freeOld) {
        for (uint32_t i = 0; i < mTableSize; ++i) {
            mTable[i].SetEmpty();
            mTable[i].mMax = 0;
        }
        mNumEntries = 0;
        mWorstCollision = 0;
        for (uint32_t i = 0; old && i < oldSize; ++i) {
            if (!old[i].IsEmpty()) InternalAdd(old[i].mKey, old[i].mPtr.get());
        }
        if (freeOld && old) Policy::Free(old, oldSize * uint32_t(sizeof(Node)));
    }
    bool Reserve(uint32_t size) { return size <= mTableSize || RebuildTable(size); }

    // Takes every entry out first, then (with DeleteOnClear) destroys the objects, so an object that
    // removes itself from this table while it is destroyed finds nothing left to repair.
    void Clear() {
        while (mNumEntries) {
            T* value = RemoveIndex(GetNextValidIndex(UINT32_MAX));
            if constexpr (DeleteOnClear) value->Delete();
        }
        if (mFixedAlloc == 0) FreeStorage();
        mWorstCollision = 0;
    }

    uint32_t Size() const { return mNumEntries; }
    uint32_t TableSize() const { return mTableSize; }
    uint32_t WorstCollision() const { return mWorstCollision; }
    const Node& NodeAt(uint32_t slot) const { return mTable[slot]; }

private:
    struct View {
        VecHashMap* m;
        uint32_t Size() const { return m->mTableSize; }
        uint32_t Home(Key key) const { return m->Home(key); }
        bool IsEmpty(uint32_t i) const { return m->mTable[i].IsEmpty(); }
        Key KeyAt(uint32_t i) const { return m->mTable[i].mKey; }
        uint32_t MaxAt(uint32_t i) const { return m->mTable[i].mMax; }
        void SetMaxAt(uint32_t i, uint32_t v) { m->mTable[i].mMax = v; }
        // An empty slot reads as key 0, whose home is slot 0.
        bool IsMember(uint32_t i, uint32_t home) const { return Home(IsEmpty(i) ? 0 : KeyAt(i)) == home; }
        void MoveEntry(uint32_t to, uint32_t from) {
            m->mTable[to].mKey = m->mTable[from].mKey;
            m->mTable[to].mPtr = m->mTable[from].mPtr.get();
            m->mTable[from].SetEmpty();
        }
        uint32_t Worst() const { return m->mWorstCollision; }
        void SetWorst(uint32_t v) { m->mWorstCollision = uint16_t(v); }
    };

    void FreeStorage() {
        if (mTable) Policy::Free(mTable, mTableSize * uint32_t(sizeof(Node)));
        mTable = nullptr;
        mTableSize = 0;
        mNumEntries = 0;
    }

    Node* mTable = nullptr;
    uint16_t mTableSize = 0;
    uint16_t mNumEntries = 0;
    uint16_t mFixedAlloc = 0;
    uint16_t mWorstCollision = 0;
    bool mCrowded = false;  // no size brings every key near home: adds stop growing for it
};

}  // namespace Attrib
