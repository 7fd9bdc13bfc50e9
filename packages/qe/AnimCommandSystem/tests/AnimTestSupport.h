#pragma once
// Small pose builders shared by the pose tests.

#include <cmath>
#include <cstring>

#include "AnimCommandSystem/AnimLib/AnimTools.h"

namespace animtest {

using AnimCmdSys::Matrix;
using AnimCmdSys::SQTExt;
using Quat = zt::math::fpu::QuaternionTemplate<float>;

inline SQTExt Identity(float weight = 1.0f) {
    return SQTExt{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, weight}};
}
inline Quat AboutZ(float angle) { return Quat(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }
inline SQTExt Make(float s, Quat q, float tx, float ty, float tz, float weight) {
    return SQTExt{{s, s, s}, q, {tx, ty, tz, weight}};
}
inline bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace animtest
