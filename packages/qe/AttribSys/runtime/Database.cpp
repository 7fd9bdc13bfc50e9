#include "AttribSys/runtime/Database.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/LoadData.h"

namespace Attrib {

namespace {
alignas(16) const uint8_t kDefaultData[kDefaultDataAreaSize] = {};
const TypeDesc kNullType;
}  // namespace

Database* Database::sThis = nullptr;
bool gDatabaseSelfDestruct = false;
EditNotifier gEditNotifier = nullptr;
MessageSender gMessageSender = nullptr;

void SetEditNotifier(EditNotifier notifier) { gEditNotifier = notifier; }
void SetMessageSender(MessageSender sender) { gMessageSender = sender; }

const void* DefaultDataArea(uint32_t) { return kDefaultData; }

void* TablePolicy::Alloc(uint32_t bytes) { return Vyk::UserAttribAlloc(bytes, "Attrib::CollectionHashMap"); }
void TablePolicy::Free(void* block, uint32_t bytes) { Vyk::UserAttribFree(block, bytes); }

Database* Database::Create(const DatabaseLoadData& data, uint32_t bytes) {
    if (bytes < sizeof(DatabaseLoadData) || (bytes - sizeof(DatabaseLoadData)) / 4 < data.mNumTypes) return nullptr;
    if (data.mDefaultDataSize > kDefaultDataAreaSize || data.mNumTypes >= 0x7FFF) return nullptr;
    void* memory = Vyk::UserAttribAlloc(sizeof(Database), "Attrib::Database");
    if (!memory) return nullptr;
    auto* db = new (memory) Database();
    if (!db->Build(data)) {
        DeleteObject(db);
        return nullptr;
    }
    return db;
}

bool Database::Build(const DatabaseLoadData& data) {
    if (data.mNumClasses && !mClasses.Reserve(std::min<uint32_t>(data.mNumClasses, kMaxTableSize))) return false;
    const uint32_t count = data.mNumTypes + 1;
    mCompiledTypes = static_cast<TypeDesc*>(Vyk::UserAttribAlloc(count * sizeof(TypeDesc), "Attrib::TypeDescVec"));
    mTypes = static_cast<const TypeDesc**>(Vyk::UserAttribAlloc(count * sizeof(TypeDesc*), "Attrib::TypeDescPtrTable"));
    if (!mCompiledTypes || !mTypes) return false;
    new (&mCompiledTypes[0]) TypeDesc("", 0);
    const char* name = data.mTypenames.get();
    if (!name && data.mNumTypes) return false;
    const be<uint32_t>* sizes = data.Sizes();
    for (uint32_t i = 1; i < count; ++i) {
        new (&mCompiledTypes[i]) TypeDesc(name, sizes[i - 1]);
        name += std::strlen(name) + 1;
    }
    mNumCompiledTypes = count;
    // The ordered set keeps the first descriptor of a repeated key.
    for (uint32_t i = 0; i < count; ++i) {
        const TypeDesc* t = &mCompiledTypes[i];
        const TypeDesc** end = mTypes + mNumOrderedTypes;
        const TypeDesc** at = std::lower_bound(mTypes, end, t->mType,
                                               [](const TypeDesc* a, uint64_t key) { return a->mType < key; });
        if (at != end && (*at)->mType == t->mType) continue;
        std::move_backward(at, end, end + 1);
        *at = t;
        ++mNumOrderedTypes;
    }
    TypeDesc::gTypeIndexTable = mCompiledTypes;
    return true;
}

Database::~Database() {
    while (mClasses.Size()) {
        Class* c = mClasses.RemoveIndex(mClasses.GetNextValidIndex(UINT32_MAX));
        c->Delete();
    }
    mClasses.Clear();
    if (TypeDesc::gTypeIndexTable == mCompiledTypes) TypeDesc::gTypeIndexTable = nullptr;
    if (mCompiledTypes) Vyk::UserAttribFree(mCompiledTypes, mNumCompiledTypes * sizeof(TypeDesc));
    if (mTypes) Vyk::UserAttribFree(mTypes, mNumCompiledTypes * sizeof(TypeDesc*));
    if (sThis == this) sThis = nullptr;
}

Class* Database::GetClass(uint64_t classKey) const { return mClasses.Find(classKey); }

uint64_t Database::GetFirstClass() const { return mClasses.ScanForValidKey(UINT32_MAX); }
uint64_t Database::GetNextClass(uint64_t classKey) const { return mClasses.NextKey(classKey); }

bool Database::AddClass(Class* theClass) { return theClass && mClasses.Add(theClass->GetKey(), theClass); }

void Database::RemoveClass(Class* theClass) {
    if (theClass && mClasses.Find(theClass->GetKey()) == theClass) mClasses.Remove(theClass->GetKey());
}

const TypeDesc& Database::GetTypeDesc(uint64_t typeKey) const {
    const TypeDesc** end = mTypes + mNumOrderedTypes;
    const TypeDesc** at =
        std::lower_bound(mTypes, end, typeKey, [](const TypeDesc* a, uint64_t key) { return a->mType < key; });
    return (at != end && (*at)->mType == typeKey) ? **at : mCompiledTypes[0];
}

uint16_t Database::GetTypeIndex(uint64_t typeKey) const {
    return uint16_t(&GetTypeDesc(typeKey) - mCompiledTypes);
}

const TypeDesc& Database::GetIndexedTypeDesc(uint16_t index) const {
    return index < mNumCompiledTypes ? mCompiledTypes[index] : mCompiledTypes[0];
}

uint16_t Database::TypeIndexOf(uint64_t typeKey) { return sThis ? sThis->GetTypeIndex(typeKey) : 0; }

const TypeDesc& Database::IndexedType(uint16_t index) {
    return sThis ? sThis->GetIndexedTypeDesc(index) : kNullType;
}

template <typename T> void Database::Enqueue(T*& head, T*& tail, T* object) {
    if (!object || object->mQueued) return;
    object->mQueued = true;
    object->mNextGarbage = nullptr;
    (tail ? tail->mNextGarbage : head) = object;
    tail = object;
}

void Database::Delete(Collection* collection) { Enqueue(mGarbageCollections, mGarbageCollectionsTail, collection); }
void Database::Delete(Class* theClass) { Enqueue(mGarbageClasses, mGarbageClassesTail, theClass); }

template <typename T> void Database::Unlink(T*& head, T*& tail, T* object) {
    T* previous = nullptr;
    for (T* at = head; at; previous = at, at = at->mNextGarbage) {
        if (at != object) continue;
        (previous ? previous->mNextGarbage : head) = at->mNextGarbage;
        if (tail == at) tail = previous;
        break;
    }
    object->mNextGarbage = nullptr;
    object->mQueued = false;
}

void Database::Unqueue(Collection* collection) {
    if (collection->mQueued) Unlink(mGarbageCollections, mGarbageCollectionsTail, collection);
}

void Database::Unqueue(Class* theClass) {
    if (theClass->mQueued) Unlink(mGarbageClasses, mGarbageClassesTail, theClass);
}

void Database::CollectGarbage() {
    while (mGarbageCollections || mGarbageClasses) {
        while (Collection* c = mGarbageCollections) {
            mGarbageCollections = c->mNextGarbage;
            if (!mGarbageCollections) mGarbageCollectionsTail = nullptr;
            c->mQueued = false;
            c->mNextGarbage = nullptr;
            if (c->RefCount() == 0) c->Delete();
        }
        while (Class* k = mGarbageClasses) {
            mGarbageClasses = k->mNextGarbage;
            if (!mGarbageClasses) mGarbageClassesTail = nullptr;
            k->mQueued = false;
            k->mNextGarbage = nullptr;
            if (k->RefCount() == 0) k->Delete();
        }
    }
    if (gDatabaseSelfDestruct) {
        gDatabaseSelfDestruct = false;
        if (sThis == this) sThis = nullptr;
        DeleteObject(this);
    }
}

Collection* FindCollection(uint64_t classKey, uint64_t collectionKey) {
    Class* c = Database::sThis ? Database::sThis->GetClass(classKey) : nullptr;
    return c ? c->GetCollection(collectionKey) : nullptr;
}

uint64_t GetCollectionKey(const Collection* collection) { return collection ? collection->GetKey() : 0; }
uint64_t GetCollectionClassKey(const Collection* collection) { return collection ? collection->GetClass() : 0; }

void ReferenceCollection(Collection* collection, uint64_t) {
    if (collection) collection->AddRef();
}

void ReleaseCollection(Collection* collection, uint64_t) {
    if (collection) collection->Release();
}

}  // namespace Attrib
