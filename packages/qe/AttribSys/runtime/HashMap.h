#pragma once
// The attribute node table: open addressing with linear probing, 16-byte nodes stored in place.
// Keys are rotated by the table's key shift before hashing; each slot keeps the search length of
// the keys whose home it is, and removal repairs those lengths instead of leaving tombstones.
// The embedding collection or class keeps its reference count in the table (`mRefCount`).

#include <cstdint>

#include "eventsys/ProbeTable.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/Endian.h"

namespace Attrib {

class Array;
class Collection;

inline constexpr uint32_t kMaxTableSize = 0xFFFF;   // sizes are 16-bit
inline constexpr uint32_t kMaxSearchLength = 0xFF;  // a slot's search length is 8-bit
inline constexpr uint32_t kNodeTableMaxSearch = 16; // beyond this an add may grow the table

// The size a table grows to from `size`.
constexpr uint32_t ATTRIB_GROWTABLE(uint32_t size, int = 0) {
    return size == 0 ? 1 : ((size * 20 / 16) + 3) & ~3u;
}
constexpr uint32_t AdjustHashTableSize(uint32_t size) { return size; }

// Home slot of a key in a node table: the low 32 bits of the key rotated left by `keyShift`
// (taken modulo 64), modulo the table size. The vault writer uses the same function.
constexpr uint32_t NodeHomeSlot(uint64_t key, uint32_t keyShift, uint32_t tableSize) {
    const uint32_t r = keyShift % 64;
    const uint64_t rotated = r ? (key << r) | (key >> (64 - r)) : key;
    return uint32_t(rotated) % tableSize;
}

struct Node {
    enum : uint8_t {
        kFlag_Owned = 0x01,      // value block freed when the collection is cleared
        kFlag_Array = 0x02,
        kFlag_Construct = 0x08,  // constructed with its type handler when the collection is built
        kFlag_Layout = 0x10,     // at mOffset in a layout block
        kFlag_Static = 0x20,     // at mOffset in the class static data
        kFlag_ByValue = 0x40,    // in the node's own word
        kFlag_InUse = 0x80,
    };

    uint64_t mKey;
    // The value itself (file byte order), the console address of the value or of its array, or
    // an offset; an empty node holds its own console address.
    be<uint32_t> mWord;
    uint16_t mTypeIndex;
    uint8_t mMax;  // search length of this slot
    uint8_t mFlags;

    bool IsValid() const { return (mFlags & kFlag_InUse) != 0; }
    bool IsArray() const { return (mFlags & kFlag_Array) != 0; }
    bool IsLaidOut() const { return (mFlags & kFlag_Layout) != 0; }
    bool IsByValue() const { return (mFlags & kFlag_ByValue) != 0; }
    uint32_t Offset() const { return mWord; }

    // The value's address: the node's word, layout base + offset, or the pointer it holds. Static
    // values read as missing (null): no class has static data.
    void* GetPointer(const void* layoutBase, const Collection*) const {
        if (mFlags & kFlag_ByValue) return const_cast<be<uint32_t>*>(&mWord);
        if (mFlags & kFlag_Layout) {
            return layoutBase ? static_cast<uint8_t*>(const_cast<void*>(layoutBase)) + Offset() : nullptr;
        }
        if (mFlags & kFlag_Static) return nullptr;
        return zt::core::FromConsoleAddress(mWord);
    }
    Array* GetArray(const void* layoutBase, const Collection* collection) const;
};
static_assert(sizeof(Node) == 16);

class HashMap;
// The key of the next occupied slot after `slot` (UINT32_MAX starts from 0), or 0 at the end.
uint64_t ScanForValidKey(const HashMap& table, uint32_t slot);

class HashMap {
public:
    HashMap(uint32_t reserve, uint32_t keyShift, bool exact);
    ~HashMap();
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Adds a node; false when the key is present, its probe would pass 255 slots, or a needed
    // growth cannot happen. `convert` turns a layout or static address in `word` into an offset
    // from `layoutBase`. `noGrow` keeps the size while the worst search length passes 16.
    bool Add(uint64_t key, uint64_t typeKey, uint32_t word, bool convert, uint8_t flags, bool noGrow,
             const void* layoutBase);
    Node* Find(uint64_t key) const {
        if (key == 0) return nullptr;
        const uint32_t i = FindIndex(key);
        return ValidIndex(i) ? &mTable[i] : nullptr;
    }
    uint32_t FindIndex(uint64_t key) const {  // mTableSize when absent
        return EventSys::Internal::probe::FindIndex(View{const_cast<HashMap*>(this)}, mNumEntries, key);
    }
    bool ValidIndex(uint32_t slot) const { return slot < mTableSize && mTable[slot].IsValid(); }
    // The next occupied slot after `slot` (UINT32_MAX starts from 0), or mTableSize.
    uint32_t GetNextValidIndex(uint32_t slot) const;
    // Empties the node's slot and answers its value's address. `repair` moves the chain back;
    // without it the slot's search length is dropped (the whole table is being cleared).
    void* Remove(Node* node, const void* layoutBase, const Collection* collection, bool repair);
    bool RebuildTable(uint32_t size);  // false (table unchanged) when it cannot be done
    bool Release();                    // true when this dropped the last reference
    uint32_t CountSearchCacheLines(uint64_t key, uint32_t shift) const;

    uint32_t Home(uint64_t key) const { return NodeHomeSlot(key, mKeyShift, mTableSize); }
    Node* Table() const { return mTable; }
    uint32_t TableSize() const { return mTableSize; }
    uint32_t NumEntries() const { return mNumEntries; }
    uint32_t WorstCollision() const { return mWorstCollision; }
    uint32_t KeyShift() const { return mKeyShift; }
    uint16_t RefCount() const { return mRefCount; }
    void AddRef() {
        if (mRefCount != 0xFFFF) ++mRefCount;  // saturates rather than wrapping to a free
    }
    void SetRefCount(uint16_t count) { mRefCount = count; }

    // What the shared probing rules see of the table. An empty slot reads as key 0, whose home is
    // slot 0, so empty slots inside slot 0's chain count as its members.
    struct View {
        HashMap* m;
        uint32_t Size() const { return m->mTableSize; }
        uint32_t Home(uint64_t key) const { return m->Home(key); }
        bool IsEmpty(uint32_t i) const { return !m->mTable[i].IsValid(); }
        uint64_t KeyAt(uint32_t i) const { return m->mTable[i].mKey; }
        uint32_t MaxAt(uint32_t i) const { return m->mTable[i].mMax; }
        void SetMaxAt(uint32_t i, uint32_t v) { m->mTable[i].mMax = uint8_t(v); }
        bool IsMember(uint32_t i, uint32_t home) const { return Home(IsEmpty(i) ? 0 : KeyAt(i)) == home; }
        void MoveEntry(uint32_t to, uint32_t from);
        uint32_t Worst() const { return m->mWorstCollision; }
        void SetWorst(uint32_t v) { m->mWorstCollision = uint8_t(v); }
        static void SetEmpty(Node& n);
    };

private:
    Node* mTable = nullptr;
    uint16_t mTableSize = 0;
    uint16_t mNumEntries = 0;
    uint16_t mRefCount = 0;
    uint8_t mWorstCollision = 0;
    uint8_t mKeyShift = 0;
};

}  // namespace Attrib
