#pragma once
// Bob Jenkins' lookup2 (32-bit) and lookup8 (64-bit) hashes. Message, port and event ids, state
// and attribute names are these hashes of their text; hashed names are stored in data files and
// compiled in as constants, so every result must match to the bit. Input bytes are unsigned and
// read little-endian whatever the host.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace detail_stringhash {

constexpr void Mix32(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
}

constexpr void Mix64(uint64_t& a, uint64_t& b, uint64_t& c) {
    a -= b; a -= c; a ^= c >> 43;
    b -= c; b -= a; b ^= a << 9;
    c -= a; c -= b; c ^= b >> 8;
    a -= b; a -= c; a ^= c >> 38;
    b -= c; b -= a; b ^= a << 23;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 35;
    b -= c; b -= a; b ^= a << 49;
    c -= a; c -= b; c ^= b >> 11;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 18;
    c -= a; c -= b; c ^= b >> 22;
}

// Bytes [i, i + n) of k as a little-endian number; char and unsigned char inputs both work.
template <typename U, typename Byte> constexpr U LittleEndianWord(const Byte* k, size_t n) {
    U v = 0;
    for (size_t i = 0; i < n; ++i) v |= U(static_cast<uint8_t>(k[i])) << (8 * i);
    return v;
}

template <typename Byte> constexpr uint32_t Lookup2(const Byte* k, uint32_t length, uint32_t initval) {
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initval;
    uint32_t left = length;
    while (left >= 12) {
        a += LittleEndianWord<uint32_t>(k, 4);
        b += LittleEndianWord<uint32_t>(k + 4, 4);
        c += LittleEndianWord<uint32_t>(k + 8, 4);
        Mix32(a, b, c);
        k += 12;
        left -= 12;
    }
    c += length;
    // The low byte of c already holds the length, so tail bytes 8-10 go in from bit 8 up.
    if (left > 8) c += LittleEndianWord<uint32_t>(k + 8, left - 8) << 8;
    if (left > 4) b += LittleEndianWord<uint32_t>(k + 4, (left > 8 ? 8 : left) - 4);
    a += LittleEndianWord<uint32_t>(k, left > 4 ? 4 : left);
    Mix32(a, b, c);
    return c;
}

template <typename Byte> constexpr uint64_t Lookup8(const Byte* k, uint64_t length, uint64_t level) {
    uint64_t a = level, b = level, c = 0x9E3779B97F4A7C13ull;
    uint64_t left = length;
    while (left >= 24) {
        a += LittleEndianWord<uint64_t>(k, 8);
        b += LittleEndianWord<uint64_t>(k + 8, 8);
        c += LittleEndianWord<uint64_t>(k + 16, 8);
        Mix64(a, b, c);
        k += 24;
        left -= 24;
    }
    c += length;
    if (left > 16) c += LittleEndianWord<uint64_t>(k + 16, size_t(left - 16)) << 8;
    if (left > 8) b += LittleEndianWord<uint64_t>(k + 8, size_t((left > 16 ? 16 : left) - 8));
    a += LittleEndianWord<uint64_t>(k, size_t(left > 8 ? 8 : left));
    Mix64(a, b, c);
    return c;
}

}  // namespace detail_stringhash

inline constexpr uint32_t kStringHash32Init = 0xABCDEF00u;  // initial value of every name hash

// lookup2 over `length` bytes starting from `initval`.
constexpr uint32_t hash32(const uint8_t* k, uint32_t length, uint32_t initval) {
    return detail_stringhash::Lookup2(k, length, initval);
}

// lookup8 over `length` bytes from the 64-bit level (the initial a and b).
constexpr uint64_t hash64(const uint8_t* k, uint64_t length, uint64_t level) {
    return detail_stringhash::Lookup8(k, length, level);
}

// The same over text, so that keys of names can be compile-time constants.
constexpr uint64_t hash64(const char* k, uint64_t length, uint64_t level) {
    return detail_stringhash::Lookup8(k, length, level);
}

// The name hash: lookup2 from 0xABCDEF00 over the text without its NUL; null or empty gives 0.
constexpr uint32_t stringhash32(const char* text) {
    if (!text || !*text) return 0;
    const std::string_view s(text);
    return detail_stringhash::Lookup2(s.data(), uint32_t(s.size()), kStringHash32Init);
}

// The same over `length` bytes; null data or a length of 0 gives 0.
constexpr uint32_t stringhash32(const void* data, uint32_t length) {
    if (!data || length == 0) return 0;
    return detail_stringhash::Lookup2(static_cast<const uint8_t*>(data), length, kStringHash32Init);
}

constexpr uint32_t stringhash(const char* text) { return stringhash32(text); }
