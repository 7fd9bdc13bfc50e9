#include <gtest/gtest.h>

#include <cmath>

#include "physdata/Trajectory.h"

namespace {

using Vyk::Physics::tCollisionData;
using Vyk::Physics::tTrajectory;
using Vyk::Physics::TrajVec3;

void ExpectVec(const TrajVec3& v, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

tTrajectory Flight(TrajVec3 p, TrajVec3 v, TrajVec3 g = {0.0f, -10.0f, 0.0f}, float T = 2.0f) {
    tTrajectory t;
    t.InitializeTrajectory(p, v, g, T, 0);
    return t;
}

TEST(TrajectoryTest, ResetRecordHasZeroFieldsAndNoSpan) {
    tTrajectory t = Flight({1, 2, 3}, {4, 5, 6});
    t.Reset();
    ExpectVec(t.m_p0, 0, 0, 0, "p0");
    ExpectVec(t.m_v0, 0, 0, 0, "v0");
    ExpectVec(t.m_g, 0, 0, 0, "g");
    EXPECT_EQ(t.m_T, -1.0f);
    float time = 5.0f;
    ExpectVec(t._GetHeighestPosition(time), 0, 0, 0, "highest");
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(tTrajectory().m_T, -1.0f);
    tCollisionData c;
    EXPECT_LT(c.mCollisionT, 0.0f);
}

TEST(TrajectoryTest, GravityTermTakesTheSignOfTime) {
    const tTrajectory t = Flight({1, 2, 3}, {2, 4, -1});
    ExpectVec(t.GetPositionAtT(0.0f), 1, 2, 3, "t = 0");
    ExpectVec(t.GetPositionAtT(0.5f), 1 + 1.0f, 2 + 2.0f - 1.25f, 3 - 0.5f, "t = 0.5");
    // -t: P - V·t - G·t²/2, so the gravity term lifts the point instead of dropping it.
    ExpectVec(t.GetPositionAtT(-0.5f), 1 - 1.0f, 2 - 2.0f + 1.25f, 3 + 0.5f, "t = -0.5");
}

TEST(TrajectoryTest, VelocityShiftAndFrameIndex) {
    tTrajectory t = Flight({0, 0, 0}, {6, 0, 0});
    ExpectVec(t.GetVelocityNFramesFromStart(30), 6, -5, 0, "velocity after 30 frames");
    const TrajVec3 at = t.GetPositionAtT(30 * (1.0f / 60.0f));
    t.ShiftTrajectoryByIndex(30);
    ExpectVec(t.m_p0, at.x, at.y, at.z, "shifted start");
    ExpectVec(t.m_v0, 6, -5, 0, "shifted velocity");
    EXPECT_EQ(t.m_T, 2.0f);

    tTrajectory shifted;
    shifted.InitializeTrajectory({0, 0, 0}, {6, 0, 0}, {0, -10, 0}, 2.0f, 30);
    ExpectVec(shifted.m_p0, at.x, at.y, at.z, "initialised with a shift");

    const struct { float t; int index; } cases[] = {{0.0249f, 1}, {-0.0249f, -1}, {0.0f, 0}, {0.0166f, 0}, {0.09f, 5}, {-0.04f, -2}};
    for (const auto& c : cases) EXPECT_EQ(t.GetIndexAtTime(c.t), c.index) << c.t;
}

TEST(TrajectoryTest, HighestPoint) {
    float time = -1.0f;
    const tTrajectory level = Flight({1, 2, 3}, {5, 0, 0});
    ExpectVec(level._GetHeighestPosition(time), 1, 2, 3, "level start is the highest point");
    EXPECT_EQ(time, 0.0f);

    const tTrajectory rising = Flight({0, 0, 0}, {0, 10, 0});
    EXPECT_FLOAT_EQ(rising._GetTimeAtHighestPos(), 1.0f);
    ExpectVec(rising._GetHeighestPosition(time), 0, 5, 0, "apex");
    EXPECT_FLOAT_EQ(time, 1.0f);

    EXPECT_EQ(Flight({0, 0, 0}, {0, -1, 0})._GetTimeAtHighestPos(), 0.0f) << "falling";
    EXPECT_EQ(Flight({0, 0, 0}, {0, 1, 0}, {0, 10, 0})._GetTimeAtHighestPos(), 0.0f) << "upward gravity";
}

TEST(TrajectoryTest, ChordStepAndItsDegenerateCases) {
    EXPECT_FLOAT_EQ(Flight({0, 0, 0}, {1, 0, 0}, {0, -8, 0}, 3.0f).Get_dTWithErrorR(0.25f), 0.5f);
    const struct { TrajVec3 g; float error; const char* name; } cases[] = {
        {{0, 0, 0}, 0.1f, "no gravity"},        {{0, 5, 0}, 0.1f, "upward gravity"},
        {{0, -9.8f, 0}, 0.0f, "zero error"},     {{0, -9.8f, 0}, -1.0f, "negative error"},
        {{0, -9.8f, 0}, NAN, "error not a number"},
    };
    for (const auto& c : cases) EXPECT_EQ(Flight({0, 0, 0}, {1, 0, 0}, c.g, 3.0f).Get_dTWithErrorR(c.error), 3.0f) << c.name;
}

TEST(TrajectoryTest, AdjustTrajectoryBendsTheFlightWithinTheCap) {
    tTrajectory t = Flight({1, 1, 1}, {2, 0, 0});
    t.AdjustTrajectory(0, {5, 5, 5}, 100.0f);
    t.AdjustTrajectory({3, 3, 3}, 0, {5, 5, 5}, 100.0f);
    t.AdjustTrajectory({3, 3, 3}, -2, {5, 5, 5}, 100.0f);
    ExpectVec(t.m_p0, 1, 1, 1, "0 frames move nothing");
    ExpectVec(t.m_v0, 2, 0, 0, "0 frames change nothing");

    t.AdjustTrajectory(30, {1, 0, 0}, 100.0f);  // half a second: 2 m/s more
    ExpectVec(t.m_v0, 4, 0, 0, "uncapped");
    t.AdjustTrajectory(6, {0, 3, 4}, 5.0f);  // 50 m/s asked, 5 allowed
    ExpectVec(t.m_v0, 4, 3, 4, "capped to the speed limit");

    tTrajectory both = Flight({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    both.AdjustTrajectory({1, 0, 0}, 60, {3, 0, 0}, 100.0f);
    ExpectVec(both.m_p0, 1, 0, 0, "start moved by the offset");
    ExpectVec(both.GetPositionAtT(1.0f), 3, 0, 0, "point 60 frames ahead moved by the target");
}

TEST(TrajectoryTest, PlaneIntersection) {
    const TrajVec3 up{0, 1, 0};
    float time = 99.0f;
    // Apex at y = 5 after 1 s: a plane there is touched once.
    const tTrajectory arc = Flight({0, 0, 0}, {0, 10, 0});
    int count = -1;
    TrajVec3 p1{9, 9, 9}, p2{9, 9, 9};
    float t1 = 99.0f, t2 = 99.0f;
    arc._TrajectoryPlaneIntersection({0, 5, 0}, up, count, p1, p2, t1, t2);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(t1, 1.0f);
    ExpectVec(p1, 0, 5, 0, "touching point");
    ExpectVec(p2, 9, 9, 9, "second point untouched");
    EXPECT_TRUE(arc.CalcGreatestTimeToIntersectPlane({0, 5, 0}, up, time));
    EXPECT_FLOAT_EQ(time, 1.0f);

    // Above the apex: no solution, nothing written.
    arc._TrajectoryPlaneIntersection({0, 6, 0}, up, count, p1, p2, t1, t2);
    EXPECT_EQ(count, 0);
    EXPECT_FLOAT_EQ(t1, 1.0f);
    time = 42.0f;
    EXPECT_FALSE(arc.CalcGreatestTimeToIntersectPlane({0, 6, 0}, up, time));
    EXPECT_EQ(time, 42.0f);

    // A plane below a rising then falling flight: crossed at 3 s and (backwards) at -1 s.
    arc._TrajectoryPlaneIntersection({0, -15, 0}, up, count, p1, p2, t1, t2);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(std::fmax(t1, t2), 3.0f, 1e-5f);
    EXPECT_NEAR(std::fmin(t1, t2), -1.0f, 1e-5f);
    EXPECT_NEAR(p1.y, -15.0f, 1e-4f);
    EXPECT_NEAR(p2.y, -15.0f, 1e-4f);
    EXPECT_TRUE(arc.CalcGreatestTimeToIntersectPlane({0, -15, 0}, up, time));
    EXPECT_NEAR(time, 3.0f, 1e-5f);

    // Both crossings in the past: still true, with the later (negative) time.
    const tTrajectory late = Flight({0, -10, 0}, {0, -20, 0});
    EXPECT_TRUE(late.CalcGreatestTimeToIntersectPlane({0, 0, 0}, up, time));
    EXPECT_LT(time, 0.0f);
    EXPECT_NEAR(time, -2.0f + std::sqrt(2.0f), 1e-4f);

    // A touch in the past is not a landing.
    const tTrajectory falling = Flight({0, 0, 0}, {0, -10, 0});
    EXPECT_FALSE(falling.CalcGreatestTimeToIntersectPlane({0, 5, 0}, up, time));
    EXPECT_FLOAT_EQ(time, -1.0f);
}

TEST(TrajectoryTest, VerticalPlaneIsMetAlongAStraightLine) {
    const TrajVec3 east{1, 0, 0};
    const tTrajectory moving = Flight({0, 0, 0}, {4, 3, 0});
    int count = -1;
    TrajVec3 p1{}, p2{};
    float t1 = 0.0f, t2 = 0.0f;
    moving._TrajectoryPlaneIntersection({8, 0, 0}, east, count, p1, p2, t1, t2);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(t1, 2.0f);
    EXPECT_TRUE(std::isfinite(p1.y));
    EXPECT_FLOAT_EQ(p1.x, 8.0f);
    float time = 0.0f;
    EXPECT_TRUE(moving.CalcGreatestTimeToIntersectPlane({8, 0, 0}, east, time));
    EXPECT_FLOAT_EQ(time, 2.0f);

    const tTrajectory parallel = Flight({0, 0, 0}, {0, 3, 5});
    parallel._TrajectoryPlaneIntersection({8, 0, 0}, east, count, p1, p2, t1, t2);
    EXPECT_EQ(count, 0);
    time = 7.0f;
    EXPECT_FALSE(parallel.CalcGreatestTimeToIntersectPlane({8, 0, 0}, east, time));
    EXPECT_EQ(time, 7.0f);
}

TEST(TrajectoryTest, RecordsCopyEveryField) {
    const tTrajectory a = Flight({1, 2, 3}, {4, 5, 6}, {0, -1, 0}, 7.0f);
    const tTrajectory b(a);
    ExpectVec(b.m_p0, 1, 2, 3, "p0");
    ExpectVec(b.m_v0, 4, 5, 6, "v0");
    EXPECT_EQ(b.m_T, 7.0f);
    tCollisionData c;
    c.mCollisionFrame = 12;
    c.mSurfaceID = 0x380;
    c.mCollisionT = 0.2f;
    const tCollisionData d(c);
    EXPECT_EQ(d.mCollisionFrame, 12);
    EXPECT_EQ(d.mSurfaceID, 0x380u);
    EXPECT_EQ(d.mCollisionT, 0.2f);
}

}  // namespace
