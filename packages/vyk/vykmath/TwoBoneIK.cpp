#include "vykmath/TwoBoneIK.h"

#include <cmath>

namespace Math {

namespace fpu = zt::math::fpu;
using V3 = fpu::Vector3Template<float>;

namespace {

constexpr float kMinBoneLength = 0.000500000024f;
constexpr float kRadToDeg = 57.2957802f;
constexpr float kDegToRad = 0.0174532924f;

V3 UnitOf(const V3& v) { return v * fpu::MagnitudeRecip(v); }
float AcosDegrees(float c) { return fpu::detail::AcosF(c) * kRadToDeg; }
float CosDegrees(float degrees) { return fpu::detail::CosF(degrees * kDegToRad); }

// A frame at origin o with axes a, b, c: local (x, y, z) is o + x*a + y*b + z*c.
struct Frame {
    V3 o, a, b, c;
    V3 ToLocal(const V3& p) const {
        const V3 d = p - o;
        return {fpu::Dot(d, a), fpu::Dot(d, b), fpu::Dot(d, c)};
    }
    V3 ToWorld(const V3& l) const { return o + a * l.x + b * l.y + c * l.z; }
};

bool StrictlyOpposite(float a, float b) { return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f); }

}  // namespace

TwoBoneIKresult TwoBoneIKSolve(const V3& root, const V3& middle, const V3& end, V3* midOut, V3* target,
                               float minAngle, float maxAngle, bool allowCurrentBend, unsigned iterations) {
    return _TwoBoneIKSolve(root, middle, end, midOut, target, minAngle, maxAngle, allowCurrentBend, iterations);
}

TwoBoneIKresult _TwoBoneIKSolve(const V3& j0, const V3& j1, const V3& j2, V3* midOut, V3* target, float& minAngle,
                                float& maxAngle, bool allowCurrentBend, unsigned iterations) {
    if (iterations == 0) {
        *target = j2;
        *midOut = j1;
        return invalid;
    }
    float maxA = maxAngle;
    const V3 u = j1 - j0, l = j2 - j1;
    const float L1 = fpu::Magnitude(u), L2 = fpu::Magnitude(l);
    if (L1 < kMinBoneLength || L2 < kMinBoneLength) {
        *midOut = j1;
        return invalid;
    }

    const V3 t = UnitOf(*target - j0);
    const V3 n = UnitOf(fpu::Cross(u, l));  // the bend plane's normal
    const V3 c = UnitOf(j2 - j0);
    const Frame chain{j0, c, fpu::Cross(c, n), n};
    // t need not lie in the bend plane, so t x n is normalised: the target frame stays orthonormal
    // and the bones keep their lengths.
    const V3 y2 = UnitOf(fpu::Cross(t, n));
    const Frame goal{j0, t, y2, fpu::Cross(y2, t)};
    const V3 lA = chain.ToLocal(j0), lB = chain.ToLocal(j1), lC = chain.ToLocal(j2);
    const V3 lT = goal.ToLocal(*target);
    const V3 d = lT - lA;
    const float D2 = d.x * d.x + d.y * d.y;
    const float D = fpu::detail::Sqrt(D2);

    // The current bend, 0 when straight, widens the limit as it stands.
    const float phi = AcosDegrees(fpu::Dot(u, l) / (L1 * L2));
    if (phi > maxA && allowCurrentBend) maxA = phi;

    const float sum2 = L1 * L1 + L2 * L2, twoL1L2 = 2.0f * L1 * L2;
    const float Dmin2 = sum2 - twoL1L2 * CosDegrees(minAngle);
    const float Dmax2 = sum2 - twoL1L2 * CosDegrees(maxA);

    if (D2 < Dmin2 || D2 > Dmax2) {
        if (D > L1 + L2 && maxA == 180.0f) {
            const V3 w = UnitOf(d);
            *midOut = goal.ToWorld(lA + w * L1);
            *target = goal.ToWorld(lA + w * (L1 + L2));
            return unreachable;
        }
        if (D2 > Dmax2) *target = j0 + t * (fpu::detail::Sqrt(Dmax2) - kMinBoneLength);
        else *target = j0 + t * (fpu::detail::Sqrt(Dmin2) + kMinBoneLength);
        return _TwoBoneIKSolve(j0, j1, j2, midOut, target, minAngle, maxAngle, allowCurrentBend, iterations - 1);
    }

    const float g = AcosDegrees(fpu::Clamp((sum2 - D2) / twoL1L2, 0.0f, 1.0f));
    if (g <= minAngle) {
        *target = j0 + t * (fpu::detail::Sqrt(Dmin2) + kMinBoneLength);
        return _TwoBoneIKSolve(j0, j1, j2, midOut, target, minAngle, maxAngle, allowCurrentBend, iterations - 1);
    }

    float a = fpu::detail::AcosF(fpu::Clamp(d.x / D, 0.0f, 1.0f));
    if (StrictlyOpposite(lB.y, lT.y)) a = -a;
    const float beta = fpu::detail::AcosF(fpu::Clamp(a + (L1 * L1 + D2 - L2 * L2) / (2.0f * L1 * D), 0.0f, 1.0f));
    const V3 e = lC - lA;
    const float psi = lB.y >= lC.y ? beta : fpu::kTwoPi - beta;
    const float s = fpu::detail::SinF(psi), co = fpu::detail::CosF(psi);
    const V3 r = UnitOf(V3(co * e.x - s * e.y, s * e.x + co * e.y, e.z));
    *midOut = goal.ToWorld(lA + r * L1);
    return reachable;
}

}  // namespace Math
