#include "duvi/CameraAngle.h"

#include "ztmath/Scalar.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

float CameraAngle::Normalize(float a) {
    const float m = fpu::Modulo(a, fpu::kTwoPi);
    if (m + fpu::kPi < 0.0f) return m + fpu::kTwoPi;
    if (m - fpu::kPi >= 0.0f) return m - fpu::kTwoPi;
    return m;
}

CameraAngle& CameraAngle::InterpolateTo(float target, float t) {
    mAngle = Normalize(mAngle + t * Normalize(target - mAngle));
    return *this;
}

}  // namespace Duvi
