#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ztmath/Vector.h"

namespace {

using namespace zt::math::fpu;
using V2 = Vector2Template<float>;
using V3 = Vector3Template<float>;
using V4 = Vector4Template<float>;
using M3 = Mask3Template<float>;
using MS = MaskScalarTemplate<float>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectEq(const V3& a, const V3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

TEST(Vectors, LayoutIsPlainFloats) {
    static_assert(sizeof(V2) == 8 && sizeof(V3) == 12 && sizeof(V4) == 16);
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    ExpectEq(V3(xyz), V3(1.0f, 2.0f, 3.0f));
    const V4 w(V3(1.0f, 2.0f, 3.0f), 4.0f);
    ExpectEq(w.GetXYZ(), V3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(w.w, 4.0f);
    EXPECT_EQ(V4(5.0f).z, 5.0f);
}

TEST(Vectors, ComponentArithmetic) {
    const V3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.0f);
    ExpectEq(a + b, V3(5.0f, -3.0f, 9.0f));
    ExpectEq(a - b, V3(-3.0f, 7.0f, -3.0f));
    ExpectEq(a * b, V3(4.0f, -10.0f, 18.0f));
    ExpectEq(2.0f * a, V3(2.0f, 4.0f, 6.0f));
    ExpectEq(a + 1.0f, V3(2.0f, 3.0f, 4.0f));
    ExpectEq(-a, Negate(a));
    ExpectEq(Min(a, b), V3(1.0f, -5.0f, 3.0f));
    ExpectEq(Max(a, b), V3(4.0f, 2.0f, 6.0f));
    ExpectEq(Abs(b), V3(4.0f, 5.0f, 6.0f));
    ExpectEq(Reciprocal(V3(2.0f, 4.0f, -0.5f)), V3(0.5f, 0.25f, -2.0f));
    V3 out;
    Mult(a, 3.0f, out);
    ExpectEq(out, V3(3.0f, 6.0f, 9.0f));
    Cross(a, b, out);
    ExpectEq(out, Cross(a, b));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != a);
    V4 c(1.0f, 2.0f, 3.0f, 4.0f);
    c *= 2.0f;
    c /= 4.0f;
    EXPECT_FALSE(c != V4(0.5f, 1.0f, 1.5f, 2.0f));
    V2 d(1.0f, 2.0f);
    d *= V2(3.0f, 4.0f);
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.y, 8.0f);
}

// Division by a scalar multiplies by one rounded reciprocal; division by a vector divides each lane.
TEST(Vectors, DivisionByScalarUsesOneReciprocal) {
    const V3 v(3.0f, 6.0f, 10.0f);
    const float r = 1.0f / 3.0f;
    ExpectEq(v / 3.0f, V3(3.0f * r, 6.0f * r, 10.0f * r));
    ExpectEq(v / V3(3.0f, 3.0f, 3.0f), V3(1.0f, 2.0f, 10.0f / 3.0f));
    EXPECT_NE((v / 3.0f).z, 10.0f / 3.0f);  // the two forms differ in the last bit here
}

TEST(Vectors, CrossIsRightHanded) {
    ExpectEq(Cross(V3(1.0f, 0.0f, 0.0f), V3(0.0f, 1.0f, 0.0f)), V3(0.0f, 0.0f, 1.0f));
    ExpectEq(Cross(V3(0.0f, 1.0f, 0.0f), V3(0.0f, 0.0f, 1.0f)), V3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Cross(V2(1.0f, 0.0f), V2(0.0f, 1.0f)), 1.0f);
    const V4 c = CrossXYZ(V4(1.0f, 0.0f, 0.0f, 7.0f), V4(0.0f, 1.0f, 0.0f, 9.0f));
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 0.0f);
}

// y*y' first, then x*x' fused in, then z*z': chosen values where the order shows in the result.
TEST(Vectors, DotIsFusedInTheFixedOrder) {
    const float e = std::ldexp(1.0f, -13);
    const V3 a(1.0f + e, 1.0f, 1.0f), b(1.0f - e, -1.0f, 0.0f);
    const float expected = std::fma(1.0f + e, 1.0f - e, -1.0f);  // exactly -2^-26
    EXPECT_EQ(Dot(a, b), expected);
    EXPECT_EQ(Dot(a, b), -std::ldexp(1.0f, -26));
    EXPECT_EQ(Dot(V4(1.0f, 2.0f, 3.0f, 4.0f), V4(1.0f, 1.0f, 1.0f, 1.0f)), 10.0f);
    EXPECT_EQ(Dot(V2(1.0f, 2.0f), V2(3.0f, 4.0f)), 11.0f);
}

TEST(Vectors, MagnitudesOfTheZeroVector) {
    const V3 zero(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Magnitude(zero), 0.0f);
    EXPECT_TRUE(std::isnan(MagnitudeRecip(zero)));
    EXPECT_EQ(MagnitudeSquared(V3(1.0f, 2.0f, 2.0f)), 9.0f);
    EXPECT_EQ(Magnitude(V3(1.0f, 2.0f, 2.0f)), 3.0f);
    EXPECT_NEAR(MagnitudeRecip(V4(1.0f, 1.0f, 1.0f, 1.0f)), 0.5f, 1e-7f);
    EXPECT_NEAR(Magnitude(V2(3.0f, 4.0f)), 5.0f, 1e-6f);
}

TEST(Vectors, ValidityAndTolerances) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(IsValid(V3(inf, 0.0f, -inf)));
    EXPECT_FALSE(IsValid(V3(0.0f, kNaN, 0.0f)));
    EXPECT_TRUE(IsAnyNaN(V3(0.0f, 0.0f, kNaN)));
    EXPECT_TRUE(IsZero(V3(0.1f, -0.1f, 0.0f), 0.1f));
    EXPECT_FALSE(IsZero(V3(0.1f, -0.1f, 0.2f), 0.1f));
    EXPECT_TRUE(IsSimilar(V3(1.0f, 2.0f, 3.0f), V3(1.0f, 2.0f, 3.0f), 0.0f));
    EXPECT_FALSE(IsSimilar(V3(1.0f, 2.0f, 3.0f), V3(1.0f, 2.0f, std::nextafter(3.0f, 4.0f)), 0.0f));
    EXPECT_TRUE(IsSimilar(V3(1.0f, 2.0f, 3.0f), V3(1.5f, 1.5f, 3.5f), 0.5f));
}

TEST(Vectors, AngleBetweenVectors) {
    const V3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(AngleBetweenVectors(x, y), kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(AngleBetweenVectors(x, -x), kPi, 1e-6f);
    // Parallel vectors whose normalised dot rounds above 1 still give 0.
    const V3 p(0.3f, 0.7f, 0.1f);
    EXPECT_EQ(AngleBetweenVectors(p, p * 3.0f), 0.0f);
    EXPECT_NEAR(AngleBetweenVectors(x, y, z), kPi / 2.0f, 1e-6f);
    EXPECT_NEAR(AngleBetweenVectors(y, x, z), kTwoPi - kPi / 2.0f, 1e-6f);
}

TEST(Masks, LanesAreDifferencesAndSignRulesHold) {
    const V3 a(1.0f, 2.0f, 3.0f), b(2.0f, 2.0f, 1.0f);
    const M3 ge = CompGreaterEqual(a, b);
    EXPECT_EQ(ge.mX, -1.0f);
    EXPECT_EQ(ge.mY, 0.0f);
    EXPECT_EQ(ge.mZ, 2.0f);
    const M3 le = CompLessEqual(a, b);
    EXPECT_EQ(le.mX, 1.0f);
    EXPECT_EQ(le.mZ, -2.0f);
    ExpectEq(Select(ge, a, b), V3(2.0f, 2.0f, 3.0f));
    ExpectEq(Select(le, a, b), V3(1.0f, 2.0f, 1.0f));

    const M3 n = Not(M3(-0.0f, -1.0f, kNaN));
    EXPECT_EQ(n.mX, -1.0f);  // -0 counts as true
    EXPECT_EQ(n.mY, 1.0f);
    EXPECT_EQ(n.mZ, 1.0f);  // NaN counts as false

    const M3 o = Or(M3(-1.0f, 5.0f, kNaN), M3(3.0f, -2.0f, -4.0f));
    EXPECT_EQ(o.mX, 3.0f);
    EXPECT_EQ(o.mY, 5.0f);
    EXPECT_EQ(o.mZ, -4.0f);

    EXPECT_GE(CompAnyTrue(M3(-1.0f, -2.0f, 0.0f)).mS, 0.0f);
    EXPECT_FALSE(CompAnyTrue(M3(-1.0f, -2.0f, kNaN)).mS >= 0.0f);
    EXPECT_GE(CompAnyTrue(M3(-1.0f, 4.0f, kNaN)).mS, 0.0f);
    ExpectEq(Select(MS(-0.0f), a, b), a);
    ExpectEq(Select(MS(-1.0f), a, b), b);
    EXPECT_EQ(Select(MS(kNaN), 1.0f, 2.0f), 2.0f);
}

TEST(Vectors, ConvertFromVectorUnitTypesIgnoringPadding) {
    zt::math::vpu::Vector3 v(1.0f, 2.0f, 3.0f);
    v.pad = 99.0f;
    ExpectEq(V3(v), V3(1.0f, 2.0f, 3.0f));
    const V4 w{zt::math::vpu::Vector4(1.0f, 2.0f, 3.0f, 4.0f)};
    EXPECT_EQ(w.w, 4.0f);
    const V2 t{zt::math::vpu::Vector2(5.0f, 6.0f)};
    EXPECT_EQ(t.y, 6.0f);
}

}  // namespace
