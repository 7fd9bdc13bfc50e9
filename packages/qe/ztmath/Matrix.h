#pragma once
// 3x3, affine 4x3 and 4x4 matrices for row vectors: rows xAxis, yAxis, zAxis are the images of the
// unit axes and wAxis the image of the origin, so A*B applies A first. Default constructors leave
// the contents unset. The bigger operations are compiled once, in Matrix.cpp.

#include "ztmath/Vector.h"

namespace zt::math::fpu {

template <typename T> struct QuaternionTemplate;
template <typename T> struct Matrix44Template;
template <typename T> struct Matrix44AffinePackedTemplate;

template <typename T> struct Matrix33Template {
    Matrix33Template() = default;
    Matrix33Template(const Vector3Template<T>& x, const Vector3Template<T>& y, const Vector3Template<T>& z)
        : xAxis(x), yAxis(y), zAxis(z) {}
    Matrix33Template(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
        : xAxis(m00, m01, m02), yAxis(m10, m11, m12), zAxis(m20, m21, m22) {}
    Matrix33Template& operator*=(const Matrix33Template& b);

    Vector3Template<T> xAxis, yAxis, zAxis;
};

template <typename T> struct Matrix44AffineTemplate {
    Matrix44AffineTemplate() = default;
    Matrix44AffineTemplate(const Vector3Template<T>& x, const Vector3Template<T>& y, const Vector3Template<T>& z,
                           const Vector3Template<T>& w)
        : xAxis(x), yAxis(y), zAxis(z), wAxis(w) {}
    Matrix44AffineTemplate(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22, T m30, T m31, T m32)
        : xAxis(m00, m01, m02), yAxis(m10, m11, m12), zAxis(m20, m21, m22), wAxis(m30, m31, m32) {}
    explicit Matrix44AffineTemplate(const Matrix44Template<T>& m);               // drops the fourth column
    explicit Matrix44AffineTemplate(const Matrix44AffinePackedTemplate<T>& m);   // transposes back
    Matrix44AffineTemplate(const QuaternionTemplate<T>& q, const Vector3Template<T>& t);  // in Quaternion.h

    void Set(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22, T m30, T m31, T m32) {
        *this = Matrix44AffineTemplate(m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32);
    }
    void Set(const Vector3Template<T>& x, const Vector3Template<T>& y, const Vector3Template<T>& z,
             const Vector3Template<T>& w) {
        xAxis = x, yAxis = y, zAxis = z, wAxis = w;
    }
    // Column writes: the four entries of c go to rows x, y, z and w.
    void SetXColumn(const Vector4Template<T>& c) { xAxis.x = c.x, yAxis.x = c.y, zAxis.x = c.z, wAxis.x = c.w; }
    void SetYColumn(const Vector4Template<T>& c) { xAxis.y = c.x, yAxis.y = c.y, zAxis.y = c.z, wAxis.y = c.w; }
    void SetZColumn(const Vector4Template<T>& c) { xAxis.z = c.x, yAxis.z = c.y, zAxis.z = c.z, wAxis.z = c.w; }
    Matrix44AffineTemplate& operator*=(const Matrix44AffineTemplate& b);
    Matrix44AffineTemplate& operator*=(T s);

    Vector3Template<T> xAxis, yAxis, zAxis, wAxis;
};
static_assert(sizeof(Matrix44AffineTemplate<float>) == 48);

template <typename T> struct Matrix44Template {
    Matrix44Template() = default;
    constexpr Matrix44Template(const Vector4Template<T>& x, const Vector4Template<T>& y, const Vector4Template<T>& z,
                               const Vector4Template<T>& w)
        : xAxis(x), yAxis(y), zAxis(z), wAxis(w) {}
    Matrix44Template(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30,
                     T m31, T m32, T m33)
        : xAxis(m00, m01, m02, m03), yAxis(m10, m11, m12, m13), zAxis(m20, m21, m22, m23),
          wAxis(m30, m31, m32, m33) {}
    explicit Matrix44Template(const Matrix44AffineTemplate<T>& m)  // fourth column (0, 0, 0, 1)
        : xAxis(m.xAxis, T(0)), yAxis(m.yAxis, T(0)), zAxis(m.zAxis, T(0)), wAxis(m.wAxis, T(1)) {}
    explicit Matrix44Template(const vpu::Matrix44& m)
        : xAxis(m.xAxis), yAxis(m.yAxis), zAxis(m.zAxis), wAxis(m.wAxis) {}

    void Set(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30, T m31,
             T m32, T m33) {
        *this = Matrix44Template(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    }
    Matrix44Template& operator+=(const Matrix44Template& b) {
        return xAxis += b.xAxis, yAxis += b.yAxis, zAxis += b.zAxis, wAxis += b.wAxis, *this;
    }
    Matrix44Template& operator*=(const Matrix44Template& b);

    Vector4Template<T> xAxis, yAxis, zAxis, wAxis;
};

// The transpose of an affine matrix: packed row i holds column i of the affine rows, translation last.
template <typename T> struct Matrix44AffinePackedTemplate {
    Matrix44AffinePackedTemplate() = default;
    explicit Matrix44AffinePackedTemplate(const Matrix44AffineTemplate<T>& m)
        : xAxis(m.xAxis.x, m.yAxis.x, m.zAxis.x, m.wAxis.x), yAxis(m.xAxis.y, m.yAxis.y, m.zAxis.y, m.wAxis.y),
          zAxis(m.xAxis.z, m.yAxis.z, m.zAxis.z, m.wAxis.z) {}
    Vector4Template<T> xAxis, yAxis, zAxis;
};

template <typename T> Matrix44AffineTemplate<T>::Matrix44AffineTemplate(const Matrix44Template<T>& m)
    : xAxis(m.xAxis.GetXYZ()), yAxis(m.yAxis.GetXYZ()), zAxis(m.zAxis.GetXYZ()), wAxis(m.wAxis.GetXYZ()) {}
template <typename T>
Matrix44AffineTemplate<T>::Matrix44AffineTemplate(const Matrix44AffinePackedTemplate<T>& p)
    : xAxis(p.xAxis.x, p.yAxis.x, p.zAxis.x), yAxis(p.xAxis.y, p.yAxis.y, p.zAxis.y),
      zAxis(p.xAxis.z, p.yAxis.z, p.zAxis.z), wAxis(p.xAxis.w, p.yAxis.w, p.zAxis.w) {}

// ---- Identities and zeros

template <typename T> Matrix33Template<T> GetMatrix33_IdentityTemplate() {
    return {T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)};
}
template <typename T> Matrix33Template<T> GetMatrix33_ZeroTemplate() {
    return {T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0), T(0)};
}
template <typename T> Matrix44AffineTemplate<T> GetMatrix44Affine_IdentityTemplate() {
    return {T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0)};
}
template <typename T> Matrix44Template<T> GetMatrix44_IdentityTemplate() {
    return {T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(0), T(1)};
}
template <typename T> Matrix44Template<T> GetMatrix44_ZeroTemplate() { return Matrix44Template<T>{Vector4Template<T>(T(0)), Vector4Template<T>(T(0)), Vector4Template<T>(T(0)), Vector4Template<T>(T(0))}; }
inline Matrix44Template<float> GetMatrix44_Identity() { return GetMatrix44_IdentityTemplate<float>(); }
inline Matrix44Template<float> GetMatrix44_Zero() { return GetMatrix44_ZeroTemplate<float>(); }

// ---- Transforms: every sum of products is fused in the library's order, the y term first, then
// x, z (and w); a point's translation is added last.

namespace detail {

template <typename T>
Vector3Template<T> RowSum(const Vector3Template<T>& v, const Vector3Template<T>& x, const Vector3Template<T>& y,
                          const Vector3Template<T>& z) {
    return {Dot3(x.x, y.x, z.x, v.x, v.y, v.z), Dot3(x.y, y.y, z.y, v.x, v.y, v.z), Dot3(x.z, y.z, z.z, v.x, v.y, v.z)};
}

}  // namespace detail

template <typename T> Vector3Template<T> TransformVector(const Vector3Template<T>& v, const Matrix44AffineTemplate<T>& m) {
    return detail::RowSum(v, m.xAxis, m.yAxis, m.zAxis);
}
template <typename T> Vector3Template<T> TransformPoint(const Vector3Template<T>& p, const Matrix44AffineTemplate<T>& m) {
    return TransformVector(p, m) + m.wAxis;
}
template <typename T> Vector3Template<T> TransformVector(const Vector3Template<T>& v, const Matrix44Template<T>& m) {
    return detail::RowSum(v, m.xAxis.GetXYZ(), m.yAxis.GetXYZ(), m.zAxis.GetXYZ());
}
template <typename T> Vector3Template<T> TransformPoint(const Vector3Template<T>& p, const Matrix44Template<T>& m) {
    return TransformVector(p, m) + m.wAxis.GetXYZ();
}
// count packed points; source and destination may be the same array; nothing for count <= 0.
template <typename T>
void TransformPoints(const Vector3Template<T>* source, int count, const Matrix44AffineTemplate<T>& m,
                     Vector3Template<T>* destination) {
    for (int i = 0; i < count; ++i) destination[i] = TransformPoint(source[i], m);
}
template <typename T> Vector3Template<T> Transform(const Vector3Template<T>& v, const Matrix33Template<T>& m) {
    return detail::RowSum(v, m.xAxis, m.yAxis, m.zAxis);
}
template <typename T> Vector3Template<T> Mult(const Vector3Template<T>& v, const Matrix33Template<T>& m) {
    return Transform(v, m);
}
template <typename T> Vector3Template<T> Mult3x3(const Vector3Template<T>& v, const Matrix44Template<T>& m) {
    return detail::RowSum(v, m.xAxis.GetXYZ(), m.yAxis.GetXYZ(), m.zAxis.GetXYZ());
}
template <typename T> Vector4Template<T> Mult(const Vector4Template<T>& v, const Matrix44AffineTemplate<T>& m) {
    const Vector3Template<T> r = detail::RowSum(v.GetXYZ(), m.xAxis, m.yAxis, m.zAxis);
    return {std::fma(v.w, m.wAxis.x, r.x), std::fma(v.w, m.wAxis.y, r.y), std::fma(v.w, m.wAxis.z, r.z), v.w};
}
template <typename T> Vector4Template<T> operator*(const Vector4Template<T>& v, const Matrix44AffineTemplate<T>& m) {
    return Mult(v, m);
}
template <typename T> Vector4Template<T> Mult(const Vector4Template<T>& v, const Matrix44Template<T>& m) {
    auto lane = [&v](T x, T y, T z, T w) { return detail::Dot4(x, y, z, w, v.x, v.y, v.z, v.w); };
    return {lane(m.xAxis.x, m.yAxis.x, m.zAxis.x, m.wAxis.x), lane(m.xAxis.y, m.yAxis.y, m.zAxis.y, m.wAxis.y),
            lane(m.xAxis.z, m.yAxis.z, m.zAxis.z, m.wAxis.z), lane(m.xAxis.w, m.yAxis.w, m.zAxis.w, m.wAxis.w)};
}
template <typename T> Vector4Template<T> operator*(const Vector4Template<T>& v, const Matrix44Template<T>& m) {
    return Mult(v, m);
}

// ---- Products: row i of A*B is row i of A times B.

template <typename T> Matrix33Template<T> Mult(const Matrix33Template<T>& a, const Matrix33Template<T>& b) {
    return {Transform(a.xAxis, b), Transform(a.yAxis, b), Transform(a.zAxis, b)};
}
template <typename T> Matrix33Template<T> operator*(const Matrix33Template<T>& a, const Matrix33Template<T>& b) {
    return Mult(a, b);
}
template <typename T>
Matrix44AffineTemplate<T> Mult(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b) {
    return {TransformVector(a.xAxis, b), TransformVector(a.yAxis, b), TransformVector(a.zAxis, b),
            TransformPoint(a.wAxis, b)};
}
template <typename T>
Matrix44AffineTemplate<T> operator*(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b) {
    return Mult(a, b);
}
template <typename T> Matrix44Template<T> Mult(const Matrix44Template<T>& a, const Matrix44Template<T>& b) {
    return {Mult(a.xAxis, b), Mult(a.yAxis, b), Mult(a.zAxis, b), Mult(a.wAxis, b)};
}
template <typename T> Matrix44Template<T> operator*(const Matrix44Template<T>& a, const Matrix44Template<T>& b) {
    return Mult(a, b);
}
template <typename T> Matrix44Template<T> Mult(const Matrix44AffineTemplate<T>& a, const Matrix44Template<T>& b) {
    return Mult(Matrix44Template<T>(a), b);
}
template <typename T> Matrix33Template<T>& Matrix33Template<T>::operator*=(const Matrix33Template<T>& b) {
    return *this = Mult(*this, b);
}
template <typename T>
Matrix44AffineTemplate<T>& Matrix44AffineTemplate<T>::operator*=(const Matrix44AffineTemplate<T>& b) {
    return *this = Mult(*this, b);
}
template <typename T> Matrix44Template<T>& Matrix44Template<T>::operator*=(const Matrix44Template<T>& b) {
    return *this = Mult(*this, b);
}
template <typename T> Matrix44AffineTemplate<T> Mult(const Matrix44AffineTemplate<T>& m, std::type_identity_t<T> s) {
    return {m.xAxis * s, m.yAxis * s, m.zAxis * s, m.wAxis * s};
}
template <typename T>
Matrix44AffineTemplate<T> operator*(const Matrix44AffineTemplate<T>& m, std::type_identity_t<T> s) {
    return Mult(m, s);
}
template <typename T> Matrix44AffineTemplate<T>& Matrix44AffineTemplate<T>::operator*=(T s) {
    return *this = Mult(*this, s);
}
template <typename T> Matrix44Template<T> Mult(const Matrix44Template<T>& m, std::type_identity_t<T> s) {
    return {m.xAxis * s, m.yAxis * s, m.zAxis * s, m.wAxis * s};
}
template <typename T> Matrix44Template<T> operator*(const Matrix44Template<T>& m, std::type_identity_t<T> s) {
    return Mult(m, s);
}
template <typename T> Matrix44Template<T> Add(const Matrix44Template<T>& a, const Matrix44Template<T>& b) {
    Matrix44Template<T> r = a;
    return r += b;
}

// ---- Structure

template <typename T> Matrix33Template<T> Transpose(const Matrix33Template<T>& m) {
    return {m.xAxis.x, m.yAxis.x, m.zAxis.x, m.xAxis.y, m.yAxis.y, m.zAxis.y, m.xAxis.z, m.yAxis.z, m.zAxis.z};
}
template <typename T> Matrix44Template<T> Transpose(const Matrix44Template<T>& m) {
    return {m.xAxis.x, m.yAxis.x, m.zAxis.x, m.wAxis.x, m.xAxis.y, m.yAxis.y, m.zAxis.y, m.wAxis.y,
            m.xAxis.z, m.yAxis.z, m.zAxis.z, m.wAxis.z, m.xAxis.w, m.yAxis.w, m.zAxis.w, m.wAxis.w};
}
// The 3x3 transposed; the translation becomes zero.
template <typename T> Matrix44AffineTemplate<T> Transpose(const Matrix44AffineTemplate<T>& m) {
    return {m.xAxis.x, m.yAxis.x, m.zAxis.x, m.xAxis.y, m.yAxis.y, m.zAxis.y,
            m.xAxis.z, m.yAxis.z, m.zAxis.z, T(0),      T(0),      T(0)};
}
template <typename T> Matrix44AffineTemplate<T> InverseOrthonormal(const Matrix44AffineTemplate<T>& m) {
    return Transpose(m);
}
// Exact when the 3x3 is a rotation: its transpose, and the translation taken back through it.
template <typename T> Matrix44AffineTemplate<T> InverseOfMatrixWithOrthonormal3x3(const Matrix44AffineTemplate<T>& m) {
    Matrix44AffineTemplate<T> r = Transpose(m);
    r.wAxis = -Vector3Template<T>(Dot(m.wAxis, m.xAxis), Dot(m.wAxis, m.yAxis), Dot(m.wAxis, m.zAxis));
    return r;
}

template <typename T> T Determinant(const Matrix33Template<T>& m);
template <typename T> T Determinant(const Matrix44Template<T>& m);
// A zero determinant leaves the 3x3 inverse as the zero matrix; the 4x4 inverse is then the zero
// matrix too; the affine inverse does not test it (its result is infinite or NaN).
template <typename T> Matrix33Template<T> Inverse(const Matrix33Template<T>& m, T& determinant);
template <typename T> Matrix44AffineTemplate<T> Inverse(const Matrix44AffineTemplate<T>& m, T& determinant);
template <typename T> Matrix44Template<T> Inverse(const Matrix44Template<T>& m, T& determinant);
template <typename T> Matrix33Template<T> Inverse(const Matrix33Template<T>& m) {
    T d;
    return Inverse(m, d);
}
template <typename T> Matrix44AffineTemplate<T> Inverse(const Matrix44AffineTemplate<T>& m) {
    T d;
    return Inverse(m, d);
}
template <typename T> Matrix44Template<T> Inverse(const Matrix44Template<T>& m) {
    T d;
    return Inverse(m, d);
}
// Gram-Schmidt from the z row down, against the input rows; the translation becomes zero.
template <typename T> Matrix44AffineTemplate<T> OrthoNormalize(const Matrix44AffineTemplate<T>& m);

template <typename T> bool IsSimilar(const Matrix33Template<T>& a, const Matrix33Template<T>& b, T tolerance) {
    return IsSimilar(a.xAxis, b.xAxis, tolerance) && IsSimilar(a.yAxis, b.yAxis, tolerance) &&
           IsSimilar(a.zAxis, b.zAxis, tolerance);
}
template <typename T>
bool IsSimilar(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b, T tolerance) {
    return IsSimilar(a.xAxis, b.xAxis, tolerance) && IsSimilar(a.yAxis, b.yAxis, tolerance) &&
           IsSimilar(a.zAxis, b.zAxis, tolerance) && IsSimilar(a.wAxis, b.wAxis, tolerance);
}
template <typename T> bool IsValid(const Matrix44AffineTemplate<T>& m) {
    return IsValid(m.xAxis) && IsValid(m.yAxis) && IsValid(m.zAxis) && IsValid(m.wAxis);
}
template <typename T> bool operator==(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b) {
    return a.xAxis == b.xAxis && a.yAxis == b.yAxis && a.zAxis == b.zAxis && a.wAxis == b.wAxis;
}

// ---- Builders. Rotations leave the translation zero; translations leave the 3x3 at identity.

template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromTranslation(const Vector3Template<T>& t) {
    Matrix44AffineTemplate<T> m = GetMatrix44Affine_IdentityTemplate<T>();
    m.wAxis = t;
    return m;
}
template <typename T> Matrix33Template<T> Matrix33FromXRotationAngle(T angle) {
    T s, c;
    SinCos(angle, s, c);
    return {T(1), T(0), T(0), T(0), c, s, T(0), -s, c};
}
template <typename T> Matrix33Template<T> Matrix33FromYRotationAngle(T angle) {
    T s, c;
    SinCos(angle, s, c);
    return {c, T(0), -s, T(0), T(1), T(0), s, T(0), c};
}
template <typename T> Matrix33Template<T> Matrix33FromZRotationAngle(T angle) {
    T s, c;
    SinCos(angle, s, c);
    return {c, s, T(0), -s, c, T(0), T(0), T(0), T(1)};
}
// Rx * Ry * Rz: about x first, then y, then z, all fixed axes.
template <typename T> Matrix33Template<T> Matrix33FromEulerXYZ(const Vector3Template<T>& e) {
    T sx, cx, sy, cy, sz, cz;
    SinCos(e.x, sx, cx);
    SinCos(e.y, sy, cy);
    SinCos(e.z, sz, cz);
    return {cy * cz,
            cy * sz,
            -sy,
            sx * sy * cz - cx * sz,
            sx * sy * sz + cx * cz,
            sx * cy,
            cx * sy * cz + sx * sz,
            cx * sy * sz - sx * cz,
            cx * cy};
}
// About the axis n (not normalised here) by angle.
template <typename T> Matrix33Template<T> Matrix33FromAxisRotationAngle(const Vector3Template<T>& n, T angle) {
    T s, c;
    SinCos(angle, s, c);
    const T t = T(1) - c;
    return {t * n.x * n.x + c,       t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y,
            t * n.y * n.x - s * n.z, t * n.y * n.y + c,       t * n.y * n.z + s * n.x,
            t * n.z * n.x + s * n.y, t * n.z * n.y - s * n.x, t * n.z * n.z + c};
}

namespace detail {
template <typename T> Matrix44AffineTemplate<T> AffineFrom3x3(const Matrix33Template<T>& r) {
    return {r.xAxis, r.yAxis, r.zAxis, Vector3Template<T>(T(0), T(0), T(0))};
}
}  // namespace detail
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromXRotationAngle(T angle) {
    return detail::AffineFrom3x3(Matrix33FromXRotationAngle(angle));
}
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromYRotationAngle(T angle) {
    return detail::AffineFrom3x3(Matrix33FromYRotationAngle(angle));
}
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromZRotationAngle(T angle) {
    return detail::AffineFrom3x3(Matrix33FromZRotationAngle(angle));
}
template <typename T>
Matrix44AffineTemplate<T> Matrix44AffineFromAxisRotationAngle(const Vector3Template<T>& axis, T angle) {
    return detail::AffineFrom3x3(Matrix33FromAxisRotationAngle(axis, angle));
}
template <typename T> Matrix44AffineTemplate<T> Matrix44AffineFromEulerXYZ(const Vector3Template<T>& e) {
    return detail::AffineFrom3x3(Matrix33FromEulerXYZ(e));
}

template <typename T> Matrix44Template<T> Matrix44FromTranslation(const Vector3Template<T>& t) {
    Matrix44Template<T> m = GetMatrix44_IdentityTemplate<T>();
    m.wAxis = Vector4Template<T>(t, T(1));
    return m;
}
template <typename T> Matrix44Template<T> Matrix44FromScale(const Vector3Template<T>& s) {
    return {s.x, T(0), T(0), T(0), T(0), s.y, T(0), T(0), T(0), T(0), s.z, T(0), T(0), T(0), T(0), T(1)};
}
template <typename T>
void Matrix44FromScaleTranslation(const Vector3Template<T>& s, const Vector3Template<T>& t, Matrix44Template<T>& out) {
    out = Matrix44FromScale(s);
    out.wAxis = Vector4Template<T>(t, T(1));
}
template <typename T>
Matrix44Template<T> Matrix44FromScaleTranslation(const Vector3Template<T>& s, const Vector3Template<T>& t) {
    Matrix44Template<T> m;
    Matrix44FromScaleTranslation(s, t, m);
    return m;
}
template <typename T> Matrix44Template<T> Matrix44FromXRotationAngle(T angle) {
    return Matrix44Template<T>(Matrix44AffineFromXRotationAngle(angle));
}
template <typename T> Matrix44Template<T> Matrix44FromYRotationAngle(T angle) {
    return Matrix44Template<T>(Matrix44AffineFromYRotationAngle(angle));
}
template <typename T> Matrix44Template<T> Matrix44FromZRotationAngle(T angle) {
    return Matrix44Template<T>(Matrix44AffineFromZRotationAngle(angle));
}
template <typename T> Matrix44Template<T> Matrix44FromAxisRotationAngle(const Vector3Template<T>& axis, T angle) {
    return Matrix44Template<T>(Matrix44AffineFromAxisRotationAngle(axis, angle));
}

// ---- Modifiers of an existing matrix M, each returning a new one.

// translation(t) * M: the translation row gains t in M's own axes.
template <typename T> Matrix44Template<T> Matrix44Translate(const Matrix44Template<T>& m, const Vector3Template<T>& t) {
    Matrix44Template<T> r = m;
    const Vector3Template<T> d = TransformVector(t, m);
    r.wAxis.x += d.x, r.wAxis.y += d.y, r.wAxis.z += d.z;
    return r;
}
// Rx(a) * M
template <typename T> Matrix44Template<T> RotateAroundXAxis(const Matrix44Template<T>& m, T angle) {
    T s, c;
    SinCos(angle, s, c);
    Matrix44Template<T> r = m;
    r.yAxis = m.yAxis * c + m.zAxis * s;
    r.zAxis = m.zAxis * c - m.yAxis * s;
    return r;
}
// Ry(a) * M
template <typename T> Matrix44Template<T> RotateAroundYAxis(const Matrix44Template<T>& m, T angle) {
    T s, c;
    SinCos(angle, s, c);
    Matrix44Template<T> r = m;
    r.xAxis = m.xAxis * c - m.zAxis * s;
    r.zAxis = m.xAxis * s + m.zAxis * c;
    return r;
}
template <typename T> Matrix44AffineTemplate<T> RotateAroundYAxis(const Matrix44AffineTemplate<T>& m, T angle) {
    T s, c;
    SinCos(angle, s, c);
    Matrix44AffineTemplate<T> r = m;
    r.xAxis = m.xAxis * c - m.zAxis * s;
    r.zAxis = m.xAxis * s + m.zAxis * c;
    return r;
}
// The x, y, z components of rows x, y, z scaled by sx, sy, sz; w components and the w row kept.
template <typename T> Matrix44Template<T> ScaleRow(const Matrix44Template<T>& m, T sx, T sy, T sz) {
    Matrix44Template<T> r = m;
    r.xAxis = Vector4Template<T>(m.xAxis.GetXYZ() * sx, m.xAxis.w);
    r.yAxis = Vector4Template<T>(m.yAxis.GetXYZ() * sy, m.yAxis.w);
    r.zAxis = Vector4Template<T>(m.zAxis.GetXYZ() * sz, m.zAxis.w);
    return r;
}

// ---- Euler angles and rotation queries

template <typename T> Vector3Template<T> EulerXYZFromMatrix33(const Matrix33Template<T>& m);
template <typename T> Vector3Template<T> EulerXYZFromMatrix44Affine(const Matrix44AffineTemplate<T>& m) {
    return EulerXYZFromMatrix33(Matrix33Template<T>(m.xAxis, m.yAxis, m.zAxis));
}
// The unit axis of a half-turn, from the row with the largest diagonal element.
template <typename T> Vector3Template<T> QueryRotateDegenerateUnitAxis(const Matrix33Template<T>& m);
template <typename T> Vector3Template<T> QueryRotateDegenerateUnitAxis(const Matrix44AffineTemplate<T>& m) {
    return QueryRotateDegenerateUnitAxis(Matrix33Template<T>(m.xAxis, m.yAxis, m.zAxis));
}
// Axis (zero for no turn), angle in [0, pi] and the point of the axis nearest the origin.
template <typename T>
void QueryRotate(const Matrix44AffineTemplate<T>& m, Vector3Template<T>& axis, T& angle, Vector3Template<T>& centre);
// Rigid blend from a to b; remaining receives the angle still to turn.
template <typename T>
Matrix44AffineTemplate<T> SLerp(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b, T t,
                                T& remaining);

}  // namespace zt::math::fpu
