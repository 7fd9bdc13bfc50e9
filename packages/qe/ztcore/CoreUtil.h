#pragma once
// Small services the file, arena and asset layers share: pointer rebasing for load-in-place
// data, byte swaps that always swap, a case-insensitive compare and path slash conversion.

#include <cstddef>
#include <cstdint>

namespace zt {

// An offset stored in loaded data becomes an address, and back.
template <typename T> T* ZtPtrAddBasePtr(T* pointer, const void* base) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + reinterpret_cast<uintptr_t>(base));
}
template <typename T> T* ZtPtrSubtractBasePtr(T* pointer, const void* base) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(base));
}

// Reverse the bytes in place whatever the host's byte order.
inline void ForcedEndianSwap32(uint32_t& value) { value = __builtin_bswap32(value); }
inline void ForcedEndianSwap32(int32_t& value) { value = int32_t(__builtin_bswap32(uint32_t(value))); }
inline void ForcedEndianSwap16(uint16_t& value) { value = __builtin_bswap16(value); }

// 0 when equal ignoring the case of A-Z, else the difference of the first differing characters
// (lowered, as signed chars).
int ZtStricmp(const char* a, const char* b);
void ZtMemcpy(void* destination, const void* source, size_t size);

}  // namespace zt

namespace datapath {

// Copies a path turning every '\' into '/' and terminates it; the destination may be the source.
// A path longer than the destination is cut to fit and gives false.
bool ConvertSlashes(const char* source, char* destination, size_t capacity);
template <size_t N> bool ConvertSlashes(const char* source, char (&destination)[N]) {
    return ConvertSlashes(source, destination, N);
}

}  // namespace datapath
