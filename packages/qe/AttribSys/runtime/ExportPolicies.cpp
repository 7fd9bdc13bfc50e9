#include <algorithm>
#include <cstring>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/ExportManager.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/LoadData.h"
#include "AttribSys/runtime/Vault.h"

namespace Attrib {

// ---- The manager ----

ExportManager::ExportManager(uint32_t reserve) : mReserve(reserve) {
    mExportPolicys = static_cast<ExportPolicyPair*>(
        Vyk::UserAttribAlloc(size_t(reserve) * sizeof(ExportPolicyPair), "Attrib::ExportPolicyPair"));
}

ExportManager::~ExportManager() {
    if (mExportPolicys) Vyk::UserAttribFree(mExportPolicys, size_t(mReserve) * sizeof(ExportPolicyPair));
}

ExportManager::ExportPolicyPair* ExportManager::AddExportPolicy(uint64_t typeKey, IExportPolicy* policy) {
    if (!mExportPolicys || mCount >= mReserve) return nullptr;
    ExportPolicyPair* pair = &mExportPolicys[mCount++];
    *pair = {typeKey, policy};
    return pair;
}

void ExportManager::Seal() {
    std::sort(mExportPolicys, mExportPolicys + mCount,
              [](const ExportPolicyPair& a, const ExportPolicyPair& b) { return a.mType < b.mType; });
}

int32_t ExportManager::GetExportPolicyIndex(uint64_t typeKey) const {
    const ExportPolicyPair* begin = mExportPolicys;
    const ExportPolicyPair* end = begin + mCount;
    const ExportPolicyPair* at = std::lower_bound(
        begin, end, typeKey, [](const ExportPolicyPair& p, uint64_t key) { return p.mType < key; });
    return at != end && at->mType == typeKey ? int32_t(at - begin) : -1;
}

IExportPolicy* ExportManager::GetExportPolicy(uint64_t typeKey) const {
    const int32_t i = GetExportPolicyIndex(typeKey);
    return i < 0 ? nullptr : mExportPolicys[i].mPolicy;
}

IExportPolicy* ExportManager::GetExportPolicyByIndex(uint32_t i) const {
    return i < mCount ? mExportPolicys[i].mPolicy : nullptr;
}

uint64_t ExportManager::GetExportPolicyTypeByIndex(uint32_t i) const {
    return i < mCount ? mExportPolicys[i].mType : 0;
}

void ExportManager::PrepareToDeinitialize(Vault& vault, bool flag) {
    for (uint32_t i = 0; i < mCount; ++i) mExportPolicys[i].mPolicy->PrepareToDeinitialize(vault, flag);
}

ExportManager* Database::GetExportPolicies() {
    static ExportManager* manager = [] {
        ExportManager* m = NewObject<ExportManager>("Attrib::ExportManager", 3u);
        if (!m) return m;
        m->AddExportPolicy(kDatabaseLoadDataType, NewObject<DatabaseExportPolicy>("Attrib::DatabaseExportPolicy"));
        m->AddExportPolicy(kClassLoadDataType, NewObject<ClassExportPolicy>("Attrib::ClassExportPolicy"));
        m->AddExportPolicy(kCollectionLoadDataType,
                           NewObject<CollectionExportPolicy>("Attrib::CollectionExportPolicy"));
        m->Seal();
        return m;
    }();
    return manager;
}

const ClassStaticDesc* ClassStaticDesc::GetStatic(uint64_t) { return nullptr; }

namespace {

static_assert(kDatabaseLoadDataType == StringToTypeID("Attrib::DatabaseLoadData"));
static_assert(kClassLoadDataType == StringToTypeID("Attrib::ClassLoadData"));
static_assert(kCollectionLoadDataType == StringToTypeID("Attrib::CollectionLoadData"));
constexpr uint64_t kTextType = StringToTypeID("Qe::Reflection::Text");

// ---- Record checks: what the runtime will follow must lie where the vault says ----

bool Aligned(const void* p, uintptr_t alignment) { return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0; }

// What a value of the type needs to be read in place: a handled record says so itself (the
// references are held as bytes, so records of them alone need nothing).
uint32_t AlignmentOf(const TypeDesc& type) {
    if (type.mHandler) return std::max<uint32_t>(type.mHandler->mAlignment, 1);
    return type.mSize >= 4 ? 4 : type.mSize >= 2 ? 2 : 1;
}

// One value as loaded: a cached collection address is dropped (the file's bytes are no
// address), and a text that does not end inside a dependency block reads as null.
// False when the value's room or its type's size cannot hold its handler's record, its cache word
// or its text's address: those are read whatever size the vault gives the type, so they would go
// unsettled or be read past the value.
bool SettleValue(const Vault& vault, const TypeDesc& type, uint8_t* value, uint32_t room) {
    // The handler works on its whole record, whatever size the vault gives the type.
    if (type.mHandler && (type.mSize < type.mHandler->mRecordSize || room < type.mHandler->mRecordSize)) return false;
    if (type.mHandler && type.mHandler->mCacheSlot != ITypeHandler::kNoCacheSlot) {
        const uint32_t slot = type.mHandler->mCacheSlot;
        if (slot + 4 > room || slot + 4 > type.mSize) return false;
        std::memset(value + slot, 0, 4);
    }
    if (type.mType == kTextType) {
        // A text is read as a whole address word whatever size the vault gives its type.
        if (room < 4 || type.mSize < 4) return false;
        be<uint32_t> address;
        std::memcpy(&address, value, 4);
        if (address != 0 && !vault.TextInDependency(address)) std::memset(value, 0, 4);
    }
    return true;
}

// The elements of an array must fit where its head lies (`room` bytes from the head).
bool SettleArray(const Vault& vault, const TypeDesc& type, uint8_t* head, uint64_t room) {
    if (room < sizeof(Array) || !Aligned(head, 8)) return false;
    auto* array = reinterpret_cast<Array*>(head);
    if (array->Count() > array->Allocated() || array->BlockSize() > room) return false;
    if ((type.mHandler || type.mType == kTextType) && array->ElementSize() < std::max<uint32_t>(type.mSize, 4)) {
        return array->Count() == 0;
    }
    // The head is 8-aligned, so the first element keeps any alignment, and the others keep the
    // record's when their size is a multiple of it (36 and 44 bytes among the game's own).
    if (type.mHandler && array->Count() > 1 && array->ElementSize() % AlignmentOf(type) != 0) return false;
    for (uint32_t i = 0; i < array->Count(); ++i) {
        if (!SettleValue(vault, type, static_cast<uint8_t*>(array->GetData(i)), array->ElementSize())) return false;
    }
    return true;
}

// A value or array reached through a pointer word: it must lie inside one dependency block.
bool SettlePointed(const Vault& vault, const TypeDesc& type, uint32_t address, bool isArray) {
    if (address == 0) return true;  // reads as missing
    if (!isArray) {
        auto* value = static_cast<uint8_t*>(vault.DependencyAt(address, type.mSize));
        if (!value || !Aligned(value, AlignmentOf(type))) return false;
        return SettleValue(vault, type, value, type.mSize);
    }
    auto* head = static_cast<uint8_t*>(vault.DependencyAt(address, sizeof(Array)));
    if (!head || !Aligned(head, 8)) return false;
    const auto* array = reinterpret_cast<const Array*>(head);
    if (!vault.DependencyAt(address, array->BlockSize())) return false;
    return SettleArray(vault, type, head, array->BlockSize());
}

bool CheckDatabase(const Vault& vault, const DatabaseLoadData& data, uint32_t bytes) {
    if (bytes < sizeof(DatabaseLoadData) || (bytes - sizeof(DatabaseLoadData)) / 4 < data.mNumTypes) return false;
    uint32_t name = data.mTypenames.address();
    if (data.mNumTypes == 0) return !name || vault.DependencyAt(name, 0);
    for (uint32_t i = 0; i < data.mNumTypes; ++i) {
        if (!vault.TextInDependency(name)) return false;
        name += uint32_t(std::strlen(static_cast<const char*>(vault.DependencyAt(name, 1)))) + 1;
    }
    return true;
}

bool CheckClass(const Vault& vault, const ClassLoadData& data, uint32_t bytes) {
    if (bytes < sizeof(ClassLoadData)) return false;
    const uint32_t n = data.mNumDefinitions;
    // Even an empty list's address is kept: it must be null or lie in a dependency.
    if (n == 0) return !data.mDefinitions.address() || vault.DependencyAt(data.mDefinitions.address(), 0);
    const auto* defs = static_cast<const Definition*>(vault.DependencyAt(data.mDefinitions.address(),
                                                                         uint64_t(n) * sizeof(Definition)));
    if (!defs || !Aligned(defs, 8)) return false;
    for (uint32_t i = 1; i < n; ++i) {
        if (uint64_t(defs[i - 1].mKey) >= uint64_t(defs[i].mKey)) return false;  // lookups halve the list
    }
    return true;
}

bool CheckCollection(const Vault& vault, CollectionLoadData& data, uint32_t bytes) {
    if (bytes < sizeof(CollectionLoadData) || bytes < data.Bytes()) return false;
    Database* db = Database::sThis;
    Class* theClass = db ? db->GetClass(data.mClass) : nullptr;
    if (!theClass) return false;
    const be<uint64_t>* types = data.Types();
    auto* entries = const_cast<AttribEntry*>(data.Entries());

    uint8_t* layout = nullptr;
    if (data.mLayout.address()) {
        layout = static_cast<uint8_t*>(vault.DependencyAt(data.mLayout.address(), theClass->LayoutSize()));
        if (!layout || !Aligned(layout, 8)) return false;
    }
    for (uint32_t i = 0; i < data.mNumEntries; ++i) {
        AttribEntry& e = entries[i];
        if (e.mType >= data.mTypesLen) return false;
        const TypeDesc& type = db->GetTypeDesc(types[e.mType]);
        const uint8_t flags = e.mNodeFlags;
        const bool isArray = (flags & Node::kFlag_Array) != 0;
        if (flags & Node::kFlag_Static) continue;  // reads as missing
        if (flags & Node::kFlag_ByValue) {
            if (!isArray && !SettleValue(vault, type, reinterpret_cast<uint8_t*>(&e.mData), 4)) return false;
            continue;
        }
        if (flags & Node::kFlag_Layout) {
            if (!layout) continue;  // reads as missing
            const uint64_t offset = e.mData;
            const uint64_t need = isArray ? sizeof(Array) : type.mSize;
            if (offset + need > theClass->LayoutSize() || !Aligned(layout + offset, isArray ? 8 : AlignmentOf(type))) {
                return false;
            }
            if (isArray) {
                if (!SettleArray(vault, type, layout + offset, theClass->LayoutSize() - offset)) return false;
            } else if (!SettleValue(vault, type, layout + offset, type.mSize)) {
                return false;
            }
            continue;
        }
        if (!SettlePointed(vault, type, e.mData, isArray)) return false;
    }
    // The class's own laid-out fields in this collection's layout.
    if (layout) {
        for (uint32_t i = 0; i < theClass->NumDefinitions(); ++i) {
            const Definition& d = theClass->Definitions()[i];
            if (!(d.mFlags & (Definition::kInLayout | Definition::kNotInTable)) || (d.mFlags & Definition::kStatic)) {
                continue;
            }
            const TypeDesc& type = db->GetTypeDesc(d.mType);
            const bool isArray = (d.mFlags & Definition::kArray) != 0;
            const uint64_t offset = d.mOffset;
            if (offset + (isArray ? sizeof(Array) : type.mSize) > theClass->LayoutSize()) continue;  // missing
            if (!Aligned(layout + offset, isArray ? 8 : AlignmentOf(type))) return false;
            if (isArray) {
                if (!SettleArray(vault, type, layout + offset, theClass->LayoutSize() - offset)) return false;
            } else if (!SettleValue(vault, type, layout + offset, type.mSize)) {
                return false;
            }
        }
    }
    return true;
}

template <typename Visit> void ForEachClassOf(const Vault& vault, Visit visit) {
    Database* db = Database::sThis;
    if (!db) return;
    for (uint64_t key = db->GetFirstClass(); key; key = db->GetNextClass(key)) {
        Class* c = db->GetClass(key);
        if (c && c->Source() == &vault) visit(*c);
    }
}

// Every collection of every class, the ones of this vault alone when `ofVault`.
template <typename Visit> void ForEachCollection(const Vault* ofVault, Visit visit) {
    Database* db = Database::sThis;
    if (!db) return;
    for (uint64_t key = db->GetFirstClass(); key; key = db->GetNextClass(key)) {
        Class* c = db->GetClass(key);
        if (!c) continue;
        for (uint64_t k = c->GetFirstCollection(); k; k = c->GetNextCollection(k)) {
            Collection* collection = c->GetCollection(k);
            if (collection && (!ofVault || collection->Source() == ofVault)) visit(*collection);
        }
    }
}

}  // namespace

// ---- Database ----

void* DatabaseExportPolicy::Initialize(Vault& vault, uint64_t typeKey, uint64_t id, void* data, uint32_t bytes) {
    if (!Aligned(data, 8)) return nullptr;
    const auto& record = *static_cast<const DatabaseLoadData*>(data);
    // Unloading finds a database by its export id: a second record of an id already exported
    // could never be found, so it would hold the vault and outlive it.
    if (vault.FindExportID(id) >= 0) return nullptr;
    if (!CheckDatabase(vault, record, bytes)) return nullptr;
    Database* db = Database::Create(record, bytes);
    if (!db) return nullptr;
    Database::sThis = db;
    vault.AddRef();
    vault.Export(typeKey, id, db, 0);
    return db;
}

bool DatabaseExportPolicy::IsReferenced(Vault& vault, uint64_t, uint64_t id) {
    const auto* db = static_cast<const Database*>(vault.GetExportData(vault.FindExportID(id)));
    return db && db->GetNumClasses() != 0;
}

void DatabaseExportPolicy::Deinitialize(Vault& vault, uint64_t, uint64_t id, bool) {
    auto* db = static_cast<Database*>(vault.GetExportData(vault.FindExportID(id)));
    if (!db) return;
    // A destruction already marked (another database of this vault) waits for its own turn.
    const bool pending = gDatabaseSelfDestruct;
    gDatabaseSelfDestruct = false;
    db->CollectGarbage();
    vault.ClearExport(id);
    if (db == Database::sThis) {
        gDatabaseSelfDestruct = true;  // goes at the vault's garbage collection
    } else {
        // A database another record replaced is collected by nobody else: it goes now.
        gDatabaseSelfDestruct = true;
        db->CollectGarbage();
        gDatabaseSelfDestruct = pending;
    }
    vault.Release();
}

// ---- Classes ----

void* ClassExportPolicy::Initialize(Vault& vault, uint64_t, uint64_t, void* data, uint32_t bytes) {
    if (!Aligned(data, 8) || bytes < sizeof(ClassLoadData)) return nullptr;
    const auto& record = *static_cast<const ClassLoadData*>(data);
    Database* db = Database::sThis;
    if (!db || db->GetClass(record.mClass)) return nullptr;
    if (!CheckClass(vault, record, bytes)) return nullptr;
    // No class has a static descriptor here, so no static data is copied.
    return Class::Create(record, &vault);
}

bool ClassExportPolicy::AnyReferences(Vault& vault) {
    bool any = false;
    ForEachClassOf(vault, [&](Class& c) { any = any || c.RefCount() >= 2; });
    return any;
}

void ClassExportPolicy::PrepareToClean(Vault&) {}  // static fields only, and no class has any

// A release only queues the object (deletion waits for the garbage collection), so the tables
// stay as they are while these walks release.
void ClassExportPolicy::PrepareToDeinitialize(Vault& vault, bool) {
    ForEachClassOf(vault, [](Class& c) { c.Release(); });
}

// ---- Collections ----

void* CollectionExportPolicy::Initialize(Vault& vault, uint64_t, uint64_t, void* data, uint32_t bytes) {
    if (!Aligned(data, 8) || bytes < sizeof(CollectionLoadData)) return nullptr;
    auto& record = *static_cast<CollectionLoadData*>(data);
    Database* db = Database::sThis;
    Class* theClass = db ? db->GetClass(record.mClass) : nullptr;
    if (!theClass || theClass->GetCollection(record.mKey)) return nullptr;
    if (!CheckCollection(vault, record, bytes)) return nullptr;
    return Collection::Create(record, bytes, &vault);
}

bool CollectionExportPolicy::AnyReferences(Vault& vault) {
    bool any = false;
    ForEachCollection(&vault, [&](Collection& c) { any = any || c.RefCount() >= 2; });
    return any;
}

void CollectionExportPolicy::PrepareToClean(Vault& vault) {
    ForEachCollection(&vault, [](Collection& c) { c.Clean(); });
}

void CollectionExportPolicy::PrepareToDeinitialize(Vault& vault, bool flag) {
    if (!flag) ForEachCollection(nullptr, [](Collection& c) { c.Clean(); });
    ForEachCollection(&vault, [](Collection& c) { c.Release(); });
}

}  // namespace Attrib
