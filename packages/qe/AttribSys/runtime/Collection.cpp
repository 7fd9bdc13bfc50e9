#include "AttribSys/runtime/Collection.h"

#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Vault.h"

namespace Attrib {

Collection* Collection::Create(const CollectionLoadData& data, uint64_t bytes, Vault* source) {
    // A loaded collection always has its vault: without one it would take its layout for its own.
    if (!source || bytes < sizeof(CollectionLoadData) || bytes < data.Bytes()) return nullptr;
    Database* db = Database::sThis;
    Class* theClass = db ? db->GetClass(data.mClass) : nullptr;
    if (!theClass || theClass->GetCollection(data.mKey) || data.mKey == 0) return nullptr;
    if (data.mTableReserve > kMaxTableSize) return nullptr;
    void* memory = Vyk::UserAttribAlloc(sizeof(Collection), "Attrib::Collection");
    if (!memory) return nullptr;
    auto* c = new (memory) Collection(data, theClass, source);
    if (c->mTable.TableSize() != data.mTableReserve || !theClass->AddCollection(c)) {
        c->mClass = nullptr;
        c->mSource = nullptr;
        c->~Collection();
        Vyk::UserAttribFree(c, sizeof(Collection));
        return nullptr;
    }
    theClass->AddRef();
    if (source) source->AddRef();

    // The collection is in its class before its parent is looked up: a record naming its own key
    // as parent would find itself, and every walk up the parents would loop.
    const uint64_t parentKey = data.mParent;
    if (parentKey && parentKey != data.mKey) {
        c->mParent = theClass->GetCollection(parentKey);
        if (c->mParent) c->mParent->AddRef();
    }

    const be<uint64_t>* types = data.Types();
    const AttribEntry* entries = data.Entries();
    for (uint32_t i = 0; i < data.mNumEntries; ++i) {
        const AttribEntry& e = entries[i];
        const uint64_t typeKey = e.mType < data.mTypesLen ? uint64_t(types[e.mType]) : 0;
        // A repeated key or a probe past the longest search length leaves the entry out.
        c->mTable.Add(e.mKey, typeKey, e.mData, false, e.mNodeFlags, true, c->mLayout);
    }

    bool inLayout = false;
    for (uint64_t key = c->FirstKey(inLayout); key; key = c->NextKey(key, inLayout)) {
        const Collection* owner = nullptr;
        const Node* node = c->GetNode(key, &owner);
        if (!node) continue;
        const TypeDesc& type = Database::IndexedType(node->mTypeIndex);
        if (node->IsArray()) {
            Array* array = owner == c ? c->ResolveArray(*node, c->mLayout) : nullptr;
            if (array) array->SetTypeIndex(node->mTypeIndex);
            if (array && (node->mFlags & Node::kFlag_Construct) && type.Has(ITypeHandler::kConstruct)) {
                for (uint32_t e = 0; e < array->Count(); ++e) type.Construct(array->GetData(e), nullptr);
            }
        } else if ((node->mFlags & Node::kFlag_Construct) && type.Has(ITypeHandler::kConstruct)) {
            if (void* value = c->ResolveValue(*node, owner->mLayout)) type.Construct(value, nullptr);
        }
    }
    return c;
}

Collection::Collection(const CollectionLoadData& data, Class* theClass, Vault* source)
    : mTable(data.mTableReserve, data.mTableKeyShift & 0xFF, true), mKey(data.mKey), mClass(theClass),
      mLayout(data.mLayout.get()), mSource(source) {
    mTable.SetRefCount(1);
}

Collection::~Collection() {
    if (mClass) {
        mClass->RemoveCollection(this);
        mClass->Release();
    }
    if (Database* db = Database::sThis) db->Unqueue(this);
    if (mParent) mParent->Release();
    mParent = nullptr;
    Clear();
    if (mSource) mSource->Release();
    else if (mLayout && mClass) mClass->FreeLayout(mLayout);
}

void Collection::Delete() {
    this->~Collection();
    Vyk::UserAttribFree(this, sizeof(Collection));
}

void Collection::Release(uint64_t) {
    if (mTable.Release() && Database::sThis) Database::sThis->Delete(this);
}

void* Collection::ResolveValue(const Node& node, const void* layoutBase) const {
    if (node.mFlags & Node::kFlag_Static) return nullptr;
    if (node.IsLaidOut()) {
        const uint32_t size = node.IsArray() ? sizeof(Array) : Database::IndexedType(node.mTypeIndex).mSize;
        if (!layoutBase || !mClass || uint64_t(node.Offset()) + size > mClass->LayoutSize()) return nullptr;
    }
    return node.GetPointer(layoutBase, this);
}

Array* Collection::ResolveArray(const Node& node, const void* layoutBase) const {
    if (!node.IsArray() || node.IsByValue()) return nullptr;
    auto* array = static_cast<Array*>(ResolveValue(node, layoutBase));
    if (array && node.IsLaidOut() && uint64_t(node.Offset()) + array->BlockSize() > mClass->LayoutSize()) return nullptr;
    return array;
}

Node* Collection::GetNode(uint64_t fieldKey, const Collection** owner) const {
    for (const Collection* c = this; c; c = c->mParent) {
        if (Node* node = c->mTable.Find(fieldKey)) {
            if (owner) *owner = c;
            return node;
        }
    }
    if (mLayout && mClass) {
        if (Node* node = mClass->LayoutTable().Find(fieldKey)) {
            if (owner) *owner = this;
            return node;
        }
    }
    if (owner) *owner = nullptr;
    return nullptr;
}

Attribute Collection::Get(const Instance& instance, uint64_t fieldKey) const {
    Attribute a;
    const Collection* owner = nullptr;
    const Node* node = GetNode(fieldKey, &owner);
    if (!node) return a;
    a.mInstance = &instance;
    a.mCollection = owner;
    a.mInternal = node;
    if (!node->IsArray()) a.mDataPointer = owner->ResolveValue(*node, instance.GetLayoutPointer());
    return a;
}

void* Collection::GetData(uint64_t fieldKey, uint32_t index) const {
    const Collection* owner = nullptr;
    const Node* node = GetNode(fieldKey, &owner);
    if (!node) return nullptr;
    if (node->IsArray()) {
        const Array* array = owner->ResolveArray(*node, owner->mLayout);
        return array ? array->GetData(index) : nullptr;
    }
    return owner->ResolveValue(*node, owner->mLayout);
}

uint32_t Collection::Count() const {
    return mTable.NumEntries() + (mClass ? mClass->LayoutTable().NumEntries() : 0);
}

uint64_t Collection::FirstKey(bool& inLayout) const {
    inLayout = false;
    if (const uint64_t key = ScanForValidKey(mTable, UINT32_MAX)) return key;
    if (!mClass) return 0;
    inLayout = true;
    const HashMap& layout = mClass->LayoutTable();
    return ScanForValidKey(layout, UINT32_MAX);
}

uint64_t Collection::NextKey(uint64_t key, bool& inLayout) const {
    if (!inLayout) {
        const uint32_t at = mTable.FindIndex(key);
        if (!mTable.ValidIndex(at)) return 0;
        if (const uint64_t next = ScanForValidKey(mTable, at)) return next;
        if (!mClass) return 0;
        inLayout = true;
        const HashMap& layout = mClass->LayoutTable();
        return ScanForValidKey(layout, UINT32_MAX);
    }
    if (!mClass) return 0;
    const HashMap& layout = mClass->LayoutTable();
    const uint32_t at = layout.FindIndex(key);
    if (!layout.ValidIndex(at)) return 0;
    return ScanForValidKey(layout, at);
}

uint64_t Collection::GetClass() const { return mClass ? mClass->GetKey() : 0; }
uint64_t Collection::GetParent() const { return mParent ? mParent->GetKey() : 0; }

void Collection::DestroyValue(const Node& node, void* address, bool mayFree) {
    const TypeDesc& type = Database::IndexedType(node.mTypeIndex);
    const bool owned = mayFree && (node.mFlags & Node::kFlag_Owned);
    if (node.IsArray()) {
        auto* array = static_cast<Array*>(address);
        if (type.Has(ITypeHandler::kDestruct)) {
            for (uint32_t e = 0; e < array->Count(); ++e) type.Destruct(array->GetData(e));
        }
        if (owned) Vyk::UserAttribFree(array, array->BlockSize());
        return;
    }
    type.Destruct(address);
    if (owned) Vyk::UserAttribFree(address, type.mSize);
}

void Collection::Clear() {
    // Only a collection made at run time owns value blocks; loaded flags never free loaded data.
    const bool mayFree = mSource == nullptr;
    for (uint32_t i = mTable.GetNextValidIndex(UINT32_MAX); i < mTable.TableSize(); i = mTable.GetNextValidIndex(i)) {
        Node& slot = mTable.Table()[i];
        const Node node = slot;
        void* address = node.IsArray() ? static_cast<void*>(ResolveArray(node, mLayout)) : ResolveValue(node, mLayout);
        if (node.IsByValue()) address = nullptr;  // nothing handled fits in a node's word
        mTable.Remove(&slot, mLayout, this, false);
        if (address) DestroyValue(node, address, mayFree);
    }
    if (!mLayout || !mClass) return;
    const HashMap& layout = mClass->LayoutTable();
    for (uint32_t i = layout.GetNextValidIndex(UINT32_MAX); i < layout.TableSize(); i = layout.GetNextValidIndex(i)) {
        const Node& node = layout.Table()[i];
        void* address = node.IsArray() ? static_cast<void*>(ResolveArray(node, mLayout)) : ResolveValue(node, mLayout);
        if (address) DestroyValue(node, address, false);
    }
}

void Collection::CleanValue(const TypeDesc& type, bool isArray, void* address) {
    if (!address || !type.Has(ITypeHandler::kClean)) return;
    if (!isArray) {
        type.Clean(address);
        return;
    }
    auto* array = static_cast<Array*>(address);
    for (uint32_t e = 0; e < array->Count(); ++e) type.Clean(array->GetData(e));
}

void Collection::Clean() {
    bool inLayout = false;
    for (uint64_t key = FirstKey(inLayout); key; key = NextKey(key, inLayout)) {
        const Collection* owner = nullptr;
        const Node* node = GetNode(key, &owner);
        if (!node || owner != this) continue;
        const TypeDesc& type = Database::IndexedType(node->mTypeIndex);
        void* address = node->IsArray() ? static_cast<void*>(ResolveArray(*node, mLayout)) : ResolveValue(*node, mLayout);
        CleanValue(type, node->IsArray(), address);
    }
    if (!mLayout || !mClass || !Database::sThis) return;
    for (uint32_t i = 0; i < mClass->NumDefinitions(); ++i) {
        const Definition& d = mClass->Definitions()[i];
        if (!(d.mFlags & Definition::kNotInTable) || (d.mFlags & Definition::kStatic)) continue;
        const TypeDesc& type = Database::sThis->GetTypeDesc(d.mType);
        const bool isArray = (d.mFlags & Definition::kArray) != 0;
        const uint64_t size = isArray ? sizeof(Array) : type.mSize;
        if (d.mOffset + size > mClass->LayoutSize()) continue;
        void* address = static_cast<uint8_t*>(mLayout) + d.mOffset;
        if (isArray && d.mOffset + static_cast<Array*>(address)->BlockSize() > mClass->LayoutSize()) continue;
        CleanValue(type, isArray, address);
    }
}

}  // namespace Attrib
