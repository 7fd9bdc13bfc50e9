#include <gtest/gtest.h>

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physsystems/GrindAirAdjust.h"
#include "tools/level/SkateTestLevel.h"

namespace {

using namespace Vyk::Physics;
namespace fpu = zt::math::fpu;
using Vec3 = GrindAirAdjust::Vec3;
using Mat = GrindAirAdjust::Mat;

constexpr float kDeg = 0.0174532925f;
constexpr float kRailY = corvalo::tools::level::kSkateRailHeight;
constexpr float kRailZ = corvalo::tools::level::kSkateRailZ;
constexpr float kFall = -2.0f;  // m/s: a third of the truck height a step
// With our tuning the trucks sit 0.2 from the deck centre and the tips 0.325.
constexpr float kTruckReach = 0.2f;
constexpr float kTipReach = 0.325f;

// The board in the air over the test level's rail (along x at z = -25): its nose along the rail
// at yaw 0 and turned toward -z by positive yaw; positive pitch drops the nose.
Mat Board(float yawDeg, float pitchDeg) {
    const fpu::Matrix33Template<float> base(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
    const fpu::Matrix33Template<float> m = fpu::Mult(
        fpu::Mult(fpu::Matrix33FromXRotationAngle(pitchDeg * kDeg), fpu::Matrix33FromYRotationAngle(yawDeg * kDeg)), base);
    return Mat(m.xAxis, m.yAxis, m.zAxis, Vec3(0.0f, 0.0f, 0.0f));
}

// The lowest of the five board points `clearance` above the rail, the deck centre `across` from
// the rail line in z.
Mat Over(Mat m, float clearance, float across) {
    const GrindAirAdjustTuning& t = DefaultGrindAirAdjustTuning();
    const float truck = 0.5f * t.mDeckFlatLength + t.mTruckOffset;
    const float kick = t.mKickOffsetScale * t.mDeckKickLength;
    const float tipZ = 0.5f * t.mDeckFlatLength + kick, tipY = kick * std::sin(t.mDeckKickAngle * kDeg);
    const Vec3 points[5] = {Vec3(0, 0, 0), Vec3(0, tipY, tipZ), Vec3(0, t.mTruckHeight, truck),
                            Vec3(0, t.mTruckHeight, -truck), Vec3(0, tipY, -tipZ)};
    float lowest = 1e9f;
    for (const Vec3& p : points) lowest = std::min(lowest, fpu::TransformPoint(p, m).y);
    m.wAxis = Vec3(0.0f, kRailY + clearance - lowest, kRailZ + across);
    return m;
}

GrindPrimitive TestLevelRail() {
    const auto& s = corvalo::tools::level::kSkateSplines[0];
    GrindPrimitive p{};
    p.mStartPoint = Vec3(s[0][0], s[0][1], s[0][2]);
    p.mEndPoint = Vec3(s[1][0], s[1][1], s[1][2]);
    return p;
}

Vec3 Rotated(const Vec3& v, const Vec3& axis, float angle) {
    return fpu::Mult(v, fpu::Matrix33FromAxisRotationAngle(axis, angle));
}

// The directions a thin rail along x offers a board whose deck is on the +z side.
PossibleGrindOrientations ThinRailOrientations() {
    PossibleGrindOrientations o;
    o.mGrindGeometryType = GRIND_GEOMETRY_TYPE_THIN_RAIL;
    const Vec3 toDeck(0.0f, 0.0f, 1.0f), rail(1.0f, 0.0f, 0.0f);
    o.mBoardslideDir = Vec3(0.0f, 0.0f, -1.0f);
    o.mTipslideDir = Rotated(toDeck, rail, 20.0f * kDeg);
    o.mBackslashDir = Rotated(toDeck, rail, (180.0f - 42.0f) * kDeg);
    o.mHighSideDir = toDeck;
    return o;
}

struct Flight {
    explicit Flight(const GrindAirAdjustTuning& tuning = DefaultGrindAirAdjustTuning()) : adjust(nullptr, &in, tuning) {
        GrindAirAdjustIn start{};
        start.mGrindPrimitive = TestLevelRail();
        start.mGrindOrientations = ThinRailOrientations();
        adjust.Start(start);
        adjust.mActivated = adjust.mStarted;
        in.mVelocity = Vec3(0.0f, kFall, 0.0f);
    }
    GrindAirAdjustOut Step(const Mat& deck) {
        in.mDeckTransform = deck;
        return adjust.UpdateGrindAdjust(deck);
    }

    ProcessedPhysIn in;
    GrindAirAdjust adjust;
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(GrindAirAdjustTest, TheBoardPointsSitOnTheDeckTrucksAndKicks) {
    GrindAirAdjustTuning t = DefaultGrindAirAdjustTuning();
    t.mDeckFlatLength = 0.6f;
    t.mTruckOffset = -0.1f;
    t.mKickOffsetScale = 0.5f;
    t.mDeckKickLength = 0.2f;
    t.mDeckKickAngle = 30.0f;
    t.mTruckHeight = -0.06f;
    t.mReachFactors[2] = 0.5f;
    t.mAngleRanges[3] = 12.0f;
    const ProcessedPhysIn in;
    const GrindAirAdjust a(nullptr, &in, t);
    const Vec3 nose = a.GetOffsetPos(GRIND_AIR_CONTACT_NOSE), tail = a.GetOffsetPos(GRIND_AIR_CONTACT_TAIL);
    EXPECT_NEAR(nose.z, 0.4f, 1e-6f);
    EXPECT_NEAR(nose.y, 0.05f, 1e-6f);  // 0.1 up a 30-degree kick
    EXPECT_NEAR(tail.z, -0.4f, 1e-6f);
    EXPECT_NEAR(a.GetOffsetPos(GRIND_AIR_CONTACT_FRONT_TRUCK).z, 0.2f, 1e-6f);
    EXPECT_NEAR(a.GetOffsetPos(GRIND_AIR_CONTACT_BACK_TRUCK).z, -0.2f, 1e-6f);
    EXPECT_EQ(a.GetOffsetPos(GRIND_AIR_CONTACT_BACK_TRUCK).y, -0.06f);
    EXPECT_NEAR(a.GetTargets(GRIND_AIR_5050).mMaxDistance, 0.1f, 1e-6f);
    EXPECT_EQ(a.GetTargets(GRIND_AIR_5_0_BACK).mAngleRange, 12.0f);
    EXPECT_EQ(a.GetTargets(GRIND_AIR_5_0_BACK).mContact, GRIND_AIR_CONTACT_BACK_TRUCK);
    EXPECT_EQ(a.GetTargets(GRIND_AIR_TIPSLIDE_TAIL).mContact, GRIND_AIR_CONTACT_TAIL);
    EXPECT_EQ(a.GetTargets(GRIND_AIR_BOARDSLIDE).mAngle, 90.0f);
    EXPECT_EQ(a.GetTargets(GRIND_AIR_5050).mAngle, 0.0f);
}

TEST(GrindAirAdjustTest, FramesToTestIsHeldToWhatTheArraysHold) {
    struct Case {
        int32_t asked, used;
    };
    const Case cases[] = {{100, 12}, {13, 12}, {12, 12}, {5, 5}, {1, 1}, {0, 1}, {-4, 1}};
    for (const Case& c : cases) {
        GrindAirAdjustTuning t = DefaultGrindAirAdjustTuning();
        t.mFramesToTest = c.asked;
        Flight f(t);
        EXPECT_EQ(f.adjust.GetNumFramesToTest(), c.used) << c.asked;
        // Trucks 0.3 above the rail reach it after about 7 frames.
        const GrindAirAdjustOut out = f.Step(Over(Board(0, 0), 0.3f, 0.0f));
        const bool found = f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_FRONT_TRUCK) > 0.0f;
        EXPECT_EQ(found, c.used == 12) << c.asked;
        EXPECT_EQ(f.adjust.GetClosestFrameToHit(), found ? f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_FRONT_TRUCK)
                                                          : float(c.used))
            << c.asked;
        EXPECT_EQ(out.mAdjustmentRequired, found) << c.asked;
    }
}

TEST(GrindAirAdjustTest, TheKindFollowsWhichPointMeetsTheRailAndHow) {
    struct Case {
        const char* what;
        float yaw, pitch, clearance, across;
        Vec3 velocity;
        int kind;
    };
    const Vec3 fall(0.0f, kFall, 0.0f);
    const Case cases[] = {
        {"along the rail, level", 0, 0, 0.1f, 0.05f, fall, GRIND_AIR_5050},
        {"along the rail, slightly turned", 12, 0, 0.1f, 0.0f, fall, GRIND_AIR_5050},
        {"across the rail", 90, 0, 0.1f, 0.0f, fall, GRIND_AIR_BOARDSLIDE},
        {"across the other way", -90, 0, 0.1f, 0.0f, fall, GRIND_AIR_BOARDSLIDE},
        {"nose over the rail", 90, 0, 0.1f, kTipReach, fall, GRIND_AIR_TIPSLIDE_NOSE},
        {"tail over the rail", 90, 0, 0.1f, -kTipReach, fall, GRIND_AIR_TIPSLIDE_TAIL},
        {"nose down: the front truck first", 0, 25, 0.03f, 0.0f, fall, GRIND_AIR_5_0_FRONT},
        {"tail down: the back truck first", 0, -25, 0.03f, 0.0f, fall, GRIND_AIR_5_0_BACK},
        {"at 45 degrees fits no kind", 45, 0, 0.1f, 0.0f, fall, -1},
        {"too far beside the rail", 0, 0, 0.1f, 0.3f, fall, -1},
        {"far above the rail", 0, 0, 1.0f, 0.0f, fall, -1},
        {"rising away from it", 0, 0, 0.1f, 0.0f, Vec3(0.0f, 3.0f, 0.0f), -1},
    };
    for (const Case& c : cases) {
        Flight f;
        f.in.mVelocity = c.velocity;
        const GrindAirAdjustOut out = f.Step(Over(Board(c.yaw, c.pitch), c.clearance, c.across));
        EXPECT_EQ(f.adjust.GetChosenGrindType(), c.kind) << c.what;
        EXPECT_EQ(out.mAdjustmentRequired, c.kind >= 0) << c.what;
        EXPECT_EQ(f.adjust.IsChosenContactValid(), c.kind >= 0) << c.what;
        if (c.kind >= 0) {
            EXPECT_EQ(f.adjust.GetChosenContact(), f.adjust.GetTargets(c.kind).mContact) << c.what;
        }
        if (c.kind < 0) {
            EXPECT_EQ(out.mOffset.x, 0.0f) << c.what;
            EXPECT_EQ(out.mOrientationEuler.y, 0.0f) << c.what;
        }
    }
}

TEST(GrindAirAdjustTest, TheBoardAngleToTheRailIsSignedByTheTurn) {
    struct Case {
        float yaw, angle;
    };
    const Case cases[] = {{0, -0.0f}, {30, 30}, {-30, -30}, {80, 80}, {-80, -80}, {150, -30}, {-150, 30}};
    for (const Case& c : cases) {
        Flight f;
        f.Step(Over(Board(c.yaw, 0), 0.1f, 0.0f));
        EXPECT_NEAR(f.adjust.GetAngleBetweenDeckZandGrind(0), c.angle, 0.01f) << c.yaw;
    }
}

TEST(GrindAirAdjustTest, TheDecksSpinCarriesIntoThePrediction) {
    // Turned 40 degrees off the rail: no kind fits, unless the deck spins back onto the rail by
    // the time its trucks get there (about three frames).
    const float rate = -14.0f;  // rad/s about up
    for (const bool spinning : {false, true}) {
        Flight f;
        f.in.mDeckAngularVelocity = Vec3(0.0f, spinning ? rate : 0.0f, 0.0f);
        f.Step(Over(Board(40, 0), 0.1f, 0.0f));
        const float perFrame = spinning ? rate / 60.0f / kDeg : 0.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f.adjust.GetAngleBetweenDeckZandGrind(i), 40.0f + perFrame * float(i), 0.01f) << i;
        }
        EXPECT_EQ(f.adjust.GetChosenGrindType(), spinning ? GRIND_AIR_5050 : -1);
    }
}

TEST(GrindAirAdjustTest, NoCrossingGivesNoKind) {
    // A board gliding level along the rail just above it never meets the rail's plane.
    GrindAirAdjustTuning t = DefaultGrindAirAdjustTuning();
    t.mAirAdjustLift = 9.8f;  // lift cancelling gravity
    Flight level(t);
    level.in.mVelocity = Vec3(4.0f, 0.0f, 0.0f);
    const GrindAirAdjustOut out = level.Step(Over(Board(0, 0), 0.02f, 0.0f));
    for (int c = 0; c < NUM_GRIND_AIR_CONTACTS; ++c) EXPECT_EQ(level.adjust.GetFramesToHitGrindPlane(c), -1.0f) << c;
    EXPECT_EQ(level.adjust.GetClosestFrameToHit(), 12.0f);
    EXPECT_EQ(level.adjust.GetChosenGrindType(), -1);
    EXPECT_FALSE(out.mAdjustmentRequired);
}

TEST(GrindAirAdjustTest, ACrossingNowIsNotWithinRange) {
    Flight f;
    // The trucks lie in the rail's plane in this very frame: no step is left to adjust over.
    Mat deck = Board(0, 0);
    deck.wAxis = Vec3(0.0f, kRailY - DefaultGrindAirAdjustTuning().mTruckHeight, kRailZ);
    const GrindAirAdjustOut out = f.Step(deck);
    ASSERT_EQ(f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_FRONT_TRUCK), 0.0f);
    ASSERT_EQ(f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_BACK_TRUCK), 0.0f);
    EXPECT_EQ(f.adjust.GetChosenGrindType(), -1);
    EXPECT_FALSE(out.mAdjustmentRequired);
    EXPECT_TRUE(Finite(f.adjust.GetTotalAdjust()));
    EXPECT_TRUE(Finite(f.adjust.GetOrientTotalAdjust()));
}

TEST(GrindAirAdjustTest, A5050WhoseTrucksArriveApartSoonIsRefused) {
    struct Case {
        float yaw, pitch, clearance, across;
        int kind;
    };
    // 0.4 m between the trucks; 2 m/s is 1/30 m a frame. Turned a little so that the front truck
    // misses by less and keeps its 5-0.
    const Case cases[] = {
        {3.0f, 6.0f, 0.03f, 0.005f, GRIND_AIR_5050},        // about 1.25 frames apart
        {3.0f, 12.0f, 0.03f, 0.005f, GRIND_AIR_5_0_FRONT},  // about 2.3 frames apart, the first within 4
        {3.0f, 20.0f, 0.2f, 0.005f, GRIND_AIR_5050},        // further apart, but the first at about frame 4.8
        {0.0f, -25.0f, 0.03f, 0.0f, GRIND_AIR_5_0_BACK},    // the front truck too late for a 5-0 of its own
    };
    for (const Case& c : cases) {
        Flight f;
        f.Step(Over(Board(c.yaw, c.pitch), c.clearance, c.across));
        const float front = f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_FRONT_TRUCK);
        const float back = f.adjust.GetFramesToHitGrindPlane(GRIND_AIR_CONTACT_BACK_TRUCK);
        const bool refused = std::min(front, back) < 4.0f && std::fabs(front - back) > 2.0f;
        EXPECT_EQ(refused, c.kind != GRIND_AIR_5050) << c.pitch << " " << front << " " << back;
        EXPECT_EQ(f.adjust.GetChosenGrindType(), c.kind) << c.pitch << " " << c.clearance;
    }
}

TEST(GrindAirAdjustTest, TheOther50TakesOverWhenItsTruckMissesByLess) {
    Flight f;
    // Nose down so that the 50-50 is refused, and turned so that the back truck is nearer the rail.
    Mat deck = Over(Board(10, 14), 0.03f, 0.0f);
    deck.wAxis.z -= 0.03f;
    f.Step(deck);
    ASSERT_LT(f.adjust.GetDistanceToGrind(GRIND_AIR_CONTACT_BACK_TRUCK),
              f.adjust.GetDistanceToGrind(GRIND_AIR_CONTACT_FRONT_TRUCK));
    EXPECT_EQ(f.adjust.GetChosenGrindType(), GRIND_AIR_5_0_BACK);
    EXPECT_EQ(f.adjust.GetChosenContact(), GRIND_AIR_CONTACT_BACK_TRUCK);
}

TEST(GrindAirAdjustTest, ABoardslideYieldsToLastStepsTipslide) {
    Flight f;
    // Across the rail with the tail over it.
    f.Step(Over(Board(90, 0), 0.1f, -kTipReach));
    ASSERT_EQ(f.adjust.GetChosenGrindType(), GRIND_AIR_TIPSLIDE_TAIL);
    // The tail 0.1 off the rail: the deck is within a boardslide's reach as well.
    f.Step(Over(Board(90, 0), 0.1f, -kTipReach + 0.1f));
    ASSERT_LT(f.adjust.GetDistanceToGrind(GRIND_AIR_CONTACT_DECK), kTruckReach * 1.5f);
    EXPECT_EQ(f.adjust.GetLastChosenGrindType(), GRIND_AIR_TIPSLIDE_TAIL);
    EXPECT_EQ(f.adjust.GetChosenGrindType(), GRIND_AIR_TIPSLIDE_TAIL);
    // Once the tail is out of reach the boardslide is taken.
    f.Step(Over(Board(90, 0), 0.1f, -kTipReach + 0.25f));
    EXPECT_EQ(f.adjust.GetChosenGrindType(), GRIND_AIR_BOARDSLIDE);
    EXPECT_EQ(f.adjust.GetLastChosenGrindType(), GRIND_AIR_TIPSLIDE_TAIL);
    // A step without a choice is remembered as none.
    f.Step(Over(Board(90, 0), 2.0f, 0.0f));
    f.Step(Over(Board(90, 0), 0.1f, 0.0f));
    EXPECT_EQ(f.adjust.GetLastChosenGrindType(), -1);
}

TEST(GrindAirAdjustTest, TotalsStayWithinTheirLimits) {
    const GrindAirAdjustTuning& t = DefaultGrindAirAdjustTuning();
    Flight f;
    // Turned 15 degrees and 0.15 beside the rail: a 50-50 that needs more than the limits give.
    const Mat deck = Over(Board(15, 0), 0.3f, 0.15f);
    Vec3 lastTotalTurn(0.0f, 0.0f, 0.0f);
    for (int step = 0; step < 40; ++step) {
        const GrindAirAdjustOut out = f.Step(deck);
        ASSERT_EQ(f.adjust.GetChosenGrindType(), GRIND_AIR_5050) << step;
        ASSERT_TRUE(out.mAdjustmentRequired);
        EXPECT_LE(fpu::Magnitude(f.adjust.GetPosAdjustPerFrame()), t.mMaxOffsetPerFrame * 1.0001f) << step;
        EXPECT_LE(fpu::Magnitude(out.mOffset), t.mMaxTotalOffset * 1.0001f) << step;
        EXPECT_LT(out.mOffset.z, 0.0f) << "toward the rail";
        const Vec3 turn = f.adjust.GetOrientAdjustPerFrame();
        EXPECT_LE(std::fabs(turn.y), t.mMaxAngleStep * kDeg * 1.0001f) << step;
        EXPECT_LT(turn.y, 0.0f) << "back toward the rail's direction";
        EXPECT_EQ(turn.x, 0.0f) << "a 50-50 does not roll";
        EXPECT_NEAR(out.mOrientationEuler.y, lastTotalTurn.y + turn.y, 1e-6f) << step;
        lastTotalTurn = out.mOrientationEuler;
        EXPECT_NEAR(out.mGrindDirection.x, 1.0f, 1e-6f);
    }
    EXPECT_NEAR(fpu::Magnitude(f.adjust.GetTotalAdjust()), t.mMaxTotalOffset, 1e-5f);
    EXPECT_NEAR(f.adjust.GetYAngleDist(), -f.adjust.GetChosenPredictedAngle(), 1e-5f);
}

TEST(GrindAirAdjustTest, LimitsOfZeroOrBelowAllowNoAdjustment) {
    struct Case {
        float total, perFrame, angleStep;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.03f, -3.0f}, {0.25f, -0.5f, 0.0f}};
    for (const Case& c : cases) {
        GrindAirAdjustTuning t = DefaultGrindAirAdjustTuning();
        t.mMaxTotalOffset = c.total;
        t.mMaxOffsetPerFrame = c.perFrame;
        t.mMaxAngleStep = c.angleStep;
        Flight f(t);
        const Mat deck = Over(Board(15, 0), 0.3f, 0.15f);
        GrindAirAdjustOut out;
        for (int step = 0; step < 3; ++step) out = f.Step(deck);
        ASSERT_TRUE(out.mAdjustmentRequired);
        EXPECT_TRUE(Finite(out.mOffset) && Finite(out.mOrientationEuler));
        EXPECT_EQ(fpu::Magnitude(out.mOffset), 0.0f) << c.total << " " << c.perFrame;
        EXPECT_EQ(fpu::Magnitude(out.mOrientationEuler), 0.0f) << c.angleStep;
    }
}

TEST(GrindAirAdjustTest, TheDangerZoneZeroesTheTotalsForGood) {
    Flight f;
    const Mat deck = Over(Board(15, 0), 0.3f, 0.15f);
    for (int step = 0; step < 10; ++step) f.Step(deck);
    ASSERT_GT(fpu::Magnitude(f.adjust.GetTotalAdjust()), 0.1f);
    f.in.mAnimationDangerZone = true;
    const GrindAirAdjustOut inZone = f.Step(deck);
    EXPECT_FALSE(inZone.mAdjustmentRequired);
    EXPECT_EQ(fpu::Magnitude(f.adjust.GetTotalAdjust()), 0.0f);
    EXPECT_EQ(fpu::Magnitude(f.adjust.GetOrientTotalAdjust()), 0.0f);
    f.in.mAnimationDangerZone = false;
    const GrindAirAdjustOut after = f.Step(deck);
    ASSERT_TRUE(after.mAdjustmentRequired);
    EXPECT_LE(fpu::Magnitude(after.mOffset), DefaultGrindAirAdjustTuning().mMaxOffsetPerFrame * 1.0001f);
}

TEST(GrindAirAdjustTest, NothingHappensUntilActivatedAndAStartClearsTheLastFlight) {
    Flight f;
    f.adjust.mActivated = false;
    const Mat deck = Over(Board(15, 0), 0.3f, 0.15f);
    EXPECT_FALSE(f.Step(deck).mAdjustmentRequired);
    EXPECT_EQ(f.adjust.GetChosenGrindType(), -1);
    f.adjust.mActivated = true;
    for (int step = 0; step < 5; ++step) f.Step(deck);
    ASSERT_GT(fpu::Magnitude(f.adjust.GetTotalAdjust()), 0.0f);
    GrindAirAdjustIn again{};
    again.mGrindPrimitive = TestLevelRail();
    f.adjust.Start(again);
    EXPECT_EQ(fpu::Magnitude(f.adjust.GetTotalAdjust()), 0.0f);
    EXPECT_EQ(fpu::Magnitude(f.adjust.GetPosAdjustPerFrame()), 0.0f);
    EXPECT_EQ(fpu::Magnitude(f.adjust.GetOrientAdjustPerFrame()), 0.0f);
    EXPECT_EQ(f.adjust.GetChosenGrindType(), -1);
    EXPECT_EQ(f.adjust.GetLastChosenGrindType(), -1);
    EXPECT_EQ(f.adjust.GetChosenContact(), -1);
}

TEST(GrindAirAdjustTest, ARailOfNoLengthAdjustsNothing) {
    Flight f;
    GrindAirAdjustIn start{};
    start.mGrindPrimitive = TestLevelRail();
    start.mGrindPrimitive.mEndPoint = start.mGrindPrimitive.mStartPoint;
    f.adjust.Start(start);
    const GrindAirAdjustOut out = f.Step(Over(Board(0, 0), 0.1f, 0.0f));
    EXPECT_FALSE(out.mAdjustmentRequired);
    EXPECT_TRUE(Finite(out.mOffset));
}

// The roll that brings the board's long axis at the crossing onto the kind's direction.
TEST(GrindAirAdjustTest, TheRollTurnsTheBoardOntoTheKindsDirection) {
    const Vec3 rail(1.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        float yaw, pitch, across;
        bool swapTipAndBackslash;
        int kind;
        float rollDeg;  // size of the roll wanted
    };
    const Case cases[] = {
        {"boardslide, nose 10 degrees down", 90, 10, 0.0f, false, GRIND_AIR_BOARDSLIDE, 10},
        {"boardslide the other way round", -90, 10, 0.0f, false, GRIND_AIR_BOARDSLIDE, 10},
        {"level tail tipslide", -90, 0, kTipReach, false, GRIND_AIR_TIPSLIDE_TAIL, 20},
        {"level nose tipslide", 90, 0, kTipReach, false, GRIND_AIR_TIPSLIDE_NOSE, 20},
        {"the nearer of tipslide and backslash", -90, 0, kTipReach, true, GRIND_AIR_TIPSLIDE_TAIL, 20},
        {"a 50-50 holds its roll", 0, 0, 0.0f, false, GRIND_AIR_5050, 0},
    };
    for (const Case& c : cases) {
        Flight f;
        GrindAirAdjustIn start{};
        start.mGrindPrimitive = TestLevelRail();
        start.mGrindOrientations = ThinRailOrientations();
        if (c.swapTipAndBackslash) std::swap(start.mGrindOrientations.mTipslideDir, start.mGrindOrientations.mBackslashDir);
        f.adjust.Start(start);
        const Mat deck = Over(Board(c.yaw, c.pitch), 0.1f, c.across);
        const GrindAirAdjustOut out = f.Step(deck);
        ASSERT_EQ(f.adjust.GetChosenGrindType(), c.kind) << c.what;
        const float roll = f.adjust.GetXAngleDist() * kDeg;
        EXPECT_NEAR(std::fabs(f.adjust.GetXAngleDist()), c.rollDeg, 0.05f) << c.what;
        if (c.kind != GRIND_AIR_5050) {
            const Vec3 wanted = c.kind == GRIND_AIR_BOARDSLIDE ? start.mGrindOrientations.mBoardslideDir
                                                               : ThinRailOrientations().mTipslideDir;
            // A nose tipslide measures the board from nose to tail.
            const Vec3 axis = c.kind == GRIND_AIR_TIPSLIDE_NOSE ? deck.zAxis * -1.0f : deck.zAxis;
            const Vec3 turned = Rotated(axis, rail, roll);
            // A boardslide may face either way along its direction.
            EXPECT_NEAR(std::fabs(fpu::Dot(turned, wanted)), 1.0f, 1e-4f) << c.what;
        }
        const float frame = f.adjust.GetFramesToHitGrindPlane(f.adjust.GetChosenContact());
        const float maxStep = DefaultGrindAirAdjustTuning().mMaxAngleStep * kDeg;
        EXPECT_NEAR(out.mOrientationEuler.x, std::clamp(roll / frame, -maxStep, maxStep), 1e-6f) << c.what;
    }
}

}  // namespace
