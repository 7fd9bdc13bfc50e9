#pragma once
// Two-, three- and four-component vectors and component masks. Row vectors, right-handed cross
// product; default constructors leave components unset. Sums of products are fused multiply-adds
// in a fixed order (y first, then x, then z, then w) so every host gives the same bits.

#include <cmath>
#include <type_traits>

#include "ztmath/Scalar.h"
#include "ztmath/Vpu.h"

namespace zt::math::fpu {

namespace detail {

inline float Dot2(float ax, float ay, float bx, float by) { return std::fma(ax, bx, ay * by); }
inline float Dot3(float ax, float ay, float az, float bx, float by, float bz) {
    return std::fma(az, bz, std::fma(ax, bx, ay * by));
}
inline float Dot4(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw) {
    return std::fma(aw, bw, Dot3(ax, ay, az, bx, by, bz));
}

}  // namespace detail

template <typename T> struct Vector2Template {
    Vector2Template() = default;
    Vector2Template(T x_, T y_) : x(x_), y(y_) {}
    explicit Vector2Template(const vpu::Vector2& v) : x(v.x), y(v.y) {}
    void Set(T x_, T y_) { x = x_, y = y_; }

    Vector2Template& operator+=(const Vector2Template& b) { return x += b.x, y += b.y, *this; }
    Vector2Template& operator-=(const Vector2Template& b) { return x -= b.x, y -= b.y, *this; }
    Vector2Template& operator*=(const Vector2Template& b) { return x *= b.x, y *= b.y, *this; }

    T x, y;
};

template <typename T> struct Vector3Template {
    Vector3Template() = default;
    Vector3Template(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3Template(const T* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}
    explicit Vector3Template(const vpu::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    void Set(T x_, T y_, T z_) { x = x_, y = y_, z = z_; }

    Vector3Template& operator+=(const Vector3Template& b) { return x += b.x, y += b.y, z += b.z, *this; }
    Vector3Template& operator-=(const Vector3Template& b) { return x -= b.x, y -= b.y, z -= b.z, *this; }
    Vector3Template& operator+=(T s) { return x += s, y += s, z += s, *this; }
    Vector3Template& operator-=(T s) { return x -= s, y -= s, z -= s, *this; }
    Vector3Template& operator*=(T s) { return x *= s, y *= s, z *= s, *this; }
    Vector3Template& operator/=(T s) { return *this *= T(1) / s; }  // one reciprocal, three products

    T x, y, z;
};
static_assert(sizeof(Vector3Template<float>) == 12);

template <typename T> struct Vector4Template {
    Vector4Template() = default;
    constexpr Vector4Template(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vector4Template(const Vector3Template<T>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    explicit Vector4Template(T s) : x(s), y(s), z(s), w(s) {}
    explicit Vector4Template(const vpu::Vector4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
    void Set(T x_, T y_, T z_, T w_) { x = x_, y = y_, z = z_, w = w_; }
    Vector3Template<T> GetXYZ() const { return {x, y, z}; }

    Vector4Template& operator+=(const Vector4Template& b) {
        return x += b.x, y += b.y, z += b.z, w += b.w, *this;
    }
    Vector4Template& operator-=(const Vector4Template& b) {
        return x -= b.x, y -= b.y, z -= b.z, w -= b.w, *this;
    }
    Vector4Template& operator*=(T s) { return x *= s, y *= s, z *= s, w *= s, *this; }
    Vector4Template& operator/=(T s) { return *this *= T(1) / s; }

    T x, y, z, w;
};

// A mask lane is true when it is >= 0 (-0 included), false when negative or NaN.
template <typename T> struct Mask3Template {
    Mask3Template() = default;
    Mask3Template(T x, T y, T z) : mX(x), mY(y), mZ(z) {}
    T mX, mY, mZ;
};

template <typename T> struct MaskScalarTemplate {
    MaskScalarTemplate() = default;
    explicit MaskScalarTemplate(T s) : mS(s) {}
    T mS;
};

// ---- Vector2

template <typename T> Vector2Template<T> operator+(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return {a.x + b.x, a.y + b.y};
}
template <typename T> Vector2Template<T> operator-(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return {a.x - b.x, a.y - b.y};
}
template <typename T> Vector2Template<T> operator*(const Vector2Template<T>& v, std::type_identity_t<T> s) { return {v.x * s, v.y * s}; }
template <typename T> Vector2Template<T> operator*(std::type_identity_t<T> s, const Vector2Template<T>& v) { return {v.x * s, v.y * s}; }
template <typename T> Vector2Template<T> operator*(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return {a.x * b.x, a.y * b.y};
}
template <typename T> Vector2Template<T> Mult(const Vector2Template<T>& v, std::type_identity_t<T> s) { return v * s; }
template <typename T> Vector2Template<T> Mult(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return a * b;
}
template <typename T> T Dot(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return detail::Dot2(a.x, a.y, b.x, b.y);
}
template <typename T> T Cross(const Vector2Template<T>& a, const Vector2Template<T>& b) {
    return a.x * b.y - a.y * b.x;
}
template <typename T> T MagnitudeSquared(const Vector2Template<T>& v) { return Dot(v, v); }
template <typename T> T Magnitude(const Vector2Template<T>& v) { return detail::Sqrt(Dot(v, v)); }
template <typename T> T MagnitudeRecip(const Vector2Template<T>& v) { return InvSqrt(Dot(v, v)); }

// ---- Vector3

template <typename T> Vector3Template<T> operator+(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename T> Vector3Template<T> operator-(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename T> Vector3Template<T> operator+(const Vector3Template<T>& v, std::type_identity_t<T> s) { return {v.x + s, v.y + s, v.z + s}; }
template <typename T> Vector3Template<T> operator-(const Vector3Template<T>& v, std::type_identity_t<T> s) { return {v.x - s, v.y - s, v.z - s}; }
template <typename T> Vector3Template<T> operator-(const Vector3Template<T>& v) { return {-v.x, -v.y, -v.z}; }
template <typename T> Vector3Template<T> operator*(const Vector3Template<T>& v, std::type_identity_t<T> s) { return {v.x * s, v.y * s, v.z * s}; }
template <typename T> Vector3Template<T> operator*(std::type_identity_t<T> s, const Vector3Template<T>& v) { return {v.x * s, v.y * s, v.z * s}; }
template <typename T> Vector3Template<T> operator*(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// One reciprocal, then a product per component (may differ in the last bit from three divisions).
template <typename T> Vector3Template<T> operator/(const Vector3Template<T>& v, std::type_identity_t<T> s) { return v * (T(1) / s); }
template <typename T> Vector3Template<T> operator/(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}
template <typename T> bool operator==(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
template <typename T> bool operator!=(const Vector3Template<T>& a, const Vector3Template<T>& b) { return !(a == b); }

template <typename T> Vector3Template<T> Add(const Vector3Template<T>& a, const Vector3Template<T>& b) { return a + b; }
template <typename T> Vector3Template<T> Subtract(const Vector3Template<T>& a, const Vector3Template<T>& b) { return a - b; }
template <typename T> Vector3Template<T> Negate(const Vector3Template<T>& v) { return -v; }
template <typename T> Vector3Template<T> Mult(const Vector3Template<T>& v, std::type_identity_t<T> s) { return v * s; }
template <typename T> Vector3Template<T> Mult(const Vector3Template<T>& a, const Vector3Template<T>& b) { return a * b; }
template <typename T> void Mult(const Vector3Template<T>& v, std::type_identity_t<T> s, Vector3Template<T>& out) { out = v * s; }

template <typename T> T Dot(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return detail::Dot3(a.x, a.y, a.z, b.x, b.y, b.z);
}
template <typename T> Vector3Template<T> Cross(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
template <typename T> void Cross(const Vector3Template<T>& a, const Vector3Template<T>& b, Vector3Template<T>& out) {
    out = Cross(a, b);
}
template <typename T> T MagnitudeSquared(const Vector3Template<T>& v) { return Dot(v, v); }
template <typename T> T Magnitude(const Vector3Template<T>& v) { return detail::Sqrt(Dot(v, v)); }
template <typename T> T MagnitudeRecip(const Vector3Template<T>& v) { return InvSqrt(Dot(v, v)); }  // NaN for zero

template <typename T> Vector3Template<T> Min(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)};
}
template <typename T> Vector3Template<T> Max(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)};
}
template <typename T> Vector3Template<T> Abs(const Vector3Template<T>& v) { return {Abs(v.x), Abs(v.y), Abs(v.z)}; }
template <typename T> Vector3Template<T> SgnNonZero(const Vector3Template<T>& v) {
    return {SgnNonZero(v.x), SgnNonZero(v.y), SgnNonZero(v.z)};
}
template <typename T> Vector3Template<T> Reciprocal(const Vector3Template<T>& v) {
    return {T(1) / v.x, T(1) / v.y, T(1) / v.z};
}

template <typename T> bool IsAnyNaN(const Vector3Template<T>& v) { return v.x != v.x || v.y != v.y || v.z != v.z; }
template <typename T> bool IsValid(const Vector3Template<T>& v) { return !IsAnyNaN(v); }  // infinities are valid
template <typename T> bool IsZero(const Vector3Template<T>& v, T tolerance) {
    return IsZero(v.x, tolerance) && IsZero(v.y, tolerance) && IsZero(v.z, tolerance);
}
template <typename T> bool IsSimilar(const Vector3Template<T>& a, const Vector3Template<T>& b, T tolerance) {
    return Abs(a.x - b.x) <= tolerance && Abs(a.y - b.y) <= tolerance && Abs(a.z - b.z) <= tolerance;
}

// In [0, pi]: the clamp keeps parallel vectors at 0 when rounding pushes the dot past 1.
template <typename T> T AngleBetweenVectors(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    const Vector3Template<T> an = a * MagnitudeRecip(a);
    const Vector3Template<T> bn = b * MagnitudeRecip(b);
    return detail::AcosF(Clamp(Dot(an, bn), T(-1), T(1)));
}

// In [0, 2pi), counter-clockwise about the reference direction.
template <typename T>
T AngleBetweenVectors(const Vector3Template<T>& a, const Vector3Template<T>& b, const Vector3Template<T>& reference) {
    const Vector3Template<T> an = a * MagnitudeRecip(a);
    const Vector3Template<T> bn = b * MagnitudeRecip(b);
    const T theta = detail::AcosF(Clamp(Dot(an, bn), T(-1), T(1)));
    return Dot(Cross(an, bn), reference) < T(0) ? kTwoPi - theta : theta;
}

// ---- Vector4

template <typename T> Vector4Template<T> operator+(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <typename T> Vector4Template<T> operator-(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
template <typename T> Vector4Template<T> operator-(const Vector4Template<T>& v) { return {-v.x, -v.y, -v.z, -v.w}; }
template <typename T> Vector4Template<T> operator*(const Vector4Template<T>& v, std::type_identity_t<T> s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
template <typename T> Vector4Template<T> operator*(std::type_identity_t<T> s, const Vector4Template<T>& v) { return v * s; }
template <typename T> Vector4Template<T> operator*(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
template <typename T> bool operator!=(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}
template <typename T> Vector4Template<T> Add(const Vector4Template<T>& a, const Vector4Template<T>& b) { return a + b; }
template <typename T> Vector4Template<T> Subtract(const Vector4Template<T>& a, const Vector4Template<T>& b) { return a - b; }
template <typename T> Vector4Template<T> Negate(const Vector4Template<T>& v) { return -v; }
template <typename T> Vector4Template<T> Mult(const Vector4Template<T>& v, std::type_identity_t<T> s) { return v * s; }
template <typename T> Vector4Template<T> Mult(const Vector4Template<T>& a, const Vector4Template<T>& b) { return a * b; }
template <typename T> T Dot(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return detail::Dot4(a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w);
}
template <typename T> Vector4Template<T> CrossXYZ(const Vector4Template<T>& a, const Vector4Template<T>& b) {
    return {Cross(a.GetXYZ(), b.GetXYZ()), T(0)};
}
template <typename T> T MagnitudeSquared(const Vector4Template<T>& v) { return Dot(v, v); }
template <typename T> T Magnitude(const Vector4Template<T>& v) { return detail::Sqrt(Dot(v, v)); }
template <typename T> T MagnitudeRecip(const Vector4Template<T>& v) { return InvSqrt(Dot(v, v)); }

// ---- Masks: comparisons keep the difference as the lane value.

template <typename T> Mask3Template<T> CompGreaterEqual(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename T> Mask3Template<T> CompLessEqual(const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}
template <typename T> Mask3Template<T> Or(const Mask3Template<T>& m1, const Mask3Template<T>& m2) {
    return {T(detail::GenericFSel(m1.mX, m1.mX, m2.mX)), T(detail::GenericFSel(m1.mY, m1.mY, m2.mY)),
            T(detail::GenericFSel(m1.mZ, m1.mZ, m2.mZ))};
}
template <typename T> Mask3Template<T> Not(const Mask3Template<T>& m) {
    return {T(detail::GenericFSel(m.mX, -1.0, 1.0)), T(detail::GenericFSel(m.mY, -1.0, 1.0)),
            T(detail::GenericFSel(m.mZ, -1.0, 1.0))};
}
template <typename T> MaskScalarTemplate<T> CompAnyTrue(const Mask3Template<T>& m) {
    return MaskScalarTemplate<T>(T(detail::GenericFSel(m.mX, m.mX, detail::GenericFSel(m.mY, m.mY, m.mZ))));
}
template <typename T>
Vector3Template<T> Select(const Mask3Template<T>& m, const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return {T(detail::GenericFSel(m.mX, a.x, b.x)), T(detail::GenericFSel(m.mY, a.y, b.y)),
            T(detail::GenericFSel(m.mZ, a.z, b.z))};
}
template <typename T>
Vector3Template<T> Select(const MaskScalarTemplate<T>& m, const Vector3Template<T>& a, const Vector3Template<T>& b) {
    return Select(Mask3Template<T>(m.mS, m.mS, m.mS), a, b);
}
template <typename T> T Select(const MaskScalarTemplate<T>& m, T a, T b) { return T(detail::GenericFSel(m.mS, a, b)); }

}  // namespace zt::math::fpu
