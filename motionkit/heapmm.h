#pragma once
// The kit's heap: every kit object, array, container and string takes its memory from the one
// heap installed over the client's callbacks. A size record sits in front of every block.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace RuRode {

struct chunkHead {
    uint32_t size;  // bytes of the object
};

struct arrayChunkHead {
    uint32_t elementSize;
    uint32_t count;
};

// Called on one element or object by address.
using heapFunction = void (*)(void* address);

class heapmm {
public:
    explicit heapmm(unsigned alignment);
    virtual ~heapmm();
    virtual void* allocate(const chunkHead& head);                                    // null here
    virtual void* allocateArray(const arrayChunkHead& head, heapFunction construct);   // null here
    virtual void deallocate(void* address, heapFunction destroy);
    virtual void deallocateArray(void* address, heapFunction destroy);
    virtual void show(void* file) const = 0;

    int getHeapNum() const { return mHeapNum; }
    unsigned getAlignment() const { return mAlignment; }
    unsigned getChunkHeadSize() const { return mChunkHeadSize; }
    unsigned getArrayChunkHeadSize() const { return mArrayChunkHeadSize; }

    static int globalHeapNum;

protected:
    static void writeChunkHead(const chunkHead& head, void* where);
    static void writeArrayChunkHead(const arrayChunkHead& head, void* where);
    static void allocateElements(const arrayChunkHead& head, void* first, heapFunction construct);

    int mHeapNum;
    unsigned mChunkHeadSize = 0;
    unsigned mArrayChunkHeadSize = 0;
    unsigned mChunkHeadPos = 0;
    unsigned mArrayChunkHeadPos = 0;
    unsigned mAlignment;
};

using allocCallback = void* (*)(uint32_t bytes);
using freeCallback = void (*)(void* block);

// The one concrete heap. Heads are padded to the alignment so that objects holding host
// pointers keep it: with alignment 8 an object's block is 8 bytes longer than the object.
class genericmm : public heapmm {
public:
    genericmm(unsigned alignment, allocCallback alloc, freeCallback release);
    void* allocate(const chunkHead& head) override;
    void* allocateArray(const arrayChunkHead& head, heapFunction construct) override;
    void deallocate(void* address, heapFunction destroy) override;
    void deallocateArray(void* address, heapFunction destroy) override;
    void show(void* file) const override;

private:
    void calcChunkOffsets();

    allocCallback mAlloc;
    freeCallback mRelease;
};

extern heapmm* __defaultHeap;  // installed by lmOpenMemoryCallback, null while the kit is closed

// Per-type construct and destroy steps handed to the heap's array and release operations.
template <class T> struct heapConstructor {
    static void make(void* address) {
        if constexpr (!std::is_trivially_default_constructible_v<T>) new (address) T();
    }
};
template <class T> struct heapDestructor {
    static void destroy(void* address) {
        if constexpr (!std::is_trivially_destructible_v<T>) static_cast<T*>(address)->~T();
    }
};

// A new T on the kit heap, or null when the heap is missing or the client's callback fails.
template <class T, class... Args> T* kitNew(Args&&... args) {
    static_assert(alignof(T) <= 8, "kit blocks are 8-byte aligned");
    if (!__defaultHeap) return nullptr;
    void* memory = __defaultHeap->allocate(chunkHead{uint32_t(sizeof(T))});
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees an object that kitNew made (a polymorphic one through its virtual destructor).
template <class T> void kitDelete(T* object) {
    if (!object || !__defaultHeap) return;
    object->~T();
    __defaultHeap->deallocate(object, nullptr);
}

template <class T> T* kitNewArray(uint32_t count) {
    static_assert(alignof(T) <= 8, "kit blocks are 8-byte aligned");
    if (!__defaultHeap) return nullptr;
    return static_cast<T*>(
        __defaultHeap->allocateArray(arrayChunkHead{uint32_t(sizeof(T)), count}, &heapConstructor<T>::make));
}

template <class T> void kitDeleteArray(T* first) {
    if (first && __defaultHeap) __defaultHeap->deallocateArray(first, &heapDestructor<T>::destroy);
}

}  // namespace RuRode
