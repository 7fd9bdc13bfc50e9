#pragma once
// Node storage for the challenge layer's ordered maps: the first N nodes live inside the owning
// object, so a map that stays within N never touches the heap; past N the nodes come from the
// general heap (or, for a map with a hard limit, the owner refuses before that). The allocator
// only hands out one node at a time from the arena; anything else goes to the heap.
// Not thread-safe: each arena belongs to one map on one thread.

#include <cstddef>
#include <cstdint>
#include <new>

namespace Vyk::Challenge {

template <size_t N, size_t SlotBytes> class InPlaceNodeArena {
public:
    static constexpr size_t kSlotBytes = (SlotBytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                         alignof(std::max_align_t);

    InPlaceNodeArena() {
        for (size_t i = 0; i < N; ++i) Link(mSlots[i]);
    }
    InPlaceNodeArena(const InPlaceNodeArena&) = delete;
    InPlaceNodeArena& operator=(const InPlaceNodeArena&) = delete;

    void* Take(size_t bytes) {
        if (bytes > kSlotBytes || !mFree) return nullptr;
        Slot* slot = mFree;
        mFree = slot->mNext;
        ++mUsed;
        return slot;
    }
    bool Give(void* p) {
        if (!Owns(p)) return false;
        Link(*static_cast<Storage*>(p));
        --mUsed;
        return true;
    }
    bool Owns(const void* p) const {
        const auto* b = static_cast<const unsigned char*>(p);
        const auto* first = reinterpret_cast<const unsigned char*>(&mSlots[0]);
        return b >= first && b < first + sizeof(mSlots);
    }
    size_t Used() const { return mUsed; }  // nodes in place

private:
    struct Slot {
        Slot* mNext;
    };
    struct alignas(std::max_align_t) Storage {
        unsigned char mBytes[kSlotBytes];
    };
    void Link(Storage& s) {
        Slot* slot = new (&s) Slot{mFree};
        mFree = slot;
    }

    Storage mSlots[N];
    Slot* mFree = nullptr;
    size_t mUsed = 0;
};

template <class T, class Arena> class InPlaceNodeAllocator {
public:
    using value_type = T;
    template <class U> struct rebind {
        using other = InPlaceNodeAllocator<U, Arena>;
    };

    explicit InPlaceNodeAllocator(Arena& arena) : mArena(&arena) {}
    template <class U> InPlaceNodeAllocator(const InPlaceNodeAllocator<U, Arena>& other) : mArena(other.GetArena()) {}

    T* allocate(size_t n) {
        if (n == 1 && alignof(T) <= alignof(std::max_align_t))
            if (void* p = mArena->Take(sizeof(T))) return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) {
        if (!mArena->Give(p)) ::operator delete(p);
    }
    Arena* GetArena() const { return mArena; }

    template <class U> bool operator==(const InPlaceNodeAllocator<U, Arena>& o) const { return mArena == o.GetArena(); }

private:
    Arena* mArena;
};

// A map node's size: the tree links and colour ahead of the value, rounded up generously.
template <class Value> constexpr size_t kMapNodeBytes = 4 * sizeof(void*) + sizeof(Value);

}  // namespace Vyk::Challenge
