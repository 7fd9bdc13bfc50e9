// The director's parts as tables: the trackers, angles, the frame composer's reference point, the
// positioner in a floor-and-wall world, the rig's pivot height on scripted anchors, and the camera
// man on a scripted subject (its cuts, its readiness, a teleport).

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "duvi/CameraAngle.h"
#include "duvi/CameraMan.h"
#include "duvi/DuviCore.h"
#include "duvi/FrameComposer.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/LogicalCameraPositioner.h"
#include "duvi/Rig.h"
#include "duvi/ShakeEffect.h"
#include "duvi/Shot.h"
#include "duvi/ShotManager2.h"
#include "duvi/Subject.h"
#include "duvi/Tracker.h"
#include "virirezuza/AttribShotDatabase.h"

namespace {

using Duvi::Vector3;
namespace fpu = zt::math::fpu;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

// ---- trackers ----

Duvi::ScalarTracker MakeTracker(float umbra, float penumbra, float speed, float accelMin, float accelMax, float smoothMin,
                                float smoothMax) {
    Duvi::ScalarTracker t(kDt, 0.0f, 0.0f);
    t.mParameters.mUmbra = umbra, t.mParameters.mPenumbra = penumbra, t.mParameters.mSpeedClamp = speed;
    t.mParameters.mAccelerationClampMin = accelMin, t.mParameters.mAccelerationClampMax = accelMax;
    t.mParameters.mSmoothingMin = smoothMin, t.mParameters.mSmoothingMax = smoothMax;
    return t;
}

TEST(DuviTracker, Cases) {
    struct Case {
        const char* name;
        float dt, target, speed, accel, smoothing;
        float position;  // after one update from rest at 0
    };
    const Case cases[] = {
        {"unlimited reaches the target in a step", kDt, 1.0f, 1e9f, 1e9f, 0.0f, 1.0f},
        {"the speed limit holds it", kDt, 1.0f, 6.0f, 1e9f, 0.0f, 0.1f},
        {"the acceleration limit holds it", kDt, 1.0f, 1e9f, 60.0f, 0.0f, 60.0f * kDt * kDt},
        {"smoothing 0.5 goes half as far", kDt, 1.0f, 1e9f, 1e9f, 0.5f, 0.5f},
        {"smoothing 1 freezes it", kDt, 1.0f, 1e9f, 1e9f, 1.0f, 0.0f},
        {"no time keeps the output", 0.0f, 1.0f, 1e9f, 1e9f, 0.0f, 0.0f},
        {"negative time keeps the output", -kDt, 1.0f, 1e9f, 1e9f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duvi::ScalarTracker t = MakeTracker(0.0f, 1.0f, c.speed, c.accel, c.accel, c.smoothing, c.smoothing);
        t.Update(c.dt, c.target);
        EXPECT_NEAR(t.mOutput.mPosition, c.position, 1e-4f);
        EXPECT_TRUE(std::isfinite(t.mOutput.mVelocity));
    }
}

TEST(DuviTracker, PenumbraBlendsTheLimits) {
    EXPECT_EQ(Duvi::ScalarTracker::EvaluatePenumbra(0.5f, 1.0f, 3.0f), 1.0f) << "inside the umbra";
    EXPECT_EQ(Duvi::ScalarTracker::EvaluatePenumbra(2.0f, 1.0f, 3.0f), 0.5f);
    EXPECT_EQ(Duvi::ScalarTracker::EvaluatePenumbra(3.0f, 1.0f, 3.0f), 0.0f) << "beyond the penumbra";
    // Far away the "min" smoothing applies, close by the "max" one.
    Duvi::ScalarTracker far = MakeTracker(1.0f, 3.0f, 1e9f, 1e9f, 1e9f, 0.0f, 1.0f);
    far.Update(kDt, 5.0f);
    EXPECT_EQ(far.mOutput.mSmoothing, 0.0f);
    Duvi::ScalarTracker near = MakeTracker(1.0f, 3.0f, 1e9f, 1e9f, 1e9f, 0.0f, 1.0f);
    near.Update(kDt, 0.5f);
    EXPECT_EQ(near.mOutput.mSmoothing, 1.0f);
}

TEST(DuviTracker, AnOvershootZeroesTheVelocity) {
    Duvi::ScalarTracker t = MakeTracker(0.0f, 1.0f, 1e9f, 1e9f, 1e9f, 0.0f, 0.0f);
    t.SetInitialTrackerValues(0.0f, 10.0f, 0.0f);  // moving up, target below
    t.Update(kDt, -1.0f);
    EXPECT_NEAR(t.mOutput.mPosition, -1.0f, 1e-5f) << "from rest, straight to the target";
    t.mParameters.mOvershootZeroesVelocity = false;
    t.SetInitialTrackerValues(0.0f, 10.0f, 0.0f);
    t.Update(kDt, -1.0f);
    EXPECT_NEAR(t.mOutput.mPosition, -1.0f, 1e-4f);
    // Under an acceleration clamp the zeroed velocity shows: the tracker starts toward the target
    // instead of carrying on away from it.
    for (const bool zeroes : {true, false}) {
        SCOPED_TRACE(zeroes ? "overshoot zeroes" : "overshoot kept");
        Duvi::ScalarTracker c = MakeTracker(0.0f, 1.0f, 1e9f, 60.0f, 60.0f, 0.0f, 0.0f);
        c.mParameters.mOvershootZeroesVelocity = zeroes;
        c.SetInitialTrackerValues(0.0f, 10.0f, 0.0f);
        c.Update(kDt, -1.0f);
        EXPECT_NEAR(c.mOutput.mVelocity, zeroes ? -1.0f : 9.0f, 1e-4f);
        EXPECT_NEAR(c.mOutput.mPosition, (zeroes ? -1.0f : 9.0f) * kDt, 1e-5f);
    }
}

TEST(DuviTracker, AnglesTakeTheShortWayRound) {
    Duvi::AngleTracker t(kDt, Math::Angle{3.0f}, 0.0f);
    t.mParameters.mUmbra = 0.0f, t.mParameters.mPenumbra = 1.0f, t.mParameters.mSpeedClamp = 1e9f;
    t.mParameters.mAccelerationClampMin = t.mParameters.mAccelerationClampMax = 1e9f;
    t.mParameters.mSmoothingMin = t.mParameters.mSmoothingMax = 0.5f;
    t.Update(kDt, Math::Angle{-3.0f});
    // Half of the 0.283 rad across pi, wrapped.
    EXPECT_NEAR(t.mOutput.mPosition.mAngle, Math::Angle::Normalize(3.0f + (2.0f * kPi - 6.0f) * 0.5f), 1e-4f);
}

TEST(DuviCameraAngle, NormalizeWrapsIntoMinusPiToPi) {
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(kPi), -kPi, 1e-6f) << "pi is -pi";
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(-kPi), -kPi, 1e-6f) << "and -pi stays";
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(3.0f * kPi / 2.0f), -kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(-3.0f * kPi / 2.0f), kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(0.25f), 0.25f, 1e-7f);
}

// ---- the frame composer's reference point ----

TEST(DuviFrameComposer, ZeroWeightsGiveTheFallback) {
    Duvi::GameCameraParameters parameters;
    Duvi::DuviCore core;
    Duvi::ISubject* subject = core.CreateSubject(5, 7, 5);
    ASSERT_NE(subject, nullptr);
    for (uint32_t i = 0; i < 7; ++i) subject->SetReferencePosition(i, Vector3(float(i), 1.0f, 0.0f));
    subject->SetUpVector(Vector3(0.0f, 1.0f, 0.0f));
    Duvi::FrameComposer composer(&parameters);
    composer.mSubject = subject;
    Duvi::Shot shot;
    const float zero[7] = {};
    const Vector3 fallback(4.0f, 5.0f, 6.0f);
    const Vector3 p = composer.CalculateReferencePoint(fallback, zero, 7, shot);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 6.0f);
    const float one[7] = {0, 0, 1, 0, 0, 0, 0};
    EXPECT_NEAR(composer.CalculateReferencePoint(fallback, one, 7, shot).x, 2.0f, 1e-5f) << "the one weighted point";
    core.DestroySubject(subject);
}

// ---- a scripted world: the floor y = 0 and, when set, a wall facing -z at z = wallZ ----

struct Hit : Duvi::IFatLineVsWorldResult {
    float t = 1.0f;
    Vector3 position{0, 0, 0}, normal{0, 1, 0};
    bool collided = false;
    float GetCollisionParameterValue() const override { return t; }
    Vector3 GetCollisionPosition() const override { return position; }
    Vector3 GetCollisionNormal() const override { return normal; }
    bool GetCollided() const override { return collided; }
};

class FloorAndWall : public Duvi::ICollisionQueryServer {
public:
    const Duvi::IFatLineVsWorldResult* TestFatLineVsWorld(const Vector3& from, const Vector3& to, float radius, bool) override {
        ++sweeps;
        mHit = Hit{};
        Sweep(from, to, radius, Vector3(0, 1, 0), 0.0f);
        if (hasWall) Sweep(from, to, radius, Vector3(0, 0, -1), -wallZ);
        return &mHit;
    }
    bool TestFatLineVsWorldFast(const Vector3& from, const Vector3& to, float radius, bool flag) override {
        return TestFatLineVsWorld(from, to, radius, flag)->GetCollided();
    }
    bool TestSphereVsSubject(const Vector3&, float) override {
        ++subjectTests;
        return subjectAlwaysInTheWay;
    }

    bool hasWall = false, subjectAlwaysInTheWay = false;
    float wallZ = 0.0f;
    int sweeps = 0, subjectTests = 0;

private:
    // The plane n.p = d: the sphere's centre stops at distance `radius` in front of it.
    void Sweep(const Vector3& a, const Vector3& b, float radius, const Vector3& n, float d) {
        const float da = fpu::Dot(n, a) - d, db = fpu::Dot(n, b) - d;
        if (db >= radius || da <= db) return;
        const float t = da <= radius ? 0.0f : (da - radius) / (da - db);
        if (mHit.collided && mHit.t <= t) return;
        mHit.collided = true, mHit.t = t, mHit.normal = n;
        const Vector3 centre = a + (b - a) * t;
        mHit.position = centre - n * (fpu::Dot(n, centre) - d);  // the nearest point of the plane
    }
    Hit mHit;
};

struct PositionerRig {
    Duvi::GameCameraParameters parameters;
    FloorAndWall world;
    Duvi::LogicalCameraPositioner positioner{&world, &parameters, false};
    explicit PositionerRig(float distance = 2.0f) {
        positioner.mCollisionStartPositionCount = 1;
        positioner.mCollisionStartPos[0] = Vector3(0.0f, 1.0f, 0.0f);
        positioner.mAnchorPos = Vector3(0.0f, 1.0f, 0.0f);
        positioner.mHeading.mAngle = 0.0f, positioner.mElevation.mAngle = 0.0f;
        positioner.SetRequestedDistance(distance);
        positioner.mDistanceTracker.SetInitialTrackerValues(distance, 0.0f, 0.0f);
    }
};

TEST(DuviPositioner, TheArmEndsWhereTheRigAsksInTheOpen) {
    PositionerRig r;
    r.positioner.Update(kDt);
    EXPECT_NEAR(r.positioner.mCameraPosition.z, 2.0f, 1e-4f) << "heading 0: along +z";
    EXPECT_NEAR(r.positioner.mCameraPosition.y, 1.0f, 1e-5f);
    EXPECT_FALSE(r.positioner.mColliding);
    EXPECT_FALSE(r.positioner.mIsHardCut);
}

TEST(DuviPositioner, AWallShortensTheArmAndCuts) {
    PositionerRig r;
    r.positioner.Update(kDt);
    r.world.hasWall = true, r.world.wallZ = 1.2f;
    r.positioner.Update(kDt);
    const float radius = r.parameters.mPositionerCameraRadius;
    EXPECT_NEAR(r.positioner.mCameraPosition.z, 1.2f - radius, 1e-4f) << "the sphere stops at the wall";
    EXPECT_TRUE(r.positioner.mColliding);
    EXPECT_TRUE(r.positioner.mIsHardCut) << "the step the wall came";
    EXPECT_NEAR(r.positioner.mRequestedDistance, 1.2f - radius, 1e-4f);
    r.positioner.Update(kDt);
    EXPECT_TRUE(r.positioner.mColliding);
    EXPECT_FALSE(r.positioner.mIsHardCut) << "still at the wall: no new cut";
    EXPECT_NEAR(r.positioner.mCameraPosition.z, 1.2f - radius, 1e-4f);
}

TEST(DuviPositioner, ThirtySixTurnsThenTheLastGoodSpot) {
    PositionerRig r;
    r.positioner.Update(kDt);
    const Vector3 good = r.positioner.mCameraPosition;
    r.world.subjectAlwaysInTheWay = true;
    r.positioner.mRetryWhilstPositioning = true;
    r.world.subjectTests = 0;
    r.positioner.Update(kDt);
    EXPECT_EQ(r.world.subjectTests, 1 + Duvi::kMaxFinalRetries) << "the first try and 36 turns of 10 degrees";
    EXPECT_TRUE(r.positioner.mCameraPositionInvalid);
    EXPECT_EQ(r.positioner.mCameraPosition.x, good.x);
    EXPECT_EQ(r.positioner.mCameraPosition.y, good.y);
    EXPECT_EQ(r.positioner.mCameraPosition.z, good.z);
    EXPECT_NEAR(Duvi::CameraAngle::Normalize(r.positioner.mHeading.mAngle), 0.0f, 1e-4f) << "a whole turn";
}

TEST(DuviPositioner, AStartPointInsideTheFloorMovesOut) {
    PositionerRig r;
    // The skater's point within the sphere's radius of the floor, and the arm going down into it.
    r.positioner.mCollisionStartPos[0] = r.positioner.mAnchorPos = Vector3(0.0f, 0.02f, 0.0f);
    const float down = Duvi::LogicalCameraPositioner::CalculateCameraPosition(r.positioner.mAnchorPos, Vector3(0, 0, 0), 0.5f,
                                                                            0.0f, 2.0f).y < 0.0f ? 0.5f : -0.5f;
    r.positioner.mElevation.mAngle = down;
    r.positioner.Update(kDt);
    EXPECT_TRUE(r.positioner.mAnchorColliding);
    EXPECT_NEAR(r.positioner.mCurrentCollisionStartPosition.y, Duvi::kAddedOffset, 1e-6f)
        << "moved out along the floor's normal";
}

// ---- the camera man and its rig on a scripted subject ----

class Predictors : public Duvi::ITrajectoryPredictorServer {
public:
    struct Predictor : Duvi::ITrajectoryPredictor {
        void StartQuery(Vector3, Vector3, float, float, bool) override {}
        bool IsQueryFinished() const override { return true; }
        float GetPredictedCollisionTime() const override { return -1.0f; }
    };
    Duvi::ITrajectoryPredictor* CreateTrajectoryPredictor() override { return &mPredictors.emplace_back(); }
    void DestroyTrajectoryPredictor(Duvi::ITrajectoryPredictor*) override {}

private:
    std::deque<Predictor> mPredictors;  // stable addresses
};

struct NoDrops : Duvi::IDropPredictor {
    void Update(float, const Vector3&, const Vector3&, bool) override {}
    float GetLargestDrop() const override { return 0.0f; }
    float GetElevationOffset() const override { return 0.0f; }
    float GetDistanceOffset() const override { return 0.0f; }
};

struct NoGrinds : Duvi::IGrindDetector {
    void Update(const Duvi::Matrix44Affine&, float, bool) override {}
    void UpdateGrindAnticipation(float, const Vector3&, const Vector3&) override {}
    bool GetGrindPositionValid() const override { return false; }
    Vector3 GetGrindPos() const override { return Vector3(0, 0, 0); }
    float GetGrindPosAngle() const override { return 0.0f; }
    float GetGrindHeading() const override { return 0.0f; }
    float GetGrindAnticipation() const override { return 0.0f; }
};

class CameraManOnAScriptedSubject : public ::testing::Test {
protected:
    void SetUp() override {
        predictors = std::make_unique<Predictors>();
        subject = core.CreateSubject(5, 7, 5);
        ASSERT_NE(subject, nullptr);
        Place(Vector3(0.0f, 0.0f, 0.0f));
        Duvi::CameraManDescriptor d;
        d.mShotDatabase = &shots;
        d.mCollisionQueryServer = &world;
        d.mTrajectoryPredictorServer = predictors.get();
        d.mParameters = &parameters;
        d.mGrindDetector = &grinds;
        d.mDropPredictor = &drops;
        man = static_cast<Duvi::CameraMan*>(core.CreateCameraMan(d));
        ASSERT_NE(man, nullptr);
        ASSERT_TRUE(man->IsValid());
        man->SetSubject(subject);
    }
    void TearDown() override {
        core.DestroyCameraMan(man);
        core.DestroySubject(subject);
    }
    // The skater standing (or flying, grinding) at `at`, facing +z.
    void Place(const Vector3& at, bool inAir = false, bool grinding = false) {
        Duvi::Matrix44Affine m = fpu::GetMatrix44Affine_IdentityTemplate<float>();
        m.wAxis = at;
        subject->SetSubjectTransform(m);
        subject->SetSkateboardEffectiveTransform(m);
        subject->SetSkateboardPosition(at);
        subject->SetSkeletonRootMatrix(m);
        subject->SetSkeletonHipsPos(at + Vector3(0.0f, 0.9f, 0.0f));
        subject->SetSkeletonHipsLook(Vector3(0.0f, 0.0f, 1.0f));
        subject->SetUpVector(Vector3(0.0f, 1.0f, 0.0f));
        subject->SetGroundNormalCurrent(Vector3(0.0f, 1.0f, 0.0f));
        subject->SetGroundNormalLastValid(Vector3(0.0f, 1.0f, 0.0f));
        subject->SetTrajectoryValid(inAir);
        subject->SetIsGrinding(grinding);
        subject->SetIsInGroundPhysicsState(!inAir && !grinding);
        for (uint32_t i = 0; i < 5; ++i) subject->SetAnchorPosition(i, at + Vector3(0.0f, 0.3f, 0.0f));
        for (uint32_t i = 0; i < 7; ++i) subject->SetReferencePosition(i, at + Vector3(0.0f, 0.5f, 0.0f));
    }
    void Update() {
        man->PreUpdate(kDt, 0, false);
        man->Update(kDt, 0, false);
        subject->SetHasTeleported(false);
    }

    Duvi::GameCameraParameters parameters;
    Duvi::DuviCore core;
    FloorAndWall world;
    std::unique_ptr<Predictors> predictors;
    Virirezuza::AttribShotDatabase shots;
    NoDrops drops;
    NoGrinds grinds;
    Duvi::ISubject* subject = nullptr;
    Duvi::CameraMan* man = nullptr;
};

// After a reset the camera cuts for 5 s: through update 299, none from 301 on. It is ready from
// its 31st update.
TEST_F(CameraManOnAScriptedSubject, AResetCutsForFiveSecondsAndTheCameraIsReadyAtThe31stUpdate) {
    man->Reset();
    std::vector<bool> cuts, ready;
    for (int i = 1; i <= 400; ++i) {
        Update();
        cuts.push_back(man->GetFrame()->mHardCut);
        ready.push_back(man->GetIsCameraReady());
    }
    for (int i = 1; i <= 299; ++i) EXPECT_TRUE(cuts[i - 1]) << "update " << i;
    for (int i = 301; i <= 400; ++i) EXPECT_FALSE(cuts[i - 1]) << "update " << i;
    for (int i = 1; i <= 30; ++i) EXPECT_FALSE(ready[i - 1]) << "update " << i;
    for (int i = 31; i <= 400; ++i) EXPECT_TRUE(ready[i - 1]) << "update " << i;
    const Vector3 c = man->GetFrame()->mMatrix.wAxis;
    const float d = fpu::Magnitude(c - man->mAnchorPos);
    EXPECT_GE(d, parameters.mPositionerMinDistance);
    EXPECT_LE(d, 2.5f);
}

// A reported teleport cuts for 0.3 s (18 updates); so does a jump of the anchor beyond sqrt(10) m.
TEST_F(CameraManOnAScriptedSubject, ATeleportCutsForAThirdOfASecond) {
    for (int i = 0; i < 60; ++i) Update();
    ASSERT_FALSE(man->GetFrame()->mHardCut) << "the teleport of SetSubject is over";
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "reported" : "a jump of 20 m");
        Place(Vector3(reported ? 1.0f : 20.0f, 0.0f, 0.0f));
        if (reported) subject->SetHasTeleported(true);
        int cut = 0;
        for (int i = 0; i < 60; ++i) {
            Update();
            if (man->GetFrame()->mHardCut) ++cut;
            else break;
        }
        EXPECT_GE(cut, 18);
        EXPECT_LE(cut, 19);
        for (int i = 0; i < 30; ++i) {
            Update();
            EXPECT_FALSE(man->GetFrame()->mHardCut);
        }
    }
}

// The cut's own frame films the new place: on the update that sees the move, the camera stands
// where it stood from the skater before, a reported teleport however short, or an unreported
// jump beyond the rig's teleport distance.
TEST_F(CameraManOnAScriptedSubject, TheCutsFrameIsAlreadyBehindTheNewPlace) {
    struct Case {
        const char* name;
        Vector3 to;
        bool reported;
    };
    const Case cases[] = {
        {"reported, 2 m aside", Vector3(2.0f, 0.0f, 0.0f), true},
        {"reported, 1 m back", Vector3(0.0f, 0.0f, -1.0f), true},
        {"reported, 3 m ahead and aside", Vector3(-1.5f, 0.0f, 2.6f), true},
        {"a jump of 20 m", Vector3(20.0f, 0.0f, 0.0f), false},
    };
    Vector3 from(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 120; ++i) Update();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 settled = man->GetFrame()->mMatrix.wAxis - man->mAnchorPos;
        const Vector3 to = from + c.to;
        Place(to);
        if (c.reported) subject->SetHasTeleported(true);
        Update();
        EXPECT_TRUE(man->GetFrame()->mHardCut);
        const Vector3 offset = man->GetFrame()->mMatrix.wAxis - man->mAnchorPos;
        EXPECT_NEAR(man->mAnchorPos.x, to.x, 1e-4f);
        EXPECT_NEAR(man->mAnchorPos.z, to.z, 1e-4f);
        EXPECT_LT(fpu::Magnitude(offset - settled), 0.05f)
            << "camera at (" << offset.x << " " << offset.y << " " << offset.z << ") from the skater, was (" << settled.x << " "
            << settled.y << " " << settled.z << ")";
        for (int i = 0; i < 120; ++i) Update();
        from = to;
    }
}

// A respawn that also turns the skater (the crumb faces another way than the bail did): the cut's
// own frame is already where the camera settles behind the new facing, not the old arm swinging
// round to it over the next seconds.
TEST_F(CameraManOnAScriptedSubject, TheCutsFrameAlreadyFacesTheRespawnsHeading) {
    const float turns[] = {1.5707964f, 3.1415927f, -1.0471976f, 2.6179938f};
    Vector3 at(0.0f, 0.0f, 0.0f);
    float north = 0.0f;
    subject->SetCompassNorth(0, north);
    for (int i = 0; i < 120; ++i) Update();
    for (float turn : turns) {
        SCOPED_TRACE(turn);
        const Vector3 before = man->GetFrame()->mMatrix.wAxis - man->mAnchorPos;
        at = at + Vector3(1.5f, 0.0f, 1.0f);
        north += turn;
        Place(at);
        subject->SetCompassNorth(0, north);
        subject->SetHasTeleported(true);
        Update();
        EXPECT_TRUE(man->GetFrame()->mHardCut);
        const Vector3 cut = man->GetFrame()->mMatrix.wAxis - man->mAnchorPos;
        for (int i = 0; i < 120; ++i) Update();
        const Vector3 settled = man->GetFrame()->mMatrix.wAxis - man->mAnchorPos;
        EXPECT_LT(fpu::Magnitude(cut - settled), 0.05f)
            << "cut at (" << cut.x << " " << cut.y << " " << cut.z << "), settled at (" << settled.x << " " << settled.y << " "
            << settled.z << ")";
        // And the arm did turn with the skater: the flat offsets before and after are the turn apart.
        const float was = std::atan2(before.x, before.z), now = std::atan2(settled.x, settled.z);
        EXPECT_NEAR(std::fabs(Duvi::CameraAngle::Normalize(now - was)), std::fabs(Duvi::CameraAngle::Normalize(turn)), 0.05f);
    }
}

// A shot chosen after a reset or a teleport but before the next update (the camera graph runs
// first) is cut to: the camera starts behind a skater facing +z 10 m from the origin and stays
// there, not swinging round from the empty shot's arm ahead of it.
TEST_F(CameraManOnAScriptedSubject, AShotChosenBeforeTheFirstUpdateStartsBehindTheSkater) {
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "after a reset" : "after a teleport");
        const Vector3 at(0.0f, 0.0f, -10.0f);
        Place(at);
        if (reset) man->Reset();
        else man->Teleport();
        man->mShotManager->SetShot("chosen", false);
        for (int i = 1; i <= 120; ++i) {
            Update();
            const Vector3 c = man->GetFrame()->mMatrix.wAxis;
            ASSERT_LT(c.z, at.z - 1.5f) << "update " << i;
            ASSERT_NEAR(c.x, at.x, 0.2f) << "update " << i;
        }
        Place(Vector3(0.0f, 0.0f, 0.0f));
        subject->SetHasTeleported(true);
        for (int i = 0; i < 60; ++i) Update();
    }
}

TEST_F(CameraManOnAScriptedSubject, ANaNStepKeepsTheLastFrame) {
    for (int i = 0; i < 40; ++i) Update();
    const Vyk::CameraCore::CameraFrame before = *man->GetFrame();
    man->PreUpdate(std::nanf(""), 0, false);
    man->Update(std::nanf(""), 0, false);
    const Vyk::CameraCore::CameraFrame& after = *man->GetFrame();
    EXPECT_EQ(after.mMatrix.wAxis.x, before.mMatrix.wAxis.x);
    EXPECT_EQ(after.mMatrix.wAxis.y, before.mMatrix.wAxis.y);
    EXPECT_EQ(after.mMatrix.wAxis.z, before.mMatrix.wAxis.z);
    Update();
    EXPECT_TRUE(std::isfinite(man->GetFrame()->mMatrix.wAxis.x)) << "and the next step goes on";
}

// A fall onto the ground: one landing tremor, on the landing step, and the landing height 0 then.
TEST_F(CameraManOnAScriptedSubject, ALandingTremorsOnce) {
    for (int i = 0; i < 60; ++i) Update();
    subject->SetTrajectoryStartNormal(Vector3(0.0f, 1.0f, 0.0f));
    subject->SetTrajectoryEndNormal(Vector3(0.0f, 1.0f, 0.0f));
    subject->SetTrajectoryStartPosition(Vector3(0.0f, 1.2f, 0.0f));
    subject->SetTrajectoryEndPosition(Vector3(0.0f, 0.0f, 0.0f));
    subject->SetTrajectoryEndTime(0.3f);  // a flight no longer than 0.4 s ahead counts as ground once it ends
    for (int i = 10; i > 0; --i) {  // 6 m/s down
        Place(Vector3(0.0f, 0.1f * float(i), 0.0f), true);
        Update();
    }
    EXPECT_EQ(man->mTransferAngle, kPi) << "both surfaces level";
    const float before = man->mShakeEffect->mOneShotEffect;
    Place(Vector3(0.0f, 0.0f, 0.0f));
    Update();
    const float landed = man->mShakeEffect->mOneShotEffect;
    EXPECT_GT(landed, before + 0.1f) << "the landing's tremor";
    EXPECT_EQ(man->mTrajectoryLandingHeight, 0.0f);
    float last = landed;
    for (int i = 0; i < 30; ++i) {
        Update();
        EXPECT_LE(man->mShakeEffect->mOneShotEffect, last) << "no second tremor, update " << i;
        last = man->mShakeEffect->mOneShotEffect;
    }
}

// In the air the launch and landing surfaces give the re-entry flag (launch steeper than 70
// degrees, landing steeper than 30) and the transfer angle (their headings' difference, pi when
// either is nearly level).
TEST_F(CameraManOnAScriptedSubject, ReentryAndTheTransferAngleFromTheSurfaces) {
    const auto normal = [](float degrees, float heading) {  // tilted by `degrees`, leaning toward `heading`'s yaw
        const float t = degrees * kPi / 180.0f;
        return Vector3(std::sin(t) * std::sin(heading), std::cos(t), std::sin(t) * std::cos(heading));
    };
    struct Case {
        const char* name;
        Vector3 launch, landing;
        bool reentry;
        float transfer;
    };
    const Case cases[] = {
        {"80 onto 40: re-entry", normal(80.0f, kPi / 2.0f), normal(40.0f, 0.0f), true, kPi / 2.0f},
        {"80 onto 20: none", normal(80.0f, kPi / 2.0f), normal(20.0f, kPi / 2.0f), false, 0.0f},
        {"60 onto 40: none", normal(60.0f, 0.0f), normal(40.0f, 0.0f), false, 0.0f},
        {"onto level ground: transfer pi", normal(80.0f, 0.0f), normal(0.0f, 0.0f), false, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        subject->SetTrajectoryStartNormal(c.launch);
        subject->SetTrajectoryEndNormal(c.landing);
        Place(Vector3(0.0f, 0.5f, 0.0f), true);
        Update();
        EXPECT_EQ(man->mReentry, c.reentry);
        EXPECT_NEAR(man->mTransferAngle, c.transfer, 1e-4f);
    }
}

// With the shot's mirroring option and the skater in the mirrored stance the multipliers head for
// -1, but only while the skater is on the ground.
TEST_F(CameraManOnAScriptedSubject, MirroringMovesOnlyOnTheGround) {
    for (int i = 0; i < 40; ++i) Update();
    man->mShotManager->mCurrentShot.mOptionMirrorForStance = 1;
    subject->SetIsRidingFakie(true);
    Place(Vector3(0.0f, 0.5f, 0.0f), true);
    for (int i = 0; i < 20; ++i) {
        man->mShotManager->mCurrentShot.mOptionMirrorForStance = 1;
        Update();
    }
    EXPECT_EQ(man->mHeadingMirroringTracker.mOutput.mPosition, 1.0f) << "held in the air";
    EXPECT_EQ(man->mFramingMirroringTracker.mOutput.mPosition, 1.0f);
    Place(Vector3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 20; ++i) {
        man->mShotManager->mCurrentShot.mOptionMirrorForStance = 1;
        Update();
    }
    EXPECT_LT(man->mHeadingMirroringTracker.mOutput.mPosition, 0.0f) << "on the ground toward -1";
    EXPECT_LT(man->mFramingMirroringTracker.mOutput.mPosition, 1.0f);
    EXPECT_GE(man->mHeadingMirroringTracker.mOutput.mPosition, -1.0f);
}

// The rig's pivot height in the air follows a drop at once and ignores a rise (for a shot that does
// not follow the subject in the air); on the ground it closes 0.3 of the gap a step, on a grind 0.05.
TEST_F(CameraManOnAScriptedSubject, ThePivotHeightOnScriptedAnchors) {
    man->mShotManager->mCurrentShot.mOptionFollowSubjectInAir = 0;
    for (int i = 0; i < 60; ++i) Update();
    const Duvi::Rig& rig = *man->GetRig();
    const float ground = rig.mReferenceHeight;
    EXPECT_NEAR(ground, 0.3f, 1e-3f) << "the anchor's height";

    Place(Vector3(0.0f, 1.0f, 0.0f), true);  // up in the air
    Update();
    EXPECT_NEAR(rig.mReferenceHeight, ground, 1e-5f) << "a rise in the air is ignored";
    Place(Vector3(0.0f, -1.0f, 0.0f), true);  // below the take-off
    const float before = rig.mReferenceHeight;
    Update();
    EXPECT_NEAR(rig.mReferenceHeight, before + (-0.7f - before) * 0.3f, 1e-4f) << "a drop is followed at once";

    Place(Vector3(0.0f, 0.0f, 0.0f));  // landed
    float h = rig.mReferenceHeight;
    Update();
    EXPECT_NEAR(rig.mReferenceHeight, h + (0.3f - h) * 0.3f, 1e-4f) << "on the ground 0.3 a step";
    Place(Vector3(0.0f, 0.5f, 0.0f), false, true);  // on a grind
    Update();
    h = rig.mReferenceHeight;
    Update();
    EXPECT_NEAR(rig.mReferenceHeight, h + (0.8f - h) * 0.05f, 1e-4f) << "on a grind 0.05 a step";
}

}  // namespace
