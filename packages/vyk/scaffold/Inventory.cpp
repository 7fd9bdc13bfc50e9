#include "scaffold/Inventory.h"

#include <cstddef>
#include <cstring>

#include "TwMalloc/ICoreAllocator.h"

namespace Vyk {

Inventory::Resource::~Resource() {
    if (mTypeInfo != nullptr) mTypeInfo->UnloadResource(mResource, mKey);
}

namespace {

// A record's block starts with the allocator it came from, so it goes back there even when the
// default allocator has changed meanwhile.
constexpr size_t kRecordHead = 16;
static_assert(kRecordHead >= sizeof(void*) && kRecordHead % alignof(std::max_align_t) == 0);

}  // namespace

void* Inventory::Resource::operator new(size_t size) noexcept {
    auto* allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    auto* block = static_cast<uint8_t*>(
        allocator->Alloc(size + kRecordHead, "Inventory Resource", Qe::Allocator::MEM_TEMP, kRecordHead));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &allocator, sizeof allocator);
    return block + kRecordHead;
}

void Inventory::Resource::operator delete(void* object, size_t size) {
    if (object == nullptr) return;
    uint8_t* block = static_cast<uint8_t*>(object) - kRecordHead;
    Qe::Allocator::ICoreAllocator* allocator;
    std::memcpy(&allocator, block, sizeof allocator);
    allocator->Free(block, size + kRecordHead);
}

Inventory::RefBase& Inventory::RefBase::operator=(const RefBase& o) {
    if (mpRecord == o.mpRecord) return *this;
    Resource* previous = mpRecord;
    mpRecord = o.mpRecord;
    Take();
    if (previous != nullptr) previous->Release();
    return *this;
}

Inventory::~Inventory() {
    for (int i = 0; i < mNumTypes; ++i) {
        Resource* r = mResources[i].mpFirst;
        while (r != nullptr) {
            Resource* next = r->mpNextInList;
            r->Release();
            r = next;
        }
        mResources[i] = {};
    }
    mNumTypes = 0;
}

Inventory::RefBase Inventory::AddResource(IResourceTypeInfo* type, void* object, const ResourceKey& key) {
    TypeList* list = nullptr;
    for (int i = 0; i < mNumTypes && list == nullptr; ++i) {
        if (mResources[i].mType == type) list = &mResources[i];
    }
    if (list == nullptr) {
        if (mNumTypes == kMaxTypes) return RefBase();
        list = &mResources[mNumTypes++];
        list->mType = type;
    }
    Resource* record = new Resource(object, type, key);
    if (record == nullptr) return RefBase();
    record->AddRef();  // the inventory's own reference
    if (list->mpLast != nullptr) list->mpLast->mpNextInList = record;
    else list->mpFirst = record;
    list->mpLast = record;
    return RefBase(record);
}

Inventory::Resource* Inventory::FindResourceInternal(const IResourceTypeInfo* type, const ResourceKey& key) const {
    for (int i = 0; i < mNumTypes; ++i) {
        if (mResources[i].mType != type) continue;
        for (Resource* r = mResources[i].mpFirst; r != nullptr; r = r->mpNextInList) {
            if (r->mKey == key) return r;
        }
    }
    return nullptr;
}

bool Inventory::RemoveResource(Resource* record) {
    if (record == nullptr) return false;
    for (int i = 0; i < mNumTypes; ++i) {
        TypeList& list = mResources[i];
        Resource* previous = nullptr;
        for (Resource* r = list.mpFirst; r != nullptr; previous = r, r = r->mpNextInList) {
            if (r != record) continue;
            if (previous != nullptr) previous->mpNextInList = r->mpNextInList;
            else list.mpFirst = r->mpNextInList;
            if (list.mpLast == r) list.mpLast = previous;
            r->mpNextInList = nullptr;
            r->Release();
            return true;
        }
    }
    return false;
}

}  // namespace Vyk
