// The truck controls from a scripted processed input and grind record, step by step.

#include <gtest/gtest.h>

#include <cmath>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindControls.h"

namespace {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;

float Cube(float x) { return x * x * x; }

class GrindControlsTest : public ::testing::Test {
protected:
    void SetUp() override { input.mDeckTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
    // A grind of the kind whose normal has `pitch` along the deck's forward axis (z).
    static GrindInvestigation Found(eGrindType type, float pitch = 0.0f, bool onFront = false, bool looseEndMustRise = false) {
        GrindInvestigation inv;
        inv.mIsGrindPossible = true;
        inv.mGrindType = type;
        inv.mGrindNormal = Vec3(0, std::sqrt(1.0f - pitch * pitch), pitch);
        inv.mGrindOnFront = onFront;
        inv.mLooseEndMustRise = looseEndMustRise;
        return inv;
    }
    GrindInvestigation Step(GrindControls& controls, const GrindInvestigation& found) {
        GrindInvestigation inv = found;
        controls.UpdateControls(inv);
        return inv;
    }

    ProcessedPhysIn input;
};

TEST_F(GrindControlsTest, AFiftyFiftyIgnoresLeftRightAndCubesUpDown) {
    GrindControls controls(&input);
    input.mGrindStabilityNudge = 1.0f;
    input.mGrindUpDown = 0.0f;
    const GrindInvestigation five = Step(controls, Found(GRIND_TYPE_5_O));
    const float lr = five.mTruckGrindControlLR;
    ASSERT_NEAR(lr, 0.09f * Cube(0.79f), 1e-6f) << "the 5-0 steers";
    input.mGrindUpDown = 0.5f;
    float expectUD = controls.GetTruckGrindControlUD();
    float expectLR = lr;
    for (int i = 0; i < 5; ++i) {
        const GrindInvestigation inv = Step(controls, Found(GRIND_TYPE_5050));
        expectLR *= 0.91f;
        expectUD = 0.91f * expectUD + 0.09f * 0.125f;
        EXPECT_NEAR(inv.mTruckGrindControlLR, expectLR, 1e-7f) << i;
        EXPECT_NEAR(inv.mTruckGrindControlUD, expectUD, 1e-7f) << i;
        EXPECT_EQ(controls.GetTruckGrindControlLR(), inv.mTruckGrindControlLR);
    }
}

TEST_F(GrindControlsTest, FiveOhPitchRulesBendTheUpDownInput) {
    struct Case {
        bool flipped, onFront;
        float pitch;      // grind normal . deck forward
        float input;
        bool looseEndMustRise;
        float target;     // u before cubing
        bool alternative; // smoothed by 0.76
    };
    const Case cases[] = {
        // No input and the board pitched toward the loose end: held at 0.71, its sign by which
        // truck grinds and whether the board is flipped.
        {false, false, 0.2f, 0.0f, false, 0.71f, false},
        {false, true, -0.2f, 0.0f, false, -0.71f, false},
        {true, false, 0.2f, 0.005f, false, -0.71f, false},
        {true, true, -0.2f, -0.01f, false, 0.71f, false},
        // Pitched the other way: the input as it is.
        {false, false, -0.2f, 0.0f, false, 0.0f, false},
        {false, false, -0.2f, 0.4f, false, 0.4f, false},
        // The loose end must rise: 0.5 toward it, which bends the input.
        {false, false, 0.2f, 0.0f, true, 0.21f, true},
        {false, true, -0.2f, 0.0f, true, -0.21f, true},
        {false, true, 0.0f, 0.8f, true, 1.0f, true},
        // Steep: only one sign of the input counts.
        {false, false, 0.3f, -0.5f, false, 0.0f, true},
        {false, false, 0.3f, 0.5f, false, 0.5f, false},
        {false, true, -0.3f, 0.5f, false, 0.0f, true},
        // Pitched away past -0.25: the other sign is cut.
        {false, false, -0.3f, 0.5f, false, 0.0f, true},
        // Bent by the steep rule and bent back by the loose end: still the quicker smoothing.
        {false, false, -0.3f, -0.5f, true, -0.5f, true},
    };
    for (const Case& c : cases) {
        GrindControls controls(&input);
        input.mSkateboardFlipped = c.flipped;
        input.mGrindUpDown = c.input;
        input.mGrindStabilityNudge = 0.0f;
        const GrindInvestigation inv = Step(controls, Found(GRIND_TYPE_5_O, c.pitch, c.onFront, c.looseEndMustRise));
        const float share = c.alternative ? 0.24f : 0.09f;
        EXPECT_NEAR(inv.mTruckGrindControlUD, share * Cube(c.target), 1e-6f)
            << c.flipped << c.onFront << " pitch " << c.pitch << " input " << c.input << " rise " << c.looseEndMustRise;
        EXPECT_EQ(inv.mTruckGrindControlLR, 0.0f);
    }
}

TEST_F(GrindControlsTest, FiveOhLeftRightPassesTheDeadZoneAndIsCapped) {
    struct Case {
        float input, target;
    };
    const float half = 0.79f * (0.625f - 0.25f) / 0.75f;
    for (const Case c : {Case{1.0f, 0.79f}, Case{-2.0f, -0.79f}, Case{0.2f, 0.0f}, Case{-0.25f, 0.0f}, Case{0.625f, half}}) {
        GrindControls controls(&input);
        input.mGrindStabilityNudge = c.input;
        const GrindInvestigation inv = Step(controls, Found(GRIND_TYPE_5_O));
        EXPECT_NEAR(inv.mTruckGrindControlLR, 0.09f * Cube(c.target), 1e-6f) << c.input;
    }
}

TEST_F(GrindControlsTest, OtherKindsAndNoGrindDecayBoth) {
    for (const bool possible : {true, false}) {
        GrindControls controls(&input);
        input.mGrindStabilityNudge = 1.0f;
        input.mGrindUpDown = 1.0f;
        const GrindInvestigation first = Step(controls, Found(GRIND_TYPE_5_O));
        GrindInvestigation other = Found(possible ? GRIND_TYPE_BOARDSLIDE : GRIND_TYPE_5_O);
        other.mIsGrindPossible = possible;
        const GrindInvestigation next = Step(controls, other);
        EXPECT_NEAR(next.mTruckGrindControlLR, 0.91f * first.mTruckGrindControlLR, 1e-7f);
        EXPECT_NEAR(next.mTruckGrindControlUD, 0.91f * first.mTruckGrindControlUD, 1e-7f);
    }
}

TEST_F(GrindControlsTest, ValuesBelowATenThousandthBecomeZero) {
    struct Case {
        float upDown;
        float expect;
    };
    // 0.09 of 0.1 cubed is 0.00009; 0.11 cubed gives about 0.00012.
    for (const Case c : {Case{0.1f, 0.0f}, Case{-0.1f, 0.0f}, Case{0.11f, 0.09f * Cube(0.11f)}}) {
        GrindControls controls(&input);
        input.mGrindUpDown = c.upDown;
        const GrindInvestigation inv = Step(controls, Found(GRIND_TYPE_5050));
        EXPECT_EQ(inv.mTruckGrindControlUD == 0.0f, c.expect == 0.0f) << c.upDown;
        EXPECT_NEAR(inv.mTruckGrindControlUD, c.expect, 1e-9f) << c.upDown;
    }
    // A decaying value reaches exactly 0 and stays there.
    GrindControls controls(&input);
    input.mGrindUpDown = 1.0f;
    Step(controls, Found(GRIND_TYPE_5050));
    int steps = 0;
    while (controls.GetTruckGrindControlUD() != 0.0f && steps < 1000) {
        const float before = controls.GetTruckGrindControlUD();
        const GrindInvestigation inv = Step(controls, GrindInvestigation{});
        if (inv.mTruckGrindControlUD != 0.0f) EXPECT_GE(inv.mTruckGrindControlUD, 0.0001f);
        else EXPECT_LT(0.91f * before, 0.0001f);
        ++steps;
    }
    EXPECT_LT(steps, 1000);
}

}  // namespace
