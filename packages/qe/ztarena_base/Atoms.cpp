#include "ztarena_base/Atoms.h"

#include <cstring>

#include "ztcore/ConsoleAddress.h"
#include "ztcore/ZtHash.h"

namespace zt::core::arena {

namespace {
uint32_t Align4(uint32_t v) { return (v + 3u) & ~3u; }
constexpr uint32_t kMembersAt = 4;
constexpr uint32_t kNamesAt = kMembersAt + sizeof(StaticAtomTable::Members);
}  // namespace

uint32_t StaticAtomTable::GetSize(uint16_t ids, uint32_t nameBytes) {
    return kNamesAt + Align4(nameBytes) + 4u * ids + Align4(2u * ids);
}

StaticAtomTable* StaticAtomTable::Initialize(void* memory, uint16_t ids, uint32_t nameBytes) {
    auto* p = static_cast<uint8_t*>(memory);
    std::memset(p, 0, GetSize(ids, nameBytes));
    auto* t = reinterpret_cast<StaticAtomTable*>(p);
    auto* m = reinterpret_cast<Members*>(p + kMembersAt);
    t->table = m;
    m->atomNames = reinterpret_cast<char*>(p + kNamesAt);
    m->atomNameTail = m->atomNames.get();
    m->stringIndex = reinterpret_cast<be<uint32_t>*>(p + kNamesAt + Align4(nameBytes));
    m->idArray = reinterpret_cast<be<uint16_t>*>(p + kNamesAt + Align4(nameBytes) + 4u * ids);
    m->numAtomIDs = ids;
    m->freeAtomIDs = ids;
    m->nextAvailableID = 0;
    for (uint32_t i = 0; i < ids; ++i) {
        m->stringIndex.get()[i] = kFreeId;
        m->idArray.get()[i] = kEmpty;
    }
    return t;
}

uint32_t StaticAtomTable::HashIDArrayIndex(const char* name) const {
    uint32_t n = table->numAtomIDs;
    return n ? ZtHash32String(name, ZTHASH32_INIT) % n : 0;
}

bool StaticAtomTable::FindID(const char* name, uint16_t* id) const {
    const Members* m = table.get();
    const uint32_t n = m->numAtomIDs;
    if (n == 0) return false;
    const uint32_t first = HashIDArrayIndex(name);
    uint32_t slot = first;
    do {
        uint16_t candidate = m->idArray.get()[slot];
        if (candidate == kEmpty) return false;
        const char* s = At(candidate);
        if (s && std::strcmp(s, name) == 0) {
            *id = candidate;
            return true;
        }
        slot = slot + 1 == n ? 0 : slot + 1;
    } while (slot != first);
    return false;
}

bool StaticAtomTable::Exists(uint16_t id) const {
    const Members* m = table.get();
    return id < uint16_t(m->numAtomIDs) && uint32_t(m->stringIndex.get()[id]) != kFreeId;
}

const char* StaticAtomTable::At(uint16_t id) const {
    const Members* m = table.get();
    if (!Exists(id)) return nullptr;
    uint32_t offset = m->stringIndex.get()[id];
    if (offset >= uint32_t(m->atomNameTail.get() - m->atomNames.get())) return nullptr;
    return m->atomNames.get() + offset;
}

uint32_t StaticAtomTable::NameSpaceLeft() const {
    const Members* m = table.get();
    return uint32_t(reinterpret_cast<const char*>(m->stringIndex.get()) - m->atomNameTail.get());
}

bool StaticAtomTable::Register(const char* name, uint16_t id) {
    Members* m = table.get();
    const uint32_t n = m->numAtomIDs;
    if (id >= n || Exists(id)) return false;
    const uint32_t first = HashIDArrayIndex(name);
    uint32_t slot = first;
    do {
        uint16_t candidate = m->idArray.get()[slot];
        if (candidate == kEmpty) break;
        const char* s = At(candidate);
        if (s && std::strcmp(s, name) == 0) return true;  // already present: unchanged
        slot = slot + 1 == n ? 0 : slot + 1;
        if (slot == first) return false;  // no empty slot
    } while (true);
    const uint32_t length = uint32_t(std::strlen(name)) + 1;
    if (length > NameSpaceLeft()) return false;
    m->idArray.get()[slot] = id;
    m->stringIndex.get()[id] = uint32_t(m->atomNameTail.get() - m->atomNames.get());
    std::memcpy(m->atomNameTail.get(), name, length);
    m->atomNameTail = m->atomNameTail.get() + length;
    m->freeAtomIDs = uint16_t(m->freeAtomIDs - 1);
    return true;
}

uint16_t StaticAtomTable::Register(const char* name) {
    uint16_t id;
    if (FindID(name, &id)) return id;
    Members* m = table.get();
    const uint32_t n = m->numAtomIDs;
    if (uint16_t(m->freeAtomIDs) == 0) return kEmpty;
    uint32_t candidate = m->nextAvailableID;
    for (uint32_t steps = 0; steps < n; ++steps, ++candidate) {
        if (candidate >= n) candidate = 0;
        if (!Exists(uint16_t(candidate))) {
            if (!Register(name, uint16_t(candidate))) return kEmpty;
            m->nextAvailableID = uint16_t(candidate + 1);
            return uint16_t(candidate);
        }
    }
    return kEmpty;
}

void StaticAtomTable::Fixup() {
    const uint32_t self = ToConsoleAddress(this);
    table.setAddress(self + table.address());
    Members* m = table.get();
    m->atomNames.setAddress(self + m->atomNames.address());
    m->atomNameTail.setAddress(self + m->atomNameTail.address());
    m->stringIndex.setAddress(self + m->stringIndex.address());
    m->idArray.setAddress(self + m->idArray.address());
}

void StaticAtomTable::Unfix() {
    const uint32_t self = ToConsoleAddress(this);
    Members* m = table.get();
    m->atomNames.setAddress(m->atomNames.address() - self);
    m->atomNameTail.setAddress(m->atomNameTail.address() - self);
    m->stringIndex.setAddress(m->stringIndex.address() - self);
    m->idArray.setAddress(m->idArray.address() - self);
    table.setAddress(table.address() - self);
}

int StaticAtomTable::ObjectFixupCB(void* object, ArenaIterator* it) {
    // The atoms section has fixed the arena's own table up already; any other atom table object
    // is fixed up here, since the write side unfixes and refixes every one of them.
    if (object != it->m_fixupAtomTable) static_cast<StaticAtomTable*>(object)->Fixup();
    return 1;
}

SizeAndAlignment* StaticAtomTable::ObjectUnfixCB(void* object, SizeAndAlignment* sizes) {
    static_cast<StaticAtomTable*>(object)->Unfix();
    return sizes;
}

void StaticAtomTable::ObjectRefixCB(void* object, void*, ArenaIterator*) { static_cast<StaticAtomTable*>(object)->Fixup(); }

void StaticAtomTable::InitializeArenaReadCallbacks() {
    ArenaTypeRegGetType(ZTOBJECTTYPE_ARENALOCALATOMTABLE)->SetFixup(ObjectFixupCB, "StaticAtomTable::ObjectFixup");
}

void StaticAtomTable::InitializeArenaWriteCallbacks() {
    ArenaTypeReg* r = ArenaTypeRegGetType(ZTOBJECTTYPE_ARENALOCALATOMTABLE);
    r->SetUnfix(ObjectUnfixCB, "StaticAtomTable::ObjectUnfix");
    r->SetRefix(ObjectRefixCB, "StaticAtomTable::ObjectRefix");
}

bool StaticAtomTable::Validate(const void* object, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(object);
    if (size < 4) return false;
    // The members follow the table word; any other offset would put them over it (or outside),
    // and fix-up would then read and rewrite what it has just relocated.
    if (reinterpret_cast<const StaticAtomTable*>(p)->table.address() != kMembersAt || size < kNamesAt) return false;
    const auto* m = reinterpret_cast<const Members*>(p + kMembersAt);
    const uint32_t names = m->atomNames.address(), tail = m->atomNameTail.address();
    const uint32_t index = m->stringIndex.address(), ids = m->idArray.address();
    const uint32_t n = m->numAtomIDs;
    if (names < kNamesAt || names > tail || tail > index || index % 4 || ids % 2) return false;
    if (index > size || (size - index) / 4 < n || ids > size || (size - ids) / 2 < n) return false;
    // The name store runs up to the string index; registering writes into all three arrays, so
    // the id array shares bytes with neither of the others.
    const uint64_t indexEnd = uint64_t(index) + 4ull * n, idsEnd = uint64_t(ids) + 2ull * n;
    if (n && ids < indexEnd && idsEnd > names) return false;
    if (tail > names && p[tail - 1] != 0) return false;  // every string ends inside the store
    const auto* stringIndex = reinterpret_cast<const be<uint32_t>*>(p + index);
    const auto* idArray = reinterpret_cast<const be<uint16_t>*>(p + ids);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t s = stringIndex[i];
        if (s != kFreeId && s >= tail - names) return false;
        uint16_t id = idArray[i];
        if (id != kEmpty && id >= n) return false;
    }
    return true;
}

// ---- Dynamic and process-wide tables ----

DynamicAtomTable globalAtomTable;
DefaultRuntimeAtomFixup runtimeFixupToGlobalAtomTable;
DefaultRuntimeUnfixRefixAtoms runtimeUnfixRefixToGlobalAtomTable;

void DynamicAtomTable::Initialize(IResourceAllocator* a) {
    Release();
    allocator = a;
}

void DynamicAtomTable::Release() {
    if (allocator && staticAtomTableArray) {
        for (uint32_t i = 0; i < numTables; ++i) allocator->DoFree(Resource(staticAtomTableArray[i]));
        allocator->DoFree(Resource(staticAtomTableArray));
    }
    staticAtomTableArray = nullptr;
    numTables = 0;
}

bool DynamicAtomTable::FindID(const char* name, uint16_t* id) const {
    for (uint32_t i = 0; i < numTables; ++i) {
        uint16_t local;
        if (staticAtomTableArray[i]->FindID(name, &local)) {
            *id = uint16_t(FirstIdOf(i) + local);
            return true;
        }
    }
    return false;
}

const char* DynamicAtomTable::At(uint16_t id) const {
    for (uint32_t i = 0; i < numTables; ++i)
        if (id < FirstIdOf(i + 1)) return staticAtomTableArray[i]->At(uint16_t(id - FirstIdOf(i)));
    return nullptr;
}

uint32_t DynamicAtomTable::NumAtoms() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < numTables; ++i) {
        const StaticAtomTable::Members* m = staticAtomTableArray[i]->table.get();
        n += uint32_t(m->numAtomIDs) - uint32_t(m->freeAtomIDs);
    }
    return n;
}

uint16_t DynamicAtomTable::Register(const char* name) {
    uint16_t id;
    if (FindID(name, &id)) return id;
    if (!allocator || !name) return StaticAtomTable::kEmpty;
    if (numTables) {
        const uint16_t local = staticAtomTableArray[numTables - 1]->Register(name);
        if (local != StaticAtomTable::kEmpty) return uint16_t(FirstIdOf(numTables - 1) + local);
    }
    // The last table is full: start the next, twice as large.
    const uint32_t ids = uint32_t(kFirstTableIds) << numTables;
    const uint32_t nameBytes = ids * kNameBytesPerId;
    if (numTables == kMaxTables || std::strlen(name) >= nameBytes) return StaticAtomTable::kEmpty;
    if (!staticAtomTableArray) {
        void* array = allocator->DoAllocate(ResourceDescriptor(kMaxTables * sizeof(StaticAtomTable*), 8), "DynamicAtomTable")
                          .m_baseResources[0];
        if (!array) return StaticAtomTable::kEmpty;
        staticAtomTableArray = static_cast<StaticAtomTable**>(array);
    }
    const uint32_t size = StaticAtomTable::GetSize(uint16_t(ids), nameBytes);
    void* block = allocator->DoAllocate(ResourceDescriptor(size, 4), "DynamicAtomTable").m_baseResources[0];
    if (block && !IsInConsoleMemory(block, size)) {
        allocator->DoFree(Resource(block));
        block = nullptr;
    }
    if (!block) return StaticAtomTable::kEmpty;
    StaticAtomTable* t = StaticAtomTable::Initialize(block, uint16_t(ids), nameBytes);
    staticAtomTableArray[numTables++] = t;
    const uint16_t local = t->Register(name);
    return local == StaticAtomTable::kEmpty ? local : uint16_t(FirstIdOf(numTables - 1) + local);
}

// ---- Bit table ----

ResourceDescriptor BitTable::GetResourceDescriptor(uint32_t rows, uint32_t columns) {
    return ResourceDescriptor(4u * (((rows * columns + 31) >> 5) + 3), 4);
}

BitTable* BitTable::Initialize(const Resource& resource, uint32_t rows, uint32_t columns) {
    auto* t = static_cast<BitTable*>(resource.m_baseResources[0]);
    if (!t) return nullptr;
    t->m_rows = rows;
    t->m_columns = columns;
    t->m_arraySize = (rows * columns + 31) >> 5;
    t->ClearTable();
    return t;
}

void BitTable::ClearTable() {
    for (uint32_t i = 0, n = m_arraySize; i < n; ++i) Words()[i] = 0u;
}

bool BitTable::Locate(uint32_t row, uint32_t column, uint32_t* word, uint32_t* bit) {
    if (row >= uint32_t(m_rows) || column >= uint32_t(m_columns)) return false;
    const uint64_t number = uint64_t(row) * uint32_t(m_columns) + column;
    if ((number >> 5) >= uint32_t(m_arraySize)) return false;
    *word = uint32_t(number >> 5);
    *bit = uint32_t(number & 31);
    return true;
}

void BitTable::SetBit(uint32_t row, uint32_t column) {
    uint32_t w, b;
    if (Locate(row, column, &w, &b)) Words()[w] = uint32_t(Words()[w]) | (1u << b);
}

void BitTable::ClearBit(uint32_t row, uint32_t column) {
    uint32_t w, b;
    if (Locate(row, column, &w, &b)) Words()[w] = uint32_t(Words()[w]) & ~(1u << b);
}

uint32_t BitTable::GetBit(uint32_t row, uint32_t column) {
    uint32_t w, b;
    return Locate(row, column, &w, &b) ? (uint32_t(Words()[w]) & (1u << b)) : 0u;
}

}  // namespace zt::core::arena
