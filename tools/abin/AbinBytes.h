#pragma once
// Big-endian byte writers shared by the database writer and the part encoders.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvalo::tools::abin::bytes {

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
inline void PutF(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline void PadTo(std::vector<uint8_t>& b, size_t align) {
    while (b.size() % align) b.push_back(0);
}

}  // namespace corvalo::tools::abin::bytes
