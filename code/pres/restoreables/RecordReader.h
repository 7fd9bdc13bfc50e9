#pragma once
// Big-endian fields of recorded frame blocks, as the simulation's record writer lays them out.

#include <bit>
#include <cstdint>

#include "ztmath/Vector.h"

namespace Vyk::RecordRead {

inline uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline float F32(const uint8_t* p) { return std::bit_cast<float>(U32(p)); }
inline zt::math::fpu::Vector3Template<float> V3(const uint8_t* p) { return {F32(p), F32(p + 4), F32(p + 8)}; }

}  // namespace Vyk::RecordRead
