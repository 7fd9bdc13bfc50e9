#include "AttribSys/runtime/Class.h"

#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"

namespace Attrib {

Class* Class::Create(const ClassLoadData& data, Vault* source) {
    Database* db = Database::sThis;
    if (!db || db->GetClass(data.mClass)) return nullptr;
    if (data.mLayoutSize > kDefaultDataAreaSize || data.mNumDefinitions > 0xFFFF ||
        data.mCollectionReserve > kMaxTableSize || (data.mNumDefinitions && !data.mDefinitions)) {
        return nullptr;
    }
    void* memory = Vyk::UserAttribAlloc(sizeof(Class), "Attrib::Class");
    if (!memory) return nullptr;
    auto* c = new (memory) Class(data, source);
    const bool tablesMade = c->mLayoutTable.TableSize() == data.mLayoutCount &&
                            c->mCollections.TableSize() == data.mCollectionReserve;
    if (!tablesMade || !db->AddClass(c)) {
        c->mSource = nullptr;  // the vault reference is taken only once the class stands
        c->~Class();
        Vyk::UserAttribFree(c, sizeof(Class));
        return nullptr;
    }
    if (source) source->AddRef();
    return c;
}

Class::Class(const ClassLoadData& data, Vault* source)
    : mKey(data.mClass), mLayoutTable(data.mLayoutCount, data.mLayoutKeyShift, true),
      mCollections(data.mCollectionReserve), mLayoutSize(uint16_t(data.mLayoutSize)),
      mNumDefinitions(uint16_t(data.mNumDefinitions)), mDefinitions(data.mDefinitions.get()), mSource(source) {
    mLayoutTable.SetRefCount(1);
    for (uint32_t i = 0; i < mNumDefinitions; ++i) {
        const Definition& d = mDefinitions[i];
        // Static fields are skipped, whatever else they are flagged: no class has static data, and
        // the load checks settle no static field's bytes, so a laid-out read of one is unchecked.
        if ((d.mFlags & Definition::kInLayout) && !(d.mFlags & (Definition::kNotInTable | Definition::kStatic))) {
            uint8_t flags = Node::kFlag_Layout;
            if (d.mFlags & Definition::kArray) flags |= Node::kFlag_Array;
            if (d.mFlags & Definition::kConstruct) flags |= Node::kFlag_Construct;
            mLayoutTable.Add(d.mKey, d.mType, d.mOffset, false, flags, true, nullptr);
        }
    }
}

Class::~Class() {
    mLayoutTable.SetRefCount(0);  // releases by the collections destroyed below queue nothing
    if (mSource) mSource->Release();
    if (Database* db = Database::sThis) {
        db->RemoveClass(this);
        db->Unqueue(this);
    }
    mCollections.Clear();
}

void Class::Delete() {
    this->~Class();
    Vyk::UserAttribFree(this, sizeof(Class));
}

void Class::Release(uint64_t) {
    if (mLayoutTable.Release() && Database::sThis) Database::sThis->Delete(this);
}

const Definition* Class::GetDefinition(uint64_t fieldKey) const {
    uint32_t lo = 0, hi = mNumDefinitions;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint64_t key = mDefinitions[mid].mKey;
        if (key == fieldKey) return &mDefinitions[mid];
        if (key < fieldKey) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

uint64_t Class::GetFirstDefinition() const { return mNumDefinitions ? uint64_t(mDefinitions[0].mKey) : 0; }

uint64_t Class::GetNextDefinition(uint64_t fieldKey) const {
    const Definition* d = GetDefinition(fieldKey);
    if (!d || d + 1 == mDefinitions + mNumDefinitions) return 0;
    return d[1].mKey;
}

Collection* Class::GetCollection(uint64_t collectionKey) const { return mCollections.Find(collectionKey); }

uint64_t Class::GetFirstCollection() const { return mCollections.ScanForValidKey(UINT32_MAX); }
uint64_t Class::GetNextCollection(uint64_t collectionKey) const { return mCollections.NextKey(collectionKey); }

bool Class::AddCollection(Collection* collection) {
    return collection && mCollections.Add(collection->GetKey(), collection);
}

void Class::RemoveCollection(Collection* collection) {
    if (collection && mCollections.Find(collection->GetKey()) == collection) mCollections.Remove(collection->GetKey());
}

void Class::FreeLayout(void* block) const { Vyk::UserAttribFree(block, mLayoutSize, "Attrib::layout"); }

}  // namespace Attrib
