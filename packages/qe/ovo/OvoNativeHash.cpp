#include "ovo/OvoNativeHash.h"

#include <cstring>
#include <new>

#include "ovo/OvoValue.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

void Assign(OvoValue*& slot, OvoValue* value) {
    if (slot == value) return;
    if (value) value->AddRef();
    OvoValue* old = slot;
    slot = value;
    if (old) old->Release();
}

bool IsProto(const QeStringC& name) { return name == *StringPool::GetString(SC___proto__); }
bool IsPrototype(const QeStringC& name) { return name == *StringPool::GetString(SC_prototype); }

}  // namespace

void* OvoNativeHash::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoNativeHash::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoNativeHash::OvoNativeHash(int capacity) : mnCapacity(0) {
    if (capacity > 0 && gpNonGCPoolManager) {
        mpItems = static_cast<OvoNativeHashItem*>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(OvoNativeHashItem)));
        if (mpItems) mnCapacity = capacity;
    }
}

OvoNativeHash::~OvoNativeHash() {
    DestroyGCPointers();
    if (mpItems) gpNonGCPoolManager->Deallocate(mpItems, uint32_t(mnCapacity) * sizeof(OvoNativeHashItem));
}

bool OvoNativeHash::Grow() {
    const int capacity = mnCapacity ? mnCapacity * 2 : 8;
    if (!gpNonGCPoolManager) return false;
    auto* items = static_cast<OvoNativeHashItem*>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(OvoNativeHashItem)));
    if (!items) return false;
    // Items are a one-pointer handle and a pointer: they move bytewise.
    if (mnCount) std::memcpy(static_cast<void*>(items), mpItems, size_t(mnCount) * sizeof(OvoNativeHashItem));
    if (mpItems) gpNonGCPoolManager->Deallocate(mpItems, uint32_t(mnCapacity) * sizeof(OvoNativeHashItem));
    mpItems = items;
    mnCapacity = capacity;
    return true;
}

int OvoNativeHash::Find(const QeStringC& name) const {
    QeStringC key(name);
    key.UpdateHashValue();
    for (int i = 0; i < mnCount; ++i)
        if (mpItems[i].mName.EqualNoCaseHash(key)) return i;
    return -1;
}

bool OvoNativeHash::Set(const QeStringC& name, OvoValue* value) {
    if (name.GetLength() == 0) return true;
    if (IsPrototype(name)) {
        SetPrototype(value);
        return true;
    }
    if (IsProto(name)) {
        Set__Proto__(value);
        return true;
    }
    if (!value) {
        Unset(name);
        return true;
    }
    const int i = Find(name);
    if (i >= 0) {
        Assign(mpItems[i].mpValue, value);
        return true;
    }
    if (mnCount == mnCapacity && !Grow()) return false;
    OvoNativeHashItem* item = ::new (&mpItems[mnCount]) OvoNativeHashItem{name, nullptr};
    item->mName.UpdateHashValue();
    Assign(item->mpValue, value);
    ++mnCount;
    return true;
}

bool OvoNativeHash::SetIfNotExists(const QeStringC& name, OvoValue* value) {
    return Lookup(name) ? true : Set(name, value);
}

void OvoNativeHash::Unset(const QeStringC& name) {
    const int i = Find(name);
    if (i < 0) return;
    OvoValue* old = mpItems[i].mpValue;
    mpItems[i].~OvoNativeHashItem();
    std::memmove(static_cast<void*>(&mpItems[i]), &mpItems[i + 1], size_t(mnCount - i - 1) * sizeof(OvoNativeHashItem));
    --mnCount;
    if (old) old->Release();
}

OvoValue* OvoNativeHash::Lookup(const QeStringC& name) const {
    if (IsPrototype(name)) return mpPrototype;
    if (IsProto(name)) return mp__proto__;
    const int i = Find(name);
    return i >= 0 ? mpItems[i].mpValue : nullptr;
}

void OvoNativeHash::SetPrototype(OvoValue* value) { Assign(mpPrototype, value); }
void OvoNativeHash::Set__Proto__(OvoValue* value) { Assign(mp__proto__, value); }

void OvoNativeHash::RegisterReferences(OvoValue* owner) {
    for (int i = 0; i < mnCount; ++i) OvoValue::RegisterReference(owner, &mpItems[i].mpValue, "OvoNativeHash::member", kOvoSlot_Value);
    OvoValue::RegisterReference(owner, &mpPrototype, "OvoNativeHash::prototype", kOvoSlot_Value);
    OvoValue::RegisterReference(owner, &mp__proto__, "OvoNativeHash::__proto__", kOvoSlot_Value);
}

// Members go last first; a release that runs a destructor finds the table already consistent.
void OvoNativeHash::DestroyGCPointers() {
    while (mnCount > 0) {
        OvoNativeHashItem& item = mpItems[--mnCount];
        OvoValue* value = item.mpValue;
        item.~OvoNativeHashItem();
        if (value) value->Release();
    }
    Assign(mpPrototype, nullptr);
    Assign(mp__proto__, nullptr);
}

const OvoNativeHashItem* OvoNativeHash::GetNextItem(const OvoNativeHashItem* item) const {
    const OvoNativeHashItem* next = item + 1;
    return next < mpItems + mnCount ? next : nullptr;
}
