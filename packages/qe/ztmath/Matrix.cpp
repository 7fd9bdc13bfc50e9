#include "ztmath/Matrix.h"

namespace zt::math::fpu {

namespace {

using V3 = Vector3Template<float>;
using M33 = Matrix33Template<float>;
using Affine = Matrix44AffineTemplate<float>;
using M44 = Matrix44Template<float>;

struct Rows3 {
    float m[3][3];
};
Rows3 ToRows(const M33& a) {
    return {{{a.xAxis.x, a.xAxis.y, a.xAxis.z}, {a.yAxis.x, a.yAxis.y, a.yAxis.z}, {a.zAxis.x, a.zAxis.y, a.zAxis.z}}};
}
M33 FromRows(const float (&m)[3][3]) {
    return {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
}

float Det3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) {
    return m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21 - m00 * m12 * m21 - m01 * m10 * m22 -
           m02 * m11 * m20;
}

// The 3x3 adjugate: element (j, i) is the cofactor of (i, j), indices taken modulo 3.
Rows3 Adjugate(const Rows3& a) {
    Rows3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            r.m[j][i] = a.m[i1][j1] * a.m[i2][j2] - a.m[i2][j1] * a.m[i1][j2];
        }
    }
    return r;
}

struct Rows4 {
    float m[4][4];
};
Rows4 ToRows(const M44& a) {
    const Vector4Template<float>* rows[4] = {&a.xAxis, &a.yAxis, &a.zAxis, &a.wAxis};
    Rows4 r;
    for (int i = 0; i < 4; ++i) {
        r.m[i][0] = rows[i]->x, r.m[i][1] = rows[i]->y, r.m[i][2] = rows[i]->z, r.m[i][3] = rows[i]->w;
    }
    return r;
}

// The determinant of the 3x3 left when row `row` and column `col` are struck out.
float Minor(const Rows4& a, int row, int col) {
    float s[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 4; ++j) {
            if (j != col) s[k++] = a.m[i][j];
        }
    }
    return Det3(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}

float Det4(const Rows4& a) {
    return a.m[0][0] * Minor(a, 0, 0) - a.m[0][1] * Minor(a, 0, 1) + a.m[0][2] * Minor(a, 0, 2) -
           a.m[0][3] * Minor(a, 0, 3);
}

V3 Normalized(const V3& v) { return v * MagnitudeRecip(v); }

}  // namespace

template <typename T> T Determinant(const Matrix33Template<T>& m) {
    return Det3(m.xAxis.x, m.xAxis.y, m.xAxis.z, m.yAxis.x, m.yAxis.y, m.yAxis.z, m.zAxis.x, m.zAxis.y, m.zAxis.z);
}

template <typename T> T Determinant(const Matrix44Template<T>& m) { return Det4(ToRows(m)); }

template <typename T> Matrix33Template<T> Inverse(const Matrix33Template<T>& m, T& determinant) {
    determinant = Determinant(m);
    if (determinant == 0.0f) return GetMatrix33_ZeroTemplate<float>();
    Rows3 r = Adjugate(ToRows(m));
    for (auto& row : r.m) {
        for (float& e : row) e /= determinant;
    }
    return FromRows(r.m);
}

template <typename T> Matrix44AffineTemplate<T> Inverse(const Matrix44AffineTemplate<T>& m, T& determinant) {
    const M33 m3(m.xAxis, m.yAxis, m.zAxis);
    determinant = Determinant(m3);
    // The reciprocal estimate refined by one Newton step: y * (2 - d*y).
    float y = ps::detail::ReciprocalEstimate(determinant);
    y = y * std::fma(-determinant, y, 2.0f);
    Rows3 r = Adjugate(ToRows(m3));
    for (auto& row : r.m) {
        for (float& e : row) e *= y;
    }
    const M33 inv = FromRows(r.m);
    Affine out(inv.xAxis, inv.yAxis, inv.zAxis, V3(0.0f, 0.0f, 0.0f));
    out.wAxis = -TransformVector(m.wAxis, out);
    return out;
}

template <typename T> Matrix44Template<T> Inverse(const Matrix44Template<T>& m, T& determinant) {
    const Rows4 a = ToRows(m);
    determinant = Det4(a);
    if (determinant == 0.0f) return GetMatrix44_ZeroTemplate<float>();
    float r[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float cofactor = ((i + j) % 2 == 0 ? 1.0f : -1.0f) * Minor(a, i, j);
            r[j][i] = cofactor / determinant;
        }
    }
    return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
            r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

template <typename T> Matrix44AffineTemplate<T> OrthoNormalize(const Matrix44AffineTemplate<T>& m) {
    const V3 z = Normalized(m.zAxis);
    const V3 y = Normalized(m.yAxis - z * Dot(z, m.yAxis));
    const V3 x = Normalized(m.xAxis - z * Dot(z, m.xAxis) - y * Dot(y, m.xAxis));
    return {x, y, z, V3(0.0f, 0.0f, 0.0f)};
}

template <typename T> Vector3Template<T> EulerXYZFromMatrix33(const Matrix33Template<T>& m) {
    const float cy = detail::Sqrt(std::fma(m.xAxis.x, m.xAxis.x, m.xAxis.y * m.xAxis.y));
    if (cy > 0.001f) {
        return {detail::Atan2F(m.yAxis.z, m.zAxis.z), detail::Atan2F(-m.xAxis.z, cy),
                detail::Atan2F(m.xAxis.y, m.xAxis.x)};
    }
    // Near y = +-pi/2 the x and z turns share one axis: all of it goes into x.
    return {detail::Atan2F(-m.zAxis.y, m.yAxis.y), detail::Atan2F(-m.xAxis.z, cy), 0.0f};
}

template <typename T> Vector3Template<T> QueryRotateDegenerateUnitAxis(const Matrix33Template<T>& m) {
    const float m00 = m.xAxis.x, m11 = m.yAxis.y, m22 = m.zAxis.z;
    int row;
    if (m00 > m11) row = m00 > m22 ? 0 : 2;
    else row = m11 > m22 ? 1 : 2;
    V3 v;
    if (row == 0) v = {1.0f + m00 - m11 - m22, m.xAxis.y + m.yAxis.x, m.xAxis.z + m.zAxis.x};
    else if (row == 1) v = {m.yAxis.x + m.xAxis.y, 1.0f + m11 - m22 - m00, m.yAxis.z + m.zAxis.y};
    else v = {m.zAxis.x + m.xAxis.z, m.zAxis.y + m.yAxis.z, 1.0f + m22 - m00 - m11};
    return Normalized(v);
}

template <typename T>
void QueryRotate(const Matrix44AffineTemplate<T>& m, Vector3Template<T>& axis, T& angle, Vector3Template<T>& centre) {
    const float c = m.xAxis.x + m.yAxis.y + m.zAxis.z - 1.0f;  // twice the cosine
    const V3 v(m.yAxis.z - m.zAxis.y, m.zAxis.x - m.xAxis.z, m.xAxis.y - m.yAxis.x);  // twice sine times axis
    const float s = Magnitude(v);
    axis = s > 0.0f ? v * (1.0f / s) : V3(0.0f, 0.0f, 0.0f);
    angle = detail::Atan2F(s, c);
    if (s <= 2.938735877e-39f && c <= 0.0f) axis = QueryRotateDegenerateUnitAxis(m);
    const V3 u = Cross(axis, m.wAxis);
    // Without a turn (s = 0, c = 2) the second factor would be 0/0; the centre is then the origin.
    const float along = s > 0.0f ? 0.5f * s / (2.0f - c) : 0.0f;
    centre = Cross(u, axis) * 0.5f + u * along;
}

template <typename T>
Matrix44AffineTemplate<T> SLerp(const Matrix44AffineTemplate<T>& a, const Matrix44AffineTemplate<T>& b, T t, T& remaining) {
    if (t >= 1.0f) {
        remaining = 0.0f;
        return b;
    }
    V3 axis, centre;
    float angle;
    QueryRotate(InverseOrthonormal(a) * b, axis, angle, centre);
    if (t <= 0.0f) {
        remaining = angle;
        return a;
    }
    Affine r;
    if (angle < 0.0349065848f) {  // under 2 degrees: blend the rows, renormalise the axes
        r = {a.xAxis + (b.xAxis - a.xAxis) * t, a.yAxis + (b.yAxis - a.yAxis) * t,
             a.zAxis + (b.zAxis - a.zAxis) * t, a.wAxis + (b.wAxis - a.wAxis) * t};
        r.xAxis = Normalized(r.xAxis);
        r.yAxis = Normalized(r.yAxis);
        r.zAxis = Normalized(r.zAxis);
    } else {
        r = Affine(a.xAxis, a.yAxis, a.zAxis, V3(0.0f, 0.0f, 0.0f));
        r = r * Matrix44AffineFromAxisRotationAngle(axis, angle * t);
        r.wAxis = a.wAxis + (b.wAxis - a.wAxis) * t;
    }
    remaining = angle - angle * t;
    return r;
}

template float Determinant(const M33&);
template float Determinant(const M44&);
template M33 Inverse(const M33&, float&);
template Affine Inverse(const Affine&, float&);
template M44 Inverse(const M44&, float&);
template Affine OrthoNormalize(const Affine&);
template V3 EulerXYZFromMatrix33(const M33&);
template V3 QueryRotateDegenerateUnitAxis(const M33&);
template void QueryRotate(const Affine&, V3&, float&, V3&);
template Affine SLerp(const Affine&, const Affine&, float, float&);

}  // namespace zt::math::fpu
