#pragma once
// Arithmetic shared by the kit's per-sample paths.

#include <cfloat>
#include <cstdint>

#include "motionkit/lmInterface.h"
#include "ztmath/PairedSingle.h"

namespace lm {

// A float that holds no value yet; in scores, where smaller is better, a missing alignment.
constexpr float kNoValue = FLT_MAX;

// The square root of the per-sample paths: the processor's reciprocal-square-root estimate with
// one Newton-Raphson step, x * (y/2 * (3 - y*y*x)), in single precision; 0 for 0.
inline float kitSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const float y = zt::math::ps::detail::RSqrtEstimate(x);
    return x * (0.5f * y * (3.0f - y * y * x));
}

}  // namespace lm
