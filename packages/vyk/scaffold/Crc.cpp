#include "scaffold/Crc.h"

const UCrc32 UCrc32::kNull = {0};

namespace Vyk {

uint32_t GetCRC(const void* data, uint32_t length) {
    if (length < 4) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t r = ~((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    for (uint32_t i = 4; i < length; ++i) r = kCrcTab[r >> 24] ^ ((r << 8) | p[i]);
    const uint32_t c = ~r;
    return c == 0 ? 0xFFFFFFFFu : c;
}

}  // namespace Vyk
