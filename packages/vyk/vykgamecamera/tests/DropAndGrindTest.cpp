// The drop predictor over the skate test level's world (the plane ends at z = 30, the wall stands
// at x = -10) and the grind detector's look-ahead and anticipation.

#include <gtest/gtest.h>

#include <cmath>

#include "duvi/GameCameraParameters.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "vykgamecamera/CameraCollisionQueryServer.h"
#include "vykgamecamera/DropPredictor.h"

namespace {

using Duvi::DropPredictor;
using Duvi::GrindDetector;
using Vector3 = zt::math::fpu::Vector3Template<float>;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadiansPerDegree = 0.0174533f;

class DropPredictorInTheLevel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.ok()); }
    void Run(int steps, const Vector3& at, const Vector3& velocity, bool enabled = true) {
        for (int i = 0; i < steps; ++i) drops.Update(kDt, at, velocity, enabled);
    }
    int Valid() const {
        int n = 0;
        for (const Duvi::DropTest& t : drops.mDropTests) n += t.mIsValid;
        return n;
    }

    physicstest::PhysicsTestWorld world;
    Vyk::Camera::CameraCollisionQueryServer server{&world.GetIsland()};
    Duvi::GameCameraParameters parameters;
    DropPredictor drops{&parameters, &server};
};

// Standing still the probes sit at the skater: a step of 0, the floor under it, no NaN anywhere.
TEST_F(DropPredictorInTheLevel, AStandingSkaterProbesWhereItStands) {
    const Vector3 at(0.0f, 0.3f, -10.0f);
    Run(10, at, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(drops.mTestStepSize, 0.0f);
    EXPECT_EQ(Valid(), 5);
    for (const Duvi::DropTest& t : drops.mDropTests) {
        EXPECT_EQ(t.start.x, at.x);
        EXPECT_EQ(t.start.z, at.z);
        EXPECT_TRUE(t.mHitFound) << "the floor";
        EXPECT_LT(t.mDropDistance, parameters.mDropMinDropDistance);
    }
    EXPECT_TRUE(std::isfinite(drops.GetElevationOffset()));
    EXPECT_EQ(drops.GetElevationOffset(), 0.0f) << "the demo curve gives 0 at no drop";
    EXPECT_EQ(drops.GetDistanceOffset(), 0.0f);
}

// Toward the wall at 5 m/s the probes are 1 m apart: the second one's path meets the wall, which
// clears it and those after it and starts again at the first.
TEST_F(DropPredictorInTheLevel, AnObstacleAheadClearsTheProbesAndStartsAgain) {
    const Vector3 at(-8.2f, 0.3f, 0.0f), velocity(-5.0f, 0.0f, 0.0f);
    Run(1, at, velocity);
    EXPECT_TRUE(drops.mDropTests[0].mIsValid);
    EXPECT_EQ(drops.mCurrentDropIndex, 1);
    Run(1, at, velocity);
    EXPECT_EQ(drops.mCurrentDropIndex, 0) << "starts again";
    EXPECT_TRUE(drops.mDropTests[0].mIsValid) << "before the blocked one: kept";
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(drops.mDropTests[i].mIsValid) << i;
        EXPECT_EQ(drops.mDropTests[i].mDropDistance, 0.0f) << i;
    }
}

// A drop no deeper than the shortest one counted aims at the elevation curve's value at 0.
TEST_F(DropPredictorInTheLevel, AShallowDropAimsAtTheCurvesStart) {
    parameters.mDropElevationCurve.y[0] = 0.5f;
    Run(10, Vector3(0.0f, 0.3f, -10.0f), Vector3(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(Valid(), 5);
    EXPECT_LE(drops.GetLargestDrop(), parameters.mDropMinDropDistance);
    EXPECT_NEAR(drops.mTargetElevationOffset, parameters.mDropElevationOffset * kRadiansPerDegree * 0.5f, 1e-6f);
}

// Over the end of the plane nothing is hit: the deepest drop, the full offset, eased in; switched
// off, the probes go and the offset eases back by the drop curve.
TEST_F(DropPredictorInTheLevel, TheLevelsEdgeTiltsTheCameraAndSwitchingOffEasesBack) {
    const Vector3 at(0.0f, 0.3f, 28.0f), velocity(0.0f, 0.0f, 5.0f);
    Run(5, at, velocity);
    EXPECT_EQ(drops.GetLargestDrop(), parameters.mDropMaxDropDistance);
    EXPECT_FALSE(drops.mDropTests[drops.mLargestDropIndex].mHitFound);
    const float full = parameters.mDropElevationOffset * kRadiansPerDegree;
    EXPECT_NEAR(drops.mTargetElevationOffset, full, 1e-6f);
    Run(120, at, velocity);
    EXPECT_NEAR(drops.GetElevationOffset(), full, 1e-3f) << "eased in";
    const float before = drops.GetElevationOffset();
    Run(1, at, velocity, false);
    EXPECT_EQ(Valid(), 0);
    EXPECT_EQ(drops.mCurrentDropIndex, 0);
    EXPECT_TRUE(drops.mWasUsingDropCurve);
    EXPECT_LT(drops.GetElevationOffset(), before);
    EXPECT_GT(drops.GetElevationOffset(), 0.0f) << "eased, not dropped";
    Run(300, at, velocity, false);
    EXPECT_NEAR(drops.GetElevationOffset(), 0.0f, 1e-3f);
}

// Faults: equal shortest and deepest drops give no fraction; a NaN velocity or position neither
// probes nor spreads.
TEST_F(DropPredictorInTheLevel, NoSpanAndNaNInputsGiveNoNaN) {
    parameters.mDropMinDropDistance = parameters.mDropMaxDropDistance = 6.0f;
    Run(10, Vector3(0.0f, 0.3f, 28.0f), Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(drops.mTargetElevationOffset, 0.0f);
    const float nan = std::nanf("");
    Run(5, Vector3(0.0f, 0.3f, 28.0f), Vector3(nan, 0.0f, nan));
    Run(5, Vector3(nan, nan, nan), Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_TRUE(std::isfinite(drops.GetElevationOffset()));
    EXPECT_TRUE(std::isfinite(drops.mSmoothing));
    for (const Duvi::DropTest& t : drops.mDropTests) EXPECT_TRUE(std::isfinite(t.start.x));
}

// ---- the grind detector ----

TEST(GrindDetectorTest, TheLookAheadKeepsItsLimitsAndSkipStillClears) {
    Duvi::GameCameraParameters parameters;
    GrindDetector grinds(&parameters);
    const Duvi::Matrix44Affine board = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    struct Case {
        float speed, distance;
    };
    const Case cases[] = {{0.0f, parameters.mGrindMinLookaheadDistance},
                          {3.0f, 3.0f * parameters.mGrindLookaheadTime},
                          {1000.0f, parameters.mGrindMaxLookaheadDistance}};
    for (const Case& c : cases) {
        grinds.Update(board, c.speed, false);
        EXPECT_EQ(grinds.GetLookaheadDistance(), c.distance) << c.speed;
        EXPECT_FALSE(grinds.GetGrindPositionValid()) << "no edge is found";
        EXPECT_NEAR(grinds.GetGrindPosAngle(), 3.14159f, 1e-6f);
    }
    grinds.mGrindPosValid = true, grinds.mGrindPosAngle = 0.5f;
    grinds.Update(board, 3.0f, true);
    EXPECT_FALSE(grinds.GetGrindPositionValid());
    EXPECT_NEAR(grinds.GetGrindPosAngle(), 3.14159f, 1e-6f) << "skip still sets a half turn";
}

TEST(GrindDetectorTest, TheAnticipationFadesWithinZeroAndOne) {
    Duvi::GameCameraParameters parameters;
    GrindDetector grinds(&parameters);
    const Vector3 camera(0.0f, 1.0f, -2.0f), hips(0.0f, 1.0f, 0.0f);
    // An edge straight ahead, the hips between it and the camera: obscured, so it fades in.
    grinds.mGrindPosValid = true;
    grinds.mNearestGrindPos = Vector3(0.0f, 0.0f, 3.0f);
    grinds.UpdateGrindAnticipation(0.1f, camera, hips);
    EXPECT_NEAR(grinds.GetGrindAnticipation(), 0.1f * parameters.mGrindFadeInSpeed, 1e-6f);
    for (int i = 0; i < 20; ++i) grinds.UpdateGrindAnticipation(0.1f, camera, hips);
    EXPECT_EQ(grinds.GetGrindAnticipation(), 1.0f);
    EXPECT_EQ(grinds.mGrindAnticipationShaped, 1.0f);
    // No candidate: it falls at the fade-out speed and stays at 0.
    grinds.mGrindPosValid = false;
    grinds.UpdateGrindAnticipation(0.1f, camera, hips);
    EXPECT_NEAR(grinds.GetGrindAnticipation(), 1.0f - 0.1f * parameters.mGrindFadeOutSpeed, 1e-6f);
    for (int i = 0; i < 20; ++i) {
        grinds.UpdateGrindAnticipation(0.1f, camera, hips);
        EXPECT_GE(grinds.GetGrindAnticipation(), 0.0f);
    }
    EXPECT_EQ(grinds.GetGrindAnticipation(), 0.0f);
}

TEST(GrindDetectorTest, TheObscuredTestInTheGroundPlane) {
    Duvi::GameCameraParameters parameters;
    GrindDetector grinds(&parameters);
    grinds.mNearestGrindPos = Vector3(0.0f, 5.0f, 4.0f);
    EXPECT_TRUE(grinds.GetCameraToGrindIsObscured(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.2f, -3.0f, 2.0f), 0.3f)) << "heights do not count";
    EXPECT_FALSE(grinds.GetCameraToGrindIsObscured(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.4f, 0.0f, 2.0f), 0.3f));
    EXPECT_TRUE(grinds.GetCameraToGrindIsObscured(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.1f, 0.0f, 9.0f), 0.3f)) << "the line goes on";
    // A line of no length: the distance to its one point.
    grinds.mNearestGrindPos = Vector3(1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(grinds.GetCameraToGrindIsObscured(Vector3(1.0f, 2.0f, 1.0f), Vector3(1.2f, 0.0f, 1.0f), 0.3f));
    EXPECT_FALSE(grinds.GetCameraToGrindIsObscured(Vector3(1.0f, 2.0f, 1.0f), Vector3(1.5f, 0.0f, 1.0f), 0.3f));
}

}  // namespace
