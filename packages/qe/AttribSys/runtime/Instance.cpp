#include "AttribSys/runtime/Instance.h"

#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/HashMap.h"
#include "AttribSys/runtime/RefSpec.h"

namespace Attrib {

uint64_t Attribute::GetType() const {
    return mInternal ? Database::IndexedType(mInternal->mTypeIndex).mType : 0;
}

uint32_t Attribute::GetLength() const {
    if (!mInternal) return 0;
    if (!mInternal->IsArray()) return 1;
    const Array* array = mCollection->ResolveArray(*mInternal, mInstance->GetLayoutPointer());
    return array ? array->Count() : 0;
}

void* Attribute::GetInternalPointer(uint32_t index) const {
    if (!mInternal) return nullptr;
    if (mInternal->IsArray()) {
        const Array* array = mCollection->ResolveArray(*mInternal, mInstance->GetLayoutPointer());
        return array ? array->GetData(index) : nullptr;
    }
    return index == 0 ? mCollection->ResolveValue(*mInternal, mInstance->GetLayoutPointer()) : nullptr;
}

void* Attribute::GetElementPointer(uint32_t index) const {
    if (mDataPointer) return index == 0 ? mDataPointer : nullptr;
    return GetInternalPointer(index);
}

Instance::Instance(Collection* collection, uint32_t msgPort) : mMsgPort(msgPort) { Bind(collection); }

Instance::Instance(const RefSpec& reference, uint32_t msgPort) : Instance(reference.GetCollection(), msgPort) {}

Instance::Instance(const Instance& other) : mMsgPort(other.mMsgPort), mFlags(other.mFlags) {
    if (other.mCollection) {
        mCollection = other.mCollection;
        mCollection->AddRef();
        mLayoutPtr = mCollection->Layout();
    }
}

Instance& Instance::operator=(const Instance& other) {
    Change(other.mCollection);
    mMsgPort = other.mMsgPort;
    mFlags = other.mFlags;
    return *this;
}

Instance::~Instance() {
    if (mCollection) mCollection->Release();
}

void Instance::Bind(Collection* collection) {
    mCollection = collection;
    if (collection) {
        collection->AddRef();
        mLayoutPtr = collection->Layout();
        mFlags = collection->Source() ? (mFlags & ~kFlag_RunTime) : (mFlags | kFlag_RunTime);
    } else {
        mLayoutPtr = nullptr;
        mFlags &= ~kFlag_RunTime;
    }
}

uint64_t Instance::GetClass() const { return mCollection ? mCollection->GetClass() : 0; }
uint64_t Instance::GetCollection() const { return mCollection ? mCollection->GetKey() : 0; }
uint64_t Instance::GetParent() const { return mCollection ? mCollection->GetParent() : 0; }

Attribute Instance::Get(uint64_t fieldKey) const {
    return mCollection ? mCollection->Get(*this, fieldKey) : Attribute();
}

void* Instance::GetAttributePointer(uint64_t fieldKey, uint32_t index) const {
    return mCollection ? mCollection->GetData(fieldKey, index) : nullptr;
}

void Instance::SetDefaultLayout(uint32_t size) {
    if (!mLayoutPtr) mLayoutPtr = DefaultDataArea(size);
}

void Instance::Change(Collection* collection) {
    if (collection == mCollection) return;
    Unmodify();
    if (mCollection) mCollection->Release();
    Bind(collection);
}

void Instance::Unmodify() {
    if (!(mFlags & kFlag_RunTime) || !mCollection) return;
    Collection* runTime = mCollection;
    mCollection = runTime->GetParentPtr();
    if (mCollection) {
        mCollection->AddRef();
        mLayoutPtr = mCollection->Layout();
    } else {
        mLayoutPtr = nullptr;
    }
    runTime->Release();
    mFlags &= ~kFlag_RunTime;
}

AttributeIterator::AttributeIterator(const Collection* collection) : mCollection(collection) {
    bool inLayout = false;
    if (collection) mCurrentKey = collection->FirstKey(inLayout);
    mInLayout = inLayout;
}

bool AttributeIterator::Advance() {
    if (mCurrentKey == 0) return false;
    bool inLayout = mInLayout != 0;
    mCurrentKey = mCollection->NextKey(mCurrentKey, inLayout);
    mInLayout = inLayout;
    return mCurrentKey != 0;
}

}  // namespace Attrib
