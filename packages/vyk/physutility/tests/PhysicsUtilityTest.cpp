#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "packages/vyk/physlowlevel/tests/JungleTestSupport.h"
#include "physutility/OctreeLineQueryBuffer.h"
#include "physutility/PIDFilter.h"
#include "physutility/PhysicsUtility.h"
#include "physutility/PopSmoother.h"
#include "tools/collision/LevelWriter.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Part.h"

namespace {

using namespace Vyk::Physics;
using namespace Vyk::Physics::PhysicsUtility;
using Vec3 = zt::math::fpu::Vector3Template<float>;
using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;

TEST(PIDFilterTest, ProportionalOnlyWithFullSmoothingMovesByTheGainTimesTheError) {
    PIDFilter<float> filter({0.25f, 0.0f, 0.0f, 1.0f}, 2.0f);
    float value = 2.0f;
    for (float target : {10.0f, 10.0f, -4.0f, 0.0f}) {
        const float before = value, error = target - value;
        value = filter.Update(target);
        EXPECT_FLOAT_EQ(value, before + 0.25f * error);
        EXPECT_FLOAT_EQ(filter.mIntegral, error) << "k = 1 keeps only this step's error";
    }
    PIDFilter<float> p({0.25f, 0.0f, 0.0f, 1.0f}, 2.0f);
    EXPECT_FLOAT_EQ(p.Update(10.0f), 4.0f);
    EXPECT_FLOAT_EQ(p.Update(10.0f), 5.5f);
    EXPECT_FLOAT_EQ(p.Update(-4.0f), 3.125f);
}

TEST(PIDFilterTest, WithoutSmoothingTheIntegralAndDerivativeInputNeverChange) {
    PIDFilter<float> p({0.5f, 2.0f, 3.0f, 0.0f}, 1.0f);
    EXPECT_FLOAT_EQ(p.Update(5.0f), 1.0f + 0.5f * 4.0f);                // no change yet to damp
    EXPECT_FLOAT_EQ(p.Update(5.0f), 3.0f + 0.5f * 2.0f - 3.0f * 2.0f);  // minus 3 x the last change of 2
    EXPECT_EQ(p.mIntegral, 0.0f);
    EXPECT_EQ(p.mDerivativeInput, 0.0f);
}

TEST(PIDFilterTest, AfterResetTheDerivativeTermStillUsesTheOldInput) {
    PIDFilter<float> filter({0.0f, 0.0f, 1.0f, 0.5f}, 0.0f);
    filter.Update(4.0f);  // derivative input 2, value 2
    ASSERT_FLOAT_EQ(filter.mDerivativeInput, 2.0f);
    filter.Reset(0.0f);
    EXPECT_EQ(filter.mVal, 0.0f);
    EXPECT_EQ(filter.mIntegral, 0.0f);
    EXPECT_EQ(filter.mDerivative, 0.0f);
    EXPECT_EQ(filter.mLastTarget, 4.0f) << "kept";
    // Same target: the input decays to 1 and the filter moves by it, from the old 2.
    EXPECT_FLOAT_EQ(filter.Update(4.0f), 1.0f);
}

TEST(PIDFilterTest, TheVectorFormFiltersEachComponentWithTheSameGains) {
    PIDFilter<Vec3> filter({0.5f, 0.0f, 0.0f, 1.0f}, Vec3(0, 0, 0));
    const Vec3 v = filter.Update(Vec3(2, -4, 8));
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    EXPECT_FLOAT_EQ(v.z, 4.0f);
}

TEST(PopSmootherTest, APopFollowsTheExtrapolatedMotionThenTheGapShrinksByFivePercent) {
    PopSmoother<float> smoother(0.0f, 0.95f);
    smoother.Reset(0.0f);
    EXPECT_FLOAT_EQ(smoother.Update(0.1f, false), 0.1f);
    EXPECT_FLOAT_EQ(smoother.Update(0.2f, false), 0.2f);
    // A step of 1: the output would have gone on to 0.3; the gap to 1.3 is hidden.
    float gap = (0.3f - 1.3f) * 0.95f;
    EXPECT_FLOAT_EQ(smoother.Update(1.3f, true), 1.3f + gap);
    for (int i = 0; i < 20; ++i) {
        gap *= 0.95f;
        EXPECT_NEAR(smoother.Update(1.3f, false), 1.3f + gap, 1e-6f);
    }
    smoother.Reset(5.0f);
    EXPECT_FLOAT_EQ(smoother.Update(5.0f, true), 5.0f) << "after a reset nothing moves";
}

TEST(ClampTest, VectorHelpers) {
    const Vec3 zero(0, 0, 0), v(3, 4, 0);
    EXPECT_EQ(ClampVectorWithinMaxLength(zero, 1.0f), zero);
    const Vec3 c = ClampVectorWithinMaxLength(v, 2.5f);
    EXPECT_FLOAT_EQ(c.x, 1.5f);
    EXPECT_FLOAT_EQ(c.y, 2.0f);
    EXPECT_EQ(ClampVectorWithinMaxLength(v, 9.0f), v);
    EXPECT_EQ(ClampVectorAWithinRangeOfVectorB(v, Vec3(3, 3, 0), 1.0f), v) << "within the range, inclusive";
    const Vec3 r = ClampVectorAWithinRangeOfVectorB(Vec3(10, 0, 0), Vec3(0, 0, 0), 4.0f);
    EXPECT_FLOAT_EQ(r.x, 4.0f);

    const Vec3 d(1, 0, 0);
    EXPECT_EQ(ClampVectorWithinAngleRange(Vec3(-2, 0, 0), d, 0.5f), Vec3(-2, 0, 0)) << "opposite: no axis";
    EXPECT_EQ(ClampVectorWithinAngleRange(Vec3(2, 0.5f, 0), d, 1.0f), Vec3(2, 0.5f, 0)) << "inside the angle";
    const Vec3 a = ClampVectorWithinAngleRange(Vec3(0, 2, 0), d, 0.5f);
    EXPECT_NEAR(a.x, 2.0f * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(a.y, 2.0f * std::sin(0.5f), 1e-5f) << "towards v";
    EXPECT_NEAR(a.z, 0.0f, 1e-6f);
}

TEST(InterpolateTest, HalfwayTurnsHalfAndMovesHalf) {
    const Affine a = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    Affine b(0, 1, 0, -1, 0, 0, 0, 0, 1, 4, 2, 0);  // a quarter turn about z
    const Affine m = InterpolateMatrix44Affine(a, b, 0.5f);
    EXPECT_NEAR(m.xAxis.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(m.xAxis.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(m.wAxis.x, 2.0f);
    EXPECT_FLOAT_EQ(m.wAxis.y, 1.0f);
}

TEST(InitializeCapsuleTest, TheThirdAxisRunsAlongTheSegment) {
    alignas(16) unsigned char memory[sizeof(zt::collision::Volume)];
    zt::collision::Volume* v = InitializeCapsule(memory, Vec3(1, 0, 0), Vec3(3, 0, 0), 0.25f);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Type(), zt::collision::VOLUMETYPECAPSULE);
    EXPECT_FLOAT_EQ(float(v->radius), 0.25f);
    EXPECT_FLOAT_EQ(float(v->capsuleData.hh), 1.0f);
    EXPECT_EQ(v->GetRow(2), Vec3(1, 0, 0));
    EXPECT_EQ(v->GetRow(0), Vec3(0, 1, 0));
    EXPECT_EQ(v->GetRow(1), Vec3(0, 0, 1));
    EXPECT_EQ(v->GetRow(3), Vec3(2, 0, 0));

    zt::collision::Volume* z = InitializeCapsule(memory, Vec3(0, 0, -1), Vec3(0, 0, 2), 0.1f);
    EXPECT_EQ(z->GetRow(0), Vec3(1, 0, 0)) << "along z the rotation stays as initialised";
    EXPECT_EQ(z->GetRow(2), Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(float(z->capsuleData.hh), 1.5f);
    EXPECT_EQ(z->GetRow(3), Vec3(0, 0, 0.5f));
}

TEST(InertiaTest, AdjustersScaleOrEvenOutTheInverseInertia) {
    zt::physics::PartDefinition part{};
    part.m_inertia.mInvTens = Vec3(1, 2, 6);
    DebugMultiplyInertiaTensor(part, 2.0f);
    EXPECT_EQ(part.m_inertia.mInvTens, Vec3(0.5f, 1, 3));
    DebugMultiplyInertiaTensor2(part, 1.5f);
    EXPECT_EQ(part.m_inertia.mInvTens, Vec3(1, 1, 1));
}

TEST(DebugObjectTest, ShapesSetTheirType) {
    PhysicsDebugObject o;
    EXPECT_EQ(o.mType, NOTHING);
    EXPECT_EQ(o.mCol.x, 1.0f);
    o.SetCapsule(0.5f, 0.2f);
    EXPECT_EQ(o.mType, CAPSULE);
    EXPECT_EQ(o.mHalfLength, 0.5f);
    EXPECT_EQ(o.mRadius, 0.2f);
    o.SetTriangle(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), 0.05f);
    EXPECT_EQ(o.mType, TRIANGLE);
    EXPECT_EQ(o.mP2, Vec3(0, 1, 0));
}

TEST(OctreeLineQueryBufferTest, SlotsPointAtTheirOwnTransforms) {
    OctreeLineQueryBuffer buffer;
    for (int i = 0; i < OctreeLineQueryBuffer::kNumSlots; ++i) {
        EXPECT_EQ(buffer.mVolumes[i], nullptr);
        EXPECT_EQ(buffer.mTransformsPtr[i], &buffer.mTransforms[i]);
    }
}

TEST(LineWorldCollisionTestTest, HitsTheLevelsWallAndMissesOverIt) {
    auto jungle = jungletest::MakeJungle();
    jungletest::LevelGround ground;
    ASSERT_TRUE(ground.Add(*jungle));
    CollTestResult result;
    EXPECT_FALSE(result.mHit);
    ASSERT_TRUE(LineWorldCollisionTest(Vec3(0, 1, 0), Vec3(6, 1, 0), *jungle, &result));
    EXPECT_TRUE(result.mHit);
    EXPECT_NEAR(result.mPosition.x, 4.0f, 1e-4f);
    EXPECT_NEAR(result.mLineParam, 4.0f / 6.0f, 1e-4f);
    EXPECT_NEAR(result.mNormal.x, -1.0f, 1e-4f);
    EXPECT_EQ(result.mSurfaceID, corvalo::tools::collision::kLevelWallSurface);
    EXPECT_FALSE(LineWorldCollisionTest(Vec3(0, 3, 0), Vec3(1, 3, 0), *jungle, &result));
    EXPECT_FALSE(result.mHit);
}

}  // namespace
