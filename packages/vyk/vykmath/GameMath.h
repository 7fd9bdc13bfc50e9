#pragma once
// The game's maths on top of the engine library: guarded normalising and angle measures, look-at
// frames, angle wrapping, heading and pitch, smoothing. Radians throughout.

#include "ztmath/Matrix.h"

namespace Math {

using Vector3 = zt::math::fpu::Vector3Template<float>;
using Vector4 = zt::math::fpu::Vector4Template<float>;
using Matrix33 = zt::math::fpu::Matrix33Template<float>;
using Matrix44 = zt::math::fpu::Matrix44Template<float>;
using Matrix44Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

constexpr float kBadMagnitude = 1e-6f;
constexpr float kZero = 0.0f;

struct Angle {
    static float Normalize(float a);            // a itself in [-pi, pi), else AngleNormalization(a)
    static float AngleNormalization(float a);   // into [-pi, pi) by whole turns
    float mAngle;                               // radians
};

Vector3 NormalizeSafe(const Vector3& v);                          // (0, 0, 0) when too short
Vector3 NormalizeSafe(const Vector3& v, const Vector3& fallback);  // fallback when too short
float AngleBetweenVectors(const Vector3& a, const Vector3& b);     // [0, pi]; 0 for short vectors
float AngleBetweenVectors(const Vector3& a, const Vector3& b, const Vector3& reference);  // [0, 2pi)
float AngleBetweenVectorsOnPlane(const Vector3& a, const Vector3& b, const Vector3& normal);
Matrix33 RotateAroundArbitraryAxis(const Matrix33& m, const Vector3& axis, const float& angle);  // m * R
Matrix33 Matrix33FromLookAt(const Vector3& d);                    // rows (up x d), (d x x), d
Matrix44Affine Matrix44AffineFromLookAtUpEyePos(const Vector3& target, const Vector3& up, const Vector3& eye);
Matrix44 Matrix44FromLookAtUpEyePos(const Vector3& target, const Vector3& up, const Vector3& eye);
Vector3 EulerXYZFromNormalizedVector(const Vector3& v, float roll);  // (pitch, heading, roll)
float MinRadian(float a);                                         // into [-pi, pi)
float Smooth(float x);                                            // 3x^2 - 2x^3 on [0, 1], else x
inline float Fsel(float a, float b, float c) { return a >= 0.0f ? b : c; }  // NaN gives c
inline float ToFloat(float x) { return x; }

}  // namespace Math
