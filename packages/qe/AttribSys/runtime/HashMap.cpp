#include "AttribSys/runtime/HashMap.h"

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Database.h"
#include "ztcore/ConsoleAddress.h"

namespace Attrib {

namespace probe = EventSys::Internal::probe;

void HashMap::View::MoveEntry(uint32_t to, uint32_t from) {
    Node& d = m->mTable[to];
    Node& s = m->mTable[from];
    d.mKey = s.mKey;
    d.mWord = s.mWord;
    d.mTypeIndex = s.mTypeIndex;
    d.mFlags = s.mFlags;
    SetEmpty(s);
}

void HashMap::View::SetEmpty(Node& n) {
    n.mKey = 0;
    n.mWord = zt::core::ToConsoleAddress(&n);
    n.mTypeIndex = 0;
    n.mFlags = 0;
}

Array* Node::GetArray(const void* layoutBase, const Collection* collection) const {
    if (mFlags & kFlag_ByValue) return nullptr;
    return static_cast<Array*>(GetPointer(layoutBase, collection));
}

HashMap::HashMap(uint32_t reserve, uint32_t keyShift, bool exact) : mKeyShift(uint8_t(keyShift)) {
    if (reserve) RebuildTable(exact ? reserve : ATTRIB_GROWTABLE(reserve - 1));
}

HashMap::~HashMap() {
    if (mTable) Vyk::UserAttribFree(mTable, mTableSize * sizeof(Node));
}

bool HashMap::RebuildTable(uint32_t size) {
    if (size == 0) return true;
    if (size > kMaxTableSize || size < mNumEntries) return false;
    auto* fresh = static_cast<Node*>(Vyk::UserAttribAlloc(size * sizeof(Node), "Attrib::HashMapTable"));
    if (!fresh) return false;
    for (uint32_t i = 0; i < size; ++i) {
        View::SetEmpty(fresh[i]);
        fresh[i].mMax = 0;
    }
    HashMap rebuilt(0, mKeyShift, true);
    rebuilt.mTable = fresh;
    rebuilt.mTableSize = uint16_t(size);
    View view{&rebuilt};
    for (uint32_t i = 0; i < mTableSize; ++i) {
        const Node& old = mTable[i];
        if (!old.IsValid()) continue;
        const uint32_t home = rebuilt.Home(old.mKey);
        uint32_t slot = 0, steps = 0;
        if (probe::FindFreeSlot(view, old.mKey, home, kMaxSearchLength, slot, steps) != probe::FreeSlot::kFound) {
            return false;  // `rebuilt` frees the new storage; this table is unchanged
        }
        Node& d = fresh[slot];
        d.mKey = old.mKey;
        d.mWord = old.mWord;
        d.mTypeIndex = old.mTypeIndex;
        d.mFlags = old.mFlags;
        probe::NoteDistance(view, home, steps);
        ++rebuilt.mNumEntries;
    }
    if (mTable) Vyk::UserAttribFree(mTable, mTableSize * sizeof(Node));
    mTable = fresh;
    mTableSize = rebuilt.mTableSize;
    mNumEntries = rebuilt.mNumEntries;
    mWorstCollision = rebuilt.mWorstCollision;
    rebuilt.mTable = nullptr;
    return true;
}

bool HashMap::Add(uint64_t key, uint64_t typeKey, uint32_t word, bool convert, uint8_t flags, bool noGrow,
                  const void* layoutBase) {
    if (key == 0) return false;
    if (mNumEntries == mTableSize && !RebuildTable(ATTRIB_GROWTABLE(mTableSize))) return false;
    View view{this};
    const uint32_t home = Home(key);
    uint32_t slot = 0, steps = 0;
    if (probe::FindFreeSlot(view, key, home, kMaxSearchLength, slot, steps) != probe::FreeSlot::kFound) return false;
    Node& n = mTable[slot];
    n.mKey = key;
    if (convert && (flags & (Node::kFlag_Layout | Node::kFlag_Static))) {
        word -= zt::core::ToConsoleAddress(layoutBase);
    }
    n.mWord = word;
    n.mTypeIndex = Database::TypeIndexOf(typeKey);
    n.mFlags = uint8_t(flags | Node::kFlag_InUse);
    probe::NoteDistance(view, home, steps);
    ++mNumEntries;
    if (mWorstCollision > kNodeTableMaxSearch && !noGrow) RebuildTable(ATTRIB_GROWTABLE(mTableSize));
    return true;
}

uint32_t HashMap::GetNextValidIndex(uint32_t slot) const {
    for (uint32_t i = slot + 1; i < mTableSize; ++i) {
        if (mTable[i].IsValid()) return i;
    }
    return mTableSize;
}

void* HashMap::Remove(Node* node, const void* layoutBase, const Collection* collection, bool repair) {
    if (!node || node < mTable || node >= mTable + mTableSize || !node->IsValid()) return nullptr;
    void* value = node->GetPointer(layoutBase, collection);
    const uint32_t slot = uint32_t(node - mTable);
    const uint32_t home = Home(node->mKey);
    View::SetEmpty(*node);
    --mNumEntries;
    if (repair) {
        View view{this};
        probe::RepairAfterRemove(view, home, slot);
    } else {
        node->mMax = 0;
    }
    // A by-value node's address is the slot itself, which no longer holds the value.
    return value == &node->mWord ? nullptr : value;
}

uint64_t ScanForValidKey(const HashMap& table, uint32_t slot) {
    const uint32_t next = table.GetNextValidIndex(slot);
    return table.ValidIndex(next) ? table.Table()[next].mKey : 0;
}

bool HashMap::Release() {
    if (mRefCount <= 1) {
        const bool last = mRefCount == 1;
        mRefCount = 0;
        return last;
    }
    --mRefCount;
    return false;
}

uint32_t HashMap::CountSearchCacheLines(uint64_t key, uint32_t shift) const {
    if (mNumEntries == 0 || key == 0 || shift >= 32) return 0;
    const uint64_t mask = ~((uint64_t(1) << shift) - 1);
    uint32_t i = Home(key);
    const uint32_t n = mTable[i].mMax;
    uint32_t lines = 0;
    uint64_t lastLine = ~uint64_t(0);
    for (uint32_t step = 0; step <= n; ++step) {
        const uint64_t line = reinterpret_cast<uintptr_t>(&mTable[i]) & mask;
        if (line != lastLine) ++lines;  // a wrapped chain may revisit slot 0's line: counted again
        lastLine = line;
        if (mTable[i].IsValid() && mTable[i].mKey == key) break;
        i = i + 1 == mTableSize ? 0 : i + 1;
    }
    return lines;
}

}  // namespace Attrib
