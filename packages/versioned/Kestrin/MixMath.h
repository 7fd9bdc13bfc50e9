#pragma once
// Integer helpers the mixer's stages share.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Kestrin::mixmath {

constexpr int32_t kSilence = -10000;  // hundredths of dB

inline uint32_t U(int32_t v) { return uint32_t(v); }
inline int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(v < lo ? lo : v > hi ? hi : v); }
inline int32_t MulQ15(int64_t a, int64_t b) { return int32_t((a * b) >> 15); }
inline int32_t Low16(int32_t v) { return int32_t(int16_t(uint16_t(uint32_t(v) & 0xFFFFu))); }
// Float to int toward zero, pinned to the int range (NaN gives 0).
inline int32_t Trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

}  // namespace Kestrin::mixmath
