#pragma once
// Case-insensitive comparisons, the ordering built on them, a clamp and the pooled-string hash.

#include <cstddef>
#include <cstdint>

namespace Util {
class PooledString;
}

namespace dizov {

// The difference of the upper-cased characters where the strings first differ or either ends.
int stricmp(const char* a, const char* b);
// The same over at most n characters; 0 for n <= 0.
int strnicmp(const char* a, const char* b, int n);

// Orders texts by the engine's case-insensitive comparison.
struct string_no_case_less {
    bool operator()(const char* a, const char* b) const;
};

// The minimum when value is below it, else the smaller of value and maximum.
float bracket(float minimum, float value, float maximum);

template <typename T> struct hash;

// FNV-1 (32-bit) of the characters; a null pooled string hashes as the empty text.
template <> struct hash<Util::PooledString> {
    uint32_t operator()(const Util::PooledString& text) const;
};

}  // namespace dizov
