#include <gtest/gtest.h>

#include "code/input/AnalogInputConditioner.h"
#include "code/input/InputEvent.h"
#include "code/input/InputManager.h"

namespace {

using Vyk::Input::AnalogInputConditioner;
using Vyk::Input::Curve8;
using Vyk::Input::WhipMotionDetector;

struct Curve {
    be<float> x[8], y[8];
    Curve8 Get() const { return {x, y}; }
};
// y = x over [0, 1]
Curve Linear() {
    Curve c{};
    for (int i = 0; i < 8; ++i) c.x[i] = c.y[i] = float(i) / 7.0f;
    return c;
}
Curve Constant(float v) {
    Curve c = Linear();
    for (auto& y : c.y) y = v;
    return c;
}

TEST(AnalogInputConditioner, Renormalising) {
    struct Case {
        float v, lo, hi, offset, ignoreSign;
    };
    const Case ignore[] = {
        {0.5f, 0.0f, 1.0f, 0.0f, 0.5f},   {-0.5f, 0.0f, 1.0f, 0.0f, -0.5f}, {0.5f, 0.2f, 0.6f, 0.0f, 0.75f},
        {2.0f, 0.0f, 1.0f, 0.0f, 1.0f},   {0.1f, 0.2f, 0.6f, 0.0f, 0.0f},   {0.3f, 0.0f, 1.0f, 0.5f, -0.2f},
        {0.1f, 0.2f, 0.2f, 0.0f, 0.0f},   {-0.3f, 0.2f, 0.2f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : ignore)
        EXPECT_NEAR(AnalogInputConditioner::RenormalizeIgnoreSign(c.v, c.lo, c.hi, c.offset), c.ignoreSign, 1e-6f)
            << c.v << " " << c.lo << " " << c.hi << " " << c.offset;
    EXPECT_EQ(AnalogInputConditioner::RenormalizeUseSign(5.0f, 2.0f, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::RenormalizeUseSign(3.0f, 2.0f, 6.0f), 0.25f);
    EXPECT_EQ(AnalogInputConditioner::RenormalizeUseSign(-3.0f, 2.0f, 6.0f), 0.0f);
    const Curve half = Constant(0.5f);
    EXPECT_EQ(AnalogInputConditioner::ApplyShape(-0.3f, half.Get()), -0.5f);
    EXPECT_EQ(AnalogInputConditioner::ApplyShape(0.0f, half.Get()), 0.0f);
}

TEST(AnalogInputConditioner, RampsSmoothsAndRestartsOnASignChange) {
    const Curve linear = Linear();
    // response curve 0.5 with exponent 1: each step covers half the way left to full
    const Curve response = Constant(0.5f);
    AnalogInputConditioner c;
    const float steps[] = {0.5f, 0.75f, 0.875f, 0.9f, 0.9f};
    for (float expected : steps) EXPECT_NEAR(c.Update(0.9f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, linear.Get(), response.Get()), expected, 1e-5f);
    EXPECT_NEAR(c.mPreRamp, 0.9f, 1e-6f);
    // the other sign starts again from 0
    EXPECT_NEAR(c.Update(-0.9f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, linear.Get(), response.Get()), -0.5f, 1e-5f);
    // the asymmetric scale acts on its own sign only; the offset comes first
    c.Reset();
    const Curve full = Constant(1.0f);
    EXPECT_NEAR(c.Update(0.2f, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, linear.Get(), full.Get()), 0.4f, 1e-5f);
    c.Reset();
    EXPECT_NEAR(c.Update(-0.2f, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, linear.Get(), full.Get()), -0.2f, 1e-5f);
    c.Reset();
    EXPECT_NEAR(c.Update(0.2f, 0.1f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, linear.Get(), full.Get()), 0.3f, 1e-5f);
    // smoothing 0.5 moves half way from the previous result
    c.Reset();
    EXPECT_NEAR(c.Update(0.8f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, linear.Get(), full.Get()), 0.4f, 1e-5f);
    EXPECT_NEAR(c.Update(0.8f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, linear.Get(), full.Get()), 0.6f, 1e-5f);
    EXPECT_EQ(c.Update(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, linear.Get(), full.Get()), 0.0f);
}

TEST(WhipMotionDetector, GateThresholdAndTimeOut) {
    WhipMotionDetector d;
    d.SetParameters({1.0f, 0.5f, 2, 1});
    // principal, centrifugal, result
    const float trace[][3] = {
        {0.8f, 0.6f, 0},   // gate step 1, peak 0.8
        {1.5f, 0.6f, 1},   // step 2 > 1 gate step, peak 1.5 > 1
        {2.0f, 0.6f, 0},   // time-out 2
        {2.0f, 0.6f, 0},   // time-out ends; the peak goes
        {-0.5f, 0.6f, 0},  // counts again, peak -0.5 below the threshold
        {-1.5f, 0.6f, -1}, // larger of the same sign
        {0.0f, 0.1f, 0},   // gate shut
        {0.0f, 0.1f, 0},
        {3.0f, 0.6f, 0},   // a lone gate step is not enough
        {0.5f, 0.1f, 0},
    };
    int row = 0;
    for (const auto& t : trace) EXPECT_EQ(d.Update(t[0], t[1], false), int32_t(t[2])) << "row " << row++;
}

TEST(GestureRecognizer, FinishedGesturesPopOnceInOrder) {
    Vyk::Input::GestureRecognizer r;
    lm_Buttonless g;
    float a, b;
    EXPECT_FALSE(r.PopGesture(g, a, b));
    for (uint32_t i = 0; i < Vyk::Input::GestureRecognizer::kMaxFinished; ++i) EXPECT_TRUE(r.FinishGesture(lm_Buttonless(i), 1, 2));
    EXPECT_FALSE(r.FinishGesture(Buttonless_Ollie, 1, 2));
    for (uint32_t i = 0; i < Vyk::Input::GestureRecognizer::kMaxFinished; ++i) {
        ASSERT_TRUE(r.PopGesture(g, a, b));
        EXPECT_EQ(g, lm_Buttonless(i));
    }
    EXPECT_FALSE(r.PopGesture(g, a, b));
}

TEST(InputEvents, NamesConvertInTheirOwnCaseOnly) {
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString("DebugPause"), Vyk::Input::kInputEvent_DebugPause);
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString("debugpause"), Vyk::Input::kInputEvent_Num);
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString("DebugResetWorld"), Vyk::Input::kInputEvent_DebugResetWorld);
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString("DebugPrev"), Vyk::Input::kInputEvent_DebugPrev);
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString("Debug"), Vyk::Input::kInputEvent_Num);
    EXPECT_EQ(EnumTraits<Vyk::Input::eInputEvent>::FromString(nullptr), Vyk::Input::kInputEvent_Num);
}

}  // namespace
