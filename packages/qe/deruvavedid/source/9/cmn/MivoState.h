#pragma once
// Reading and writing big-endian fields of a component state by byte offset.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Rod9::state {

inline uint32_t U32(const uint8_t* s, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, s + at, 4);
    return __builtin_bswap32(v);
}
inline int32_t S32(const uint8_t* s, uint32_t at) { return int32_t(U32(s, at)); }
inline void Put(uint8_t* s, uint32_t at, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(s + at, &v, 4);
}
inline void PutS(uint8_t* s, uint32_t at, int32_t v) { Put(s, at, uint32_t(v)); }
inline float F32(const uint8_t* s, uint32_t at) { return std::bit_cast<float>(U32(s, at)); }
inline void PutF(uint8_t* s, uint32_t at, float v) { Put(s, at, std::bit_cast<uint32_t>(v)); }
inline uint32_t U16(const uint8_t* s, uint32_t at) { return uint32_t(s[at]) << 8 | s[at + 1]; }
inline int32_t S16(const uint8_t* s, uint32_t at) { return int16_t(uint16_t(U16(s, at))); }
inline void Put16(uint8_t* s, uint32_t at, uint32_t v) {
    s[at] = uint8_t(v >> 8);
    s[at + 1] = uint8_t(v);
}

}  // namespace Rod9::state
