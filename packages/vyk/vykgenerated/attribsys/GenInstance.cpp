#include "vykgenerated/attribsys/GenInstance.h"

#include <atomic>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/LoadData.h"
#include "platform/os/OSReport.h"

namespace Attrib::Gen {

namespace {

bool StoredAs(const Node& node, uint64_t type, uint32_t size) {
    const TypeDesc& stored = Database::IndexedType(node.mTypeIndex);
    return stored.mType == type && stored.mSize == size;
}

// Fields already reported, so a bad vault read every frame says so once per field. Past the
// table's end nothing more is reported.
constexpr size_t kReportedFields = 32;
std::atomic<uint64_t> gReported[kReportedFields];

}  // namespace

bool GenInstance::LaidOutAs(uint64_t key, uint32_t offset, uint64_t type, uint32_t size, bool array) const {
    const Collection* c = GetCollectionPtr();
    if (!c || !c->Layout() || GetLayoutPointer() != c->Layout()) return true;  // the default area
    const Class* theClass = c->GetClassPtr();
    const Definition* d = theClass ? theClass->GetDefinition(key) : nullptr;
    const uint32_t bytes = array ? sizeof(Array) : size;
    const bool ok = d && (d->mFlags & (Definition::kInLayout | Definition::kNotInTable)) != 0 &&
                    (d->mFlags & Definition::kStatic) == 0 && ((d->mFlags & Definition::kArray) != 0) == array &&
                    uint64_t(d->mType) == type && uint32_t(d->mOffset) == offset &&
                    uint64_t(offset) + bytes <= theClass->LayoutSize() && Database::sThis &&
                    Database::sThis->GetTypeDesc(type).mSize == size;
    if (!ok) ReportMismatch(key);
    return ok;
}

bool GenInstance::ElementsAs(const Array& array, uint64_t key, uint32_t size) const {
    if (array.ElementSize() == size && array.HeadSize() == sizeof(Array)) return true;
    ReportMismatch(key);
    return false;
}

const void* GenInstance::Typed(uint64_t key, uint32_t index, uint64_t type, uint32_t size) const {
    const Collection* c = GetCollectionPtr();
    if (!c) return nullptr;
    const Collection* owner = nullptr;
    const Node* node = c->GetNode(key, &owner);
    if (!node) return nullptr;
    if (!StoredAs(*node, type, size)) {
        ReportMismatch(key);
        return nullptr;
    }
    if (!node->IsArray()) return owner->ResolveValue(*node, owner->Layout());
    const Array* values = owner->ResolveArray(*node, owner->Layout());
    if (!values || (values->Count() != 0 && values->ElementSize() != size)) {
        if (values) ReportMismatch(key);
        return nullptr;
    }
    return values->GetData(index);
}

uint32_t GenInstance::Count(uint64_t key, uint64_t type, uint32_t size) const {
    const Attribute a = Get(key);
    if (!a.IsValid()) return 0;
    if (!StoredAs(*a.mInternal, type, size)) {
        ReportMismatch(key);
        return 0;
    }
    const uint32_t n = a.GetLength();
    if (n == 0 || !a.mInternal->IsArray()) return n;
    const Array* values = a.mCollection->ResolveArray(*a.mInternal, GetLayoutPointer());
    if (values && values->ElementSize() != size) {
        ReportMismatch(key);
        return 0;
    }
    return n;
}

void GenInstance::ReportMismatch(uint64_t key) const {
    for (std::atomic<uint64_t>& slot : gReported) {
        uint64_t seen = slot.load(std::memory_order_relaxed);
        if (seen == key) return;
        if (seen == 0 && slot.compare_exchange_strong(seen, key)) {
            OSReport("attributes: field %016llx of class %016llx is not stored as its accessor reads it; it reads as the default\n",
                     static_cast<unsigned long long>(key), static_cast<unsigned long long>(GetClass()));
            return;
        }
        if (seen == key) return;
    }
}

}  // namespace Attrib::Gen
