#include <gtest/gtest.h>

#include <cmath>

#include "Reference.h"
#include "ztmath/Matrix.h"

namespace {

using namespace zt::math::fpu;
using namespace ztmath_test;
using V3 = Vector3Template<float>;
using V4 = Vector4Template<float>;
using M33 = Matrix33Template<float>;
using Affine = Matrix44AffineTemplate<float>;
using M44 = Matrix44Template<float>;

// Products of values in [-2, 2] accumulate a few float roundings: far below this.
constexpr double kProductTolerance = 1e-5;
// Inverses of the well-conditioned matrices below agree with double to this relative error.
constexpr double kInverseTolerance = 2e-5;

M44 RandomM44(Random& r) {
    return {V4(r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2)),
            V4(r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2)),
            V4(r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2)),
            V4(r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2))};
}
Affine RandomAffine(Random& r) { return {r.Vector(2), r.Vector(2), r.Vector(2), r.Vector(2)}; }
// Diagonally dominant, so far from singular.
M44 WellConditioned(Random& r) {
    M44 m = RandomM44(r);
    m.xAxis.x += 6.0f, m.yAxis.y += 6.0f, m.zAxis.z -= 6.0f, m.wAxis.w += 6.0f;
    return m;
}

float At(const V3& v, int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
float At(const V4& v, int j) { return j == 3 ? v.w : At(v.GetXYZ(), j); }

void ExpectNear(const V3& a, const V3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(MatrixProducts, AgreeWithDoublePrecision) {
    Random r(1);
    for (int i = 0; i < 200; ++i) {
        const M44 a = RandomM44(r), b = RandomM44(r);
        EXPECT_LT(MaxError(a * b, Mul(ToD4(a), ToD4(b))), kProductTolerance);
        const Affine p = RandomAffine(r), q = RandomAffine(r);
        EXPECT_LT(MaxError(p * q, Mul(ToD4(p), ToD4(q))), kProductTolerance);
        EXPECT_LT(MaxError(Mult(p, b), Mul(ToD4(p), ToD4(b))), kProductTolerance);
        const M33 c(p.xAxis, p.yAxis, p.zAxis), d(q.xAxis, q.yAxis, q.zAxis);
        EXPECT_LT(MaxError(c * d, Mul(ToD4(c), ToD4(d))), kProductTolerance);

        // A point is the row (x, y, z, 1), a vector the row (x, y, z, 0).
        const V3 v = r.Vector(2);
        const D4 pd = ToD4(p);
        const V3 tp = TransformPoint(v, p), tv = TransformVector(v, p), t33 = Transform(v, c);
        for (int j = 0; j < 3; ++j) {
            const double point = v.x * pd[0][j] + v.y * pd[1][j] + v.z * pd[2][j] + pd[3][j];
            const double vector = point - pd[3][j];
            EXPECT_NEAR(At(tp, j), point, kProductTolerance);
            EXPECT_NEAR(At(tv, j), vector, kProductTolerance);
            EXPECT_NEAR(At(t33, j), vector, kProductTolerance);
        }
        const V4 h(v, r.Uniform(-2, 2));
        const V4 hb = h * b;
        const D4 bd = ToD4(b);
        for (int j = 0; j < 4; ++j) {
            const double e = h.x * bd[0][j] + h.y * bd[1][j] + h.z * bd[2][j] + h.w * bd[3][j];
            EXPECT_NEAR(At(hb, j), e, kProductTolerance);
        }
        const V4 ha = h * p;
        EXPECT_EQ(ha.w, h.w);
        EXPECT_NEAR(ha.x, h.x * pd[0][0] + h.y * pd[1][0] + h.z * pd[2][0] + h.w * pd[3][0], kProductTolerance);
    }
}

// Transforms are fused sums, y term first: values where one rounding less shows in the result.
TEST(MatrixProducts, TransformsAreFusedInTheLibraryOrder) {
    const float e = std::ldexp(1.0f, -13);
    const Affine m(V3(1.0f - e, 0.0f, 0.0f), V3(-1.0f, 0.0f, 0.0f), V3(0.0f, 0.0f, 1.0f), V3(0.0f, 0.0f, 0.0f));
    const V3 v(1.0f + e, 1.0f, 0.0f);
    EXPECT_EQ(TransformVector(v, m).x, -std::ldexp(1.0f, -26));
    EXPECT_EQ(TransformPoint(v, m).x, -std::ldexp(1.0f, -26));
    EXPECT_EQ(TransformVector(v, M44(m)).x, -std::ldexp(1.0f, -26));
    EXPECT_EQ(Transform(v, M33(m.xAxis, m.yAxis, m.zAxis)).x, -std::ldexp(1.0f, -26));
    EXPECT_EQ((V4(v, 0.0f) * M44(m)).x, -std::ldexp(1.0f, -26));
    EXPECT_EQ((Affine(v, V3(0, 0, 0), V3(0, 0, 0), V3(0, 0, 0)) * m).xAxis.x, -std::ldexp(1.0f, -26));
}

TEST(MatrixProducts, ScalarAndSumForms) {
    Random r(2);
    const M44 a = RandomM44(r), b = RandomM44(r);
    const M44 sum = Add(a, b);
    EXPECT_EQ(sum.zAxis.w, a.zAxis.w + b.zAxis.w);
    const Affine p = RandomAffine(r);
    Affine scaled = p;
    scaled *= 2.0f;
    EXPECT_EQ(scaled.wAxis.y, p.wAxis.y * 2.0f);
    EXPECT_EQ((a * 3.0f).xAxis.w, a.xAxis.w * 3.0f);
    Affine q = p;
    q *= GetMatrix44Affine_IdentityTemplate<float>();
    EXPECT_TRUE(q == p);
}

TEST(MatrixInverses, AgreeWithDoublePrecision) {
    Random r(3);
    for (int i = 0; i < 200; ++i) {
        const M44 m = WellConditioned(r);
        D4 expected;
        const double det = Invert(ToD4(m), expected);
        float d = 0.0f;
        const M44 inv = Inverse(m, d);
        EXPECT_NEAR(d, det, std::fabs(det) * 1e-5);
        EXPECT_NEAR(Determinant(m), det, std::fabs(det) * 1e-5);
        EXPECT_LT(MaxError(inv, expected), kInverseTolerance);

        const Affine a(m.xAxis.GetXYZ(), m.yAxis.GetXYZ(), m.zAxis.GetXYZ(), r.Vector(5));
        const double adet = Invert(ToD4(a), expected);
        const Affine ainv = Inverse(a, d);
        EXPECT_NEAR(d, adet, std::fabs(adet) * 1e-5);
        EXPECT_LT(MaxError(ainv, expected), kInverseTolerance * 5);

        const M33 c(a.xAxis, a.yAxis, a.zAxis);
        Invert(ToD4(c), expected, 3);
        EXPECT_LT(MaxError(Inverse(c, d), expected, 3, 3), kInverseTolerance);
        EXPECT_NEAR(Determinant(c), adet, std::fabs(adet) * 1e-5);
    }
}

TEST(MatrixInverses, SingularMatricesGiveTheirFixedResults) {
    M44 m = GetMatrix44_IdentityTemplate<float>();
    m.zAxis = V4(0.0f, 0.0f, 0.0f, 0.0f);
    float d = 1.0f;
    const M44 inv = Inverse(m, d);
    EXPECT_EQ(d, 0.0f);
    EXPECT_LT(MaxError(inv, D4{}), 0.0 + 1e-30);

    const M33 flat(1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 6.0f, 0.0f, 1.0f, 0.0f);
    d = 1.0f;
    const M33 inv33 = Inverse(flat, d);
    EXPECT_EQ(d, 0.0f);
    EXPECT_TRUE(IsSimilar(inv33, GetMatrix33_ZeroTemplate<float>(), 0.0f));

    Affine a = GetMatrix44Affine_IdentityTemplate<float>();
    a.yAxis = V3(0.0f, 0.0f, 0.0f);
    const Affine ainv = Inverse(a, d);
    EXPECT_EQ(d, 0.0f);
    EXPECT_FALSE(std::isfinite(ainv.xAxis.x) && std::isfinite(ainv.yAxis.y) && std::isfinite(ainv.zAxis.z));
}

TEST(MatrixInverses, RigidTransformsInvertExactlyEnough) {
    Random r(4);
    for (int i = 0; i < 50; ++i) {
        Affine m = Matrix44AffineFromEulerXYZ(r.Vector(3));
        m.wAxis = r.Vector(10);
        const Affine back = m * InverseOfMatrixWithOrthonormal3x3(m);
        EXPECT_TRUE(IsSimilar(back, GetMatrix44Affine_IdentityTemplate<float>(), 1e-5f));
        const Affine t = InverseOrthonormal(m);
        EXPECT_TRUE(t.wAxis == V3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(t.xAxis.y, m.yAxis.x);
    }
}

TEST(MatrixBuilders, ElementaryRotationsFollowTheRowConvention) {
    const float a = 0.7f;
    const float s = std::sin(0.7), c = std::cos(0.7);
    const Affine z = Matrix44AffineFromZRotationAngle(a);
    ExpectNear(TransformVector(V3(1.0f, 0.0f, 0.0f), z), V3(c, s, 0.0f), 1e-7f);  // x turns toward y
    const Affine x = Matrix44AffineFromXRotationAngle(a);
    ExpectNear(x.yAxis, V3(0.0f, c, s), 1e-7f);
    const Affine y = Matrix44AffineFromYRotationAngle(a);
    ExpectNear(y.xAxis, V3(c, 0.0f, -s), 1e-7f);
    EXPECT_TRUE(IsSimilar(Matrix44AffineFromAxisRotationAngle(V3(0.0f, 0.0f, 1.0f), a), z, 1e-7f));
    EXPECT_TRUE(IsSimilar(Matrix44AffineFromAxisRotationAngle(V3(1.0f, 0.0f, 0.0f), a), x, 1e-7f));
    EXPECT_TRUE(z.wAxis == V3(0.0f, 0.0f, 0.0f));
    const M33 x33 = Matrix33FromXRotationAngle(a), y33 = Matrix33FromYRotationAngle(a);
    EXPECT_TRUE(IsSimilar(x33, M33(x.xAxis, x.yAxis, x.zAxis), 0.0f));
    EXPECT_TRUE(IsSimilar(y33, M33(y.xAxis, y.yAxis, y.zAxis), 0.0f));

    // Euler (x, y, z) is Rx * Ry * Rz.
    const V3 e(0.3f, -0.2f, 1.1f);
    const Affine euler = Matrix44AffineFromEulerXYZ(e);
    const Affine chain =
        Matrix44AffineFromXRotationAngle(e.x) * Matrix44AffineFromYRotationAngle(e.y) * Matrix44AffineFromZRotationAngle(e.z);
    EXPECT_TRUE(IsSimilar(euler, chain, 1e-6f));
    EXPECT_TRUE(IsSimilar(Matrix33FromEulerXYZ(e), M33(chain.xAxis, chain.yAxis, chain.zAxis), 1e-6f));

    const M44 m44 = Matrix44FromAxisRotationAngle(V3(0.0f, 0.0f, 1.0f), a);
    EXPECT_EQ(m44.wAxis.w, 1.0f);
    EXPECT_EQ(m44.xAxis.w, 0.0f);
    EXPECT_LT(MaxError(Matrix44FromZRotationAngle(a), ToD4(z)), 1e-7);
    EXPECT_LT(MaxError(Matrix44FromXRotationAngle(a), ToD4(x)), 1e-7);
    EXPECT_LT(MaxError(Matrix44FromYRotationAngle(a), ToD4(y)), 1e-7);
}

TEST(MatrixBuilders, TranslationAndScale) {
    const V3 t(1.0f, 2.0f, 3.0f), s(2.0f, 3.0f, 4.0f);
    const Affine a = Matrix44AffineFromTranslation(t);
    ExpectNear(TransformPoint(V3(1.0f, 1.0f, 1.0f), a), V3(2.0f, 3.0f, 4.0f), 0.0f);
    ExpectNear(TransformVector(V3(1.0f, 1.0f, 1.0f), a), V3(1.0f, 1.0f, 1.0f), 0.0f);
    const M44 m = Matrix44FromScaleTranslation(s, t);
    ExpectNear(TransformPoint(V3(1.0f, 1.0f, 1.0f), m), V3(3.0f, 5.0f, 7.0f), 0.0f);
    EXPECT_EQ(m.wAxis.w, 1.0f);
    M44 out;
    Matrix44FromScaleTranslation(s, t, out);
    EXPECT_LT(MaxError(out, ToD4(m)), 1e-30);
    EXPECT_LT(MaxError(Matrix44FromTranslation(t), ToD4(a)), 1e-30);
    EXPECT_EQ(Matrix44FromScale(s).yAxis.y, 3.0f);
    EXPECT_EQ(Matrix44FromScale(s).wAxis.w, 1.0f);
}

TEST(MatrixModifiers, MatchTheProductsTheyStandFor) {
    Random r(5);
    const M44 m = RandomM44(r);
    const V3 t(1.5f, -2.0f, 0.25f);
    // The translation touches x, y, z of the w row only, so the product matches for a fourth column
    // of (0, 0, 0, 1).
    const M44 affine(RandomAffine(r));
    EXPECT_LT(MaxError(Matrix44Translate(affine, t), Mul(ToD4(Matrix44FromTranslation(t)), ToD4(affine))), 1e-5);
    EXPECT_EQ(Matrix44Translate(m, t).wAxis.w, m.wAxis.w);
    EXPECT_LT(MaxError(RotateAroundXAxis(m, 0.4f), Mul(ToD4(Matrix44FromXRotationAngle(0.4f)), ToD4(m))), 1e-5);
    EXPECT_LT(MaxError(RotateAroundYAxis(m, 0.4f), Mul(ToD4(Matrix44FromYRotationAngle(0.4f)), ToD4(m))), 1e-5);
    const Affine a = RandomAffine(r);
    EXPECT_LT(MaxError(RotateAroundYAxis(a, 0.4f), Mul(ToD4(Matrix44AffineFromYRotationAngle(0.4f)), ToD4(a))), 1e-5);
    const M44 scaled = ScaleRow(m, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(scaled.xAxis.y, m.xAxis.y * 2.0f);
    EXPECT_EQ(scaled.zAxis.z, m.zAxis.z * 4.0f);
    EXPECT_EQ(scaled.yAxis.w, m.yAxis.w);
    EXPECT_EQ(scaled.wAxis.x, m.wAxis.x);
}

TEST(MatrixStructure, TransposesColumnsAndConversions) {
    Random r(6);
    const Affine a = RandomAffine(r);
    const Affine t = Transpose(a);
    EXPECT_EQ(t.xAxis.z, a.zAxis.x);
    EXPECT_TRUE(t.wAxis == V3(0.0f, 0.0f, 0.0f));
    const M44 m = RandomM44(r);
    EXPECT_EQ(Transpose(m).xAxis.w, m.wAxis.x);
    const Matrix44AffinePackedTemplate<float> packed(a);
    EXPECT_EQ(packed.xAxis.w, a.wAxis.x);
    EXPECT_EQ(packed.zAxis.y, a.yAxis.z);
    EXPECT_TRUE(Affine(packed) == a);
    EXPECT_TRUE(Affine(M44(a)) == a);
    EXPECT_EQ(M44(a).wAxis.w, 1.0f);
    Affine c = a;
    c.SetYColumn(V4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(c.xAxis.y, 1.0f);
    EXPECT_EQ(c.wAxis.y, 4.0f);
    EXPECT_EQ(c.wAxis.x, a.wAxis.x);
    EXPECT_TRUE(IsValid(a));
    c.zAxis.y = std::nanf("");
    EXPECT_FALSE(IsValid(c));
    EXPECT_FALSE(c == c);
}

TEST(MatrixStructure, OrthoNormalizeKeepsZAndDropsTranslation) {
    const Affine m(V3(1.0f, 0.2f, 0.1f), V3(0.3f, 2.0f, -0.2f), V3(0.0f, 0.5f, 3.0f), V3(4.0f, 5.0f, 6.0f));
    const Affine o = OrthoNormalize(m);
    EXPECT_TRUE(o.wAxis == V3(0.0f, 0.0f, 0.0f));
    ExpectNear(Cross(o.zAxis, m.zAxis), V3(0.0f, 0.0f, 0.0f), 1e-6f);
    EXPECT_GT(Dot(o.zAxis, m.zAxis), 0.0f);
    EXPECT_TRUE(IsSimilar(o * Transpose(o), GetMatrix44Affine_IdentityTemplate<float>(), 2e-6f));
    EXPECT_GT(Dot(Cross(o.xAxis, o.yAxis), o.zAxis), 0.0f);
}

TEST(MatrixTransforms, TransformPointsCountsAndAliasing) {
    const Affine m = Matrix44AffineFromTranslation(V3(1.0f, 0.0f, 0.0f));
    V3 points[3] = {V3(0.0f, 0.0f, 0.0f), V3(1.0f, 1.0f, 1.0f), V3(2.0f, 2.0f, 2.0f)};
    V3 out[3] = {V3(9.0f, 9.0f, 9.0f), V3(9.0f, 9.0f, 9.0f), V3(9.0f, 9.0f, 9.0f)};
    for (int count : {0, -1}) {
        TransformPoints(points, count, m, out);
        EXPECT_TRUE(out[0] == V3(9.0f, 9.0f, 9.0f));
    }
    TransformPoints(points, 3, m, points);
    EXPECT_TRUE(points[2] == V3(3.0f, 2.0f, 2.0f));
    EXPECT_TRUE(points[0] == V3(1.0f, 0.0f, 0.0f));
}

TEST(MatrixEuler, RoundTripAndGimbalLock) {
    const V3 e(0.3f, -0.2f, 1.1f);
    ExpectNear(EulerXYZFromMatrix33(Matrix33FromEulerXYZ(e)), e, 2e-6f);
    ExpectNear(EulerXYZFromMatrix44Affine(Matrix44AffineFromEulerXYZ(e)), e, 2e-6f);
    // At y = pi/2 the x and z turns share an axis: all of it goes into x.
    const V3 locked(0.4f, kPi / 2.0f, 0.3f);
    const M33 m = Matrix33FromEulerXYZ(locked);
    const V3 back = EulerXYZFromMatrix33(m);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_NEAR(back.y, kPi / 2.0f, 1e-3f);
    EXPECT_TRUE(IsSimilar(Matrix33FromEulerXYZ(back), m, 1e-3f));
}

TEST(MatrixQueries, QueryRotate) {
    V3 axis, centre;
    float angle;
    QueryRotate(Matrix44AffineFromTranslation(V3(3.0f, 4.0f, 5.0f)), axis, angle, centre);
    EXPECT_TRUE(axis == V3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(angle, 0.0f);
    ExpectNear(centre, V3(0.0f, 0.0f, 0.0f), 0.0f);

    // An exact half-turn about (1, 1, 0)/sqrt 2: the axis comes from the degenerate path.
    const Affine half(V3(0.0f, 1.0f, 0.0f), V3(1.0f, 0.0f, 0.0f), V3(0.0f, 0.0f, -1.0f), V3(0.0f, 0.0f, 0.0f));
    QueryRotate(half, axis, angle, centre);
    EXPECT_NEAR(std::fabs(axis.x), 0.70710678f, 1e-6f);
    EXPECT_NEAR(axis.x, axis.y, 1e-6f);
    EXPECT_EQ(axis.z, 0.0f);
    EXPECT_NEAR(angle, kPi, 1e-6f);
    ExpectNear(QueryRotateDegenerateUnitAxis(half), axis, 0.0f);

    // A turn about the z axis through (2, 1, 7): its centre is the axis point nearest the origin.
    const V3 through(2.0f, 1.0f, 7.0f);
    const Affine turn = Matrix44AffineFromTranslation(-through) * Matrix44AffineFromZRotationAngle(0.8f) *
                        Matrix44AffineFromTranslation(through);
    QueryRotate(turn, axis, angle, centre);
    ExpectNear(axis, V3(0.0f, 0.0f, 1.0f), 1e-6f);
    EXPECT_NEAR(angle, 0.8f, 1e-6f);
    ExpectNear(centre, V3(2.0f, 1.0f, 0.0f), 2e-5f);

    // The x row is chosen when m00 is strictly the largest.
    const M33 xTurn(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    ExpectNear(QueryRotateDegenerateUnitAxis(xTurn), V3(1.0f, 0.0f, 0.0f), 0.0f);
    const M33 zTurn(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    ExpectNear(QueryRotateDegenerateUnitAxis(zTurn), V3(0.0f, 0.0f, 1.0f), 0.0f);
}

TEST(MatrixSLerp, EndsMiddleAndSmallAngles) {
    const Affine id = GetMatrix44Affine_IdentityTemplate<float>();
    Affine b = Matrix44AffineFromZRotationAngle(1.0f);
    b.wAxis = V3(4.0f, 0.0f, 0.0f);
    float remaining = -1.0f;
    EXPECT_TRUE(SLerp(id, b, 1.0f, remaining) == b);
    EXPECT_EQ(remaining, 0.0f);
    EXPECT_TRUE(SLerp(id, b, 0.0f, remaining) == id);
    EXPECT_NEAR(remaining, 1.0f, 1e-6f);

    Affine expected = Matrix44AffineFromZRotationAngle(0.5f);
    expected.wAxis = V3(2.0f, 0.0f, 0.0f);
    EXPECT_TRUE(IsSimilar(SLerp(id, b, 0.5f, remaining), expected, 1e-6f));
    EXPECT_NEAR(remaining, 0.5f, 1e-6f);

    // Under two degrees the rows are blended linearly and the axes renormalised.
    const float oneDegree = 0.0174532924f;
    Affine c = Matrix44AffineFromZRotationAngle(oneDegree);
    c.wAxis = V3(0.0f, 2.0f, 0.0f);
    const Affine blended = SLerp(id, c, 0.5f, remaining);
    const V3 x = (id.xAxis + c.xAxis) * 0.5f;
    ExpectNear(blended.xAxis, x * (1.0f / std::sqrt(Dot(x, x))), 1e-7f);
    EXPECT_NEAR(Magnitude(blended.yAxis), 1.0f, 1e-7f);
    ExpectNear(blended.wAxis, V3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(remaining, oneDegree * 0.5f, 1e-6f);
}

}  // namespace
