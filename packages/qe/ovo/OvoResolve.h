#pragma once
// Offsets stored in a movie image become pointers when the image is resolved and offsets again
// when it is unloaded. 0 stays null both ways.

#include <cstdint>

template <typename T> T* OvoResolve(T* stored, void* base) {
    if (!stored) return nullptr;
    return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + reinterpret_cast<uintptr_t>(stored));
}

template <typename T> T* OvoUnResolve(T* pointer, void* base) {
    if (!pointer) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(base));
}
