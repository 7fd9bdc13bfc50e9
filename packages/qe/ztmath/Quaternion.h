#pragma once
// Rotation quaternions (x, y, z, w), w last, rotating v as q*v*conj(q); and the rotation plus
// translation pair. The matrix of q in row form has the rows given in QuaternionRows below.

#include "ztmath/Matrix.h"

namespace zt::math::fpu {

template <typename T> struct QuaternionTemplate {
    QuaternionTemplate() = default;
    QuaternionTemplate(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit QuaternionTemplate(const vpu::Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    void Set(T x_, T y_, T z_, T w_) { x = x_, y = y_, z = z_, w = w_; }

    QuaternionTemplate& operator+=(const QuaternionTemplate& b) { return x += b.x, y += b.y, z += b.z, w += b.w, *this; }
    QuaternionTemplate& operator-=(const QuaternionTemplate& b) { return x -= b.x, y -= b.y, z -= b.z, w -= b.w, *this; }
    QuaternionTemplate& operator*=(T s) { return x *= s, y *= s, z *= s, w *= s, *this; }

    T x, y, z, w;
};

template <typename T> struct QuatPosTemplate {
    QuatPosTemplate() = default;
    QuatPosTemplate(const QuaternionTemplate<T>& q, const Vector3Template<T>& p) : quat(q), pos(p) {}
    QuaternionTemplate<T> quat;
    Vector3Template<T> pos;
};

// ---- Arithmetic

template <typename T> QuaternionTemplate<T> operator+(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <typename T> QuaternionTemplate<T> operator-(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
template <typename T> QuaternionTemplate<T> operator-(const QuaternionTemplate<T>& q) { return {-q.x, -q.y, -q.z, -q.w}; }
template <typename T> QuaternionTemplate<T> Add(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) { return a + b; }
template <typename T> QuaternionTemplate<T> Subtract(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return a - b;
}
template <typename T> QuaternionTemplate<T> Negate(const QuaternionTemplate<T>& q) { return -q; }
template <typename T> QuaternionTemplate<T> Mult(const QuaternionTemplate<T>& q, std::type_identity_t<T> s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
template <typename T> QuaternionTemplate<T> operator*(std::type_identity_t<T> s, const QuaternionTemplate<T>& q) {
    return Mult(q, s);
}
template <typename T> QuaternionTemplate<T> operator*(const QuaternionTemplate<T>& q, std::type_identity_t<T> s) {
    return Mult(q, s);
}
template <typename T> QuaternionTemplate<T> Conj(const QuaternionTemplate<T>& q) { return {-q.x, -q.y, -q.z, q.w}; }
template <typename T> T Dot(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return detail::Dot4(a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w);
}
// The Hamilton product: (a.w*vb + b.w*va + va x vb, a.w*b.w - va.vb).
template <typename T> QuaternionTemplate<T> Mult(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}
template <typename T> QuaternionTemplate<T> operator*(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b) {
    return Mult(a, b);
}
template <typename T> QuaternionTemplate<T> Inverse(const QuaternionTemplate<T>& q) {  // one division
    return Mult(Conj(q), T(1) / Dot(q, q));
}
template <typename T> QuaternionTemplate<T> Lerp(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b, T t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

// q times 1/sqrt(q.q), the estimate refined by two steps; a zero quaternion gives NaN.
template <typename T> QuaternionTemplate<T> Normalize(const QuaternionTemplate<T>& q) { return Mult(q, InvSqrt(Dot(q, q))); }

// Toward b along the shorter arc, then normalised; the sign choice is a select, t is not clamped.
template <typename T>
QuaternionTemplate<T> NLerp(const QuaternionTemplate<T>& a, const QuaternionTemplate<T>& b, T t) {
    const T d = Dot(a, b);
    auto lane = [d, t](T ai, T bi) {
        return T(detail::GenericFSel(d, std::fma(t, bi - ai, ai), std::fma(-t, ai + bi, ai)));
    };
    return Normalize(QuaternionTemplate<T>(lane(a.x, b.x), lane(a.y, b.y), lane(a.z, b.z), lane(a.w, b.w)));
}

template <typename T>
QuaternionTemplate<T> SLerp(const QuaternionTemplate<T>& q0, const QuaternionTemplate<T>& q1, T t);

// ---- Axis and angle, Euler angles

template <typename T>
QuaternionTemplate<T> QuaternionFromAxisRotationAngle(const Vector3Template<T>& axis, T angle) {  // axis as given
    T s, c;
    SinCos(angle * T(0.5), s, c);
    return {axis.x * s, axis.y * s, axis.z * s, c};
}
template <typename T>
void QuaternionFromAxisAngle(const Vector3Template<T>& axis, T angle, QuaternionTemplate<T>& out) {
    out = QuaternionFromAxisRotationAngle(axis, angle);
}
template <typename T> void AxisAngleFromQuaternion(const QuaternionTemplate<T>& q, Vector3Template<T>& axis, T& angle) {
    angle = T(2) * detail::AcosF(q.w);  // |w| > 1 gives NaN
    const T s2 = T(1) - q.w * q.w;
    axis = s2 < T(0.0000152587890625) ? Vector3Template<T>(T(1), T(0), T(0))
                                      : Vector3Template<T>(q.x, q.y, q.z) * InvSqrt(s2);
}
// qz * qy * qx: about x first, then y, then z.
template <typename T> QuaternionTemplate<T> QuaternionFromEulerXYZ(const Vector3Template<T>& e) {
    T sx, cx, sy, cy, sz, cz;
    SinCos(e.x * T(0.5), sx, cx);
    SinCos(e.y * T(0.5), sy, cy);
    SinCos(e.z * T(0.5), sz, cz);
    return {cy * sx * cz - sy * cx * sz, cy * sx * sz + sy * cx * cz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

// ---- Matrices. The rows of q's matrix; q is not normalised first.

template <typename T> Matrix33Template<T> Matrix33FromQuaternion(const QuaternionTemplate<T>& q) {
    const T x = q.x, y = q.y, z = q.z, w = q.w;
    return {T(1) - T(2) * (y * y + z * z), T(2) * (x * y + w * z),        T(2) * (x * z - w * y),
            T(2) * (x * y - w * z),        T(1) - T(2) * (x * x + z * z), T(2) * (y * z + w * x),
            T(2) * (x * z + w * y),        T(2) * (y * z - w * x),        T(1) - T(2) * (x * x + y * y)};
}
template <typename T>
Matrix44AffineTemplate<T>::Matrix44AffineTemplate(const QuaternionTemplate<T>& q, const Vector3Template<T>& t) {
    const Matrix33Template<T> r = Matrix33FromQuaternion(q);
    xAxis = r.xAxis, yAxis = r.yAxis, zAxis = r.zAxis, wAxis = t;
}
template <typename T>
Matrix44AffineTemplate<T> Matrix44AffineFromQuaternionTranslation(const QuaternionTemplate<T>& q, const Vector3Template<T>& t) {
    return Matrix44AffineTemplate<T>(q, t);
}
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromQuaternion(const QuaternionTemplate<T>& q) {
    return Matrix44AffineTemplate<T>(q, Vector3Template<T>(T(0), T(0), T(0)));
}
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromQuatPos(const QuatPosTemplate<T>& qp) {
    return Matrix44AffineTemplate<T>(qp.quat, qp.pos);
}
template <typename T>
Matrix44Template<T> Matrix44FromQuaternionTranslation(const QuaternionTemplate<T>& q, const Vector3Template<T>& t) {
    return Matrix44Template<T>(Matrix44AffineTemplate<T>(q, t));
}
template <typename T> Matrix44Template<T> Matrix44FromQuatPos(const QuatPosTemplate<T>& qp) {
    return Matrix44FromQuaternionTranslation(qp.quat, qp.pos);
}

// threshold: the trace above which the w-first branch is taken (callers pass 0).
template <typename T> QuaternionTemplate<T> QuaternionFromMatrix33(const Matrix33Template<T>& m, T threshold);
template <typename T>
QuaternionTemplate<T> QuaternionFromMatrix44Affine(const Matrix44AffineTemplate<T>& m, T threshold) {
    return QuaternionFromMatrix33(Matrix33Template<T>(m.xAxis, m.yAxis, m.zAxis), threshold);
}
template <typename T> QuatPosTemplate<T> QuatPosFromMatrix44Affine(const Matrix44AffineTemplate<T>& m) {
    return {QuaternionFromMatrix44Affine(m, T(0)), m.wAxis};
}

// ---- Transforms

template <typename T> Vector3Template<T> TransformVector(const Vector3Template<T>& v, const QuaternionTemplate<T>& q) {
    return Transform(v, Matrix33FromQuaternion(q));
}
template <typename T> Vector3Template<T> TransformPoint(const Vector3Template<T>& p, const QuatPosTemplate<T>& qp) {
    return TransformVector(p, qp.quat) + qp.pos;
}

}  // namespace zt::math::fpu
