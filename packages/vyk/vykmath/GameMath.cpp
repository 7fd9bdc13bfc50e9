#include "vykmath/GameMath.h"

namespace Math {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kMinSquaredLength = 0.0000999999975f;  // 0.0001
const Vector3 kZeroVector(0.0f, 0.0f, 0.0f);

Vector3 Normalized(const Vector3& v) { return v * fpu::MagnitudeRecip(v); }

}  // namespace

float Angle::Normalize(float a) {
    if (a >= -fpu::kPi && a < fpu::kPi) return a;
    return AngleNormalization(a);
}

float Angle::AngleNormalization(float a) {
    float r = a - fpu::kTwoPi * static_cast<float>(fpu::detail::TruncToInt32(a / fpu::kTwoPi));
    if (r >= fpu::kPi) r -= fpu::kTwoPi;
    else if (r < -fpu::kPi) r += fpu::kTwoPi;
    return r;
}

Vector3 NormalizeSafe(const Vector3& v) { return NormalizeSafe(v, kZeroVector); }

Vector3 NormalizeSafe(const Vector3& v, const Vector3& fallback) {
    const float squared = fpu::MagnitudeSquared(v);
    if (squared - kBadMagnitude * kBadMagnitude > 0.0f) return v * fpu::InvSqrt(squared);
    return fallback;
}

float AngleBetweenVectors(const Vector3& a, const Vector3& b) {
    if (!(fpu::Dot(a, a) > kMinSquaredLength && fpu::Dot(b, b) > kMinSquaredLength)) return 0.0f;
    return fpu::AngleBetweenVectors(a, b);
}

float AngleBetweenVectors(const Vector3& a, const Vector3& b, const Vector3& reference) {
    if (!(fpu::Dot(a, a) > kMinSquaredLength && fpu::Dot(b, b) > kMinSquaredLength)) return 0.0f;
    return fpu::AngleBetweenVectors(a, b, reference);
}

float AngleBetweenVectorsOnPlane(const Vector3& a, const Vector3& b, const Vector3& normal) {
    if (!(fpu::Dot(a, a) * fpu::Dot(b, b) > 0.0000152587890625f)) return 0.0f;
    const Vector3 pa = a - normal * fpu::Dot(normal, a);
    const Vector3 pb = b - normal * fpu::Dot(normal, b);
    return AngleBetweenVectors(pa, pb, normal);
}

Matrix33 RotateAroundArbitraryAxis(const Matrix33& m, const Vector3& axis, const float& angle) {
    return m * fpu::Matrix33FromAxisRotationAngle(axis, angle);
}

Matrix33 Matrix33FromLookAt(const Vector3& d) {
    const Vector3 x = Normalized(fpu::Cross(Vector3(0.0f, 1.0f, 0.0f), d));
    const Vector3 y = Normalized(fpu::Cross(d, x));
    return {x, y, d};
}

Matrix44Affine Matrix44AffineFromLookAtUpEyePos(const Vector3& target, const Vector3& up, const Vector3& eye) {
    const Vector3 z = Normalized(target - eye);
    const Vector3 x = Normalized(fpu::Cross(up, z));
    const Vector3 y = fpu::Cross(z, x);  // unit already, up to rounding
    return {x, y, z, eye};
}

Matrix44 Matrix44FromLookAtUpEyePos(const Vector3& target, const Vector3& up, const Vector3& eye) {
    return Matrix44(Matrix44AffineFromLookAtUpEyePos(target, up, eye));
}

Vector3 EulerXYZFromNormalizedVector(const Vector3& v, float roll) {
    Vector3 h(v.x, 0.0f, v.z);
    const float m = fpu::Magnitude(h);
    if (m <= 0.0000999999975f) return kZeroVector;  // vertical: no heading, and no roll either
    h = h / m;
    // The heading by quadrant: a base angle and the sine of what lies beyond it.
    float base, argument;
    if (h.x >= 0.0f && h.z >= 0.0f) base = 0.0f, argument = h.x;
    else if (h.x >= 0.0f) base = 1.57079637f, argument = -h.z;
    else if (h.z <= 0.0f) base = 3.14159274f, argument = -h.x;
    else base = 4.71238899f, argument = h.z;
    const float heading = Angle::Normalize(base + fpu::detail::AsinF(fpu::Clamp(argument, -1.0f, 1.0f)));
    return {fpu::detail::AsinF(fpu::Clamp(v.y, -1.0f, 1.0f)), heading, roll};
}

float MinRadian(float a) {
    const float turns = fpu::Floor(std::fma(a, fpu::kOneOverTwoPi, 0.5f));
    return std::fma(-fpu::kTwoPi, turns, a);
}

float Smooth(float x) {
    if (x < 0.0f || x > 1.0f) return x;
    return 3.0f * x * x - 2.0f * x * x * x;
}

}  // namespace Math
