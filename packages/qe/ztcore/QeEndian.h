#pragma once
// Byte-order helpers of the archive and codec readers. Fields of loaded data are read through
// be<T>/le<T>; these work on values already held and on byte strings of a given width.

#include <cstdint>

namespace Qe::Endian {

// The value with its bytes reversed.
constexpr uint32_t little_endian(uint32_t v) { return __builtin_bswap32(v); }
constexpr uint16_t little_endian(uint16_t v) { return __builtin_bswap16(v); }
constexpr int16_t little_endian(int16_t v) { return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v))); }

// A four-character code, first byte highest.
constexpr uint32_t make_id32(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

// The unsigned value of n = 1 to 4 bytes read big-endian; 0 for any other n.
inline uint32_t big_get(const void* p, int n) {
    if (n < 1 || n > 4) return 0;
    const auto* b = static_cast<const uint8_t*>(p);
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}

// The unsigned value of the first n = 0 to 8 bytes read big-endian; 0 for any other n.
inline uint64_t big_get64(const void* p, int n) {
    if (n < 0 || n > 8) return 0;
    const auto* b = static_cast<const uint8_t*>(p);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}

// Writes the low n = 1 to 4 bytes of v big-endian; nothing for any other n.
inline void big_put(void* p, uint32_t v, int n) {
    if (n < 1 || n > 4) return;
    auto* b = static_cast<uint8_t*>(p);
    for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = static_cast<uint8_t>(v);
}

}  // namespace Qe::Endian
