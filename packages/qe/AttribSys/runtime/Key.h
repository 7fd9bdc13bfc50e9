#pragma once
// Attribute keys: classes, collections, fields and types are named by the 64-bit lookup8 hash of
// their names. Key 0 means "no key" everywhere; it is the key of a null or empty string.

#include <cstdint>
#include <string_view>

#include "ztcore/StringHash.h"

namespace Attrib {

inline constexpr uint64_t kKeyLevel = 0xABCDEF0011223344ull;  // lookup8's initial a and b

constexpr uint64_t hash64(const uint8_t* bytes, uint64_t length, uint64_t level) {
    return ::hash64(bytes, length, level);
}
constexpr uint64_t hash64(const char* bytes, uint64_t length, uint64_t level) {
    return ::hash64(bytes, length, level);
}

constexpr uint64_t StringHash64(const char* bytes, uint64_t length) {
    return bytes && length ? hash64(bytes, length, kKeyLevel) : 0;
}
constexpr uint64_t StringHash64(const char* text) {
    return text ? StringHash64(text, std::string_view(text).size()) : 0;
}

constexpr uint64_t StringToKey(const char* text) { return StringHash64(text); }
constexpr uint64_t StringToTypeID(const char* text) { return StringHash64(text); }
constexpr uint64_t StringToAssetID(const char* text) { return StringHash64(text); }

// The key of the text lower-cased letter by letter; only the first 255 characters count.
constexpr uint64_t StringToLowerCaseKey(const char* text) {
    if (!text) return 0;
    char lower[256] = {};
    uint64_t n = 0;
    for (; n < 255 && text[n]; ++n) {
        const char c = text[n];
        lower[n] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return StringHash64(lower, n);
}

}  // namespace Attrib
