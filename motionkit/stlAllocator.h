#pragma once
// The standard-library allocator over the kit heap, and the kit's string, list and map types
// built on it. The kit heap must be installed; running out of it is a fatal kit error.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "motionkit/heapmm.h"

namespace RuRode {

[[noreturn]] void stlAllocatorExhausted();

template <class T> class stlAllocator {
public:
    using value_type = T;
    stlAllocator() noexcept = default;
    template <class U> stlAllocator(const stlAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        size_t bytes = n * sizeof(T);
        void* memory = nullptr;
        if (__defaultHeap && n <= UINT32_MAX / sizeof(T)) memory = __defaultHeap->allocate(chunkHead{uint32_t(bytes)});
        if (!memory) stlAllocatorExhausted();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, size_t) noexcept {
        if (__defaultHeap) __defaultHeap->deallocate(p, nullptr);
    }
    template <class U> bool operator==(const stlAllocator<U>&) const noexcept { return true; }
};

using kitString = std::basic_string<char, std::char_traits<char>, stlAllocator<char>>;
template <class T> using consoleList = std::vector<T, stlAllocator<T>>;
template <class K, class V, class Less = std::less<K>>
using consoleMap = std::map<K, V, Less, stlAllocator<std::pair<const K, V>>>;

}  // namespace RuRode
