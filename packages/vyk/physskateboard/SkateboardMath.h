#pragma once
// Small vector helpers the board's source files share.

#include <cmath>

#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"
#include "ztmath/Scalar.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics::BoardMath {

using Vec3 = zt::math::fpu::Vector3Template<float>;
using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegrees = kPi / 180.0f;
inline constexpr float kTiny = 1.0f / 65536.0f;

inline Vec3 Zero() { return Vec3(0.0f, 0.0f, 0.0f); }
inline Mat Identity() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

// Unit length, or the vector itself when it has none.
inline Vec3 Unit(const Vec3& v) {
    const float l = zt::math::fpu::Magnitude(v);
    return l > 0.0f && std::isfinite(l) ? v * (1.0f / l) : v;
}
inline Vec3 Without(const Vec3& v, const Vec3& n) { return v - n * zt::math::fpu::Dot(v, n); }
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }  // + for zero

// The rotation made orthonormal, the position kept (the library's form drops it).
inline Mat Orthonormal(const Mat& m) {
    Mat r = zt::math::fpu::OrthoNormalize(m);
    r.wAxis = m.wAxis;
    return r;
}

// The angle in (-pi, pi] of the rotation about `axis` that takes the direction of a to that of b.
inline float SignedAngleAbout(const Vec3& a, const Vec3& b, const Vec3& axis) {
    const float s = zt::math::fpu::Dot(zt::math::fpu::Cross(a, b), axis);
    const float c = zt::math::fpu::Dot(a, b);
    if (s == 0.0f && c == 0.0f) return 0.0f;
    return zt::math::fpu::NormalizeAngle(std::atan2(s, c));
}

}  // namespace Vyk::Physics::BoardMath
