#pragma once
// Scalar functions of the maths library: selects, square roots, clamping, signs, rounding, angles.
// All single precision; nothing reports an error, degenerate input gives fixed values.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "ztmath/PairedSingle.h"

namespace zt::math::fpu {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kOneOverTwoPi = 0.159154937f;

namespace detail {

inline double GenericFSel(double a, double b, double c) { return a >= 0.0 ? b : c; }  // NaN gives c
inline double GenericFabs(double a) { return std::fabs(a); }

// One Newton-Raphson step towards 1/sqrt(x): y + y/2 * (1 - x*y*y), each product-sum fused.
inline float RSqrtStep(float x, float y) {
    const float error = std::fma(-x, y * y, 1.0f);
    return std::fma(0.5f * y, error, y);
}

// x * (1/sqrt(x)) with two steps; 0 for every x <= 0 (-0 included), NaN stays NaN.
inline float Sqrt(float x) {
    const float r = RSqrtStep(x, RSqrtStep(x, ps::detail::RSqrtEstimate(x)));
    return static_cast<float>(GenericFSel(-x, 0.0, x * r));
}

// The processor's float-to-integer conversion toward zero: saturates, NaN gives the lowest value.
inline int32_t TruncToInt32(float x) {
    if (x != x || x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(x);
}

// Trigonometry in double precision, rounded to float.
inline float SinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
inline float CosF(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
inline float AcosF(float a) { return static_cast<float>(std::acos(static_cast<double>(a))); }
inline float AsinF(float a) { return static_cast<float>(std::asin(static_cast<double>(a))); }
inline float Atan2F(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace detail

// The scalar functions are templates over the float type, as callers name them (Clamp<float>).
template <typename T>
concept Real = std::is_floating_point_v<T>;

template <Real T> T Sqrt(T x) { return detail::Sqrt(x); }
template <Real T> T InvSqrt(T x) {  // estimate plus two steps; NaN for 0
    return detail::RSqrtStep(x, detail::RSqrtStep(x, ps::detail::RSqrtEstimate(x)));
}
template <Real T> T InvSqrtFast(T x) { return detail::RSqrtStep(x, ps::detail::RSqrtEstimate(x)); }

// Ties return the first operand of Max and the second of Min; a NaN difference picks b in Max, a in Min.
template <Real T> T Max(const T& a, const T& b) { return static_cast<T>(detail::GenericFSel(a - b, a, b)); }
template <Real T> T Min(const T& a, const T& b) { return static_cast<T>(detail::GenericFSel(a - b, b, a)); }
template <Real T> T Clamp(const T& value, const T& low, const T& high) { return Min(high, Max(low, value)); }
template <Real T> T Lerp(T a, T b, T t) { return std::fma(t, b - a, a); }  // t unclamped
template <Real T> T Abs(T x) { return static_cast<T>(detail::GenericFabs(x)); }
inline int Abs(int x) {  // the most negative value comes back unchanged
    return x < 0 ? static_cast<int>(0u - static_cast<unsigned>(x)) : x;
}

// Integers and enumerations compare as signed values.
template <typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
T Max(const T& a, const T& b) {
    using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    using S = std::make_signed_t<U>;
    return static_cast<S>(a) >= static_cast<S>(b) ? a : b;
}

template <Real T> T Sgn(T x) { return x == T(0) ? T(0) : (x > T(0) ? T(1) : T(-1)); }  // NaN gives -1
template <Real T> T SgnNonZero(T x) { return x >= T(0) ? T(1) : T(-1); }                // -0 gives +1
template <Real T> bool IsZero(T x, T tolerance) { return x <= tolerance && x >= -tolerance; }

// Rounds through 2^52 in double precision, then steps down where that rounded up; exact below 2^52.
template <Real T> T Floor(T x) {
    const double k = x >= T(0) ? 4503599627370496.0 : -4503599627370496.0;
    const double d = x;
    double r = (d + k) - k;
    if (d - r < 0.0) r -= 1.0;
    return static_cast<T>(r);
}

// a - b*trunc(a/b), the quotient truncated to a 32-bit integer; the sign of a.
template <Real T> T Modulo(T a, T b) { return a - b * static_cast<T>(detail::TruncToInt32(a / b)); }

// Into (-pi, pi]; pi itself stays pi.
template <Real T> T NormalizeAngle(T angle) {
    double f = angle * T(kOneOverTwoPi);
    f -= std::floor(f);
    if (f > 0.5) f -= 1.0;
    return T(kTwoPi) * static_cast<T>(f);
}

template <Real T> void SinCos(T angle, T& sine, T& cosine) {
    sine = detail::SinF(angle);
    cosine = detail::CosF(angle);
}

}  // namespace zt::math::fpu
