#include <gtest/gtest.h>

#include <cmath>

#include "physskateboard/SpeedWobble.h"

namespace {

using namespace Vyk::Physics;

constexpr float kH = 1.0f / 60.0f;
constexpr float kTwoPi = 6.28318530717958647692f;

TuningCurve<8> Flat(float y) {
    TuningCurve<8> c{};
    for (int i = 0; i < 8; ++i) c.mX[i] = float(i) / 7.0f, c.mY[i] = y;
    return c;
}

// Threshold 10 m/s with no crouch and loose trucks; every graph 1, so the sine is plain.
SpeedWobbleTuning Plain() {
    SpeedWobbleTuning w = DefaultSpeedWobbleTuning();
    w.mWobbleBaseThreshold = 10.0f;
    w.mWobbleTightnessThreshold = 2.0f;
    w.mWobbleCrouchThreshold = 3.0f;
    w.mWobbleCrouchMin = 0.5f;
    w.mWobbleCrouchMax = 1.0f;
    w.mWobbleSpeedRange = 4.0f;
    w.mWobbleBuildUpTime = 2.0f;
    w.mWobbleBaseFrequency = 3.0f;
    w.mWobbleAmplitude = 0.2f;
    w.mWobbleFrequencyByTimeGraph = w.mWobbleFrequencyBySpeedGraph = Flat(1.0f);
    w.mWobbleEffectByTimeGraph = w.mWobbleEffectBySpeedGraph = Flat(1.0f);
    return w;
}

constexpr float kUpright = 1.0f;  // at the no-crouch distance

TEST(SpeedWobbleTest, AtTheThresholdNoneStartsARunningOneGoesOnAndStopsBelow) {
    SpeedWobble wobble(Plain());
    EXPECT_EQ(wobble.CalculateSpeedWobble(0.3f, 10.0f, kUpright, 0.0f, kH), 0.3f);
    EXPECT_FALSE(wobble.IsSpeedWobbleActive());

    wobble.CalculateSpeedWobble(0.3f, 11.0f, kUpright, 0.0f, kH);
    EXPECT_TRUE(wobble.IsSpeedWobbleActive());
    wobble.CalculateSpeedWobble(0.3f, 10.0f, kUpright, 0.0f, kH);
    EXPECT_TRUE(wobble.IsSpeedWobbleActive());
    EXPECT_NEAR(wobble.GetTimeInSpeedWobble(), 2.0f * kH, 1e-6f);

    // The stopping step still averages; what is read afterwards is reset.
    const float last = wobble.CalculateSpeedWobble(0.3f, 9.9f, kUpright, 0.0f, kH);
    EXPECT_NE(last, 0.3f);
    EXPECT_FALSE(wobble.IsSpeedWobbleActive());
    EXPECT_EQ(wobble.GetSpeedWobbleEffect(), 0.0f);
    EXPECT_EQ(wobble.GetWobbleTilt(), 0.0f);
    EXPECT_EQ(wobble.GetAnglePos(), 0.0f);
}

TEST(SpeedWobbleTest, TheOverlayIsASineAveragedWithTheTilt) {
    SpeedWobble wobble(Plain());
    float phase = 0.0f;
    for (int step = 0; step < 5; ++step) {
        const float out = wobble.CalculateSpeedWobble(0.1f, 14.0f, kUpright, 0.0f, kH);
        phase += kH * kTwoPi * 3.0f;
        const float expectedTilt = 0.2f * std::sin(phase);
        EXPECT_NEAR(wobble.GetWobbleTilt(), expectedTilt, 1e-5f);
        EXPECT_NEAR(out, (expectedTilt + 0.1f) * 0.5f, 1e-5f);
    }
}

TEST(SpeedWobbleTest, TheEffectGrowsWithExcessSpeedAndTime) {
    SpeedWobbleTuning w = Plain();
    for (int i = 0; i < 8; ++i) w.mWobbleEffectBySpeedGraph.mY[i] = w.mWobbleEffectByTimeGraph.mY[i] = float(i) / 7.0f;
    SpeedWobble wobble(w);
    wobble.CalculateSpeedWobble(0.0f, 12.0f, kUpright, 0.0f, kH);  // s = 0.5, t = 0
    EXPECT_NEAR(wobble.GetSpeedWobbleEffect(), 0.0f, 1e-6f);
    wobble.CalculateSpeedWobble(0.0f, 12.0f, kUpright, 0.0f, 1.0f);  // t = kH / 2 s
    EXPECT_NEAR(wobble.GetSpeedWobbleEffect(), 0.5f * (kH / 2.0f), 1e-5f);
    wobble.CalculateSpeedWobble(0.0f, 30.0f, kUpright, 0.0f, kH);  // s = 1, t = (kH + 1) / 2
    EXPECT_NEAR(wobble.GetSpeedWobbleEffect(), (kH + 1.0f) / 2.0f, 1e-5f);
}

TEST(SpeedWobbleTest, AZeroOscillationGivesHalfTheTilt) {
    SpeedWobbleTuning w = Plain();
    w.mWobbleAmplitude = 0.0f;
    SpeedWobble wobble(w);
    EXPECT_FLOAT_EQ(wobble.CalculateSpeedWobble(0.5f, 12.0f, kUpright, 0.0f, kH), 0.25f);
    EXPECT_TRUE(wobble.IsSpeedWobbleActive());
}

TEST(SpeedWobbleTest, CrouchAndTightnessRaiseTheThreshold) {
    const SpeedWobble wobble(Plain());
    struct Case {
        float crouchDistance, tightness, threshold;
    } cases[] = {
        {0.5f, 0.0f, 13.0f},  // full crouch at the minimum
        {0.2f, 0.0f, 13.0f},  // below it as well
        {1.0f, 0.0f, 10.0f},  // upright at the maximum
        {1.4f, 0.0f, 10.0f},  // above it as well
        {0.75f, 0.0f, 11.5f},
        {1.0f, 1.5f, 13.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(wobble.GetThreshold(c.crouchDistance, c.tightness), c.threshold) << c.crouchDistance;
}

TEST(SpeedWobbleTest, RidingBackwardsNeverWobbles) {
    SpeedWobble wobble(Plain());
    for (float speed : {-5.0f, -15.0f, -40.0f}) {
        EXPECT_EQ(wobble.CalculateSpeedWobble(0.2f, speed, kUpright, 0.0f, kH), 0.2f);
        EXPECT_FALSE(wobble.IsSpeedWobbleActive());
    }
}

TEST(SpeedWobbleTest, ZeroRangesDivideToZero) {
    SpeedWobbleTuning w = Plain();
    w.mWobbleCrouchMax = w.mWobbleCrouchMin;
    w.mWobbleSpeedRange = 0.0f;
    w.mWobbleBuildUpTime = 0.0f;
    SpeedWobble wobble(w);
    // No crouch range: the crouch share is 1 at every distance.
    EXPECT_FLOAT_EQ(wobble.GetThreshold(2.0f, 0.0f), 13.0f);
    for (int step = 0; step < 3; ++step) {
        const float out = wobble.CalculateSpeedWobble(0.1f, 20.0f, kUpright, 0.0f, kH);
        EXPECT_TRUE(std::isfinite(out));
        EXPECT_TRUE(std::isfinite(wobble.GetWobbleTilt()));
    }
    EXPECT_TRUE(wobble.IsSpeedWobbleActive());
}

TEST(SpeedWobbleTest, ResetForcesItIdle) {
    SpeedWobble wobble(Plain());
    wobble.CalculateSpeedWobble(0.1f, 20.0f, kUpright, 0.0f, kH);
    ASSERT_TRUE(wobble.IsSpeedWobbleActive());
    wobble.Reset();
    EXPECT_FALSE(wobble.IsSpeedWobbleActive());
    EXPECT_EQ(wobble.GetTimeInSpeedWobble(), 0.0f);
}

}  // namespace
