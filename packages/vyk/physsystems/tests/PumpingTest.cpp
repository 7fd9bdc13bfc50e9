#include <gtest/gtest.h>

#include <cmath>

#include "physout/PhysOut.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Pumping.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = Pumping::Vec3;

constexpr float kH = 1.0f / 60.0f;
const Vec3 kUp{0.0f, 1.0f, 0.0f};

TuningCurve<8> Flat(float y) { return TuningLine8(0.0f, 1.0f, y, y); }

// Every graph 1, so the rules show without the curves.
PumpingTuning Plain() {
    PumpingTuning t = DefaultPumpingTuning();
    t.mPumpEffectDamping = 0.5f;
    t.mMinChangeInCOMBeforePumping = 0.001f;
    t.mMaxHeightDelta = 0.05f;
    t.mPumpTimeGraph = t.mPumpSpeedGraph = Flat(1.0f);
    t.mPumpGainSameSign = 2.0f;
    t.mPumpGainOppositeSign = 0.5f;
    t.mPumpMaxDecelerationRate = 3.0f;
    t.mPumpMaxAccelerationRate = 6.0f;
    t.mAngularSpeedDamping = 0.5f;
    return t;
}

// The board rolls along +x at 5 m/s; the ground's normal leans back by `lean` radians per step.
struct Ride {
    Pumping& pumping;
    float x = 0.0f, angle = 0.0f, com = 0.8f;
    void Step(float rise, float lean, float deckAngle = 0.0f) {
        x += 5.0f * kH;
        angle += lean;
        com += rise;
        const Vec3 n(-std::sin(angle), std::cos(angle), 0.0f);
        pumping.Update(Vec3(x, 0.0f, 0.0f), Vec3(5.0f, 0.0f, 0.0f), n, n * com, deckAngle, kH);
    }
};

TEST(PumpingTest, TheFirstUpdateOnlyRecords) {
    Pumping pumping(Plain());
    Ride ride{pumping};
    ride.Step(0.02f, 0.05f);
    EXPECT_TRUE(pumping.IsRecordValid());
    EXPECT_EQ(pumping.GetPumpAcceleration(), 0.0f);
    EXPECT_EQ(pumping.GetSmoothRawDH(), 0.0f);
    EXPECT_EQ(pumping.GetPumping(), 0.0f);
    EXPECT_EQ(pumping.GetComDeltaGraph().GetNumPoints(), 0);
    ride.Step(0.02f, 0.05f);
    EXPECT_GT(pumping.GetPumpAcceleration(), 0.0f);
    EXPECT_EQ(pumping.GetComDeltaGraph().GetNumPoints(), 1);
    pumping.Reset();
    ride.Step(0.02f, 0.05f);
    EXPECT_EQ(pumping.GetPumpAcceleration(), 0.0f) << "a reset starts recording again";
}

TEST(PumpingTest, RisingThroughATransitionPumpsUpToTheAccelerationBound) {
    PumpingTuning t = Plain();
    t.mPumpGainSameSign = 50.0f;
    Pumping pumping(t);
    Ride ride{pumping};
    ride.Step(0.0f, 0.0f);
    for (int i = 0; i < 30; ++i) {
        ride.Step(0.01f, 0.02f);
        EXPECT_GT(pumping.GetPumping(), 0.0f) << "the ground turns up ahead: positive potential";
        EXPECT_GT(pumping.GetPumpAcceleration(), 0.0f);
        EXPECT_LE(pumping.GetPumpAcceleration(), 6.0f * kH + 1e-7f);
    }
    EXPECT_NEAR(pumping.GetPumpAcceleration(), 6.0f * kH, 1e-6f) << "clamped at the top";
    EXPECT_NEAR(pumping.GetPumpTime(), 30.0f * kH, 1e-4f);
}

TEST(PumpingTest, ASinkingCentreOfMassDecaysTheSmoothedRise) {
    Pumping pumping(Plain());
    Ride ride{pumping};
    ride.Step(0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) ride.Step(0.01f, 0.01f);
    float smooth = pumping.GetSmoothRawDH();
    ASSERT_GT(smooth, 0.005f);
    for (int i = 0; i < 12; ++i) {
        ride.Step(-0.02f, 0.01f);
        EXPECT_FLOAT_EQ(pumping.GetSmoothRawDH(), smooth * 0.5f) << "step " << i;
        smooth = pumping.GetSmoothRawDH();
        if (smooth < 0.001f) {
            EXPECT_EQ(pumping.GetPumpTime(), 0.0f) << "no rise counted: the pump time restarts";
            EXPECT_EQ(pumping.GetPumpAcceleration(), 0.0f);
        } else {
            EXPECT_GT(pumping.GetPumpTime(), 0.0f);
        }
    }
}

TEST(PumpingTest, FlatUnchangingGroundGivesNoPotentialWhateverTheRise) {
    Pumping pumping(Plain());
    Ride ride{pumping};
    ride.Step(0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) ride.Step(0.01f, 0.03f);
    float turn = pumping.GetAngularSpeed();
    ASSERT_GT(turn, 0.5f);
    for (int i = 0; i < 40; ++i) {
        ride.Step(0.03f, 0.0f);
        EXPECT_NEAR(pumping.GetAngularSpeed(), turn * 0.5f, 1e-4f);
        turn = pumping.GetAngularSpeed();
    }
    EXPECT_LT(std::fabs(pumping.GetPumping()), 1e-6f);
    EXPECT_LT(std::fabs(pumping.GetPumpAcceleration()), 1e-6f);
}

TEST(PumpingTest, TheLargerOfSlopeAndDeckAngleAbsorptionWins) {
    PumpingTuning t = Plain();
    t.mGroundNormalAbsorptionGraph = t.mDeckAngleAbsorptionGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f);
    t.mGroundNormalMinCrouchGraph = TuningLine8(0.0f, 1.0f, 0.0f, 0.5f);
    t.mGroundNormalAbsorptionScale = 1.0f;
    t.mDeckAngleAbsorptionScale = 1.0f;
    struct Case {
        float slopeDegrees, deckDegrees, absorption;
    } cases[] = {{45.0f, 9.0f, 0.5f}, {9.0f, 45.0f, 0.5f}, {18.0f, 0.0f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slopeDegrees);
        Pumping pumping(t);
        Ride ride{pumping};
        ride.angle = c.slopeDegrees * 3.14159265f / 180.0f;
        ride.Step(0.0f, 0.0f);
        ride.Step(0.0f, 0.0f, c.deckDegrees * 3.14159265f / 180.0f);
        EXPECT_NEAR(pumping.GetGroundNormalAbsorption(), c.absorption, 1e-4f);
        EXPECT_NEAR(pumping.GetGroundNormalMinCrouch(), 0.5f * c.slopeDegrees / 90.0f, 1e-4f);
        PhysOut out;
        pumping.FillPhysOut(out);
        EXPECT_EQ(out.mSkeleton->mGroundNormalCompression, pumping.GetGroundNormalAbsorption());
        EXPECT_EQ(out.mSkeleton->mDeckAngleCompression, pumping.GetDeckAngleAbsorption());
        EXPECT_EQ(out.mSkeleton->mPumpingCompression, 0.0f);
    }
}

}  // namespace
