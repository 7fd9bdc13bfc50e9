#pragma once
// A default allocator for tests: counts what passes through it to the allocator that was the
// default when it was made, and can be told to refuse requests.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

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

// Host-heap blocks, kept by address, so a test can see which allocator a block went back to: a
// block freed elsewhere stays in `live`, and a block not its own it leaves alone.
class HostBlockAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char*, unsigned int, unsigned int align, unsigned int) override {
        void* p = std::aligned_alloc(std::max<size_t>(align, 16), (size + 15) & ~size_t(15));
        if (p) live.push_back(p);
        return p;
    }
    void Free(void* block, size_t) override {
        auto it = std::find(live.begin(), live.end(), block);
        if (it == live.end()) return;
        live.erase(it);
        std::free(block);
    }
    std::vector<void*> live;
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
