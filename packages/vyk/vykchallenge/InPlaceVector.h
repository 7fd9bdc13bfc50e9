#pragma once
// A vector of plain values whose first N elements live inside the owner; past N the elements
// move to one block of the challenge budget, grown by doubling. Running out of memory there
// refuses the element (PushBack returns false, reported once by the caller). Single thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace Vyk::Challenge {

template <typename T, uint32_t N> class InPlaceVector {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    explicit InPlaceVector(const char* tag = "InPlaceVector") : mTag(tag) {}
    ~InPlaceVector() { Release(); }
    InPlaceVector(const InPlaceVector&) = delete;
    InPlaceVector& operator=(const InPlaceVector&) = delete;

    bool PushBack(const T& value) {
        if (mSize == mCapacity && !Grow()) return false;
        mData[mSize++] = value;
        return true;
    }
    // Appends unless an equal element is there already; false only when it could not be added.
    bool AddUnique(const T& value) { return Contains(value) || PushBack(value); }
    bool Contains(const T& value) const {
        for (uint32_t i = 0; i < mSize; ++i)
            if (mData[i] == value) return true;
        return false;
    }
    void EraseAt(uint32_t index) {
        if (index >= mSize) return;
        std::memmove(static_cast<void*>(mData + index), mData + index + 1, (mSize - index - 1) * sizeof(T));
        --mSize;
    }
    void Clear() { mSize = 0; }
    void Release() {  // empties and gives a spilled block back
        if (mData != mInline) dizov::Free(mData);
        mData = mInline;
        mCapacity = N;
        mSize = 0;
    }
    uint32_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    bool IsSpilled() const { return mData != mInline; }
    T& operator[](uint32_t i) { return mData[i]; }
    const T& operator[](uint32_t i) const { return mData[i]; }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + mSize; }

private:
    bool Grow() {
        const uint32_t capacity = mCapacity * 2;
        void* block = new (dizov::kMemCategory_Challenge, mTag, 0) uint8_t[size_t(capacity) * sizeof(T)];
        if (!block) return false;
        std::memcpy(block, mData, mSize * sizeof(T));
        if (mData != mInline) dizov::Free(mData);
        mData = static_cast<T*>(block);
        mCapacity = capacity;
        return true;
    }

    T mInline[N];
    T* mData = mInline;
    uint32_t mSize = 0;
    uint32_t mCapacity = N;
    const char* mTag;
};

}  // namespace Vyk::Challenge
