#include "scaffold/Crc.h"

const UCrc32 UCrc32::kNull = {0};

namespace Vyk {

namespace {

// Four bytes at a time: the register times x^32 (reduced byte by byte through tables of x^32,
// x^40, x^48 and x^56 times each byte value) plus the next big-endian word. Save data checks
// megabytes at a time.
struct SliceTables {
    std::array<uint32_t, 256> t[4];
};
constexpr SliceTables MakeSliceTables() {
    SliceTables s{};
    s.t[0] = kCrcTab;
    for (int k = 1; k < 4; ++k)
        for (uint32_t i = 0; i < 256; ++i) s.t[k][i] = kCrcTab[s.t[k - 1][i] >> 24] ^ (s.t[k - 1][i] << 8);
    return s;
}
constexpr SliceTables kSlices = MakeSliceTables();

}  // namespace

uint32_t GetCRC(const void* data, uint32_t length) {
    if (length < 4) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t r = ~((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    uint32_t i = 4;
    for (; i + 4 <= length; i += 4) {
        const uint32_t word = uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 | uint32_t(p[i + 2]) << 8 | p[i + 3];
        r = kSlices.t[3][r >> 24] ^ kSlices.t[2][(r >> 16) & 0xFF] ^ kSlices.t[1][(r >> 8) & 0xFF] ^ kSlices.t[0][r & 0xFF] ^ word;
    }
    for (; i < length; ++i) r = kCrcTab[r >> 24] ^ ((r << 8) | p[i]);
    const uint32_t c = ~r;
    return c == 0 ? 0xFFFFFFFFu : c;
}

}  // namespace Vyk
