#include "ovo/OvoValueVector.h"

#include <cstring>
#include <new>

#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"

OvoValueVector* gpValuesToRelease = nullptr;
OvoValueVector* gpZombieVector = nullptr;

OvoValueVector* OvoValueVector::Create(int32_t capacity, bool grows) {
    if (!gpNonGCPoolManager || capacity < 0) return nullptr;
    void* memory = gpNonGCPoolManager->Allocate(sizeof(OvoValueVector));
    if (!memory) return nullptr;
    auto* vector = new (memory) OvoValueVector();
    vector->mbGrows = grows;
    if (capacity > 0) {
        vector->mpValues = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(OvoValue*)));
        if (!vector->mpValues) {
            Destroy(vector);
            return nullptr;
        }
        vector->mCapacity = capacity;
    }
    return vector;
}

void OvoValueVector::Destroy(OvoValueVector* vector) {
    if (!vector) return;
    if (vector->mpValues) gpNonGCPoolManager->Deallocate(vector->mpValues, uint32_t(vector->mCapacity) * sizeof(OvoValue*));
    vector->~OvoValueVector();
    gpNonGCPoolManager->Deallocate(vector, sizeof(OvoValueVector));
}

bool OvoValueVector::Grow() {
    const int32_t capacity = mCapacity ? mCapacity * 2 : 16;
    auto* values = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(OvoValue*)));
    if (!values) return false;
    if (mCurrentNum) std::memcpy(values, mpValues, size_t(mCurrentNum) * sizeof(OvoValue*));
    if (mpValues) gpNonGCPoolManager->Deallocate(mpValues, uint32_t(mCapacity) * sizeof(OvoValue*));
    mpValues = values;
    mCapacity = capacity;
    return true;
}

bool OvoValueVector::Append(OvoValue* value) {
    if (IsVectorFull() && !(mbGrows && Grow())) return false;
    mpValues[mCurrentNum++] = value;
    return true;
}

bool OvoValueVector::PushValue(OvoValue* value) {
    if (Append(value)) return true;
    value->ClearReleaseAtEnd();
    return false;
}

OvoValue* OvoValueVector::PopValue() { return mCurrentNum > 0 ? mpValues[--mCurrentNum] : nullptr; }

void OvoValueVector::RemoveAt(int32_t index) {
    if (index < 0 || index >= mCurrentNum) return;
    std::memmove(mpValues + index, mpValues + index + 1, size_t(mCurrentNum - index - 1) * sizeof(OvoValue*));
    --mCurrentNum;
}

// Values parked here by destructors that run in the loop are handled by the same loop.
void OvoValueVector::ReleaseValues() {
    while (OvoValue* value = PopValue()) {
        value->ClearReleaseAtEnd();
        if (value->getRefCount() == 0) OvoDeleteValue(value);
    }
}

bool OvoDeferRelease(OvoValue* value) {
    if (!gpValuesToRelease) return false;
    value->SetReleaseAtEnd();
    return gpValuesToRelease->PushValue(value);
}

bool OvoReleaseVectorInitialize(int32_t capacity) {
    OvoReleaseVectorShutdown();
    gpValuesToRelease = OvoValueVector::Create(capacity, true);
    return gpValuesToRelease && OvoDeleteQueueInitialize();
}

void OvoReleaseVectorShutdown() {
    OvoReleaseDeferredValues();
    OvoDeleteQueueShutdown();
    OvoValueVector::Destroy(gpValuesToRelease);
    gpValuesToRelease = nullptr;
}

void OvoReleaseDeferredValues() {
    if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
}
