#pragma once
// Small pieces every physics state of this package shares.

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics::StateSupport {

using Vec3 = zt::math::fpu::Vector3Template<float>;

inline constexpr float kStep = 1.0f / 60.0f;

// The step length the states divide by: the input's, or one 60th of a second when that is not a
// positive number.
inline float StepTime(const ProcessedPhysIn& in) {
    return in.mTimeDelta > 0.0f && std::isfinite(in.mTimeDelta) ? in.mTimeDelta : kStep;
}

inline bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

inline Vec3 Without(const Vec3& v, const Vec3& n) { return v - n * zt::math::fpu::Dot(v, n); }

// v scaled to unit length, or the zero vector when it is shorter than the physics' tiny length.
inline Vec3 UnitOrZero(const Vec3& v) {
    const float l2 = zt::math::fpu::MagnitudeSquared(v);
    return l2 > 1e-12f && std::isfinite(l2) ? v * (1.0f / std::sqrt(l2)) : Vec3(0.0f, 0.0f, 0.0f);
}

}  // namespace Vyk::Physics::StateSupport
