#include "scaffold/HashName.h"

uint32_t GetHashValue32(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (; *text; ++text) {
        // Bytes above 127 are added as negative numbers.
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*text)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h = (h ^ g) ^ (g >> 23);
    }
    return h;
}
