#include "ztcore/CoreUtil.h"

#include <cstring>

namespace zt {

namespace {

signed char Lower(char c) {
    const auto s = static_cast<signed char>(c);
    return s >= 'A' && s <= 'Z' ? static_cast<signed char>(s + ('a' - 'A')) : s;
}

}  // namespace

int ZtStricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = Lower(*a), cb = Lower(*b);
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void ZtMemcpy(void* destination, const void* source, size_t size) { std::memcpy(destination, source, size); }

}  // namespace zt

namespace datapath {

bool ConvertSlashes(const char* source, char* destination, size_t capacity) {
    if (capacity == 0) return false;
    size_t i = 0;
    for (; source[i] && i + 1 < capacity; ++i) destination[i] = source[i] == '\\' ? '/' : source[i];
    const bool whole = source[i] == 0;
    destination[i] = 0;
    return whole;
}

}  // namespace datapath
