#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <limits>

#include "dizov/tRGBA.h"
#include "ztmath/Simd.h"
#include "ztmath/Quaternion.h"

namespace {

using zt::math::ps::detail::PairedSingle;
namespace ps = zt::math::ps::detail;
namespace vpu = zt::math::vpu;

using Length = simd::Float<1, 0, 0, 0>;
using Time = simd::Float<0, 0, 1, 0>;
using Scalar = simd::Float<0, 0, 0, 0>;
using Position = simd::Float3<1, 0, 0, 0>;
using Velocity = simd::Float3<1, 0, -1, 0>;
using Mass = simd::Float<0, 1, 0, 0>;

template <typename A, typename B> concept Addable = requires(A a, B b) { a + b; };
template <typename A, typename B, typename C> concept MAddable = requires(A a, B b, C c) { simd::MAdd(a, b, c); };
template <typename A> concept HasRSqrt = requires(A a) { simd::RSqrt(a); };

// The dimension rules are compile-time facts; these pin them (the compile-fail test pins an error).
static_assert(Addable<Position, Position>);
static_assert(!Addable<Position, Velocity>);
static_assert(!Addable<Length, Time>);
static_assert(std::same_as<decltype(std::declval<Time>() * std::declval<Velocity>()), Position>);
static_assert(MAddable<Time, Velocity, Position>);   // x + v*dt
static_assert(!MAddable<Time, Position, Position>);
static_assert(std::same_as<decltype(simd::Reciprocal(std::declval<Time>())), simd::Float<0, 0, -1, 0>>);
static_assert(std::same_as<decltype(simd::NormSquared(std::declval<Position>())), simd::Float<2, 0, 0, 0>>);
static_assert(std::same_as<decltype(simd::RSqrt(std::declval<simd::Float<2, 0, 0, 0>>())), simd::Float<-1, 0, 0, 0>>);
static_assert(!HasRSqrt<Length>);  // the root of a length has no dimension here
static_assert(std::same_as<decltype(std::declval<Length>() * std::declval<Mass>()), simd::Float<1, 1, 0, 0>>);

TEST(PairedSingle, Primitives) {
    const PairedSingle a{2.0f, -3.0f}, b{4.0f, 5.0f}, c{1.0f, 1.0f};
    const PairedSingle m = ps::ps_madd(a, b, c), n = ps::ps_nmsub(a, b, c);
    EXPECT_EQ(m.ps0, 9.0f);
    EXPECT_EQ(m.ps1, -14.0f);
    EXPECT_EQ(n.ps0, -7.0f);
    EXPECT_EQ(n.ps1, 16.0f);
    const PairedSingle s = ps::ps_sel({-0.0f, std::nanf("")}, {1.0f, 1.0f}, {2.0f, 2.0f});
    EXPECT_EQ(s.ps0, 1.0f);
    EXPECT_EQ(s.ps1, 2.0f);
    EXPECT_EQ(ps::ps_extract0(a).ps1, 2.0f);
    EXPECT_EQ(ps::ps_neg(a).ps1, 3.0f);
    EXPECT_EQ(ps::ps_rsqrte({0.0f, 4.0f}).ps0, std::numeric_limits<float>::infinity());
    // The fused form keeps the low bits a separate product would round away.
    const float e = std::ldexp(1.0f, -13);
    EXPECT_EQ(ps::ps_madd({1.0f + e, 0.0f}, {1.0f - e, 0.0f}, {-1.0f, 0.0f}).ps0, -std::ldexp(1.0f, -26));
}

TEST(SolverArithmetic, EdgeCases) {
    const simd::Float<2, 0, 0, 0> squared(4.0f, 0.0f);
    const auto r = simd::RSqrtAllValid(squared);
    EXPECT_NEAR(r.m.ps0, 0.5f, 1e-6f);
    EXPECT_EQ(r.m.ps1, 0.0f);
    const auto r2 = simd::RSqrtAllValid(simd::Float<2, 0, 0, 0>(-1.0f, 9.0f));
    EXPECT_EQ(r2.m.ps0, -1.0f);
    EXPECT_NEAR(r2.m.ps1, 1.0f / 3.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(simd::RSqrtAllValid(simd::Float<2, 0, 0, 0>(std::nanf(""), 1.0f)).m.ps0));
    // Plain RSqrt of 0 meets 0 * infinity in its step: the reason RSqrtAllValid exists.
    EXPECT_TRUE(std::isnan(simd::RSqrt(simd::Float<2, 0, 0, 0>(0.0f, 1.0f)).m.ps0));

    const auto clamped = simd::SubtractClampPositive(Length(1.0f, 3.0f), Length(2.0f, 1.0f));
    EXPECT_EQ(clamped.m.ps0, 0.0f);
    EXPECT_EQ(clamped.m.ps1, 2.0f);
    EXPECT_EQ(simd::SubtractClampPositive(Length(std::nanf(""), 0.0f), Length(0.0f, 0.0f)).m.ps0, 0.0f);
    const auto lo = simd::Min(Length(1.0f, 5.0f), Length(2.0f, 5.0f));
    EXPECT_EQ(lo.m.ps0, 1.0f);
    EXPECT_EQ(lo.m.ps1, 5.0f);

    // One step from a 12-bit estimate: relative error about the square of 2^-12.
    const auto inv = simd::Reciprocal(Time(4.0f, 3.0f));
    EXPECT_NEAR(inv.m.ps0, 0.25f, 0.25f * 1e-7f);
    EXPECT_NEAR(inv.m.ps1, 1.0f / 3.0f, 1e-7f);
    const auto rs = simd::RSqrt(simd::Float<2, 0, 0, 0>(2.0f, 100.0f));
    EXPECT_NEAR(rs.m.ps0, 0.70710678f, 1e-6f);
    EXPECT_NEAR(rs.m.ps1, 0.1f, 1e-7f);
}

TEST(SolverArithmetic, VectorsQuaternionsAndMatrices) {
    const Position p({1.0f, 10.0f}, {2.0f, 20.0f}, {3.0f, 30.0f});
    const Velocity v({1.0f, 1.0f}, {0.0f, -1.0f}, {2.0f, 0.0f});
    const Time dt(0.5f, 2.0f);
    const Position next = simd::MAdd(dt, v, p);
    EXPECT_EQ(next.mX.ps0, 1.5f);
    EXPECT_EQ(next.mY.ps1, 18.0f);
    const Position back = simd::NMSub(dt, v, next);
    EXPECT_EQ(back.mZ.ps0, 3.0f);
    EXPECT_EQ((p - p).mX.ps1, 0.0f);
    EXPECT_EQ(simd::Dot(p, p).m.ps0, 14.0f);
    EXPECT_EQ(simd::NormSquared(p).m.ps1, 1400.0f);
    EXPECT_EQ(simd::MAdd(dt, dt, simd::Float<0, 0, 2, 0>(1.0f, 1.0f)).m.ps1, 5.0f);
    EXPECT_EQ(simd::NMSub(dt, dt, simd::Float<0, 0, 2, 0>(1.0f, 1.0f)).m.ps0, 0.75f);

    const simd::Float4Q<0, 0, 0, 0> q({1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 3.0f}, {4.0f, 4.0f});
    EXPECT_EQ(simd::NormSquared(q).m.ps0, 25.0f);
    EXPECT_EQ((Scalar(2.0f, 1.0f) * q).mK.ps0, 8.0f);

    simd::Float33O<0, 0, 0, 0> m;
    const PairedSingle z{0.0f, 0.0f}, o{1.0f, 1.0f};
    // Lane 0 the identity, lane 1 a quarter turn taking x to y (row form: m(r, c)).
    m.mXX = {1.0f, 0.0f}, m.mXY = {0.0f, -1.0f}, m.mXZ = z;
    m.mYX = {0.0f, 1.0f}, m.mYY = {1.0f, 0.0f}, m.mYZ = z;
    m.mZX = z, m.mZY = z, m.mZZ = o;
    const Position mp = m * p;
    EXPECT_EQ(mp.mX.ps0, 1.0f);
    EXPECT_EQ(mp.mX.ps1, -20.0f);
    EXPECT_EQ(mp.mY.ps1, 10.0f);
}

TEST(VectorUnit, TypesAndLanes) {
    static_assert(alignof(vpu::Vector3) == 16 && sizeof(vpu::Matrix44Affine) == 64);
    EXPECT_TRUE(std::signbit(vpu::Max(-0.0f, 0.0f)) == false);
    EXPECT_TRUE(std::signbit(vpu::Min(-0.0f, 0.0f)));
    EXPECT_EQ(vpu::Max(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(vpu::Min(1.0f, 2.0f), 1.0f);

    vpu::Vector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    vpu::VecFloatRef<3>(v).SetFloat(9.0f);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 9.0f);
    const vpu::VecFloatRef<0> x(v);
    const vpu::VecFloatRef<1> y(v);
    EXPECT_EQ((x + y).lane[3], 3.0f);
    EXPECT_EQ((x * y).lane[0], 2.0f);
    EXPECT_EQ((y * 4.0f).lane[2], 8.0f);
    EXPECT_TRUE(x <= 1.0f);
    EXPECT_FALSE(y <= 1.0f);
    vpu::VecFloatRefIndex index(v, 2);
    EXPECT_EQ((index * 2.0f).lane[1], 6.0f);
    v *= 2.0f;
    EXPECT_EQ(v.w, 18.0f);

    EXPECT_EQ(vpu::detail::Sqrt(vpu::VecFloat(16.0f)).lane[2], 4.0f);
    EXPECT_EQ(vpu::detail::Sqrt(vpu::VecFloat(-4.0f)).lane[0], 0.0f);

    vpu::Matrix44 m;
    m.xAxis = vpu::Vector4(1, 2, 3, 4), m.yAxis = vpu::Vector4(5, 6, 7, 8);
    m.zAxis = vpu::Vector4(9, 10, 11, 12), m.wAxis = vpu::Vector4(13, 14, 15, 16);
    const zt::math::fpu::Matrix44Template<float> f(m);
    EXPECT_EQ(f.zAxis.w, 12.0f);
    const vpu::Quaternion vq(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(zt::math::fpu::QuaternionTemplate<float>(vq).w, 1.0f);

    const dizov::tRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    dizov::tRGBA copy = red;
    EXPECT_EQ(copy.x, 1.0f);
    EXPECT_EQ(copy.w, 1.0f);
}

}  // namespace
