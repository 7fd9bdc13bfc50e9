// The grind balance on the skate test level: its ledge and rail measured by the geometry analysis
// as the grind manager measures them, the grind record scripted step by step around them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "physdata/GrindRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindGeometry.h"
#include "physsystems/GrindBalance.h"
#include "physsystems/GrindUtils.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "tools/level/SkateTestLevel.h"
#include "vykmath/GameMath.h"

namespace {

using namespace Vyk::Physics;
namespace level = corvalo::tools::level;
namespace fpu = zt::math::fpu;
using Vec3 = zt::math::fpu::Vector3Template<float>;

constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;
constexpr float kOffset = 0.2f;  // the geometry probes' offset of the demo tuning

Vec3 Point(const std::array<float, 3>& p) { return Vec3(p[0], p[1], p[2]); }

// A lean that grows by one degree per second past the delay, so the steps are easy to count.
GrindBalanceTuning LinearLean() {
    GrindBalanceTuning t;
    for (int i = 0; i < 8; ++i) t.mExitTiltGraph.mX[i] = float(i) * 10.0f, t.mExitTiltGraph.mY[i] = float(i) * 10.0f;
    return t;
}
GrindBalanceTuning ConstantLean(float degrees) {
    GrindBalanceTuning t;
    for (int i = 0; i < 8; ++i) t.mExitTiltGraph.mX[i] = float(i), t.mExitTiltGraph.mY[i] = degrees;
    return t;
}

class GrindBalanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.ok());
        input.mTimeDelta = 1.0f / 60.0f;
        input.mUpVector = Vec3(0, 1, 0);
        Grinding(PHYSICS_STATE_GRIND_5050);
    }
    void Grinding(ePhysicsState state) {
        input.mPhysicsState = input.mCurrentPhysicsState = state;
        input.mPhysicsCategory = PhysicsCategoryOf(state);
    }
    // A grind found on a spline of the level at `along` of its length, measured on the level.
    GrindInvestigation Found(int spline, float along, eGrindType type, eGrindEntryType entry) {
        GrindInvestigation inv;
        const GrindPrimitive p{Point(level::kSkateSplines[spline][0]), Point(level::kSkateSplines[spline][1]), nullptr, 0, 0};
        inv.mIsGrindPossible = true;
        inv.mGrindType = type;
        inv.mGrindEntryType = entry;
        inv.mGrindPrimitive = p;
        inv.mPrimitiveTangent = inv.mGrindDir = GrindUtils::CalcNormalizedGrindDir(p);
        inv.mPrimitiveLocation = p.mStartPoint + (p.mEndPoint - p.mStartPoint) * along;
        inv.mGrindGeometry = GrindGeometryAnalyzer::CalcGrindGeometry(p, inv.mPrimitiveLocation, world.GetIsland(), kOffset);
        return inv;
    }
    GrindInvestigation Ledge(eGrindType type = GRIND_TYPE_5050, eGrindEntryType entry = GRIND_ENTRY_AIR_TO_GRIND) {
        return Found(1, 0.5f, type, entry);
    }
    GrindInvestigation Rail(eGrindType type = GRIND_TYPE_5050, eGrindEntryType entry = GRIND_ENTRY_AIR_TO_GRIND) {
        return Found(0, 0.5f, type, entry);
    }
    // Steps the balance over the same found grind (the manager resets the record every step).
    GrindInvestigation Run(GrindBalance& balance, const GrindInvestigation& found, int steps) {
        GrindInvestigation inv = found;
        for (int i = 0; i < steps; ++i) {
            inv = found;
            balance.Update(inv, world.GetIsland());
        }
        return inv;
    }

    physicstest::PhysicsTestWorld world;
    ProcessedPhysIn input;
};

TEST_F(GrindBalanceTest, TheLevelsLedgeAndRailAreWhatTheLeanExpects) {
    const GrindInvestigation ledge = Ledge();
    EXPECT_EQ(ledge.mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_LEDGE);
    EXPECT_GT(ledge.mGrindGeometry.mHighSideDir.x, 0.9f) << "the ledge's top lies toward +x";
    EXPECT_EQ(Rail().mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
}

TEST_F(GrindBalanceTest, TheTargetUpStaysWithin14DegreesOfTheGrindNormal) {
    struct Case {
        float skaterLeanDeg;  // the skater's up leaning across the rail (toward +x of a rail along z)
        bool clamped;
    };
    // In the 50-50 the normal follows last step's (up) and the rail's own up; the target follows
    // the skater: 80 % of a 60-degree lean is far past 14 degrees, 10 degrees is not.
    for (const Case c : {Case{60.0f, true}, Case{10.0f, false}, Case{-60.0f, true}}) {
        GrindBalance balance(&input, LinearLean());
        const float a = c.skaterLeanDeg / kDeg;
        input.mUpVector = Vec3(std::sin(a), std::cos(a), 0);
        GrindInvestigation inv = Ledge();
        balance.UpdateTargetUpVector(inv);
        const Vec3 n = inv.mGrindNormal;
        EXPECT_NEAR(n.y, 1.0f, 1e-3f) << c.skaterLeanDeg << " (the ledge tilts its normal a little)";
        EXPECT_EQ(balance.mGrindNormal, n);
        const float angle = Math::AngleBetweenVectors(inv.mTargetUpVector, n) * kDeg;
        const Vec3 blend = Math::NormalizeSafe(input.mUpVector * 0.8f + inv.mGrindGeometry.mUpmostNormal * 0.2f);
        if (c.clamped) {
            EXPECT_NEAR(angle, 14.0f, 1e-3f) << c.skaterLeanDeg;
            EXPECT_GT(inv.mTargetUpVector.x * c.skaterLeanDeg, 0.0f) << "turned toward the skater";
            EXPECT_NEAR(inv.mTargetUpVector.z, 0.0f, 1e-6f);
        } else {
            EXPECT_NEAR(inv.mTargetUpVector.x, blend.x, 1e-6f);
            EXPECT_NEAR(inv.mTargetUpVector.y, blend.y, 1e-6f);
            EXPECT_LT(angle, 14.0f);
        }
    }
}

TEST_F(GrindBalanceTest, TheGrindNormalIsTheDesiredUpAcrossTheRail) {
    struct Case {
        ePhysicsState state;
        Vec3 skaterUp;
        Vec3 lastNormal;
        Vec3 expect;
    };
    const float s = std::sqrt(0.5f);
    const Vec3 up(0, 1, 0);
    const Case cases[] = {
        // From the ground the skater's up, without its part along the rail (z).
        {PHYSICS_STATE_PHYSICS_GROUND, Vec3(s, 0, s), up, Vec3(1, 0, 0)},
        // Up along the rail has nothing across it: the rail's upmost normal.
        {PHYSICS_STATE_PHYSICS_AIR, Vec3(0, 0, 1), up, up},
        // A tipslide mixes 85 % of last step's normal with the upmost normal.
        {PHYSICS_STATE_GRIND_TIPSLIDE, up, Vec3(1, 0, 0), Math::NormalizeSafe(Vec3(0.85f, 0.15f, 0))},
        {PHYSICS_STATE_GRIND_BACKSLASH, up, Vec3(1, 0, 0), Math::NormalizeSafe(Vec3(0.85f, 0.15f, 0))},
    };
    for (const Case& c : cases) {
        Grinding(c.state);
        GrindBalance balance(&input, LinearLean());
        balance.mGrindNormal = c.lastNormal;
        input.mUpVector = c.skaterUp;
        GrindInvestigation inv = Ledge();
        balance.UpdateTargetUpVector(inv);
        EXPECT_NEAR(inv.mGrindNormal.x, c.expect.x, 1e-5f) << c.state;
        EXPECT_NEAR(inv.mGrindNormal.y, c.expect.y, 1e-5f) << c.state;
        EXPECT_NEAR(inv.mGrindNormal.z, c.expect.z, 1e-5f) << c.state;
    }
    // With no grind possible the record is left as it is.
    GrindBalance balance(&input);
    GrindInvestigation none;
    balance.UpdateTargetUpVector(none);
    EXPECT_EQ(none.mGrindNormal, Vec3(0, 0, 0));
    EXPECT_EQ(none.mTargetUpVector, Vec3(0, 0, 0));
}

TEST_F(GrindBalanceTest, TheLeanStartsAfterADelayByHowTheLedgeWasEntered) {
    struct Case {
        eGrindEntryType entry;
        int stillSteps;  // steps with no tilt yet
    };
    // 0.1 s into coping, 0.8 s from below, 2 s otherwise (the air among them).
    for (const Case c : {Case{GRIND_ENTRY_RIDE_INTO_COPING, 6}, Case{GRIND_ENTRY_RIDE_FROM_BELOW, 48},
                         Case{GRIND_ENTRY_AIR_TO_GRIND, 120}, Case{GRIND_ENTRY_RIDE_FROM_ABOVE, 120}}) {
        GrindBalance balance(&input, LinearLean());
        const GrindInvestigation found = Ledge(GRIND_TYPE_5050, c.entry);
        GrindInvestigation inv = Run(balance, found, c.stillSteps - 1);
        EXPECT_EQ(inv.mExitTiltAngleDeg, 0.0f) << c.entry;
        inv = Run(balance, found, 3);
        EXPECT_GT(inv.mExitTiltAngleDeg, 0.0f) << c.entry;
        EXPECT_LT(inv.mExitTiltAngleDeg, 0.1f) << c.entry;
        EXPECT_EQ(balance.mExitTiltAngleDeg, inv.mExitTiltAngleDeg);
    }
}

TEST_F(GrindBalanceTest, TheLeanTiltsTheRecordTowardTheLowSide) {
    // Lean across the ledge (about z), positive toward -x.
    auto lean = [](const Vec3& v) { return std::atan2(-v.x, v.y) * kDeg; };
    for (const float along : {1.0f, -1.0f}) {
        GrindBalance balance(&input, ConstantLean(10.0f));
        GrindInvestigation found = Ledge(GRIND_TYPE_5050, GRIND_ENTRY_RIDE_INTO_COPING);
        found.mGrindDir = found.mGrindDir * along;
        const GrindInvestigation inv = Run(balance, found, 10);
        ASSERT_FLOAT_EQ(inv.mExitTiltAngleDeg, 10.0f);
        EXPECT_GT(balance.mHighSideDir.x, 0.9f) << "the ledge's own high side, taken at the start";
        // The ledge's top is toward +x, so the board leans toward -x whichever way it travels; the
        // balance's own normal stays untilted.
        EXPECT_NEAR(lean(inv.mGrindNormal) - lean(balance.mGrindNormal), 10.0f, 1e-3f) << along;
        EXPECT_NEAR(inv.mGrindNormal.z, 0.0f, 1e-5f);
        EXPECT_GT(lean(inv.mTargetUpVector), 5.0f) << along;
    }
}

TEST_F(GrindBalanceTest, OnlyDroppableGrindsLean) {
    struct Case {
        bool ledge;
        eGrindType type;
        bool leans;
    };
    // A thin rail holds everything but a tipslide; a ledge drops every kind.
    const Case cases[] = {{true, GRIND_TYPE_5050, true},    {true, GRIND_TYPE_TIPSLIDE, true},
                          {true, GRIND_TYPE_BOARDSLIDE, true}, {false, GRIND_TYPE_5050, false},
                          {false, GRIND_TYPE_TIPSLIDE, false}, {false, GRIND_TYPE_5_O, false}};
    for (const Case& c : cases) {
        GrindBalance balance(&input, ConstantLean(5.0f));
        const GrindInvestigation found = c.ledge ? Ledge(c.type, GRIND_ENTRY_RIDE_INTO_COPING)
                                                 : Rail(c.type, GRIND_ENTRY_RIDE_INTO_COPING);
        const GrindInvestigation inv = Run(balance, found, 30);
        EXPECT_EQ(inv.mExitTiltAngleDeg > 0.0f, c.leans) << c.ledge << " " << c.type;
    }
}

TEST_F(GrindBalanceTest, TheInvoluntaryExitStopsTheLeanClock) {
    GrindBalance balance(&input, LinearLean());
    const GrindInvestigation found = Ledge(GRIND_TYPE_5050, GRIND_ENTRY_RIDE_INTO_COPING);
    Run(balance, found, 30);
    const float time = balance.mTimeInDroppableGrind;
    ASSERT_NEAR(time, 0.5f, 1e-5f);
    input.mGrindSubstate = GRIND_SUBSTATE_INVOLUNTARY_EXIT;
    const GrindInvestigation inv = Run(balance, found, 20);
    EXPECT_EQ(balance.mTimeInDroppableGrind, time);
    EXPECT_NEAR(inv.mExitTiltAngleDeg, 0.4f, 1e-4f) << "held where it was";
}

TEST_F(GrindBalanceTest, TwentyOneStepsAwayFromGrindsResetTheLean) {
    GrindBalance balance(&input, LinearLean());
    Run(balance, Ledge(GRIND_TYPE_5050, GRIND_ENTRY_RIDE_INTO_COPING), 30);
    ASSERT_EQ(balance.mExitStartTime, 0.1f);
    Grinding(PHYSICS_STATE_PHYSICS_GROUND);
    const GrindInvestigation nothing;
    Run(balance, nothing, 20);
    EXPECT_EQ(balance.mNonGrindFrames, 20);
    EXPECT_NEAR(balance.mTimeInDroppableGrind, 50.0f / 60.0f, 1e-4f) << "the clock runs on while away";
    EXPECT_GT(balance.mExitTiltAngleDeg, 0.0f);
    EXPECT_EQ(balance.mExitStartTime, 0.1f);
    const GrindInvestigation after = Run(balance, nothing, 1);
    EXPECT_EQ(balance.mTimeInDroppableGrind, 0.0f);
    EXPECT_EQ(balance.mExitTiltAngleDeg, 0.0f);
    EXPECT_EQ(after.mExitTiltAngleDeg, 0.0f);
    EXPECT_EQ(balance.mExitStartTime, 2.0f);
    // The non-specific state counts as grinding.
    Grinding(PHYSICS_STATE_NONSPECIFIC);
    Run(balance, nothing, 1);
    EXPECT_EQ(balance.mNonGrindFrames, 0);
}

TEST_F(GrindBalanceTest, ATipslideOnAThinRailKeepsItsHighSideAgreeing) {
    GrindBalance balance(&input, ConstantLean(5.0f));
    GrindInvestigation found = Rail(GRIND_TYPE_TIPSLIDE, GRIND_ENTRY_RIDE_INTO_COPING);
    // A tipslide on a thin rail does not drop, but a clock already running goes on and follows
    // the rail's side, turned to agree with the last one.
    balance.mTimeInDroppableGrind = 0.5f;
    balance.mHighSideDir = Vec3(0, 0, -1);
    Run(balance, found, 1);
    EXPECT_NEAR(balance.mHighSideDir.z, -1.0f, 1e-6f);
    balance.mHighSideDir = Vec3(0, 0.1f, 1);
    Run(balance, found, 1);
    EXPECT_NEAR(balance.mHighSideDir.z, 1.0f, 1e-6f);
}

TEST_F(GrindBalanceTest, TheAutomaticExitAskedAbove28DegreesAndByTheProbeAbove15) {
    struct Case {
        float tiltDeg;
        Vec3 location;
        Vec3 highSide;
        bool exit;
    };
    const Vec3 ledgeEdge(level::kSkateLedgeMinX, level::kSkateLedgeHeight, 0);
    const Vec3 overKicker(0, 2, level::kSkateKickerStartZ + 1.5f);  // the slope faces -z
    const Vec3 offTheLevel(100, 1, 100);
    const Case cases[] = {
        // The probe off the ledge's low side finds the plane: the ground, so the exit.
        {20.0f, ledgeEdge, Vec3(1, 0, 0), true},
        {15.0f, ledgeEdge, Vec3(1, 0, 0), false},  // not above 15: no probe
        // Nothing below: the exit.
        {20.0f, offTheLevel, Vec3(1, 0, 0), true},
        // The kicker's slope faces the low side: taken for the ledge's own face, no exit...
        {20.0f, overKicker, Vec3(0, 0, 1), false},
        // ...and at exactly 28 degrees the angle alone asks nothing...
        {28.0f, overKicker, Vec3(0, 0, 1), false},
        // ...while above it always.
        {28.01f, overKicker, Vec3(0, 0, 1), true},
        // A face turned the other way is ground.
        {20.0f, overKicker, Vec3(0, 0, -1), true},
    };
    for (const Case& c : cases) {
        GrindBalance balance(&input);
        balance.mExitTiltAngleDeg = c.tiltDeg;
        balance.mHighSideDir = c.highSide;
        GrindInvestigation inv;
        inv.mPrimitiveLocation = c.location;
        inv.mBalanceRequestsAutoExit = !c.exit;
        balance.UpdateForceExit(inv, world.GetIsland());
        EXPECT_EQ(inv.mBalanceRequestsAutoExit, c.exit) << c.tiltDeg << " at " << c.location.x << "," << c.location.z;
    }
}

TEST_F(GrindBalanceTest, AHeldLedgeGrindEndsInTheAutomaticExit) {
    GrindBalance balance(&input);  // the demo lean
    const GrindInvestigation found = Ledge(GRIND_TYPE_5050, GRIND_ENTRY_RIDE_INTO_COPING);
    int steps = 0;
    GrindInvestigation inv = found;
    while (!inv.mBalanceRequestsAutoExit && steps < 600) {
        inv = Run(balance, found, 1);
        ++steps;
    }
    ASSERT_TRUE(inv.mBalanceRequestsAutoExit);
    // The plane lies under the ledge's low side, so the probe asks as soon as the lean passes 15.
    EXPECT_GT(inv.mExitTiltAngleDeg, 15.0f);
    EXPECT_LT(inv.mExitTiltAngleDeg, 16.0f);
}

}  // namespace
