#pragma once
// The rigid-body solver's two-lane arithmetic. Every type carries the exponents of length, mass,
// time and a fourth base quantity (0 in every use), so a dimension error, such as adding a velocity
// to a position, does not compile. The tags cost nothing at run time.

#include "ztmath/PairedSingle.h"

namespace simd {

using zt::math::ps::detail::PairedSingle;

template <int L, int M, int T, int A> struct Float {  // a scalar quantity, two lanes
    Float() = default;
    explicit Float(PairedSingle v) : m(v) {}
    Float(float lane0, float lane1) : m{lane0, lane1} {}
    PairedSingle m;
};

template <int L, int M, int T, int A> struct Float3 {  // two 3-vectors side by side
    Float3() = default;
    Float3(PairedSingle x, PairedSingle y, PairedSingle z) : mX(x), mY(y), mZ(z) {}
    PairedSingle mX, mY, mZ;
};

template <int L, int M, int T, int A> struct Float4Q {  // two quaternions side by side
    Float4Q() = default;
    Float4Q(PairedSingle r, PairedSingle i, PairedSingle j, PairedSingle k) : mR(r), mI(i), mJ(j), mK(k) {}
    PairedSingle mR, mI, mJ, mK;
};

template <int L, int M, int T, int A> struct Float33O {  // two orientation matrices; mRowColumn
    PairedSingle mXX, mXY, mXZ, mYX, mYY, mYZ, mZX, mZY, mZZ;
};

namespace detail {
using namespace zt::math::ps::detail;
}  // namespace detail

// Sums and differences need equal exponents.
template <int L, int M, int T, int A> Float<L, M, T, A> operator+(const Float<L, M, T, A>& a, const Float<L, M, T, A>& b) {
    return Float<L, M, T, A>(detail::ps_add(a.m, b.m));
}
template <int L, int M, int T, int A> Float<L, M, T, A> operator-(const Float<L, M, T, A>& a, const Float<L, M, T, A>& b) {
    return Float<L, M, T, A>(detail::ps_sub(a.m, b.m));
}
template <int L, int M, int T, int A>
Float3<L, M, T, A> operator+(const Float3<L, M, T, A>& a, const Float3<L, M, T, A>& b) {
    return {detail::ps_add(a.mX, b.mX), detail::ps_add(a.mY, b.mY), detail::ps_add(a.mZ, b.mZ)};
}
template <int L, int M, int T, int A>
Float3<L, M, T, A> operator-(const Float3<L, M, T, A>& a, const Float3<L, M, T, A>& b) {
    return {detail::ps_sub(a.mX, b.mX), detail::ps_sub(a.mY, b.mY), detail::ps_sub(a.mZ, b.mZ)};
}

// Products add the exponents.
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2>
Float<L1 + L2, M1 + M2, T1 + T2, A1 + A2> operator*(const Float<L1, M1, T1, A1>& a, const Float<L2, M2, T2, A2>& b) {
    return Float<L1 + L2, M1 + M2, T1 + T2, A1 + A2>(detail::ps_mul(a.m, b.m));
}
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2>
Float3<L1 + L2, M1 + M2, T1 + T2, A1 + A2> operator*(const Float<L1, M1, T1, A1>& s, const Float3<L2, M2, T2, A2>& v) {
    return {detail::ps_mul(s.m, v.mX), detail::ps_mul(s.m, v.mY), detail::ps_mul(s.m, v.mZ)};
}
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2>
Float4Q<L1 + L2, M1 + M2, T1 + T2, A1 + A2> operator*(const Float<L1, M1, T1, A1>& s, const Float4Q<L2, M2, T2, A2>& q) {
    return {detail::ps_mul(s.m, q.mR), detail::ps_mul(s.m, q.mI), detail::ps_mul(s.m, q.mJ), detail::ps_mul(s.m, q.mK)};
}
// Row r of the result: m(r,X)*v.mX + m(r,Y)*v.mY + m(r,Z)*v.mZ, X term first, fused.
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2>
Float3<L1 + L2, M1 + M2, T1 + T2, A1 + A2> operator*(const Float33O<L1, M1, T1, A1>& m, const Float3<L2, M2, T2, A2>& v) {
    auto row = [&v](PairedSingle x, PairedSingle y, PairedSingle z) {
        return detail::ps_madd(z, v.mZ, detail::ps_madd(y, v.mY, detail::ps_mul(x, v.mX)));
    };
    return {row(m.mXX, m.mXY, m.mXZ), row(m.mYX, m.mYY, m.mYZ), row(m.mZX, m.mZY, m.mZZ)};
}

// a*b + c and c - a*b: a*b and c must have the same exponents.
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2, int L3, int M3, int T3, int A3>
    requires(L1 + L2 == L3 && M1 + M2 == M3 && T1 + T2 == T3 && A1 + A2 == A3)
Float<L3, M3, T3, A3> MAdd(const Float<L1, M1, T1, A1>& a, const Float<L2, M2, T2, A2>& b, const Float<L3, M3, T3, A3>& c) {
    return Float<L3, M3, T3, A3>(detail::ps_madd(a.m, b.m, c.m));
}
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2, int L3, int M3, int T3, int A3>
    requires(L1 + L2 == L3 && M1 + M2 == M3 && T1 + T2 == T3 && A1 + A2 == A3)
Float3<L3, M3, T3, A3> MAdd(const Float<L1, M1, T1, A1>& a, const Float3<L2, M2, T2, A2>& b, const Float3<L3, M3, T3, A3>& c) {
    return {detail::ps_madd(a.m, b.mX, c.mX), detail::ps_madd(a.m, b.mY, c.mY), detail::ps_madd(a.m, b.mZ, c.mZ)};
}
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2, int L3, int M3, int T3, int A3>
    requires(L1 + L2 == L3 && M1 + M2 == M3 && T1 + T2 == T3 && A1 + A2 == A3)
Float<L3, M3, T3, A3> NMSub(const Float<L1, M1, T1, A1>& a, const Float<L2, M2, T2, A2>& b, const Float<L3, M3, T3, A3>& c) {
    return Float<L3, M3, T3, A3>(detail::ps_nmsub(a.m, b.m, c.m));
}
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2, int L3, int M3, int T3, int A3>
    requires(L1 + L2 == L3 && M1 + M2 == M3 && T1 + T2 == T3 && A1 + A2 == A3)
Float3<L3, M3, T3, A3> NMSub(const Float<L1, M1, T1, A1>& a, const Float3<L2, M2, T2, A2>& b, const Float3<L3, M3, T3, A3>& c) {
    return {detail::ps_nmsub(a.m, b.mX, c.mX), detail::ps_nmsub(a.m, b.mY, c.mY), detail::ps_nmsub(a.m, b.mZ, c.mZ)};
}

// mX*mX' + mY*mY' + mZ*mZ', X first.
template <int L1, int M1, int T1, int A1, int L2, int M2, int T2, int A2>
Float<L1 + L2, M1 + M2, T1 + T2, A1 + A2> Dot(const Float3<L1, M1, T1, A1>& a, const Float3<L2, M2, T2, A2>& b) {
    return Float<L1 + L2, M1 + M2, T1 + T2, A1 + A2>(
        detail::ps_madd(a.mZ, b.mZ, detail::ps_madd(a.mY, b.mY, detail::ps_mul(a.mX, b.mX))));
}
template <int L, int M, int T, int A> Float<2 * L, 2 * M, 2 * T, 2 * A> NormSquared(const Float3<L, M, T, A>& v) {
    return Dot(v, v);
}
template <int L, int M, int T, int A> Float<2 * L, 2 * M, 2 * T, 2 * A> NormSquared(const Float4Q<L, M, T, A>& q) {
    return Float<2 * L, 2 * M, 2 * T, 2 * A>(detail::ps_madd(
        q.mK, q.mK, detail::ps_madd(q.mJ, q.mJ, detail::ps_madd(q.mI, q.mI, detail::ps_mul(q.mR, q.mR)))));
}

// b where a - b >= 0, else a.
template <int L, int M, int T, int A> Float<L, M, T, A> Min(const Float<L, M, T, A>& a, const Float<L, M, T, A>& b) {
    return Float<L, M, T, A>(detail::ps_sel(detail::ps_sub(a.m, b.m), b.m, a.m));
}
// a - b where that is >= 0, else 0 (NaN gives 0).
template <int L, int M, int T, int A>
Float<L, M, T, A> SubtractClampPositive(const Float<L, M, T, A>& a, const Float<L, M, T, A>& b) {
    const PairedSingle d = detail::ps_sub(a.m, b.m);
    return Float<L, M, T, A>(detail::ps_sel(d, d, detail::ps_splat(0.0f)));
}

// The reciprocal estimate and one step: y0 * (2 - x*y0).
template <int L, int M, int T, int A> Float<-L, -M, -T, -A> Reciprocal(const Float<L, M, T, A>& x) {
    const PairedSingle y0 = detail::ps_res(x.m);
    return Float<-L, -M, -T, -A>(detail::ps_mul(y0, detail::ps_nmsub(x.m, y0, detail::ps_splat(2.0f))));
}

// The square-root estimate and one step, evaluated as t = y0/2, u = x*y0, e = 1/2 - t*u, y = y0*e + y0.
template <int L, int M, int T, int A>
    requires(L % 2 == 0 && M % 2 == 0 && T % 2 == 0 && A % 2 == 0)
Float<-L / 2, -M / 2, -T / 2, -A / 2> RSqrt(const Float<L, M, T, A>& x) {
    const PairedSingle half = detail::ps_splat(0.5f);
    const PairedSingle y0 = detail::ps_rsqrte(x.m);
    const PairedSingle t = detail::ps_mul(half, y0);
    const PairedSingle u = detail::ps_mul(x.m, y0);
    const PairedSingle e = detail::ps_nmsub(t, u, half);
    return Float<-L / 2, -M / 2, -T / 2, -A / 2>(detail::ps_madd(y0, e, y0));
}
// As RSqrt, but lanes where x <= 0 (-0 included) hold x itself, so 0 gives 0; NaN stays NaN.
template <int L, int M, int T, int A>
    requires(L % 2 == 0 && M % 2 == 0 && T % 2 == 0 && A % 2 == 0)
Float<-L / 2, -M / 2, -T / 2, -A / 2> RSqrtAllValid(const Float<L, M, T, A>& x) {
    const auto y = RSqrt(x);
    return Float<-L / 2, -M / 2, -T / 2, -A / 2>(detail::ps_sel(detail::ps_neg(x.m), x.m, y.m));
}

}  // namespace simd
