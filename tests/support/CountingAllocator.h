#pragma once
// A default allocator for tests: counts what passes through it to the allocator that was the
// default when it was made, and can be told to refuse requests.

#include <cstddef>

#include "TwMalloc/ICoreAllocator.h"

namespace corvalo::test {

class CountingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    CountingAllocator() : mpBase(GetDefaultAllocator()) {}

    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align,
                unsigned int alignOffset) override {
        if (mbRefuse) return nullptr;
        void* block = mpBase->Alloc(size, name, flags, align, alignOffset);
        if (block != nullptr) ++mAllocs, mLastName = name;
        return block;
    }
    void Free(void* block, size_t size) override {
        if (block != nullptr) ++mFrees;
        mpBase->Free(block, size);
    }

    int mAllocs = 0;
    int mFrees = 0;
    bool mbRefuse = false;
    const char* mLastName = nullptr;

private:
    ICoreAllocator* mpBase;
};

// Makes an allocator the default for a scope and restores the previous one.
class ScopedDefaultAllocator {
public:
    explicit ScopedDefaultAllocator(Qe::Allocator::ICoreAllocator* a) : mpPrevious(Qe::Allocator::ICoreAllocator::GetDefaultAllocator()) {
        Qe::Allocator::ICoreAllocator::SetDefaultAllocator(a);
    }
    ~ScopedDefaultAllocator() { Qe::Allocator::ICoreAllocator::SetDefaultAllocator(mpPrevious); }
    ScopedDefaultAllocator(const ScopedDefaultAllocator&) = delete;
    ScopedDefaultAllocator& operator=(const ScopedDefaultAllocator&) = delete;

private:
    Qe::Allocator::ICoreAllocator* mpPrevious;
};

}  // namespace corvalo::test
