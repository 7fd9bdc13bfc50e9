#pragma once
// Every object of the camera-take runtime is allocated through the game's hooks, in the VAZ
// memory category with the class name as its tag; a failed allocation constructs nothing.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Vyk {
void* UserVAZAlloc(size_t size, const char* name);  // null when the allocator has no room
void UserVAZFree(void* block);                       // null does nothing
}  // namespace Vyk

namespace VAZ {

template <typename T, typename... Args> T* New(const char* name, Args&&... args) {
    void* block = Vyk::UserVAZAlloc(sizeof(T), name);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T> void Delete(T* object) {
    if (!object) return;
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);  // the complete object
    object->~T();
    Vyk::UserVAZFree(block);
}

}  // namespace VAZ
