#include <gtest/gtest.h>

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Reckoning.h"
#include "vykmath/GameMath.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = Reckoning::Vec3;
namespace fpu = zt::math::fpu;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg = kPi / 180.0f;
const Vec3 kUp{0.0f, 1.0f, 0.0f};

Vec3 TiltedX(float degrees) { return Vec3(std::sin(degrees * kDeg), std::cos(degrees * kDeg), 0.0f); }
float Angle(const Vec3& a, const Vec3& b) { return Math::AngleBetweenVectors(a, b); }
TuningCurve<8> Flat(float y) { return TuningLine8(0.0f, 1.0f, y, y); }

// Tuning that makes each rule visible on its own: the ground normal filter passes its input
// through, the centre-of-mass direction is the dynamic up vector, no ground or deck share.
ReckoningTuning Plain() {
    ReckoningTuning t = DefaultReckoningTuning();
    t.mGroundNormalFilter = {1.0f, 0.0f, 0.0f, 0.0f};
    t.mComUpBlendGraph = Flat(1.0f);
    t.mGroundBlendBySlopeGraph = Flat(0.0f);
    t.mDeckUpBlendGraph = Flat(0.0f);
    return t;
}

class ReckoningTest : public ::testing::Test {
protected:
    void SetUp() override {
        in.mTimeDelta = 1.0f / 60.0f;
        in.mComToDeck = Vec3(0.0f, 1.0f, 0.0f);  // straight over the deck: the target is the dynamic up
        in.mDeckSpeed = 3.0f;
        in.mAbsBodySpeed = 3.0f;
        in.mNumWheelsInContact = 4;
        in.mBalance = 0.0f;
        in.mStateTimer = 0.0f;
        in.mBodySpin = 0.0f;
        in.mFlippedControlsScalar = 1.0f;
        in.mSkateboardFlipped = false;
        in.mIsGenerallyDoingCoffin = false;
        in.mDeckTransform = fpu::GetMatrix44Affine_IdentityTemplate<float>();
        in.mEffectiveTransform = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    }
    ProcessedPhysIn in;
};

TEST_F(ReckoningTest, OnFlatGroundTheTargetIsTheNormalAndTheFiltersAloneBringUpBack) {
    Reckoning r(&in, Plain());
    for (int i = 0; i < 60; ++i) r.UpdateGroundStates(TiltedX(20.0f), TiltedX(15.0f), Vec3(0, 0, 1));
    const float tilted = Angle(r.GetUpVector(), kUp);
    ASSERT_GT(tilted, 5.0f * kDeg);
    float last = tilted;
    for (int i = 0; i < 240; ++i) {
        r.UpdateGroundStates(kUp, TiltedX(15.0f), Vec3(0, 0, 1));
        EXPECT_EQ(r.GetUpVectorTarget(), kUp) << "step " << i;
        const float now = Angle(r.GetUpVector(), kUp);
        EXPECT_LE(now, last + 1e-4f) << "step " << i;
        last = now;
    }
    EXPECT_LT(last, 0.5f * kDeg);
    EXPECT_NEAR(fpu::Magnitude(r.GetUpVector()), 1.0f, 1e-5f);
}

TEST_F(ReckoningTest, ATargetBetweenUpAndTheGroundIsUsedAndOneOutsideIsReplacedByTheNearer) {
    // Ground tilted 20 degrees about z; the dynamic up chooses where the centre of mass points.
    struct Case {
        const char* name;
        Vec3 dynamicUp;
        Vec3 expected;
    } cases[] = {
        {"between", TiltedX(10.0f), TiltedX(10.0f)},
        {"between, out of the plane", Vec3(std::sin(10 * kDeg), std::cos(10 * kDeg), 0.3f), TiltedX(10.0f)},
        {"past the ground normal", TiltedX(30.0f), TiltedX(20.0f)},
        {"past up, the other way", TiltedX(-10.0f), kUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reckoning r(&in, Plain());
        r.UpdateGroundStates(TiltedX(20.0f), c.dynamicUp, Vec3(0, 0, 1));
        EXPECT_LT(Angle(r.GetUpVectorTarget(), c.expected), 1e-3f);
        EXPECT_TRUE(fpu::IsSimilar(r.GetGroundNormal(), TiltedX(20.0f), 1e-6f));
    }
}

TEST_F(ReckoningTest, TheGroundShareRisesByItsRateAndDecaysWithTooFewWheels) {
    ReckoningTuning t = Plain();
    t.mGroundBlendBySlopeGraph = Flat(0.8f);
    t.mGroundBlendRate = 0.05f;
    t.mGroundBlendMinWheels = 2;
    Reckoning r(&in, t);
    struct Step {
        int wheels;
        int steps;
        float share;  // after those steps
    } steps[] = {
        {3, 4, 0.2f}, {4, 20, 0.8f}, {2, 1, 0.75f}, {1, 5, 0.5f}, {0, 20, 0.0f}, {2, 3, 0.0f},
    };
    for (const Step& s : steps) {
        in.mNumWheelsInContact = s.wheels;
        float last = r.GetGroundBlendValue();
        for (int i = 0; i < s.steps; ++i) {
            r.UpdateGroundStates(TiltedX(20.0f), TiltedX(10.0f), Vec3(0, 0, 1));
            EXPECT_LE(std::fabs(r.GetGroundBlendValue() - last), t.mGroundBlendRate + 1e-6f);
            last = r.GetGroundBlendValue();
        }
        EXPECT_NEAR(r.GetGroundBlendValue(), s.share, 1e-5f) << s.wheels << " wheels";
    }
}

TEST_F(ReckoningTest, InTheAirTheUpVectorTurnsByAtMostTheAngleCapPerStep) {
    ReckoningTuning t = Plain();
    t.mAirUpMaxAngleGraph = Flat(0.05f);
    Reckoning r(&in, t);
    const Vec3 sideways(1.0f, 0.0f, 0.0f);
    int steps = 0;
    while (Angle(r.GetUpVector(), sideways) > 1e-3f && steps < 100) {
        const Vec3 before = r.GetUpVector();
        r.UpdateAirStates(sideways, 1.0f, 0.0f, 0.0f);
        const float turned = Angle(before, r.GetUpVector());
        EXPECT_LE(turned, 0.05f + 1e-4f) << "step " << steps;
        if (Angle(before, sideways) > 0.06f) {
            EXPECT_NEAR(turned, 0.05f, 1e-3f) << "step " << steps;
        }
        EXPECT_EQ(r.GetUpVectorTarget(), r.GetUpVector());
        ++steps;
    }
    EXPECT_EQ(steps, int(std::ceil((kPi / 2.0f) / 0.05f - 1e-3f)));
}

TEST_F(ReckoningTest, AFlipStoppedUpsideDownRequestsTheWipeout) {
    ReckoningTuning t = Plain();
    t.mBodyFlipResponse = 1.0f;  // the flip speed is the input at once
    t.mBodyFlipMaxSpeed = 12.0f;
    struct Case {
        const char* name;
        int flipSteps;    // at 6 rad/s
        float lastInput;  // the flip input after them
        bool wipeout;
    } cases[] = {
        {"stopped upside down", 30, 0.0f, true},   // 3 rad
        {"still flipping upside down", 30, 0.5f, false},
        {"stopped upright", 60, 0.0f, false},      // 6 rad
        {"stopped a quarter round", 10, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reckoning r(&in, t);
        r.UpdateAirStates(kUp, 0.0f, 0.0f, 0.0f);
        r.StartFlipping(false);
        ASSERT_TRUE(r.IsFlipping());
        EXPECT_FALSE(r.DoesRequestBodyFlipWipeout());
        for (int i = 0; i < c.flipSteps; ++i) r.UpdateAirStates(kUp, 0.0f, 0.0f, 6.0f);
        r.UpdateAirStates(kUp, 0.0f, 0.0f, c.lastInput);
        EXPECT_EQ(r.DoesRequestBodyFlipWipeout(), c.wipeout) << "flip angle " << r.GetBodyFlipAngle();
    }
}

TEST_F(ReckoningTest, StartFlippingWhileFlippingChangesNothing) {
    Reckoning r(&in, Plain());
    r.UpdateAirStates(kUp, 0.0f, 0.0f, 0.0f);
    r.StartFlipping(false);
    for (int i = 0; i < 10; ++i) r.UpdateAirStates(kUp, 0.0f, 0.0f, 5.0f);
    const Vec3 axis = r.GetFlipAxis();
    const float angle = r.GetBodyFlipAngle(), speed = r.GetBodyFlipSpeed();
    const auto flip = r.GetFlipTransform();
    ASSERT_NE(angle, 0.0f);
    r.StartFlipping(true);
    EXPECT_EQ(r.GetFlipAxis(), axis);
    EXPECT_EQ(r.GetBodyFlipAngle(), angle);
    EXPECT_EQ(r.GetBodyFlipSpeed(), speed);
    EXPECT_TRUE(fpu::IsSimilar(r.GetFlipTransform(), flip, 0.0f));
    EXPECT_FALSE(r.IsFrontFlipping());
}

TEST_F(ReckoningTest, AFrontFlipTurnsAboutTheNegatedSideAxisAndResettingBakesItIn) {
    Reckoning r(&in, Plain());
    r.UpdateAirStates(kUp, 0.0f, 0.0f, 0.0f);
    const Vec3 side = r.GetTransform().xAxis;
    r.StartFlipping(true);
    EXPECT_LT(Angle(r.GetFlipAxis(), -side), 1e-5f);
    for (int i = 0; i < 200 && r.GetBodyFlipAngle() < kPi / 2.0f; ++i) r.UpdateAirStates(kUp, 0.0f, 0.0f, 6.0f);
    const Vec3 flippedUp = r.GetTransform().yAxis;
    EXPECT_GT(Angle(flippedUp, kUp), 1.0f);
    r.ResetFlipping();
    EXPECT_FALSE(r.IsFlipping());
    EXPECT_EQ(r.GetBodyFlipAngle(), 0.0f);
    EXPECT_LT(Angle(r.GetUpVector(), flippedUp), 1e-4f);
}

TEST_F(ReckoningTest, TheOutputCarriesTheLeanWithTheBoardsSign) {
    Reckoning r(&in, Plain());
    for (int i = 0; i < 5; ++i) r.UpdateGroundStates(TiltedX(20.0f), TiltedX(10.0f), Vec3(0, 0, 1));
    ASSERT_NE(r.GetDynamicLean(), 0.0f);
    for (bool flipped : {false, true}) {
        in.mSkateboardFlipped = flipped;
        PhysOut out;
        r.FillPhysOut(out);
        EXPECT_EQ(out.mSystemReckoning->mTargetLeanAngle, flipped ? r.GetDynamicLean() : -r.GetDynamicLean());
        EXPECT_EQ(out.mSystemReckoning->mUpVector, r.GetUpVector());
        EXPECT_TRUE(fpu::IsSimilar(out.mGround->mGroundTransform, r.GetGroundTransform(), 0.0f));
    }
}

TEST_F(ReckoningTest, InACoffinTheUpVectorNeverLeansBackPastTheBoard) {
    // Ground tilted 20 degrees back (towards -z), the board's z axis along +z.
    const Vec3 back(0.0f, std::cos(20 * kDeg), -std::sin(20 * kDeg));
    for (bool coffin : {false, true}) {
        SCOPED_TRACE(coffin);
        in.mIsGenerallyDoingCoffin = coffin;
        Reckoning r(&in, Plain());
        for (int i = 0; i < 60; ++i) {
            r.UpdateGroundStates(back, back, Vec3(0, 0, 1));
            if (coffin) {
                EXPECT_GE(r.GetUpVector().z, -1e-6f) << "step " << i;
            }
        }
        if (!coffin) {
            EXPECT_LT(r.GetUpVector().z, -0.1f) << "without the coffin it follows the ground";
        }
        EXPECT_NEAR(fpu::Magnitude(r.GetUpVector()), 1.0f, 1e-5f);
    }
}

TEST_F(ReckoningTest, TheAnimationTiltTurnsWithTheBankAndTheBoardsSide) {
    auto tiltAfter = [&](float bankDegrees, bool flipped) {
        in.mSkateboardFlipped = flipped;
        Reckoning r(&in, Plain());
        for (int i = 0; i < 120; ++i) r.UpdateGroundStates(TiltedX(bankDegrees), TiltedX(bankDegrees), Vec3(0, 0, 1));
        EXPECT_EQ(r.GetAnimTilt().y, 0.0f);
        return r.GetAnimTilt().x;
    };
    EXPECT_EQ(tiltAfter(0.0f, false), 0.0f) << "flat ground: no tilt";
    const float banked = tiltAfter(15.0f, false);
    EXPECT_GT(std::fabs(banked), 0.05f);
    EXPECT_NEAR(tiltAfter(-15.0f, false), -banked, 1e-4f) << "the other bank, the other way";
    EXPECT_NEAR(tiltAfter(15.0f, true), -banked, 1e-4f) << "a flipped board reverses it";
}

}  // namespace
