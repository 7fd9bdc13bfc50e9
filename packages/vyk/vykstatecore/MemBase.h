#pragma once
// Where state-graph memory comes from: the core allocator of the StateGraph memory category,
// 16-byte aligned, each block tagged with the class name a factory registered or "unknown".
// Ref<T> is the reference-counted pointer every parent holds its children by.

#include <cstddef>
#include <cstdint>
#include <new>

#include "scaffold/RefCounter.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace StateGraph {

inline constexpr unsigned int kNodeAlignment = 16;

void* StateGraphAlloc(size_t size, const char* name, unsigned int alignment);  // null on failure
void StateGraphFree(void* block);                                              // null does nothing
// The allocator behind both; null goes back to the category's core allocator. For tests that
// watch tags and alignment.
void SetStateGraphAllocator(Qe::Allocator::ICoreAllocator* allocator);
Qe::Allocator::ICoreAllocator* GetStateGraphAllocator();

class MemBase {
public:
    static void* operator new(size_t size) noexcept { return StateGraphAlloc(size, "unknown", kNodeAlignment); }
    static void* operator new(size_t, void* place) noexcept { return place; }  // factories construct in place
    static void operator delete(void* block) { StateGraphFree(block); }
    static void operator delete(void*, void*) {}
};

class RefMemBase : public MemBase, public Vyk::RefCounter {};

// Adds a reference on copy, releases it on destruction.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(T* p) : mp(p) { if (mp) mp->AddRef(); }  // NOLINT: converts like a plain pointer
    Ref(const Ref& o) : Ref(o.mp) {}
    template <typename U> Ref(const Ref<U>& o) : Ref(o.Get()) {}
    Ref(Ref&& o) noexcept : mp(o.mp) { o.mp = nullptr; }
    ~Ref() { Reset(); }
    Ref& operator=(const Ref& o) { return *this = o.mp; }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Reset();
            mp = o.mp;
            o.mp = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* p) {
        if (p) p->AddRef();  // before the release: p may be kept alive only by this pointer
        Reset();
        mp = p;
        return *this;
    }
    void Reset() {
        T* p = mp;
        mp = nullptr;
        if (p) p->Release();
    }
    T* Get() const { return mp; }
    T* operator->() const { return mp; }
    T& operator*() const { return *mp; }
    explicit operator bool() const { return mp != nullptr; }
    bool operator==(const Ref& o) const { return mp == o.mp; }
    bool operator==(const T* p) const { return mp == p; }

private:
    T* mp = nullptr;
};

}  // namespace StateGraph

namespace StateGraph {

// A text of any length owned by a node, in state-graph memory.
class OwnedText {
public:
    OwnedText() = default;
    ~OwnedText() { StateGraphFree(mText); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    void Assign(const char* first, const char* second = nullptr);  // "first.second" when both
    const char* c_str() const { return mText ? mText : ""; }

private:
    char* mText = nullptr;
};

// An ordered list of references that grows in state-graph memory.
template <typename T> class RefList {
public:
    RefList() = default;
    ~RefList() {
        Truncate(0);
        StateGraphFree(mItems);
    }
    RefList(const RefList&) = delete;
    RefList& operator=(const RefList&) = delete;

    bool PushBack(T* item) {
        if (mCount == mCapacity) {
            const uint32_t capacity = mCapacity ? mCapacity * 2 : 4;
            void* block = StateGraphAlloc(sizeof(Ref<T>) * capacity, "unknown", kNodeAlignment);
            if (!block) return false;
            Ref<T>* items = static_cast<Ref<T>*>(block);
            for (uint32_t i = 0; i < mCount; ++i) {
                new (&items[i]) Ref<T>(static_cast<Ref<T>&&>(mItems[i]));
                mItems[i].~Ref<T>();
            }
            StateGraphFree(mItems);
            mItems = items;
            mCapacity = capacity;
        }
        new (&mItems[mCount++]) Ref<T>(item);
        return true;
    }
    void Truncate(uint32_t count) {  // releases the entries from `count` on, last first
        while (mCount > count) mItems[--mCount].~Ref<T>();
    }
    void Erase(uint32_t i) {  // keeps the order of the rest
        if (i >= mCount) return;
        for (uint32_t j = i + 1; j < mCount; ++j) mItems[j - 1] = static_cast<Ref<T>&&>(mItems[j]);
        mItems[--mCount].~Ref<T>();
    }
    uint32_t Size() const { return mCount; }
    T* operator[](uint32_t i) const { return mItems[i].Get(); }
    const Ref<T>* begin() const { return mItems; }
    const Ref<T>* end() const { return mItems + mCount; }

private:
    Ref<T>* mItems = nullptr;
    uint32_t mCount = 0;
    uint32_t mCapacity = 0;
};

}  // namespace StateGraph
