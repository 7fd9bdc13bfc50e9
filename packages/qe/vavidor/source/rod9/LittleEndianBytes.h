#pragma once
// Little-endian fields of the movie containers, read byte by byte.

#include <cstdint>

namespace zt::movie::detail {

inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace zt::movie::detail
