#include "ovo/OvoRecycledValues.h"

#include <new>

#include "ovo/OvoHost.h"
#include "ovo/OvoValueVector.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

using zt::core::FromConsoleAddress;
using zt::core::ToConsoleAddress;

uint32_t OvoInteger::spFirstFree = 0;
uint32_t OvoFloat::spFirstFree = 0;

namespace {

// A recycled object starts again as a fresh value: count 0, no marks, in the release vector.
template <typename T> T* TakeFree(uint32_t& head) {
    if (!head) return nullptr;
    T* v = static_cast<T*>(FromConsoleAddress(head));
    head = v->mpNextFree;
    v->mnValueData &= ~(OvoValue::kDeferredBit | OvoValue::kMarkBit);
    v->setRefCount(0);
    OvoDeferRelease(v);
    return v;
}

template <typename T> void PutFree(T* v, uint32_t& head) {
    v->mpNextFree = head;
    head = ToConsoleAddress(v);
}

template <typename T> void ClearFree(uint32_t& head) {
    while (head) {
        T* v = static_cast<T*>(FromConsoleAddress(head));
        head = v->mpNextFree;
        v->DestroyGCPointers();
        delete v;
    }
}

constexpr uintptr_t AlignUp(uintptr_t n, uintptr_t a) { return (n + a - 1) & ~(a - 1); }

// Pinned arrays live in one size-recording block; the elements start at the first 8-byte
// boundary inside it because they hold a virtual table pointer.
template <typename T> bool MakeArray(T*& array, int32_t& count, void*& block, int32_t size) {
    if (array) return true;
    if (size <= 0) return false;
    block = OvoNonGCAllocSaveSize(uint32_t(size) * sizeof(T) + 8);
    if (!block) return false;
    array = reinterpret_cast<T*>(AlignUp(reinterpret_cast<uintptr_t>(block), 8));
    for (int32_t i = 0; i < size; ++i) ::new (&array[i]) T(i);
    count = size;
    return true;
}

template <typename T> void FreeArray(T*& array, int32_t& count, void*& block) {
    if (!array) return;
    for (int32_t i = 0; i < count; ++i) array[i].~T();
    OvoNonGCFreeSavedSize(block);
    array = nullptr;
    block = nullptr;
    count = 0;
}

void* sLookupBlock = nullptr;
void* sRegisterBlock = nullptr;

}  // namespace

OvoInteger* OvoInteger::Create(int32_t value) {
    if (OvoInteger* v = TakeFree<OvoInteger>(spFirstFree)) {
        v->mnValue = value;
        return v;
    }
    return new OvoInteger(value);
}

void OvoInteger::DeleteThis() { PutFree(this, spFirstFree); }
void OvoInteger::ClearPool() { ClearFree<OvoInteger>(spFirstFree); }

OvoFloat* OvoFloat::Create(float value) {
    if (OvoFloat* v = TakeFree<OvoFloat>(spFirstFree)) {
        v->mfValue = value;
        return v;
    }
    return new OvoFloat(value);
}

void OvoFloat::DeleteThis() { PutFree(this, spFirstFree); }
void OvoFloat::ClearPool() { ClearFree<OvoFloat>(spFirstFree); }

OvoLookup* OvoLookup::s_LookupArray = nullptr;
int32_t OvoLookup::s_nMaxLookups = 0;
OvoRegister* OvoRegister::s_RegisterArray = nullptr;
int32_t OvoRegister::s_nMaxRegisters = 0;

OvoLookup::OvoLookup(int32_t index) : OvoPinnedValue(OvoVFT_Lookup), nLookup(index) {}

bool OvoLookup::Initialize() {
    return MakeArray(s_LookupArray, s_nMaxLookups, sLookupBlock, gOvoInitParms.iLookupArraySize);
}

OvoLookup* OvoLookup::Create(int32_t index) {
    return s_LookupArray && index >= 0 && index < s_nMaxLookups ? &s_LookupArray[index] : nullptr;
}

void OvoLookup::Shutdown() { FreeArray(s_LookupArray, s_nMaxLookups, sLookupBlock); }

OvoRegister::OvoRegister(int32_t index) : OvoPinnedValue(OvoVFT_Register), nVal(index) {}

bool OvoRegister::Initialize() {
    return MakeArray(s_RegisterArray, s_nMaxRegisters, sRegisterBlock, gOvoInitParms.iRegArraySize);
}

OvoRegister* OvoRegister::Create(int32_t index) {
    return s_RegisterArray && index >= 0 && index < s_nMaxRegisters ? &s_RegisterArray[index] : nullptr;
}

void OvoRegister::Shutdown() { FreeArray(s_RegisterArray, s_nMaxRegisters, sRegisterBlock); }
