// The game side of the camera as tables: the dead zone and the compass headings, the collision
// server over the skate test level's world, the trajectory predictors and the graph's nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "duvi/GameCameraParameters.h"
#include "physskateboard/tests/BoardTestSupport.h"
#include "physutility/Predictor.h"
#include "physutility/testsupport/PhysicsTestWorld.h"
#include "vykgamecamera/CameraCollisionQueryServer.h"
#include "vykgamecamera/CameraCompass.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykgamecamera/TrajectoryPredictorServer.h"

namespace {

using Vyk::Camera::CameraCompass;
using Vyk::Camera::Vector2;
using Vyk::Camera::Vector3;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

TEST(CameraDeadzone, ThePointFollowsOnlyOutOfItsZone) {
    struct Case {
        const char* name;
        float size;
        Vector2 target;
        float x, z;  // where the point ends
    };
    const Case cases[] = {
        {"no zone follows at once", 0.0f, Vector2(2.0f, 0.0f), 2.0f, 0.0f},
        {"(0,0) to (2,0) with a zone of 1 stops 1 short", 1.0f, Vector2(2.0f, 0.0f), 1.0f, 0.0f},
        {"(0,0) to (3,0) with a zone of 1 ends at (2,0)", 1.0f, Vector2(3.0f, 0.0f), 2.0f, 0.0f},
        {"inside the zone it stays", 1.0f, Vector2(0.5f, 0.5f), 0.0f, 0.0f},
        {"diagonally", 1.0f, Vector2(3.0f, 4.0f), 2.4f, 3.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vyk::AdaptiveDeadzone<Vector2> zone(Vector2(0.0f, 0.0f));
        zone.mDeadzoneSize = c.size;
        zone.Update(kDt, c.target, Vector2(0.0f, 0.0f));
        EXPECT_NEAR(zone.mPosition.x, c.x, 1e-5f);
        EXPECT_NEAR(zone.mPosition.y, c.z, 1e-5f);
        EXPECT_NEAR(zone.mVelocity.x, c.x / kDt, 1e-2f);
    }
    Vyk::AdaptiveDeadzone<Vector2> still(Vector2(0.0f, 0.0f));
    still.Update(0.0f, Vector2(2.0f, 0.0f), Vector2(7.0f, 0.0f));
    EXPECT_EQ(still.mVelocity.x, 7.0f) << "a step of no time takes the given velocity";
}

TEST(CameraCompassTest, HeadingFromDirection) {
    EXPECT_EQ(CameraCompass::HeadingFromDirection(Vector3(0.0f, 1.0f, 0.0f)), 0.0f) << "straight up";
    EXPECT_NEAR(CameraCompass::HeadingFromDirection(Vector3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    EXPECT_NEAR(CameraCompass::HeadingFromDirection(Vector3(1.0f, 0.0f, 0.0f)), -kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(CameraCompass::HeadingFromDirection(Vector3(-1.0f, 0.0f, 0.0f)), kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(CameraCompass::HeadingFromDirection(Vector3(0.0f, 0.0f, -1.0f))), kPi, 1e-5f);
}

struct CompassRig {
    Duvi::GameCameraParameters parameters;
    CameraCompass compass{&parameters};
    Vector3 at{0.0f, 0.0f, 0.0f};
    CompassRig() {
        parameters.mCompassMaxDeadzoneSize = 1.0f;
        parameters.mCompassMinDeadzoneSpeed = 99.0f;  // the zone at its largest at every speed here
        parameters.mCompassMaxDeadzoneSpeed = 100.0f;
        parameters.mCompassDeadzoneSizeSmoothing = 0.0f;
        parameters.mHeadingChangeResponseSpeed = 1.0f;
        compass.mInput.mHipsDir = Vector3(0.0f, 0.0f, 1.0f);
        compass.Update(0.0f);  // the teleport step: the hips' heading
    }
    void Move(const Vector3& velocity) {
        at = at + velocity * kDt;
        compass.mInput.mSubjectTransform.wAxis = at;
        compass.Update(kDt);
    }
};

TEST(CameraCompassTest, OnTheGroundTheHeadingFollowsTravelOutOfTheDeadZone) {
    CompassRig r;
    EXPECT_NEAR(r.compass.mOutput.mVelocityBasedHeading.mAngle, 0.0f, 1e-6f) << "after a teleport: the hips";
    // 3 m/s along +x: above 0.5 m/s, but for the first 20 steps inside the 1 m zone.
    for (int i = 0; i < 19; ++i) {
        r.Move(Vector3(3.0f, 0.0f, 0.0f));
        EXPECT_NEAR(r.compass.mOutput.mVelocityBasedHeading.mAngle, 0.0f, 1e-6f) << "inside the dead zone, step " << i;
    }
    for (int i = 0; i < 5; ++i) r.Move(Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_NEAR(r.compass.mOutput.mVelocityBasedHeading.mAngle, -kPi / 2.0f, 1e-3f) << "out of it: the travel's heading";
}

TEST(CameraCompassTest, TheOffboardHeadingIsTheHips) {
    CompassRig r;
    r.compass.mInput.mHipsDir = Vector3(-1.0f, 0.0f, 0.0f);
    r.Move(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(r.compass.mOutput.mOffboardHeading.mAngle, kPi / 2.0f, 1e-5f);
}

// The first update after construction takes the current position as the last one: no velocity, and
// the ground heading is the hips', wherever the skater stands.
TEST(CameraCompassTest, TheFirstUpdateMeasuresNoVelocity) {
    Duvi::GameCameraParameters parameters;
    CameraCompass compass(&parameters);
    compass.mInput.mSubjectTransform.wAxis = Vector3(5.0f, 0.0f, 5.0f);
    compass.mInput.mHipsDir = Vector3(1.0f, 0.0f, 0.0f);
    compass.Update(kDt);
    EXPECT_EQ(compass.mSubjectVelocity.x, 0.0f);
    EXPECT_EQ(compass.mSubjectVelocity.z, 0.0f);
    EXPECT_NEAR(compass.mOutput.mVelocityBasedHeading.mAngle, -kPi / 2.0f, 1e-5f) << "the hips' heading";
}

// With no dead zone the heading steers by the travel at once (response 1) or halfway (0.5).
struct OpenCompass {
    Duvi::GameCameraParameters parameters;
    CameraCompass compass{&parameters};
    Vector3 at{0.0f, 0.0f, 0.0f};
    explicit OpenCompass(float response) {
        parameters.mCompassMaxDeadzoneSize = 0.0f;
        parameters.mCompassDeadzoneSizeSmoothing = 0.0f;
        parameters.mHeadingChangeResponseSpeed = response;
        compass.Update(0.0f);  // the teleport step
        compass.Update(kDt);   // the step after it seeds the last position
    }
    void MoveTo(const Vector3& to, float dt = kDt) {
        at = to;
        compass.mInput.mSubjectTransform.wAxis = at;
        compass.Update(dt);
    }
    float Heading() const { return compass.mOutput.mVelocityBasedHeading.mAngle; }
};

TEST(CameraCompassTest, AHeadingOfThreeTurnsToMinusThreeThroughPi) {
    OpenCompass r(0.5f);
    r.compass.mGroundVelocityBasedHeading.mAngle = 3.0f;
    // 3 m/s along the heading -3.0: (-sin h, 0, cos h).
    r.MoveTo(Vector3(std::sin(3.0f), 0.0f, std::cos(3.0f)) * (3.0f * kDt));
    EXPECT_GT(std::fabs(r.Heading()), 3.1f) << "halfway the short way is pi, got " << r.Heading();
}

// At a flat speed of exactly 0.5 m/s the travel does not steer: the line-up timer runs and, once it
// is due, the heading swings behind the way the skater faces; never while the skater wipes out.
TEST(CameraCompassTest, HalfAMetreASecondLinesUpWithTheFacingUnlessWipingOut) {
    struct Case {
        const char* name;
        float speed;
        bool wipingOut;
        float heading;
    };
    const Case cases[] = {
        {"exactly 0.5 m/s: the facing", 0.5f, false, kPi / 2.0f},
        {"exactly 0.5 m/s wiping out: unchanged", 0.5f, true, 0.0f},
        {"0.75 m/s: the travel", 0.75f, false, -kPi / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCompass r(1.0f);
        r.parameters.mCompassTimeBeforeAutoLineup = 0.4f;
        r.parameters.mCompassAutoLineupSpeed = 1.0f;
        r.compass.mInput.mSubjectTransform.zAxis = Vector3(-1.0f, 0.0f, 0.0f);  // facing -x, heading pi/2
        r.compass.mInput.mIsWipingOut = c.wipingOut;
        ASSERT_NEAR(r.Heading(), 0.0f, 1e-6f);
        r.MoveTo(Vector3(c.speed * 0.5f, 0.0f, 0.0f), 0.5f);  // along +x, heading -pi/2
        EXPECT_NEAR(r.Heading(), c.heading, 1e-5f);
    }
}

// In the air the compass does not follow the skater: the first step back on the ground measures
// from the take-off, so the heading turns toward the whole jump, not its last step.
TEST(CameraCompassTest, TheLandingStepMeasuresFromTheTakeOff) {
    OpenCompass r(1.0f);
    r.compass.mInput.mSubjectIsOnGround = 0;
    r.MoveTo(Vector3(0.0f, 1.0f, 2.0f));
    r.MoveTo(Vector3(0.0f, 1.0f, 4.0f));
    EXPECT_NEAR(r.Heading(), 0.0f, 1e-6f) << "the heading holds through the air";
    r.compass.mInput.mSubjectIsOnGround = 1;
    r.MoveTo(Vector3(2.0f, 0.0f, 4.0f));  // the last step alone goes along +x
    EXPECT_NEAR(r.Heading(), std::atan2(-2.0f, 4.0f), 1e-5f);
}

// ---- the collision server over the level's world ----

class CountingLines : public boardtest::CountingIsland {
public:
    using CountingIsland::CountingIsland;
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTest(const Vector3& start, const Vector3& end,
                                                                         float fatness) const override {
        ++lines;
        return CountingIsland::LineCollisionTest(start, end, fatness);
    }
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestFast(const Vector3& start, const Vector3& end,
                                                                             float fatness) const override {
        ++lines;
        return CountingIsland::LineCollisionTestFast(start, end, fatness);
    }
    mutable int lines = 0;
};

TEST(CameraCollisionQueryServerTest, SweepsInTheLevelsWorld) {
    physicstest::PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    CountingLines island(world.GetIsland());
    Vyk::Camera::CameraCollisionQueryServer server(&island);

    // Toward the wall (facing +x at x = -10, 2 m high): a hit on it.
    const Duvi::IFatLineVsWorldResult* wall = server.TestFatLineVsWorld(Vector3(-8.0f, 1.0f, 0.0f), Vector3(-12.0f, 1.0f, 0.0f), 0.14f, true);
    ASSERT_TRUE(wall->GetCollided());
    EXPECT_GT(wall->GetCollisionParameterValue(), 0.3f);
    EXPECT_LT(wall->GetCollisionParameterValue(), 0.55f);
    EXPECT_NEAR(wall->GetCollisionPosition().x, -10.0f, 0.2f);
    EXPECT_GT(wall->GetCollisionNormal().x, 0.9f) << "facing +x";

    // Above the plane with nothing in the way.
    EXPECT_FALSE(server.TestFatLineVsWorld(Vector3(0.0f, 1.0f, -20.0f), Vector3(0.0f, 1.0f, -18.0f), 0.14f, true)->GetCollided());
    EXPECT_TRUE(server.TestFatLineVsWorldFast(Vector3(-8.0f, 1.0f, 0.0f), Vector3(-12.0f, 1.0f, 0.0f), 0.14f, true));

    // A sweep with a NaN end: no hit, and the island is not asked.
    const int asked = island.lines;
    const float nan = std::nanf("");
    EXPECT_FALSE(server.TestFatLineVsWorld(Vector3(nan, 1.0f, 0.0f), Vector3(-12.0f, 1.0f, 0.0f), 0.14f, true)->GetCollided());
    EXPECT_FALSE(server.TestFatLineVsWorld(Vector3(-8.0f, 1.0f, 0.0f), Vector3(-12.0f, nan, 0.0f), 0.14f, true)->GetCollided());
    EXPECT_FALSE(server.TestFatLineVsWorldFast(Vector3(-8.0f, 1.0f, 0.0f), Vector3(nan, nan, nan), 0.14f, true));
    EXPECT_EQ(island.lines, asked);

    Vyk::Camera::CameraCollisionQueryServer none(nullptr);
    EXPECT_FALSE(none.TestFatLineVsWorld(Vector3(-8.0f, 1.0f, 0.0f), Vector3(-12.0f, 1.0f, 0.0f), 0.14f, true)->GetCollided());
}

// ---- the trajectory predictors ----

TEST(CameraTrajectoryPredictors, ADestroyedPredictorWithdrawsItsQuestion) {
    physicstest::PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    Vyk::Camera::TrajectoryPredictorServer server;
    Duvi::ITrajectoryPredictor* none = server.CreateTrajectoryPredictor();
    none->StartQuery(Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 5.0f), 0.2f, 1.0f, true);
    EXPECT_TRUE(none->IsQueryFinished()) << "without a predictor the answer is there at once";
    EXPECT_LT(none->GetPredictedCollisionTime(), 0.0f) << "nothing hit";
    server.DestroyTrajectoryPredictor(none);

    server.mPredictor = &world.GetPredictor();
    const int before = world.GetPredictor().GetPendingCount();
    Duvi::ITrajectoryPredictor* p = server.CreateTrajectoryPredictor();
    p->StartQuery(Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 5.0f), 0.2f, 1.0f, true);
    EXPECT_FALSE(p->IsQueryFinished());
    EXPECT_EQ(world.GetPredictor().GetPendingCount(), before + 1);
    server.DestroyTrajectoryPredictor(p);
    EXPECT_EQ(world.GetPredictor().GetPendingCount(), before) << "cancelled with the camera man's predictor";
    world.GetPredictor().Update();  // and the predictor writes into nothing freed
    server.DestroyTrajectoryPredictor(nullptr);
}

// ---- the camera graph's nodes ----

TEST(CameraGraphNodes, FortySevenRegistrations) {
    const Vyk::Camera::CameraGraphRegistrations& r = Vyk::Camera::RegisterCameraGraphNodes();
    ASSERT_EQ(r.kCount, 47u);
    for (uint32_t i = 0; i < r.kCount; ++i) {
        ASSERT_NE(r.names[i], nullptr) << i;
        EXPECT_TRUE(r.registered[i]) << r.names[i];
        for (uint32_t j = 0; j < i; ++j) EXPECT_STRNE(r.names[i], r.names[j]) << "named once";
    }
    EXPECT_STREQ(r.names[46], "CameraChooseShot") << "the behaviour last";
    const Vyk::Camera::CameraGraphRegistrations& again = Vyk::Camera::RegisterCameraGraphNodes();
    EXPECT_EQ(&again, &r) << "a second call changes nothing";
}

}  // namespace
