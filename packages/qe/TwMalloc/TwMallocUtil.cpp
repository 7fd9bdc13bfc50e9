#include "TwMalloc/TwMallocUtil.h"

#include <algorithm>

namespace Qe::Allocator {

namespace {

// Quotes are left out so that a preview can sit inside quoted text.
bool ShowsAsItself(uint8_t c) { return c == ' ' || c == '!' || (c >= '#' && c <= '&') || (c >= '(' && c <= '~'); }

}  // namespace

char* GetDataPreview(const void* data, size_t dataSize, char* buffer, size_t bufferLength) {
    if (!buffer || bufferLength == 0) return buffer;
    if (bufferLength <= 4 || !data) {
        buffer[0] = '\0';
        return buffer;
    }
    static const char kHex[] = "0123456789abcdef";
    auto* bytes = static_cast<const uint8_t*>(data);
    size_t n = std::min(dataSize, (bufferLength - 2) / 4);
    std::fill(buffer, buffer + bufferLength - 1, ' ');
    for (size_t i = 0; i < n; ++i) {
        buffer[3 * i] = kHex[bytes[i] >> 4];
        buffer[3 * i + 1] = kHex[bytes[i] & 15];
        buffer[3 * i + 2] = i + 1 == n ? '\t' : ' ';
        buffer[3 * n + i] = ShowsAsItself(bytes[i]) ? char(bytes[i]) : '.';
    }
    buffer[bufferLength - 1] = '\0';
    return buffer;
}

bool MemoryFillCheck(const void* p, size_t length, uint8_t fill) {
    auto* bytes = static_cast<const uint8_t*>(p);
    return std::all_of(bytes, bytes + length, [fill](uint8_t b) { return b == fill; });
}

}  // namespace Qe::Allocator
