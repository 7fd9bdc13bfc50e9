#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ztmath/Scalar.h"

namespace {

using namespace zt::math::fpu;
namespace ps = zt::math::ps::detail;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Values spread over many binades, both sides of powers of two.
std::vector<float> SampleValues() {
    std::vector<float> v;
    for (int e = -40; e <= 40; ++e) {
        for (float m : {1.0f, 1.0001f, 1.2345f, 1.5f, 1.7320508f, 1.9999f}) v.push_back(std::ldexp(m, e));
    }
    return v;
}

TEST(Estimates, CarryTwelveCorrectBitsAndOnlyTwelveFractionBits) {
    for (float x : SampleValues()) {
        const double rsqrt = 1.0 / std::sqrt(static_cast<double>(x));
        const double recip = 1.0 / static_cast<double>(x);
        EXPECT_LT(std::fabs(ps::RSqrtEstimate(x) - rsqrt) / rsqrt, 1.0 / 4096) << x;
        EXPECT_LT(std::fabs(ps::ReciprocalEstimate(x) - recip) / recip, 1.0 / 4096) << x;
        EXPECT_EQ(std::bit_cast<uint32_t>(ps::RSqrtEstimate(x)) & 0x7FFu, 0u) << x;
    }
}

TEST(Estimates, SpecialValues) {
    EXPECT_EQ(ps::RSqrtEstimate(0.0f), kInf);
    EXPECT_EQ(ps::RSqrtEstimate(-0.0f), -kInf);
    EXPECT_EQ(ps::RSqrtEstimate(kInf), 0.0f);
    EXPECT_TRUE(std::isnan(ps::RSqrtEstimate(-1.0f)));
    EXPECT_TRUE(std::isnan(ps::RSqrtEstimate(kNaN)));
    EXPECT_EQ(ps::ReciprocalEstimate(0.0f), kInf);
    EXPECT_EQ(ps::ReciprocalEstimate(-0.0f), -kInf);
    EXPECT_EQ(ps::ReciprocalEstimate(-kInf), -0.0f);
    EXPECT_TRUE(std::signbit(ps::ReciprocalEstimate(-kInf)));
}

// Each Newton step roughly squares the relative error: about 2^-24 after two steps from 12 bits.
TEST(SquareRoots, RefinementReachesTheStatedAccuracy) {
    for (float x : SampleValues()) {
        const double exact = 1.0 / std::sqrt(static_cast<double>(x));
        EXPECT_LT(std::fabs(InvSqrt(x) - exact) / exact, 3e-7) << x;
        EXPECT_LT(std::fabs(InvSqrtFast(x) - exact) / exact, 2e-6) << x;
        EXPECT_LT(std::fabs(detail::Sqrt(x) - std::sqrt(static_cast<double>(x))) / std::sqrt(static_cast<double>(x)),
                  3e-7)
            << x;
    }
}

TEST(SquareRoots, DegenerateInputs) {
    struct Case {
        float x;
        float sqrt;
    };
    const Case cases[] = {{-4.0f, 0.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f}, {-kInf, 0.0f}, {4.0f, 2.0f}, {0.25f, 0.5f}};
    for (const Case& c : cases) {
        EXPECT_EQ(detail::Sqrt(c.x), c.sqrt) << c.x;
        EXPECT_FALSE(std::signbit(detail::Sqrt(c.x))) << c.x;
    }
    EXPECT_TRUE(std::isnan(detail::Sqrt(kNaN)));
    EXPECT_TRUE(std::isnan(InvSqrt(0.0f)));  // the infinite estimate times 0 in the step
    EXPECT_TRUE(std::isnan(InvSqrtFast(0.0f)));
}

TEST(Selects, MinMaxClamp) {
    struct Case {
        float value, low, high, clamped;
    };
    const Case cases[] = {{kNaN, 0.0f, 1.0f, 1.0f}, {2.0f, 0.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 1.0f, 0.0f},
                          {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) EXPECT_EQ(Clamp(c.value, c.low, c.high), c.clamped) << c.value;
    // Ties: Max returns its first operand, Min its second.
    EXPECT_TRUE(std::signbit(Max(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(Min(-0.0f, 0.0f)));
    EXPECT_TRUE(std::isnan(Max(1.0f, kNaN)));
    EXPECT_EQ(Min(1.0f, kNaN), 1.0f);
    EXPECT_EQ(detail::GenericFSel(-0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(detail::GenericFSel(kNaN, 1.0, 2.0), 2.0);
}

enum class eLevel : uint32_t { kLow = 1, kHigh = 0xFFFFFFFFu };

TEST(Selects, IntegerAndEnumMaxCompareSigned) {
    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Max(7u, 0x80000000u), 7u);  // 0x80000000 is negative as a signed value
    EXPECT_EQ(Max(eLevel::kLow, eLevel::kHigh), eLevel::kLow);
    EXPECT_EQ(Abs(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
    EXPECT_EQ(Abs(-5), 5);
    EXPECT_EQ(Abs(-2.5f), 2.5f);
}

TEST(Signs, ZeroAndNaN) {
    struct Case {
        float x, sgn, sgnNonZero;
    };
    const Case cases[] = {{-0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {kNaN, -1.0f, -1.0f},
                          {3.0f, 1.0f, 1.0f},  {-2.0f, -1.0f, -1.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Sgn(c.x), c.sgn) << c.x;
        EXPECT_EQ(SgnNonZero(c.x), c.sgnNonZero) << c.x;
    }
}

TEST(Rounding, Floor) {
    struct Case {
        float x, floor;
    };
    const Case cases[] = {{-0.5f, -1.0f}, {2.0f, 2.0f},      {-2.0f, -2.0f},       {0.3f, 0.0f},
                          {0.5f, 0.0f},   {2.5f, 2.0f},      {-2.5f, -3.0f},       {0.999999f, 0.0f},
                          {-1e-30f, -1.0f}, {8388607.5f, 8388607.0f}, {-8388607.5f, -8388608.0f}, {1e20f, 1e20f}};
    for (const Case& c : cases) EXPECT_EQ(Floor(c.x), c.floor) << c.x;
}

TEST(Rounding, ModuloHasTheSignOfTheDividend) {
    struct Case {
        float a, b, r;
    };
    const Case cases[] = {{-7.0f, 3.0f, -1.0f}, {7.0f, -3.0f, 1.0f}, {7.0f, 3.0f, 1.0f}, {-7.0f, -3.0f, -1.0f},
                          {5.5f, 2.0f, 1.5f}};
    for (const Case& c : cases) EXPECT_EQ(Modulo(c.a, c.b), c.r) << c.a << " " << c.b;
    EXPECT_EQ(detail::TruncToInt32(1e20f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(detail::TruncToInt32(-1e20f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(detail::TruncToInt32(kNaN), std::numeric_limits<int32_t>::min());
}

TEST(Angles, NormalizeAngleIntoMinusPiToPi) {
    struct Case {
        float a, normalized;
        float tolerance;
    };
    const Case cases[] = {{3.0f * kPi / 2.0f, -kPi / 2.0f, 1e-6f}, {-kPi, kPi, 0.0f}, {0.0f, 0.0f, 0.0f},
                          {kPi, kPi, 0.0f}, {7.0f * kPi, kPi, 2e-6f}, {-1e-10f, -1e-10f, 1e-16f},
                          {1.0f, 1.0f, 1e-6f}};
    for (const Case& c : cases) EXPECT_NEAR(NormalizeAngle(c.a), c.normalized, c.tolerance) << c.a;
}

TEST(Tolerances, IsZeroIsInclusiveAndLerpIsUnclamped) {
    EXPECT_TRUE(IsZero(0.5f, 0.5f));
    EXPECT_TRUE(IsZero(-0.5f, 0.5f));
    EXPECT_FALSE(IsZero(0.50001f, 0.5f));
    EXPECT_FALSE(IsZero(kNaN, 1.0f));
    EXPECT_EQ(Lerp(2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_EQ(Lerp(2.0f, 4.0f, 2.0f), 6.0f);
    float s, c;
    SinCos(kPi / 2.0f, s, c);
    EXPECT_EQ(s, 1.0f);
    EXPECT_NEAR(c, 0.0f, 1e-7f);
}

}  // namespace
