#include "vykmath/Interpolator.h"

#include <cmath>

namespace Math {

float LinearInterpolator::Interpolate(float from, float to, float t) const { return from + t * (to - from); }

float SCurveInterpolator::Interpolate(float from, float to, float t) const {
    constexpr float kPi = 3.14159274f, kHalfPi = 1.57079637f;
    const float s = static_cast<float>(std::sin(static_cast<double>(kPi * t - kHalfPi)));
    return from + (to - from) * (0.5f + 0.5f * s);
}

}  // namespace Math
