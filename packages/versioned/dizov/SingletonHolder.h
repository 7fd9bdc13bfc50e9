#pragma once
// Long-lived services: one instance per type, a readable name, the thread that created it and a
// creation policy. Instance creates on first use in the default category; Get never creates.
// Creation takes no lock: the boot order makes each singleton once, before others use it.
//
// Each singleton names itself in its own source file:
//   template <> const char* dizov::SingletonHolder<Foo>::sName = "Vyk::TheFoo";
// with the same line, without the initialiser, in its header.

#include <cstdint>
#include <new>

#include "dizov/MemCategoryID.h"
#include "dizov/XAllocator.h"
#include "thread/ThreadTypes.h"

namespace dizov {

// The instance lives on a heap: allocated in the category with its name as the tag, zero-filled
// and permanent.
template <typename T> struct DynamicMemorySingletonTypeTraits {
    static constexpr unsigned int kFlags = unsigned(Qe::Allocator::MEM_PERM) | kMemFlag_Clear;

    static void Construct(T** ppOut, const char* pName, MemCategoryID category) {
        void* p = ::operator new[](sizeof(T), category, pName, kFlags, alignof(T), 0);
        *ppOut = p ? new (p) T() : nullptr;
    }
    static void Destroy(T* pInstance) { Delete(pInstance); }
};

// The instance lives in static storage: for the allocator itself, which must exist before
// anything is allocated.
template <typename T> struct StaticMemorySingletonTypeTraits {
    static void Construct(T** ppOut, const char*, MemCategoryID) { *ppOut = new (Storage()) T(); }
    static void Destroy(T* pInstance) { pInstance->~T(); }

private:
    static void* Storage() {
        alignas(T) static unsigned char sStorage[sizeof(T)];
        return sStorage;
    }
};

template <typename T, typename TypeTraits = DynamicMemorySingletonTypeTraits<T>> class SingletonHolder {
public:
    static T* Instance() {
        if (!sInstance) Create(sMemCategory);
        return sInstance;
    }
    static T* Get() { return sInstance; }

    // What the boot code does for singletons it makes in a category of its own choice.
    static T* Create(MemCategoryID category) {
        if (sInstance) return sInstance;
        TypeTraits::Construct(&sInstance, sName, category);
        if (sInstance) sCreationThread = Qe::Thread::GetThreadId();
        return sInstance;
    }
    // What the owner does when it is done: the instance goes and Get answers null again.
    static void Destroy() {
        if (!sInstance) return;
        T* instance = sInstance;
        sInstance = nullptr;
        TypeTraits::Destroy(instance);
    }

    static inline T* sInstance = nullptr;
    static inline Qe::Thread::ThreadId sCreationThread = Qe::Thread::kThreadIdInvalid;
    static const char* sName;
    static constexpr MemCategoryID sMemCategory = kMemCategoryID_Default;  // where Instance creates
};

}  // namespace dizov
