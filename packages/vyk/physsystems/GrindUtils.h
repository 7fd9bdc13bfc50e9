#pragma once
// Small vector helpers the grind parts share.

#include "physdata/GrindRecords.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct GrindUtils {
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    // The unit vector across d that points most upward, with a non-negative y; (1, 0, 0) for a
    // vertical (or zero) d.
    static Vec3 CalcUpmostNormal(const Vec3& d);
    // Unit vector from the primitive's start to its end. A zero-length primitive has no
    // direction: the zero vector, which the grind code takes as no grind.
    static Vec3 CalcNormalizedGrindDir(const GrindPrimitive& primitive);
    // The y of the unit vector of v without its part along r; 0 when that part is 0.001 or shorter.
    static float CalcVerticalApproach(const Vec3& railDir, const Vec3& velocity);
    // The same with 0.01.
    static float CalcApproachSlopeSine(const Vec3& railDir, const Vec3& velocity);
    // x clamped to -1..1, then the dead zone z cut out and the rest stretched back to -1..1.
    static float AdjustControlForDeadZone(float x, float deadZone);
};

}  // namespace Vyk::Physics
