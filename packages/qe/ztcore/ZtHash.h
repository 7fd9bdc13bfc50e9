#pragma once
// FNV-1 hashes (multiply, then xor each unsigned byte) and DJB2. Asset ids and types, memory
// category names and the arena id map use FNV-1; hashed archive entries store DJB2 of the member
// name. Start values are passed in so that callers can chain or seed them.

#include <cstdint>

namespace zt {

inline constexpr uint32_t ZTHASH32_INIT = 0x811C9DC5u;            // 32-bit FNV offset basis
inline constexpr uint64_t ZTHASH64_INIT = 0xCBF29CE484222325ull;  // 64-bit FNV offset basis
inline constexpr uint32_t kFnvPrime32 = 0x01000193u;
inline constexpr uint64_t kFnvPrime64 = 0x100000001B3ull;
inline constexpr uint32_t kDJB2Seed = 5381;

// FNV-1 over the value's four bytes, least significant first.
constexpr uint32_t ZtHash32UInt32(uint32_t value, uint32_t start) {
    uint32_t h = start;
    for (int i = 0; i < 4; ++i) {
        h *= kFnvPrime32;
        h ^= (value >> (8 * i)) & 0xFFu;
    }
    return h;
}

// FNV-1 over the text's bytes up to its NUL; an empty or null text gives `start`.
constexpr uint32_t ZtHash32String(const char* text, uint32_t start) {
    uint32_t h = start;
    if (!text) return h;
    for (; *text; ++text) {
        h *= kFnvPrime32;
        h ^= static_cast<uint8_t>(*text);
    }
    return h;
}

constexpr uint64_t ZtHash64String(const char* text, uint64_t start) {
    uint64_t h = start;
    if (!text) return h;
    for (; *text; ++text) {
        h *= kFnvPrime64;
        h ^= static_cast<uint8_t>(*text);
    }
    return h;
}

// DJB2: h = h * 33 + byte over the name exactly as written (case and slashes count).
constexpr uint32_t GetDJB2HashBigEndian(const char* text, uint32_t seed) {
    uint32_t h = seed;
    if (!text) return h;
    for (; *text; ++text) h = h * 33u + static_cast<uint8_t>(*text);
    return h;
}

}  // namespace zt
