#include <gtest/gtest.h>

#include <cmath>

#include "Reference.h"
#include "ztmath/Quaternion.h"

namespace {

using namespace zt::math::fpu;
using namespace ztmath_test;
using V3 = Vector3Template<float>;
using Q = QuaternionTemplate<float>;
using M33 = Matrix33Template<float>;
using Affine = Matrix44AffineTemplate<float>;

// Rotations of unit-length vectors by unit quaternions, against double precision.
constexpr double kRotationTolerance = 2e-6;

void ExpectNear(const Q& a, const Q& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
void ExpectNear(const V3& a, const V3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
// q and -q are the same rotation.
void ExpectSameRotation(const Q& a, const Q& b, float tolerance) {
    if (Dot(a, b) < 0.0f) ExpectNear(a, -b, tolerance);
    else ExpectNear(a, b, tolerance);
}

TEST(Quaternions, RotationAndMatrixAgreeWithDoublePrecision) {
    Random r(11);
    for (int i = 0; i < 300; ++i) {
        const Q q = r.UnitQuaternion();
        const V3 v = r.Vector(1.0f);
        const auto expected = Rotate(q, {v.x, v.y, v.z});
        const V3 rotated = TransformVector(v, q);
        EXPECT_NEAR(rotated.x, expected[0], kRotationTolerance);
        EXPECT_NEAR(rotated.y, expected[1], kRotationTolerance);
        EXPECT_NEAR(rotated.z, expected[2], kRotationTolerance);
        // The matrix rows are the images of the axes.
        const M33 m = Matrix33FromQuaternion(q);
        const auto x = Rotate(q, {1, 0, 0});
        EXPECT_NEAR(m.xAxis.y, x[1], kRotationTolerance);
        EXPECT_NEAR(m.xAxis.z, x[2], kRotationTolerance);
        const QuatPosTemplate<float> qp(q, V3(1.0f, 2.0f, 3.0f));
        ExpectNear(TransformPoint(v, qp), rotated + V3(1.0f, 2.0f, 3.0f), 1e-6f);
        ExpectNear(TransformPoint(v, Matrix44AffineFromQuatPos(qp)), TransformPoint(v, qp), 2e-6f);
    }
}

TEST(Quaternions, ProductComposesRotations) {
    Random r(12);
    for (int i = 0; i < 100; ++i) {
        const Q a = r.UnitQuaternion(), b = r.UnitQuaternion();
        const V3 v = r.Vector(1.0f);
        // (a*b) v conj(a*b) = a (b v conj b) conj a
        const auto inner = Rotate(b, {v.x, v.y, v.z});
        const auto expected = Rotate(a, inner);
        const V3 got = TransformVector(v, Mult(a, b));
        EXPECT_NEAR(got.x, expected[0], 4e-6);
        EXPECT_NEAR(got.y, expected[1], 4e-6);
        EXPECT_NEAR(got.z, expected[2], 4e-6);
        ExpectNear(Mult(a, Inverse(a)), Q(0.0f, 0.0f, 0.0f, 1.0f), 2e-7f);
    }
    const Q q(1.0f, 2.0f, 3.0f, 4.0f);
    ExpectNear(Conj(q), Q(-1.0f, -2.0f, -3.0f, 4.0f), 0.0f);
    EXPECT_EQ(Dot(q, q), 30.0f);
    ExpectNear(Inverse(q), Mult(Conj(q), 1.0f / 30.0f), 0.0f);
    ExpectNear(2.0f * q, Q(2.0f, 4.0f, 6.0f, 8.0f), 0.0f);
    ExpectNear(q - q, Q(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    Q s = q;
    s += q;
    s *= 0.5f;
    ExpectNear(s, q, 0.0f);
    ExpectNear(Lerp(q, Q(3.0f, 2.0f, 1.0f, 0.0f), 0.5f), Q(2.0f, 2.0f, 2.0f, 2.0f), 0.0f);
}

// The four branches of the matrix conversion, each checked by converting back.
TEST(Quaternions, FromMatrixCoversEveryBranch) {
    struct Case {
        const char* name;
        M33 m;
        Q expected;
    };
    const float h = 0.70710678f;
    const Case cases[] = {
        {"identity: trace branch", GetMatrix33_IdentityTemplate<float>(), Q(0.0f, 0.0f, 0.0f, 1.0f)},
        {"half-turn about x", M33(1, 0, 0, 0, -1, 0, 0, 0, -1), Q(1.0f, 0.0f, 0.0f, 0.0f)},
        {"half-turn about y", M33(-1, 0, 0, 0, 1, 0, 0, 0, -1), Q(0.0f, 1.0f, 0.0f, 0.0f)},
        {"half-turn about z", M33(-1, 0, 0, 0, -1, 0, 0, 0, 1), Q(0.0f, 0.0f, 1.0f, 0.0f)},
        // m00 = m11 > m22 is a tie: the strict test sends it to the y branch.
        {"half-turn about (1,1,0)", M33(0, 1, 0, 1, 0, 0, 0, 0, -1), Q(h, h, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Q q = QuaternionFromMatrix33(c.m, 0.0f);
        ExpectNear(q, c.expected, 1e-6f);
        EXPECT_TRUE(IsSimilar(Matrix33FromQuaternion(q), c.m, 2e-6f));
    }
    Random r(13);
    for (int i = 0; i < 300; ++i) {
        const Q q = r.UnitQuaternion();
        ExpectSameRotation(QuaternionFromMatrix33(Matrix33FromQuaternion(q), 0.0f), q, 4e-6f);
    }
    Affine a = Matrix44AffineFromQuaternionTranslation(Q(0.0f, 0.0f, 0.0f, 1.0f), V3(5.0f, 6.0f, 7.0f));
    const QuatPosTemplate<float> qp = QuatPosFromMatrix44Affine(a);
    ExpectNear(qp.quat, Q(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_TRUE(qp.pos == V3(5.0f, 6.0f, 7.0f));
    ExpectNear(QuaternionFromMatrix44Affine(a, 0.0f), Q(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
}

TEST(Quaternions, MatrixBuildersShareTheRows) {
    const Q q = QuaternionFromAxisRotationAngle(V3(0.0f, 0.0f, 1.0f), 0.9f);
    const Affine a = Matrix44AffineFromQuaternion(q);
    EXPECT_TRUE(IsSimilar(a, Matrix44AffineFromZRotationAngle(0.9f), 1e-6f));
    EXPECT_TRUE(a.wAxis == V3(0.0f, 0.0f, 0.0f));
    const Affine b(q, V3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(b.wAxis == V3(1.0f, 2.0f, 3.0f));
    const auto m = Matrix44FromQuaternionTranslation(q, V3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m.wAxis.w, 1.0f);
    EXPECT_EQ(m.xAxis.w, 0.0f);
    EXPECT_EQ(Matrix44FromQuatPos(QuatPosTemplate<float>(q, V3(1.0f, 2.0f, 3.0f))).wAxis.z, 3.0f);
}

TEST(Quaternions, AxisAngleAndEuler) {
    const V3 axis(0.0f, 0.6f, 0.8f);
    const Q q = QuaternionFromAxisRotationAngle(axis, 1.2f);
    Q out;
    QuaternionFromAxisAngle(axis, 1.2f, out);
    ExpectNear(out, q, 0.0f);
    V3 backAxis;
    float backAngle;
    AxisAngleFromQuaternion(q, backAxis, backAngle);
    ExpectNear(backAxis, axis, 1e-6f);
    EXPECT_NEAR(backAngle, 1.2f, 1e-6f);
    AxisAngleFromQuaternion(Q(0.0f, 0.0f, 0.0f, 1.0f), backAxis, backAngle);
    EXPECT_TRUE(backAxis == V3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(backAngle, 0.0f);
    AxisAngleFromQuaternion(Q(0.0f, 0.0f, 0.0f, 1.5f), backAxis, backAngle);
    EXPECT_TRUE(std::isnan(backAngle));
    // The axis is used as given, not normalised.
    EXPECT_NEAR(QuaternionFromAxisRotationAngle(V3(0.0f, 0.0f, 2.0f), 1.0f).z, 2.0f * std::sin(0.5), 1e-7);

    const V3 angles[] = {V3(0.3f, -0.2f, 1.1f), V3(-2.0f, 0.4f, 3.0f), V3(0.0f, 1.5f, 0.0f)};
    for (const V3& e : angles) {
        EXPECT_TRUE(IsSimilar(Matrix33FromQuaternion(QuaternionFromEulerXYZ(e)), Matrix33FromEulerXYZ(e), 2e-6f));
    }
}

TEST(Quaternions, NormalizeAndNLerp) {
    ExpectNear(Normalize(Q(0.0f, 0.0f, 3.0f, 4.0f)), Q(0.0f, 0.0f, 0.6f, 0.8f), 1e-7f);
    EXPECT_TRUE(std::isnan(Normalize(Q(0.0f, 0.0f, 0.0f, 0.0f)).w));
    const Q id(0.0f, 0.0f, 0.0f, 1.0f);
    // Blends toward the nearer sign of the second quaternion.
    ExpectNear(NLerp(id, Q(0.0f, 0.0f, -0.7071068f, -0.7071068f), 0.5f), Q(0.0f, 0.0f, 0.38268343f, 0.92387953f),
               1e-6f);
    ExpectNear(NLerp(id, Q(0.0f, 0.0f, 0.7071068f, 0.7071068f), 0.5f), Q(0.0f, 0.0f, 0.38268343f, 0.92387953f),
               1e-6f);
    ExpectNear(NLerp(id, Q(0.0f, 0.0f, 1.0f, 0.0f), 0.0f), id, 1e-7f);
    ExpectNear(NLerp(id, -id, 0.5f), id, 1e-7f);  // the blend toward -b stays at a
    const Q zero(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(std::isnan(NLerp(zero, zero, 0.5f).x));
}

// Callers name the float instantiations explicitly.
TEST(Quaternions, FloatInstantiationsCanBeNamed) {
    const Q id(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(SLerp<float>(id, id, 0.5f).w, 1.0f);
    EXPECT_EQ(NLerp<float>(id, id, 0.5f).w, 1.0f);
    EXPECT_EQ(QuaternionFromMatrix33<float>(GetMatrix33_IdentityTemplate<float>(), 0.0f).w, 1.0f);
    EXPECT_EQ(Clamp<float>(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Lerp<float>(0.0f, 2.0f, 0.5f), 1.0f);
    EXPECT_EQ(Modulo<float>(7.0f, 3.0f), 1.0f);
    EXPECT_TRUE(IsSimilar<float>(V3(1.0f, 1.0f, 1.0f), V3(1.0f, 1.0f, 1.0f), 0.0f));
    EXPECT_FALSE(IsAnyNaN<float>(V3(1.0f, 1.0f, 1.0f)));
}

TEST(Quaternions, SLerp) {
    const Q id(0.0f, 0.0f, 0.0f, 1.0f);
    const Q turn = QuaternionFromAxisRotationAngle(V3(0.0f, 0.0f, 1.0f), 1.0f);
    ExpectNear(SLerp(id, turn, 0.5f), Q(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)), 1e-6f);
    // Within five degrees it is the normalised linear blend, bit for bit.
    const Q near = QuaternionFromAxisRotationAngle(V3(0.0f, 0.0f, 1.0f), 0.0523598776f);  // 3 degrees
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const Q s = SLerp(id, near, t), n = NLerp(id, near, t);
        EXPECT_EQ(s.z, n.z);
        EXPECT_EQ(s.w, n.w);
    }
    // The first quaternion is the one negated, so q to -q is -q throughout.
    const Q q = Normalize(Q(0.1f, 0.2f, 0.3f, 0.9f));
    for (float t : {0.0f, 0.5f, 1.0f}) ExpectNear(SLerp(q, -q, t), -q, 1e-6f);
    // Across a wide angle it keeps unit length and the constant angular speed.
    const Q wide = QuaternionFromAxisRotationAngle(V3(1.0f, 0.0f, 0.0f), 2.5f);
    const Q third = SLerp(id, wide, 1.0f / 3.0f);
    ExpectNear(third, QuaternionFromAxisRotationAngle(V3(1.0f, 0.0f, 0.0f), 2.5f / 3.0f), 1e-6f);
}

}  // namespace
