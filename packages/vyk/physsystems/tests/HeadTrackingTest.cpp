#include <gtest/gtest.h>

#include <cmath>

#include "physsystems/HeadTracking.h"
#include "vykmath/GameMath.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = HeadTracking::Vec3;
using Mat = HeadTracking::Mat;
namespace fpu = zt::math::fpu;

Mat Identity() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

HeadTrackingTuning Plain() {
    HeadTrackingTuning t = DefaultHeadTrackingTuning();
    t.mHeadRotMin = Vec3(-1.0f, -1.0f, -1.0f);
    t.mHeadRotMax = Vec3(1.0f, 1.0f, 1.0f);
    t.mHeadRotFilterGains = {0.3f, 0.0f, 0.0f, 0.0f};
    t.mMaxEulerAcceleration = 0.02f;
    return t;
}

// The head sits at (0, 1.6, 0) in animation space with the animated frame unturned.
Mat Head() {
    Mat head = Identity();
    head.wAxis = Vec3(0.0f, 1.6f, 0.0f);
    return head;
}

TEST(HeadTrackingTest, TheHeadTurnsItsYAxisTowardsATargetHeldEveryStep) {
    HeadTracking tracking(Plain());
    const Vec3 target(0.0f, 3.6f, 1.5f);  // 37 degrees off the head's y axis, about x
    Mat head;
    for (int i = 0; i < 400; ++i) {
        head = Head();
        tracking.SetTarget(target);
        tracking.Update(Identity(), head);
        EXPECT_FALSE(tracking.HasValidTarget()) << "a target lasts one update";
        EXPECT_LE(fpu::Magnitude(tracking.GetEulerRotVel()), 0.2f);
    }
    const Vec3 wanted = Math::NormalizeSafe(target - Head().wAxis);
    EXPECT_LT(Math::AngleBetweenVectors(head.yAxis, wanted), 0.01f);
    EXPECT_EQ(head.wAxis, Head().wAxis) << "the animated position stays";
}

TEST(HeadTrackingTest, TheTurnIsClampedAndItsAccelerationLimited) {
    HeadTrackingTuning t = Plain();
    t.mHeadRotMin = Vec3(-0.2f, -0.2f, -0.2f);
    t.mHeadRotMax = Vec3(0.2f, 0.2f, 0.2f);
    t.mHeadRotFilterGains = {1.0f, 0.0f, 0.0f, 0.0f};
    HeadTracking tracking(t);
    Vec3 lastVel(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 300; ++i) {
        Mat head = Head();
        tracking.SetTarget(Vec3(0.0f, 1.6f, 5.0f));  // straight ahead: 90 degrees about x
        tracking.Update(Identity(), head);
        EXPECT_LE(fpu::Magnitude(tracking.GetEulerRotVel() - lastVel), 0.02f + 1e-6f) << "step " << i;
        lastVel = tracking.GetEulerRotVel();
    }
    EXPECT_NEAR(tracking.GetEulerRot().x, 0.2f, 0.02f);
}

TEST(HeadTrackingTest, ATargetAlongTheHeadsXAxisGivesNoNewTarget) {
    HeadTracking along(Plain()), none(Plain());
    for (HeadTracking* h : {&along, &none})
        for (int i = 0; i < 20; ++i) {
            Mat head = Head();
            h->SetTarget(Vec3(0.0f, 3.6f, 1.5f));
            h->Update(Identity(), head);
        }
    ASSERT_GT(fpu::Magnitude(along.GetEulerRot()), 0.05f);
    for (int i = 0; i < 10; ++i) {
        Mat a = Head(), b = Head();
        along.SetTarget(Vec3(4.0f, 1.6f, 0.0f));
        along.Update(Identity(), a);
        none.Update(Identity(), b);
        EXPECT_EQ(along.GetEulerRot(), none.GetEulerRot()) << "step " << i;
        EXPECT_TRUE(fpu::IsSimilar(a, b, 0.0f));
    }
}

TEST(HeadTrackingTest, WithoutATargetTheRotationEasesBack) {
    HeadTracking tracking(Plain());
    for (int i = 0; i < 60; ++i) {
        Mat head = Head();
        tracking.SetTarget(Vec3(1.0f, 3.6f, 1.5f));
        tracking.Update(Identity(), head);
    }
    const float turned = fpu::Magnitude(tracking.GetEulerRot());
    ASSERT_GT(turned, 0.3f);
    Mat head;
    for (int i = 0; i < 600; ++i) {
        head = Head();
        tracking.Update(Identity(), head);
    }
    EXPECT_LT(fpu::Magnitude(tracking.GetEulerRot()), 0.01f * turned);
    EXPECT_TRUE(fpu::IsSimilar(head, Head(), 0.01f));
    tracking.Reset();
    EXPECT_EQ(tracking.GetEulerRot(), Vec3(0.0f, 0.0f, 0.0f));
}

}  // namespace
