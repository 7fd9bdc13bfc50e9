#include "scaffold/UCOM.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"

namespace UCOM {

namespace {

uintptr_t HandleKey(NameFunction handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

// Lists take memory from the default allocator until the memory categories exist.
Object::_IList::_IList(uint32_t initialCapacity)
    : mpAllocator(Qe::Allocator::ICoreAllocator::GetDefaultAllocator()) {
    if (initialCapacity == 0) return;
    mpPairs = static_cast<_IPair*>(mpAllocator->Alloc(initialCapacity * sizeof(_IPair), "UCOM::_IList",
                                                          Qe::Allocator::MEM_TEMP, alignof(_IPair)));
    if (mpPairs != nullptr) mCapacity = initialCapacity;
}

Object::_IList::~_IList() {
    if (mpPairs != nullptr) mpAllocator->Free(mpPairs, mCapacity * sizeof(_IPair));
}

bool Object::_IList::Grow() {
    const uint32_t capacity = mCapacity == 0 ? 4 : mCapacity * 2;
    auto* pairs = static_cast<_IPair*>(mpAllocator->Alloc(capacity * sizeof(_IPair), "UCOM::_IList",
                                                              Qe::Allocator::MEM_TEMP, alignof(_IPair)));
    if (pairs == nullptr) return false;
    if (mCount != 0) std::memcpy(pairs, mpPairs, mCount * sizeof(_IPair));
    if (mpPairs != nullptr) mpAllocator->Free(mpPairs, mCapacity * sizeof(_IPair));
    mpPairs = pairs;
    mCapacity = capacity;
    return true;
}

bool Object::_IList::Add(NameFunction handle, IUnknown* ref) {
    if (mCount == mCapacity && !Grow()) return false;
    uint32_t at = mCount;  // upper bound: after every pair whose handle is not greater
    while (at > 0 && HandleKey(mpPairs[at - 1].handle) > HandleKey(handle)) {
        mpPairs[at] = mpPairs[at - 1];
        --at;
    }
    mpPairs[at] = {handle, ref};
    ++mCount;
    return true;
}

IUnknown* Object::_IList::Find(NameFunction handle) const {
    uint32_t lo = 0, hi = mCount;  // lower bound
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (HandleKey(mpPairs[mid].handle) < HandleKey(handle)) lo = mid + 1;
        else hi = mid;
    }
    return lo < mCount && mpPairs[lo].handle == handle ? mpPairs[lo].ref : nullptr;
}

void Object::_IList::Remove(const IUnknown* ref) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mpPairs[i].ref != ref) mpPairs[kept++] = mpPairs[i];
    }
    mCount = kept;
}

IUnknown::IUnknown(Object* owner, NameFunction name) : _mCOMObject(owner) {
    if (owner != nullptr) owner->_mInterfaces.Add(name, this);
}

IUnknown::~IUnknown() {
    if (_mCOMObject != nullptr) _mCOMObject->_mInterfaces.Remove(this);
}

}  // namespace UCOM
