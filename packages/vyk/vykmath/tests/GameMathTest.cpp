#include <gtest/gtest.h>

#include <cmath>

#include "vykmath/BezierLite.h"
#include "vykmath/GameMath.h"
#include "vykmath/Interpolator.h"
#include "vykmath/TwoBoneIK.h"

namespace {

using Math::Vector3;
using Math::Vector4;
namespace fpu = zt::math::fpu;
constexpr float kPi = 3.14159274f;

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GameMath, NormalizeSafe) {
    struct Case {
        Vector3 v, expected;
    };
    const Case cases[] = {{{0.0f, 0.0f, 1e-7f}, {0.0f, 0.0f, 0.0f}},
                          {{0.0f, 0.0f, 2e-6f}, {0.0f, 0.0f, 1.0f}},
                          {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                          {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}}};
    for (const Case& c : cases) ExpectNear(Math::NormalizeSafe(c.v), c.expected, 1e-6f);
    const Vector3 fallback(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(Math::NormalizeSafe(Vector3(0.0f, 0.0f, 1e-7f), fallback) == fallback);
    ExpectNear(Math::NormalizeSafe(Vector3(0.0f, 0.0f, 2e-6f), fallback), Vector3(0.0f, 0.0f, 1.0f), 1e-6f);
}

TEST(GameMath, GuardedAngles) {
    EXPECT_EQ(Math::AngleBetweenVectors(Vector3(0.001f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)), 0.0f);
    EXPECT_NEAR(Math::AngleBetweenVectors(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 2.0f, 0.0f)), kPi / 2, 1e-6f);
    const Vector3 up(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(Math::AngleBetweenVectors(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f), up), kPi / 2, 1e-6f);
    EXPECT_NEAR(Math::AngleBetweenVectors(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), up), 3 * kPi / 2,
                1e-5f);
    EXPECT_EQ(Math::AngleBetweenVectors(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), up), 0.0f);
    // On the plane: the parts along the normal drop out before measuring.
    EXPECT_NEAR(Math::AngleBetweenVectorsOnPlane(Vector3(0.0f, 5.0f, 1.0f), Vector3(1.0f, -3.0f, 0.0f), up), kPi / 2,
                1e-6f);
    EXPECT_EQ(Math::AngleBetweenVectorsOnPlane(Vector3(0.0f, 0.003f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), up), 0.0f);
    // Vectors long enough unprojected but along the normal: the inner guard gives 0.
    EXPECT_EQ(Math::AngleBetweenVectorsOnPlane(Vector3(0.0f, 1.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), up), 0.0f);
}

TEST(GameMath, AngleWrapping) {
    struct Case {
        float a, normalized, minRadian;
    };
    const Case cases[] = {{kPi, -kPi, -kPi}, {3.0f, 3.0f, 3.0f}, {-kPi, -kPi, -kPi}, {0.0f, 0.0f, 0.0f},
                          {4.0f, 4.0f - 6.28318548f, 4.0f - 6.28318548f}, {-4.0f, -4.0f + 6.28318548f, -4.0f + 6.28318548f},
                          {13.0f, 13.0f - 2 * 6.28318548f, 13.0f - 2 * 6.28318548f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(Math::Angle::Normalize(c.a), c.normalized, 2e-6f) << c.a;
        EXPECT_NEAR(Math::MinRadian(c.a), c.minRadian, 2e-6f) << c.a;
    }
    EXPECT_EQ(Math::Angle::Normalize(kPi), -kPi);
    EXPECT_EQ(Math::MinRadian(kPi), -kPi);
    EXPECT_EQ(Math::Angle::AngleNormalization(1.0f), 1.0f);
}

TEST(GameMath, SmoothFselAndInterpolators) {
    struct Case {
        float x, smooth;
    };
    const Case cases[] = {{0.5f, 0.5f}, {2.0f, 2.0f}, {-1.0f, -1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.25f, 0.15625f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Math::Smooth(c.x), c.smooth) << c.x;
    EXPECT_EQ(Math::Fsel(-0.0f, 1.0f, 2.0f), 1.0f);
    EXPECT_EQ(Math::Fsel(std::nanf(""), 1.0f, 2.0f), 2.0f);
    EXPECT_EQ(Math::ToFloat(3.5f), 3.5f);

    const Math::SCurveInterpolator s;
    const Math::IInterpolator& i = s;
    EXPECT_NEAR(i.Interpolate(0.0f, 10.0f, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(i.Interpolate(0.0f, 10.0f, 0.5f), 5.0f, 1e-6f);
    EXPECT_NEAR(i.Interpolate(0.0f, 10.0f, 1.0f), 10.0f, 1e-6f);
    EXPECT_LT(i.Interpolate(0.0f, 10.0f, 0.25f), 2.5f);  // eased in
    EXPECT_EQ(Math::LinearInterpolator().Interpolate(2.0f, 4.0f, 0.25f), 2.5f);
}

TEST(GameMath, LookAtFrames) {
    const Vector3 d(0.0f, 0.0f, 1.0f);
    const Math::Matrix33 m = Math::Matrix33FromLookAt(d);
    ExpectNear(m.xAxis, Vector3(1.0f, 0.0f, 0.0f), 1e-7f);
    ExpectNear(m.yAxis, Vector3(0.0f, 1.0f, 0.0f), 1e-7f);
    EXPECT_TRUE(m.zAxis == d);

    const Vector3 eye(1.0f, 2.0f, 3.0f), target(1.0f, 2.0f, -7.0f), up(0.0f, 1.0f, 0.0f);
    const Math::Matrix44Affine a = Math::Matrix44AffineFromLookAtUpEyePos(target, up, eye);
    ExpectNear(a.zAxis, Vector3(0.0f, 0.0f, -1.0f), 1e-7f);
    ExpectNear(a.xAxis, Vector3(-1.0f, 0.0f, 0.0f), 1e-7f);
    ExpectNear(a.yAxis, up, 1e-7f);
    EXPECT_TRUE(a.wAxis == eye);
    const Math::Matrix44 b = Math::Matrix44FromLookAtUpEyePos(target, up, eye);
    EXPECT_EQ(b.wAxis.w, 1.0f);
    EXPECT_EQ(b.zAxis.w, 0.0f);
    EXPECT_EQ(b.zAxis.z, a.zAxis.z);

    // m * R: the rotation applied after m's own rows.
    const Math::Matrix33 id = fpu::GetMatrix33_IdentityTemplate<float>();
    const Math::Matrix33 r = Math::RotateAroundArbitraryAxis(id, Vector3(0.0f, 0.0f, 1.0f), kPi / 2);
    ExpectNear(r.xAxis, Vector3(0.0f, 1.0f, 0.0f), 1e-7f);
}

TEST(GameMath, EulerFromNormalizedVector) {
    struct Case {
        Vector3 v;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // vertical: not even the roll
        {{1.0f, 0.0f, 0.0f}, {0.0f, kPi / 2, 0.5f}},
        {{0.0f, 0.0f, -1.0f}, {0.0f, -kPi, 0.5f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f}},
        {{-1.0f, 0.0f, 0.0f}, {0.0f, -kPi / 2, 0.5f}},
        {{-0.6f, 0.0f, 0.8f}, {0.0f, std::atan2(-0.6f, 0.8f), 0.5f}},
        {{0.0f, 0.6f, 0.8f}, {std::asin(0.6f), 0.0f, 0.5f}},
    };
    for (const Case& c : cases) ExpectNear(Math::EulerXYZFromNormalizedVector(c.v, 0.5f), c.expected, 2e-6f);
}

Math::Matrix44 StraightCurve() {
    return {Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(1.0f / 3, 1.0f / 3, 0.0f, 1.0f),
            Vector4(2.0f / 3, 2.0f / 3, 0.0f, 1.0f), Vector4(1.0f, 1.0f, 0.0f, 1.0f)};
}

TEST(GameMath, Bezier) {
    Vector4 tangent(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4 p = Math::BezierLite::Evaluate(StraightCurve(), 0.5f, &tangent);
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_NEAR(tangent.x, 1.0f, 1e-6f);
    EXPECT_EQ(tangent.w, 1.0f);
    EXPECT_NEAR(Math::BezierLite::Evaluate(StraightCurve(), 1.0f, nullptr).y, 1.0f, 1e-6f);
    EXPECT_NEAR(Math::BezierLite::EvaluateYatX(StraightCurve(), 0.8f), 0.8f, 0.01f);
    // An ease curve: y = x^3 at the ends; a mid x needs several Newton steps.
    const Math::Matrix44 ease(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(1.0f / 3, 0.0f, 0.0f, 1.0f),
                              Vector4(2.0f / 3, 0.0f, 0.0f, 1.0f), Vector4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_NEAR(Math::BezierLite::EvaluateYatX(ease, 0.9f), 0.9f * 0.9f * 0.9f, 0.03f);
    EXPECT_EQ(Math::bezierBasisMat.xAxis.y, 3.0f);
    EXPECT_EQ(Math::hermiteBasisMat.yAxis.w, -1.0f);
}

// A chain along x: root at the origin, bones of length 1, bent a little toward +y.
struct Chain {
    Vector3 root{0.0f, 0.0f, 0.0f};
    Vector3 mid{0.8f, 0.6f, 0.0f};
    Vector3 end{1.6f, 0.0f, 0.0f};
};

TEST(TwoBoneIK, NoIterationsIsInvalid) {
    const Chain c;
    Vector3 mid(9.0f, 9.0f, 9.0f), target(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 0.0f, 180.0f, false, 0), Math::invalid);
    EXPECT_TRUE(mid == c.mid);
    EXPECT_TRUE(target == c.end);
}

TEST(TwoBoneIK, ShortBoneIsInvalidAndLeavesTheTarget) {
    const Chain c;
    Vector3 mid(9.0f, 9.0f, 9.0f), target(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Math::TwoBoneIKSolve(c.root, c.root, c.end, &mid, &target, 0.0f, 180.0f, false, 3), Math::invalid);
    EXPECT_TRUE(mid == c.root);
    EXPECT_TRUE(target == Vector3(1.0f, 1.0f, 0.0f));
}

TEST(TwoBoneIK, ReachableTargetKeepsBoneLengths) {
    const Chain c;
    const Vector3 goal(1.2f, 0.5f, 0.3f);
    Vector3 mid, target = goal;
    ASSERT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 0.0f, 180.0f, false, 4), Math::reachable);
    EXPECT_TRUE(target == goal);
    EXPECT_NEAR(fpu::Magnitude(mid - c.root), 1.0f, 1e-5f);
    EXPECT_NEAR(fpu::Magnitude(goal - mid), 1.0f, 1e-4f);  // the end bone reaches the target
    // The bend stays on the side the chain was bent to.
    EXPECT_GT(fpu::Dot(mid - c.root, Vector3(0.0f, 1.0f, 0.0f)), 0.0f);
}

TEST(TwoBoneIK, BeyondReachStraightensOrPullsTheTargetIn) {
    const Chain c;
    Vector3 mid, target(3.0f, 0.0f, 0.0f);
    ASSERT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 0.0f, 180.0f, false, 4), Math::unreachable);
    ExpectNear(mid, Vector3(1.0f, 0.0f, 0.0f), 1e-5f);
    ExpectNear(target, Vector3(2.0f, 0.0f, 0.0f), 1e-5f);

    // With a 170-degree limit the target moves to just inside that reach, then solves.
    target = Vector3(3.0f, 0.0f, 0.0f);
    ASSERT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 0.0f, 170.0f, false, 2), Math::reachable);
    const float reach = std::sqrt(2.0f - 2.0f * std::cos(170.0f * 0.0174532924f));
    ExpectNear(target, Vector3(reach - 0.0005f, 0.0f, 0.0f), 1e-5f);
    EXPECT_NEAR(fpu::Magnitude(mid - c.root), 1.0f, 1e-5f);
    EXPECT_NEAR(fpu::Magnitude(target - mid), 1.0f, 1e-3f);

    // One iteration is not enough: the retry has none left.
    target = Vector3(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 0.0f, 170.0f, false, 1), Math::invalid);
    EXPECT_TRUE(target == c.end);
}

// A chain already bent past the limit may keep that bend as its limit for the call.
TEST(TwoBoneIK, CurrentBendCanWidenTheLimit) {
    const Vector3 root(0.0f, 0.0f, 0.0f), mid(1.0f, 0.0f, 0.0f), end(0.5f, 0.8660254f, 0.0f);  // bent 120 degrees
    const Vector3 goal(1.65f, 0.0f, 0.0f);
    Vector3 midOut, target = goal;
    EXPECT_EQ(Math::TwoBoneIKSolve(root, mid, end, &midOut, &target, 0.0f, 100.0f, true, 3), Math::reachable);
    EXPECT_TRUE(target == goal);
    EXPECT_EQ(Math::TwoBoneIKSolve(root, mid, end, &midOut, &target, 0.0f, 100.0f, false, 3), Math::reachable);
    const float reach = std::sqrt(2.0f - 2.0f * std::cos(100.0f * 0.0174532924f));
    EXPECT_NEAR(fpu::Magnitude(target), reach - 0.0005f, 1e-5f);
}

// A straight chain has no bend plane: every attempt fails and the result is the input chain.
TEST(TwoBoneIK, StraightChainRunsOutOfIterationsCleanly) {
    const Vector3 root(0.0f, 0.0f, 0.0f), mid(1.0f, 0.0f, 0.0f), end(2.0f, 0.0f, 0.0f);
    Vector3 midOut, target(1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Math::TwoBoneIKSolve(root, mid, end, &midOut, &target, 0.0f, 180.0f, false, 3), Math::invalid);
    EXPECT_TRUE(midOut == mid);
    EXPECT_TRUE(target == end);
}

TEST(TwoBoneIK, TooCloseTargetMovesOutToTheMinimumAngle) {
    const Chain c;
    Vector3 mid, target(0.1f, 0.0f, 0.0f);
    ASSERT_EQ(Math::TwoBoneIKSolve(c.root, c.mid, c.end, &mid, &target, 60.0f, 180.0f, false, 3), Math::reachable);
    EXPECT_NEAR(fpu::Magnitude(target), 1.0f + 0.0005f, 1e-5f);  // 60 degrees between unit bones: reach 1
}

}  // namespace
