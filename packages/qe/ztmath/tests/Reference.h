#pragma once
// An independent double-precision reference for the matrix and quaternion checks: plain row-major
// arrays, Gauss-Jordan elimination, and rotations built from first principles.

#include <array>
#include <cmath>
#include <random>

#include "ztmath/Quaternion.h"

namespace ztmath_test {

using D4 = std::array<std::array<double, 4>, 4>;  // row-vector convention, like the library

inline D4 ToD4(const zt::math::fpu::Matrix44Template<float>& m) {
    const zt::math::fpu::Vector4Template<float>* r[4] = {&m.xAxis, &m.yAxis, &m.zAxis, &m.wAxis};
    D4 d;
    for (int i = 0; i < 4; ++i) d[i] = {r[i]->x, r[i]->y, r[i]->z, r[i]->w};
    return d;
}
inline D4 ToD4(const zt::math::fpu::Matrix44AffineTemplate<float>& m) {
    return ToD4(zt::math::fpu::Matrix44Template<float>(m));
}
inline D4 ToD4(const zt::math::fpu::Matrix33Template<float>& m) {
    return ToD4(zt::math::fpu::Matrix44AffineTemplate<float>(m.xAxis, m.yAxis, m.zAxis, {0.0f, 0.0f, 0.0f}));
}

inline D4 Mul(const D4& a, const D4& b) {
    D4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Gauss-Jordan with partial pivoting; returns the determinant (0 when singular).
inline double Invert(const D4& m, D4& inverse, int n = 4) {
    D4 a = m;
    D4 inv{};
    for (int i = 0; i < 4; ++i) inv[i][i] = 1.0;
    double det = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (a[pivot][c] == 0.0) return 0.0;
        if (pivot != c) std::swap(a[pivot], a[c]), std::swap(inv[pivot], inv[c]), det = -det;
        det *= a[c][c];
        const double p = a[c][c];
        for (int j = 0; j < 4; ++j) a[c][j] /= p, inv[c][j] /= p;
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int j = 0; j < 4; ++j) a[r][j] -= f * a[c][j], inv[r][j] -= f * inv[c][j];
        }
    }
    inverse = inv;
    return det;
}

// Largest element difference.
template <typename M> double MaxError(const M& actual, const D4& expected, int rows = 4, int cols = 4) {
    const D4 a = ToD4(actual);
    double e = 0.0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) e = std::max(e, std::fabs(a[i][j] - expected[i][j]));
    return e;
}

// Rotation of v by the unit quaternion q as q*v*conj(q), in double.
inline std::array<double, 3> Rotate(const zt::math::fpu::QuaternionTemplate<float>& qf, const std::array<double, 3>& v) {
    const double x = qf.x, y = qf.y, z = qf.z, w = qf.w;
    // t = 2 * (q.xyz x v); v' = v + w*t + q.xyz x t
    const double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]), tz = 2 * (x * v[1] - y * v[0]);
    return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx)};
}

class Random {
public:
    explicit Random(unsigned seed) : mEngine(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mEngine); }
    zt::math::fpu::Vector3Template<float> Vector(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
    zt::math::fpu::QuaternionTemplate<float> UnitQuaternion() {
        zt::math::fpu::QuaternionTemplate<float> q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        return {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
    }

private:
    std::mt19937 mEngine;
};

}  // namespace ztmath_test
