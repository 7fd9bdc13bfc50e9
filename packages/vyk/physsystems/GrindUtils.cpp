#include "physsystems/GrindUtils.h"

#include <algorithm>
#include <cmath>


namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = GrindUtils::Vec3;

constexpr float kMinLengthSquared = 1.0e-12f;

float VerticalPartAcross(const Vec3& r, const Vec3& v, float threshold) {
    const Vec3 across = v - r * fpu::Dot(v, r);
    const float length = fpu::Magnitude(across);
    if (!(length > threshold)) return 0.0f;
    return across.y / length;
}

}  // namespace

Vec3 GrindUtils::CalcUpmostNormal(const Vec3& d) {
    const Vec3 n = fpu::Cross(fpu::Cross(Vec3(0.0f, 1.0f, 0.0f), d), d);
    const float lengthSquared = fpu::MagnitudeSquared(n);
    if (!(lengthSquared > kMinLengthSquared)) return Vec3(1.0f, 0.0f, 0.0f);
    Vec3 u = n * (1.0f / std::sqrt(lengthSquared));
    if (u.y < 0.0f) u = u * -1.0f;
    return u;
}

Vec3 GrindUtils::CalcNormalizedGrindDir(const GrindPrimitive& primitive) {
    const Vec3 d = primitive.mEndPoint - primitive.mStartPoint;
    const float lengthSquared = fpu::MagnitudeSquared(d);
    if (!(lengthSquared > kMinLengthSquared)) return Vec3(0.0f, 0.0f, 0.0f);
    return d * (1.0f / std::sqrt(lengthSquared));
}

float GrindUtils::CalcVerticalApproach(const Vec3& railDir, const Vec3& velocity) {
    return VerticalPartAcross(railDir, velocity, 0.001f);
}

float GrindUtils::CalcApproachSlopeSine(const Vec3& railDir, const Vec3& velocity) {
    return VerticalPartAcross(railDir, velocity, 0.01f);
}

float GrindUtils::AdjustControlForDeadZone(float x, float deadZone) {
    x = std::clamp(x, -1.0f, 1.0f);
    // With x inside -1..1, passing the zone means it is below 1, so 1 - z is never 0 here.
    if (x > deadZone) return (x - deadZone) / (1.0f - deadZone);
    if (x < -deadZone) return (x + deadZone) / (1.0f - deadZone);
    return 0.0f;
}

}  // namespace Vyk::Physics
