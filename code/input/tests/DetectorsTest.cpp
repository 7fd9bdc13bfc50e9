// The Balance Board's jump detector, the whip detector's sign rule, the conditioner in its
// documented order, and the rumble mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "code/input/AnalogInputConditioner.h"
#include "code/input/JumpDetector.h"
#include "code/input/Vibration.h"
#include "scaffold/InputDevices.h"

namespace {

using namespace Vyk::Input;

// ---- jump detector ----

// The updates (1-based) on which a jump is reported for the weight trace.
std::vector<int> Jumps(JumpDetector& d, const std::vector<float>& weights, float calibration) {
    std::vector<int> at;
    for (size_t i = 0; i < weights.size(); ++i) {
        d.Update(weights[i], calibration);
        if (d.JumpDetected()) at.push_back(int(i + 1));
    }
    return at;
}

// Standing at `rest`, the push off (`push`), in the air (`low`), the landing (`peak`), standing.
std::vector<float> Hop(float rest, float push, float low, float peak) {
    return {rest, rest, push, low, low, peak, rest, rest, rest, rest};
}

TEST(JumpDetector, APushFlightAndLandingIsAJump) {
    JumpDetector d;
    std::vector<float> trace(20, 60.0f);  // quiet: the window fills
    for (float w : Hop(60.0f, 120.0f, 5.0f, 150.0f)) trace.push_back(w);
    EXPECT_EQ(Jumps(d, trace, 50.0f), std::vector<int>{27}) << "reported on the first sample after the landing";
}

TEST(JumpDetector, ThresholdsAndEdges) {
    struct Case {
        const char* what;
        std::vector<float> hop;
        float calibration;
        bool jump;
    };
    const Case cases[] = {
        // a smooth rise and fall that never drops below 1/2.2 of its peak on both sides
        {"smooth", {60, 70, 80, 100, 120, 130, 120, 100, 80, 70, 60, 60}, 50.0f, false},
        {"peak below 2.2 x calibration", Hop(60.0f, 100.0f, 5.0f, 100.0f), 50.0f, false},
        {"without calibration the threshold is 40", Hop(20.0f, 45.0f, 2.0f, 60.0f), 0.0f, true},
        {"the same with a calibration of 50", Hop(20.0f, 45.0f, 2.0f, 60.0f), 50.0f, false},
        {"nothing before the peak above the threshold", {10, 10, 10, 10, 10, 10, 150, 10, 10, 10, 10, 10}, 50.0f, false},
        {"no dip after the peak", {60, 120, 5, 5, 150, 140, 130, 120, 120, 120, 120, 120}, 50.0f, false},
    };
    for (const Case& c : cases) {
        JumpDetector d;
        std::vector<float> trace(20, c.hop.front());
        trace.insert(trace.end(), c.hop.begin(), c.hop.end());
        EXPECT_EQ(!Jumps(d, trace, c.calibration).empty(), c.jump) << c.what;
    }
}

TEST(JumpDetector, QuietAfterResetAndAfterAJump) {
    // A trace that is a jump wherever the window holds it whole.
    const std::vector<float> hop = {120, 10, 150, 10};
    JumpDetector d;
    std::vector<float> trace;
    for (int i = 0; i < 19; ++i) trace.push_back(hop[size_t(i) % 4]);
    EXPECT_TRUE(Jumps(d, trace, 50.0f).empty()) << "no jump in the first 19 updates after Reset";
    EXPECT_EQ(Jumps(d, {120}, 50.0f), std::vector<int>{1}) << "the 20th update may report";
    trace.clear();
    for (int i = 0; i < 20; ++i) trace.push_back(hop[size_t(i) % 4]);
    EXPECT_TRUE(Jumps(d, trace, 50.0f).empty()) << "nor in the 20 updates after a jump";
    EXPECT_EQ(Jumps(d, {120, 10, 150, 10}, 50.0f).size(), 1u);
    d.Reset();
    EXPECT_FALSE(d.JumpDetected());
}

// ---- whip detector ----

TEST(WhipMotionDetector, OppositeSignsWhileGatedKeepTheFirstSign) {
    WhipMotionDetector d;
    d.mParameters = {1.0f, 0.5f, 10, 1};
    EXPECT_EQ(d.Update(1.5f, 0.6f, false), 0.0f);  // first gated sample: the peak is 1.5
    EXPECT_EQ(d.Update(-3.0f, 0.6f, false), 1.0f) << "a larger sample of the other sign does not take the peak";
}

// ---- conditioner ----

struct Points {
    be<float> x[8], y[8];
    PointGraphData8 Get() const { return {x, y}; }
};
Points Line(float y0, float y1) {
    Points p{};
    for (int i = 0; i < 8; ++i) {
        p.x[i] = float(i) / 7.0f;
        p.y[i] = y0 + (y1 - y0) * float(i) / 7.0f;
    }
    return p;
}

TEST(AnalogInputConditioner, StepsInTheirOrder) {
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplyNormalization(0.6f, 0.2f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplyNormalization(-0.6f, 0.2f, 1.0f), -0.5f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplyAsymmetricScale(0.5f, -2.0f), 0.5f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplyAsymmetricScale(-0.5f, -2.0f), -1.0f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplySymmetricScale(0.5f, 3.0f), 1.5f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::ApplySmoothing(0.2f, 0.6f, 0.25f), 0.5f);
    EXPECT_EQ(AnalogInputConditioner::ApplySmoothing(0.2f, 0.0f, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ(AnalogInputConditioner::RenormalizeIgnoreSign(1.6f, 0.2f, 1.0f, 1.0f), 0.5f) << "about the centre";

    // offset, then the scale, then normalisation: (0.1 + 0.2) x 2 = 0.6 -> 0.5; linear shape;
    // a flat response of 1 reaches the target at once
    const Points linear = Line(0.0f, 1.0f), full = Line(1.0f, 1.0f);
    AnalogInputConditioner c;
    EXPECT_FLOAT_EQ(c.Update(0.1f, 0.2f, linear.Get(), 0.2f, 2.0f, 1.0f, 1.0f, full.Get(), 1.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(c.mPreRamp, 0.5f);
    EXPECT_FLOAT_EQ(c.mFinal, 0.5f);
    c.Reset(0.25f);
    EXPECT_EQ(c.mPreRamp, 0.25f);
    EXPECT_EQ(c.mFinal, 0.25f);
}

TEST(AnalogInputConditioner, ResponseDataOutsideTheUnitRangeIsClamped) {
    const Points negative = Line(-2.0f, -2.0f), large = Line(5.0f, 5.0f);
    Points nan = Line(0.0f, 0.0f);
    for (auto& y : nan.y) y = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const Points* response;
        float exponent;
        float expected;  // one step from 0 towards 0.8
    };
    const Case cases[] = {
        {"negative curve, fractional exponent", &negative, 0.5f, 0.0f},
        {"curve above 1", &large, 2.0f, 0.8f},
        {"NaN curve", &nan, 1.0f, 0.0f},
        {"NaN exponent", &large, std::numeric_limits<float>::quiet_NaN(), 0.8f},
    };
    for (const Case& c : cases) {
        const float r = AnalogInputConditioner::ApplyResponseCurve(0.0f, 0.8f, c.response->Get(), c.exponent);
        EXPECT_FALSE(std::isnan(r)) << c.what;
        EXPECT_FLOAT_EQ(r, c.expected) << c.what;
    }
}

// ---- rumble ----

class RecordingPad : public cPadDevice {
public:
    int SampleButtons(float*, int, uint8_t) override { return 0; }
    void UpdateActuators() override {}
    int NumActuators() override { return 1; }
    void SetActuator(int index, float strength) override {
        if (index == 0) sent.push_back(strength);
    }
    std::vector<float> sent;
};

TEST(Vibration, ChannelsDecayAndMix) {
    RecordingPad pad;
    Vibration v(&pad);
    EXPECT_EQ(pad.sent, std::vector<float>{0.0f}) << "construction resets the actuator";
    pad.sent.clear();

    v.SetRumble(0.5f, 0.0f, 60.0f, 0);  // multiplier 0
    v.Update();
    v.Update();
    EXPECT_EQ(pad.sent, (std::vector<float>{0.5f, 0.0f}));

    pad.sent.clear();
    v.SetRumble(1.0f, 0.0f, 6.0f, 1);  // multiplier 0.9
    for (int i = 0; i < 3; ++i) v.Update();
    ASSERT_EQ(pad.sent.size(), 3u);
    EXPECT_FLOAT_EQ(pad.sent[1], 0.9f);
    EXPECT_FLOAT_EQ(pad.sent[2], 0.81f);

    v.Reset();
    pad.sent.clear();
    v.SetRumble(0.7f, 0.0f, 0.0f, 2);
    v.SetRumble(0.7f, 0.0f, 0.0f, 3);
    v.Update();
    EXPECT_EQ(pad.sent, std::vector<float>{1.0f}) << "two channels at 0.7 drive the pad at 1";

    v.Reset();
    pad.sent.clear();
    v.SetBaseRumble(0.3f, 0.0f, 0.0f);
    v.SetRumble(0.2f, 0.0f, 60.0f, 0);
    v.Update();
    v.Update();
    EXPECT_EQ(pad.sent, (std::vector<float>{0.3f, 0.3f})) << "the base holds when it is the larger";
}

TEST(Vibration, RequestsAreBoundedAndIgnoredWhileDisabled) {
    RecordingPad pad;
    Vibration v(&pad);
    v.SetRumble(0.5f, 0.0f, 0.0f, 4);  // no such channel
    v.SetRumble(-1.0f, 0.0f, 0.0f, 0);
    v.SetRumble(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1);
    v.SetRumble(0.5f, 0.0f, -120.0f, 2);  // a negative decay would grow: the multiplier stays 1
    v.SetEnabled(false);
    v.SetRumble(1.0f, 0.0f, 0.0f, 3);
    v.SetBaseRumble(1.0f, 0.0f, 0.0f);
    pad.sent.clear();
    v.Update();
    v.Update();
    EXPECT_EQ(pad.sent, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(Vibration::MultiplierForDecay(30.0f), 0.5f);
    EXPECT_FLOAT_EQ(Vibration::MultiplierForDecay(600.0f), 0.0f);

    const tRumbleInfo info(0.25f, 0.5f, 3.0f);
    EXPECT_EQ(info.HighFreq, 0.25f);
    EXPECT_EQ(info.LowFreq, 0.5f);
    EXPECT_EQ(info.Decay, 3.0f);
}

}  // namespace
