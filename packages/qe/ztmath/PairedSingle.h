#pragma once
// The paired-single unit, two floats at a time, built from ordinary floats. The two estimates
// below are the one definition of the processor's reciprocal and reciprocal-square-root estimates
// for every host: the host's own estimate instructions differ between processor makers, and
// everything refined from an estimate must give the same bits everywhere.

#include <bit>
#include <cmath>
#include <cstdint>

namespace zt::math::ps::detail {

// The estimates carry 12 fraction bits: the correctly rounded value with the rest cut off.
constexpr uint32_t kEstimateMask = ~((1u << 11) - 1u);

inline float CutToEstimate(double value) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(static_cast<float>(value)) & kEstimateMask);
}

// 1/sqrt(x) to 12 bits: +inf for +0, -inf for -0, 0 for +inf, NaN for negative and NaN input.
inline float RSqrtEstimate(float x) { return CutToEstimate(1.0 / std::sqrt(static_cast<double>(x))); }

// 1/x to 12 bits: signed infinities for zeros, signed zeros for infinities.
inline float ReciprocalEstimate(float x) { return CutToEstimate(1.0 / static_cast<double>(x)); }

// Lane 0 and lane 1, eight consecutive bytes, loaded and stored as a pair.
struct alignas(8) PairedSingle {
    float ps0;
    float ps1;
};
static_assert(sizeof(PairedSingle) == 8);

inline PairedSingle ps_mul(PairedSingle a, PairedSingle b) { return {a.ps0 * b.ps0, a.ps1 * b.ps1}; }

// a*b + c and c - a*b are single fused operations on the unit.
inline PairedSingle ps_madd(PairedSingle a, PairedSingle b, PairedSingle c) {
    return {std::fma(a.ps0, b.ps0, c.ps0), std::fma(a.ps1, b.ps1, c.ps1)};
}
inline PairedSingle ps_nmsub(PairedSingle a, PairedSingle b, PairedSingle c) {
    return {std::fma(-a.ps0, b.ps0, c.ps0), std::fma(-a.ps1, b.ps1, c.ps1)};
}
inline PairedSingle ps_add(PairedSingle a, PairedSingle b) { return {a.ps0 + b.ps0, a.ps1 + b.ps1}; }
inline PairedSingle ps_sub(PairedSingle a, PairedSingle b) { return {a.ps0 - b.ps0, a.ps1 - b.ps1}; }
inline PairedSingle ps_neg(PairedSingle a) { return {-a.ps0, -a.ps1}; }

// b where a >= 0 (-0 included), c where a < 0 or a is NaN.
inline PairedSingle ps_sel(PairedSingle a, PairedSingle b, PairedSingle c) {
    return {a.ps0 >= 0.0f ? b.ps0 : c.ps0, a.ps1 >= 0.0f ? b.ps1 : c.ps1};
}
inline PairedSingle ps_rsqrte(PairedSingle a) { return {RSqrtEstimate(a.ps0), RSqrtEstimate(a.ps1)}; }
inline PairedSingle ps_res(PairedSingle a) { return {ReciprocalEstimate(a.ps0), ReciprocalEstimate(a.ps1)}; }
inline PairedSingle ps_extract0(PairedSingle a) { return {a.ps0, a.ps0}; }
inline PairedSingle ps_splat(float s) { return {s, s}; }

}  // namespace zt::math::ps::detail
