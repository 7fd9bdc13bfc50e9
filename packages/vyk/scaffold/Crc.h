#pragma once
// The checksum written into save data, replays and screenshots and compared when they load.

#include <array>
#include <cstdint>

struct UCrc32 {
    uint32_t mCRC;
    static const UCrc32 kNull;  // 0
};

namespace Vyk {

// Most-significant-bit-first table of the polynomial 0x04C11DB7.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}
inline constexpr std::array<uint32_t, 256> kCrcTab = MakeCrcTable();

// Fewer than four bytes give 0. The complemented first four bytes (big-endian) load the register,
// every further byte is shifted in without augmenting zeros, and the complemented register is
// the result, except that 0 is returned as 0xFFFFFFFF so that no checksum is ever 0.
uint32_t GetCRC(const void* data, uint32_t length);

}  // namespace Vyk
