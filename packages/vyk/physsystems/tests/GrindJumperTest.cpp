// The grind jumper on a real board over the test level's rail and ledge: the grind records it
// reads come from the geometry analysis of those two rails, the rest of the processed input is
// scripted step by step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "packages/vyk/physskateboard/tests/BoardTestSupport.h"
#include "physgrindcollision/GrindGeometry.h"
#include "physsystems/GrindJumper.h"
#include "scaffold/AppStubs.h"
#include "vykmath/GameMath.h"

namespace {

using namespace Vyk::Physics;
using boardtest::BoardRig;
using Vec3 = GrindJumper::Vec3;
namespace fpu = zt::math::fpu;
namespace level = corvalo::tools::level;

constexpr float kProbeOffset = 0.2f;

GrindPrimitive LevelRail(int spline) {
    const auto& s = level::kSkateSplines[spline];
    GrindPrimitive p{};
    p.mStartPoint = Vec3(s[0][0], s[0][1], s[0][2]);
    p.mEndPoint = Vec3(s[1][0], s[1][1], s[1][2]);
    return p;
}

class GrindJumperTest : public ::testing::Test {
protected:
    // A grind on spline 0 (the rail along x) or 1 (the ledge's edge along z) at its middle, the deck
    // `deckSide` from the grind point across the rail.
    GrindInvestigation GrindOn(int spline, float deckSide = 0.1f) {
        GrindInvestigation g;
        g.mIsGrindPossible = true;
        g.mGrindPrimitive = LevelRail(spline);
        g.mPrimitiveLocation = (g.mGrindPrimitive.mStartPoint + g.mGrindPrimitive.mEndPoint) * 0.5f;
        g.mGrindDir = Math::NormalizeSafe(g.mGrindPrimitive.mEndPoint - g.mGrindPrimitive.mStartPoint);
        g.mGrindGeometry = GrindGeometryAnalyzer::CalcGrindGeometry(g.mGrindPrimitive, g.mPrimitiveLocation,
                                                                    rig.world.GetIsland(), kProbeOffset);
        g.mGrindNormal = g.mGrindGeometry.mUpmostNormal;
        const Vec3 across = fpu::Cross(g.mGrindNormal, g.mGrindDir);
        rig.input.mDeckTransform.wAxis = g.mPrimitiveLocation + g.mGrindNormal * 0.05f + across * deckSide;
        return g;
    }

    // One grind step: the flags the controller's reset clears, then the manager's update.
    void Step(const GrindInvestigation& g, eGrindType reported = GRIND_TYPE_NONE) {
        rig.input.mLowEnergyJumpAvoidGrinds = false;
        rig.input.mGrindType = reported;
        jumper.Update(g);
    }
    void Steps(const GrindInvestigation& g, int n) {
        for (int i = 0; i < n; ++i) Step(g);
    }

    BoardRig rig;
    GrindJumper jumper{&rig.input, rig.board.get()};
};

TEST_F(GrindJumperTest, TheTestLevelGivesAThinRailAndALedge) {
    EXPECT_EQ(GrindOn(0).mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_THIN_RAIL);
    const GrindInvestigation ledge = GrindOn(1);
    EXPECT_EQ(ledge.mGrindGeometry.mGrindGeometryType, GRIND_GEOMETRY_TYPE_LEDGE);
    EXPECT_GT(fpu::Magnitude(ledge.mGrindGeometry.mHighSideDir), 0.9f);
}

TEST_F(GrindJumperTest, JumpsDrainTheEnergyAndALowOneForcesThePushAndTheAvoidance) {
    struct Case {
        int gapToSecond, gapToThird;
        float afterSecond;
        bool thirdForced;
    };
    // A jump costs 0.6 and each step returns 0.0035.
    const Case cases[] = {
        {1, 1, 0.0f, true},
        {57, 88, 0.0f, true},        // 0.4 + 0.1995 is not enough for a whole jump
        {57, 89, 0.0f, false},       // 89 steps bring back 0.3115
        {58, 88, 0.003f, false},     // 0.003 + 0.308
        {120, 1, 0.22f, true},
    };
    Vyk::Debug::DebugOverlay::SetRecording(true);
    for (const Case& c : cases) {
        GrindJumper j(&rig.input, rig.board.get());
        const GrindInvestigation g = GrindOn(0);
        rig.input.mGrindStabilityNudge = 0.0f;
        auto step = [&] {
            rig.input.mLowEnergyJumpAvoidGrinds = false;
            j.Update(g);
        };
        step();
        ASSERT_EQ(j.GetJumpEnergyFraction(), 1.0f);
        j.LaunchSkateboard(0.7f, 2.5f);
        EXPECT_NEAR(j.GetJumpEnergyFraction(), 0.4f, 1e-6f);
        EXPECT_FALSE(rig.input.mLowEnergyJumpAvoidGrinds);
        for (int i = 0; i < c.gapToSecond; ++i) step();
        j.LaunchSkateboard(0.7f, 2.5f);
        EXPECT_NEAR(j.GetJumpEnergyFraction(), c.afterSecond, 1e-4f) << c.gapToSecond;
        EXPECT_EQ(j.GetFramesToAvoidJumpingToGrinds(), 0);
        for (int i = 0; i < c.gapToThird; ++i) step();
        Vyk::Debug::DebugOverlay::ClearRecorded();
        j.LaunchSkateboard(0.7f, 2.5f);
        EXPECT_EQ(j.GetFramesToAvoidJumpingToGrinds(), c.thirdForced ? 10 : 0) << c.gapToSecond << " " << c.gapToThird;
        EXPECT_EQ(rig.input.mLowEnergyJumpAvoidGrinds, c.thirdForced);
        EXPECT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), c.thirdForced ? 1 : 0);
        if (c.thirdForced) {
            EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, "avoiding grinds!");
            // The selector keeps off grinds in the jump's step and the nine after it.
            for (int i = 1; i <= 9; ++i) {
                step();
                EXPECT_TRUE(rig.input.mLowEnergyJumpAvoidGrinds) << i;
                EXPECT_EQ(j.GetFramesToAvoidJumpingToGrinds(), 10 - i);
            }
            step();
            EXPECT_FALSE(rig.input.mLowEnergyJumpAvoidGrinds);
            step();
            EXPECT_EQ(j.GetFramesToAvoidJumpingToGrinds(), 0);
        }
    }
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

TEST_F(GrindJumperTest, TheEnergyRefillsToFullAndNoFurther) {
    const GrindInvestigation g = GrindOn(0);
    Step(g);
    jumper.LaunchSkateboard(0.0f, 2.5f);
    jumper.LaunchSkateboard(0.0f, 2.5f);
    ASSERT_EQ(jumper.GetJumpEnergyFraction(), 0.0f);
    Steps(g, 285);
    EXPECT_LT(jumper.GetJumpEnergyFraction(), 1.0f);
    Steps(g, 2);
    EXPECT_EQ(jumper.GetJumpEnergyFraction(), 1.0f);
}

TEST_F(GrindJumperTest, ALowEnergyJumpWithoutInputGoesToTheDecksSide) {
    for (const float deckSide : {0.1f, -0.1f}) {
        for (const int spline : {0, 1}) {
            GrindJumper j(&rig.input, rig.board.get());
            const GrindInvestigation g = GrindOn(spline, deckSide);
            rig.input.mVelocity = Vec3(0.0f, 0.0f, 0.0f);
            rig.input.mGrindStabilityNudge = 0.0f;
            j.Update(g);
            j.LaunchSkateboard(0.0f, 0.0f);
            j.LaunchSkateboard(0.0f, 0.0f);
            const Vec3 v = j.LaunchSkateboard(0.0f, 0.0f);
            const Vec3 toDeck = rig.input.mDeckTransform.wAxis - g.mPrimitiveLocation;
            EXPECT_GT(fpu::Dot(v, toDeck), 0.0f) << spline << " " << deckSide;
            EXPECT_NEAR(fpu::Magnitude(v), GrindJumper::kMinSideJumpControl * GrindJumper::kMaxSideJumpSpeed, 1e-4f);
        }
    }
}

TEST_F(GrindJumperTest, TheSidewaysPushNeverPassesItsLimit) {
    struct Case {
        float nudge, sideScalar;
        int jumpsBefore;  // two leave the energy low
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0}, {1.0f, 0.0f, 0},  {-1.0f, 0.0f, 0}, {3.0f, 0.0f, 0}, {-3.0f, 2.0f, 0},
        {1.0f, 5.0f, 0}, {-1.0f, 5.0f, 0}, {0.2f, 0.0f, 2},  {-0.2f, 1.0f, 2}, {0.0f, 9.0f, 2},
    };
    for (const int spline : {0, 1}) {
        for (const Case& c : cases) {
            GrindJumper j(&rig.input, rig.board.get());
            const GrindInvestigation g = GrindOn(spline);
            j.Update(g);
            for (int i = 0; i < c.jumpsBefore; ++i) j.LaunchSkateboard(0.0f, 0.0f);
            // No speed of its own and no vertical jump: the take-off is the sideways push alone.
            rig.input.mVelocity = Vec3(0.0f, 0.0f, 0.0f);
            rig.input.mGrindStabilityNudge = c.nudge;
            const Vec3 v = j.LaunchSkateboard(c.sideScalar, 0.0f);
            EXPECT_LE(fpu::Magnitude(v), GrindJumper::kMaxSideJumpSpeed * 1.00001f) << spline << " " << c.nudge;
            float expectedControl = c.nudge;
            if (c.jumpsBefore == 2 && c.nudge != 0.0f) {
                expectedControl = c.nudge < 0.0f ? std::min(c.nudge, -0.42f) : std::max(c.nudge, 0.42f);
            }
            if (spline == 0 && c.nudge != 0.0f) {
                // On the thin rail only the input pushes: 2.2 times it, up to the limit.
                EXPECT_NEAR(fpu::Magnitude(v), std::min(2.2f * std::fabs(expectedControl), 2.2f), 1e-4f) << c.nudge;
            }
        }
    }
}

TEST_F(GrindJumperTest, TheSideScalarMattersOnlyOffAThickRail) {
    for (const int spline : {0, 1}) {
        Vec3 v[2];
        const float scalars[2] = {0.0f, 0.7f};
        for (int k = 0; k < 2; ++k) {
            GrindJumper j(&rig.input, rig.board.get());
            const GrindInvestigation g = GrindOn(spline);
            j.Update(g);
            rig.input.mVelocity = Vec3(2.0f, -1.0f, 0.5f);
            rig.input.mGrindStabilityNudge = 0.3f;
            v[k] = j.LaunchSkateboard(scalars[k], 2.5f);
        }
        const float difference = fpu::Magnitude(v[1] - v[0]);
        if (spline == 0) {
            EXPECT_EQ(difference, 0.0f) << "thin rail";
        } else {
            EXPECT_NEAR(difference, 0.7f, 1e-4f) << "ledge: 0.7 away from its high side";
        }
    }
}

TEST_F(GrindJumperTest, TheTakeOffLeavesAlongTheKindsDirection) {
    // A grind normal leaning 20 degrees toward the deck's side of the rail, against the rail's
    // upmost normal: the kinds tell the two apart.
    GrindInvestigation g = GrindOn(0, 0.1f);
    const Vec3 across = Math::NormalizeSafe(fpu::Cross(g.mGrindNormal, g.mGrindDir));
    const Vec3 toDeck = rig.input.mDeckTransform.wAxis - g.mPrimitiveLocation;
    const Vec3 side = fpu::Dot(across, toDeck) > 0.0f ? across : across * -1.0f;
    const float a = 20.0f * 0.0174532925f;
    g.mGrindNormal = g.mGrindGeometry.mUpmostNormal * std::cos(a) + side * std::sin(a);
    const Vec3 n = g.mGrindNormal, top = g.mGrindGeometry.mUpmostNormal;
    // Tipslides and backslashes lean off across the rail as the grind normal sees it.
    const Vec3 tiltedAcross = Math::NormalizeSafe(fpu::Cross(n, g.mGrindDir));
    const Vec3 off = fpu::Dot(tiltedAcross, toDeck) > 0.0f ? tiltedAcross : tiltedAcross * -1.0f;
    struct Case {
        eGrindType kind;
        Vec3 direction;
    };
    const Case cases[] = {
        {GRIND_TYPE_5050, n * 0.5f + top * 0.5f},  {GRIND_TYPE_BOARDSLIDE, n * 0.5f + top * 0.5f},
        {GRIND_TYPE_5_O, n * 0.5f + top * 0.5f},   {GRIND_TYPE_TIPSLIDE, n + off * 0.291f},
        {GRIND_TYPE_BACKSLASH, n - off * 0.1093f},
    };
    EXPECT_EQ(jumper.GetLastGrindType(), GRIND_TYPE_5_O) << "a fresh jumper";
    for (const Case& c : cases) {
        GrindJumper j(&rig.input, rig.board.get());
        rig.input.mGrindType = c.kind;
        j.Update(g);
        rig.input.mGrindType = GRIND_TYPE_NONE;  // no grind reported: the last kind is kept
        j.Update(g);
        ASSERT_EQ(j.GetLastGrindType(), c.kind);
        const Vec3 along(3.0f, 0.0f, 0.0f);
        rig.input.mVelocity = along + c.direction * 4.0f;  // the part along the take-off is replaced
        rig.input.mGrindStabilityNudge = 0.0f;
        const Vec3 v = j.LaunchSkateboard(0.0f, 2.5f);
        const Vec3 u = c.direction * (1.0f / fpu::Magnitude(c.direction));
        EXPECT_NEAR(fpu::Dot(v, u), 1.03f * 2.5f, 1e-4f) << c.kind;
        const Vec3 rest = v - u * fpu::Dot(v, u);
        EXPECT_NEAR(fpu::Magnitude(rest - (along - u * fpu::Dot(along, u))), 0.0f, 1e-4f) << c.kind;
        // The board takes the velocity itself.
        EXPECT_NEAR(fpu::Magnitude(rig.board->GetDeckVelocity() - v), 0.0f, 1e-4f) << c.kind;
    }
}

TEST_F(GrindJumperTest, TheRailIsRememberedOnlyWhileAGrindIsPossible) {
    const GrindInvestigation rail = GrindOn(0);
    Step(rail, GRIND_TYPE_5050);
    GrindInvestigation none = GrindOn(1);
    none.mIsGrindPossible = false;
    Step(none);
    EXPECT_EQ(jumper.GetGrindGeometryType(), GRIND_GEOMETRY_TYPE_THIN_RAIL);
    Step(GrindOn(1));
    EXPECT_EQ(jumper.GetGrindGeometryType(), GRIND_GEOMETRY_TYPE_LEDGE);
    EXPECT_EQ(jumper.GetLastGrindType(), GRIND_TYPE_5050);
}

TEST_F(GrindJumperTest, TheOutputSaysWhetherAJumpLeftTheRailThisStep) {
    const GrindInvestigation g = GrindOn(0);
    Step(g);
    jumper.FillPhysOut(&rig.out);
    EXPECT_FALSE(rig.out.mGrinds->mDidJump);
    jumper.LaunchSkateboard(0.0f, 2.5f);
    jumper.FillPhysOut(&rig.out);
    EXPECT_TRUE(rig.out.mGrinds->mDidJump);
    EXPECT_TRUE(jumper.JustJumpedFromGrind());
    Step(g);
    jumper.FillPhysOut(&rig.out);
    EXPECT_FALSE(rig.out.mGrinds->mDidJump);
}

}  // namespace
