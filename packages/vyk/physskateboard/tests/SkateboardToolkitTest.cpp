#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BoardTestSupport.h"
#include "physdata/InputRecords.h"

namespace {

using namespace boardtest;
using BoardMath::Unit;

// A board on the plane with its input scripted by the test: the board's own frame, moving
// forward along +z on flat ground.
struct Scripted : BoardRig {
    Scripted() : Scripted(DefaultSkateboardTuning()) {}
    explicit Scripted(const SkateboardTuning& t) : BoardRig(t) {
        board->PrepareToolkitInput();
        input.mGroundNormal = Vec3(0, 1, 0);
        input.mBodyZDirection = Vec3(0, 0, 1);
        input.mSkateboardMass = 3.0f;
        SetSpeed(2.0f);
    }
    void SetSpeed(float s) {
        input.mZSpeed = s;
        input.mAbsBodySpeed = std::fabs(s);
        input.mVelocity = input.mSurfaceVelocity = Vec3(0, 0, s);
        input.mSurfaceSpeed = std::fabs(s);
        input.mDeckSpeed = std::fabs(s);
        input.mZAxisVelocity = Vec3(0, 0, s);
        input.mZAxisVelocityDir = Vec3(0, 0, s > 0 ? 1.0f : -1.0f);
    }
    const SkateboardTuning& t() const { return board->GetTuning(); }
};

TEST(Toolkit, PreparedInputDescribesTheBoardAndFiltersTheJumpNormal) {
    Scripted rig;
    rig.input.mSkateboardFlipped = true;
    rig.input.mZSpeed = 0.0f;
    rig.board->PrepareToolkitInput();
    EXPECT_EQ(rig.input.mFlippedControlsScalar, -1.0f);
    EXPECT_NEAR(rig.input.mBodyZAxis.z, -1.0f, 1e-5f);
    EXPECT_NEAR(rig.input.mBodyZDirection.z, -1.0f, 1e-5f);
    EXPECT_NEAR(rig.input.mBodyYDirection.y, 1.0f, 1e-5f);
    EXPECT_NEAR(rig.input.mZAxisVelocityDir.z, 1.0f, 1e-5f);  // a zero speed counts as backwards
    EXPECT_NEAR(rig.input.mSkateboardMass, rig.body().GetMass(), 1e-6f);
    // A ground normal close to the jump normal is taken at once; a far one blends in a tenth.
    struct Case {
        Vec3 ground;
        bool taken;
    };
    for (const Case& c : {Case{Unit(Vec3(0.3f, 1.0f, 0.0f)), true}, Case{Unit(Vec3(1.0f, 1.0f, 0.0f)), false}}) {
        Scripted r;
        r.input.mGroundNormal = c.ground;
        r.board->PrepareToolkitInput();
        if (c.taken)
            EXPECT_NEAR(r.input.mJumpNormal.x, c.ground.x, 1e-6f);
        else
            EXPECT_NEAR(r.input.mJumpNormal.x, Unit(c.ground * 0.1f + Vec3(0, 0.9f, 0)).x, 1e-6f);
    }
}

TEST(Toolkit, BrakingStopsAtTheMinimumSpeedAndOpposesTheMotion) {
    Scripted rig;
    const BrakeTuning& b = rig.t().mBrakes;
    struct Case {
        float speed;
        bool foot, manual;
        float expected;  // along +z
    };
    const Case cases[] = {
        {b.mBrakeMinSpeed, true, false, -0.5f * b.mFootBrakeForce},
        {b.mBrakeMinSpeed - 0.001f, true, false, 0.0f},
        {-b.mBrakeMinSpeed, true, false, 0.5f * b.mFootBrakeForce},
        {3.0f, true, true, -b.mManualBrakeForce},  // a manual brake takes the place of the foot
        {3.0f, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        rig.SetSpeed(c.speed);
        rig.input.mIsFootBraking = c.foot;
        rig.input.mFootBrake = 0.5f;
        rig.input.mIsManualBraking = c.manual;
        const SkateboardForce f = rig.board->Toolkit_CalcBraking();
        EXPECT_NEAR(f.mWorldSpaceForce.z, c.expected, 1e-5f) << c.speed;
    }
}

TEST(Toolkit, LinearDragStopsASlowBrakingBoard) {
    Scripted rig;
    const BrakeTuning& b = rig.t().mBrakes;
    struct Case {
        float speed, balance, push;
        bool braking;
        float drag;
    };
    for (const Case& c : {Case{0.1f, 0, 0, true, 1.0f}, Case{0.1f, 0, 1, true, 0.0f},
                          Case{2 * b.mBrakeMinSpeed, 0, 0, true, 0.0f}, Case{0.1f, 0.5f, 0, false, b.mBalanceStopDrag},
                          Case{b.mBalanceStopMaxSpeed + 0.1f, 0.5f, 0, false, 0.0f}}) {
        rig.SetSpeed(c.speed);
        rig.input.mBalance = c.balance;
        rig.input.mPush = c.push;
        rig.input.mIsFootBraking = c.braking;
        EXPECT_FLOAT_EQ(rig.board->Toolkit_CalcLinearDrag(), c.drag) << c.speed << " " << c.balance;
    }
}

TEST(Toolkit, PushingGainsUpToTheMaximumSpeedAndARefusedPushIsReported) {
    Scripted rig;
    const PushTuning& p = rig.t().mPush;
    const float m = rig.input.mSkateboardMass, h = rig.input.mTimeDelta;
    rig.input.mIsPhysicallyPushing = true;
    rig.input.mAnimPushSpeed = 100.0f;
    struct Case {
        float speed, gain;
    };
    for (const Case& c : {Case{1.0f, p.mPushStrength}, Case{p.mPushMaxSpeed - 0.05f, 0.05f},
                          Case{p.mPushMaxSpeed + 1.0f, 0.0f}}) {
        rig.SetSpeed(c.speed);
        const float dv = rig.board->Toolkit_CalcPushAcceleration().mWorldSpaceForce.z * h / m;
        EXPECT_NEAR(dv, c.gain, 1e-4f) << c.speed;
    }
    // With a large graph value the gain still stops at the maximum speed.
    SkateboardTuning strong = DefaultSkateboardTuning();
    strong.mPush.mPushStrength = 10.0f;
    Scripted big(strong);
    big.input.mIsPhysicallyPushing = true;
    big.input.mAnimPushSpeed = 100.0f;
    big.SetSpeed(strong.mPush.mPushMaxSpeed - 0.5f);
    EXPECT_LE(big.board->Toolkit_CalcPushAcceleration().mWorldSpaceForce.z * h / big.input.mSkateboardMass, 0.5f + 1e-4f);

    rig.input.mSkateboardDontPush = true;
    EXPECT_EQ(fpu::Magnitude(rig.board->Toolkit_CalcPushAcceleration().mWorldSpaceForce), 0.0f);
    EXPECT_TRUE(rig.board->mAbortPush);
    rig.board->FillPhysOut(&rig.out);
    EXPECT_TRUE(rig.out.mSkeleton->mAbortPush);
    rig.input.mIsPhysicallyPushing = false;
    rig.board->mAbortPush = false;
    EXPECT_EQ(fpu::Magnitude(rig.board->Toolkit_CalcPushAcceleration().mWorldSpaceForce), 0.0f);
    EXPECT_FALSE(rig.board->mAbortPush);
}

TEST(Toolkit, CollisionPushOffActsSidewaysAwayFromTheObstacle) {
    Scripted rig;
    rig.input.mIsSkeletonInCollision = true;
    SkateboardForce f;
    Vec3 turn(9, 9, 9), next(9, 9, 9);
    // Along the ground normal there is no sideways direction: nothing, outputs untouched.
    rig.input.mCollisionHookToHips = Vec3(0, 1, 0);
    EXPECT_FALSE(rig.board->Toolkit_CalcCollisionForce(f, turn, &next));
    EXPECT_EQ(turn.x, 9.0f);
    EXPECT_EQ(next.x, 9.0f);
    // Hips pushed towards +x: the board is pushed that way at the force height.
    rig.input.mCollisionHookToHips = Vec3(1, 0, 0);
    EXPECT_TRUE(rig.board->Toolkit_CalcCollisionForce(f, turn, &next));
    EXPECT_GT(f.mWorldSpaceForce.x, 0.0f);
    EXPECT_FLOAT_EQ(f.mLocalSpacePos.y, rig.t().mCollision.mCollisionForceHeight);
    EXPECT_FLOAT_EQ(next.x, rig.t().mCollision.mCollisionPushSpeed);
    EXPECT_LE(fpu::Magnitude(f.mWorldSpaceForce) * rig.input.mTimeDelta / rig.input.mSkateboardMass,
              rig.t().mCollision.mCollisionMaxVelocityChange + 1e-4f);
    // Already moving away faster than the push speed: no force.
    rig.input.mSurfaceVelocity = Vec3(5, 0, 0);
    EXPECT_FALSE(rig.board->Toolkit_CalcCollisionForce(f, turn, nullptr));
    rig.input.mIsSkeletonInCollision = false;
    EXPECT_FALSE(rig.board->Toolkit_CalcCollisionForce(f, turn, nullptr));
}

TEST(Toolkit, AHardTurnSteersFullyWithItsExtraFactor) {
    Scripted rig;
    const SteeringTuning& s = rig.t().mSteering;
    rig.SetSpeed(0.0f);
    struct Case {
        float turn, hard;
        float expectedTurn;  // the turn input after the hard-turn rule
    };
    for (const Case& c : {Case{0.3f, 0.0f, 0.3f}, Case{0.3f, 0.5f, 1.0f}, Case{-0.3f, -1.0f, -1.0f}, Case{0.0f, 1.0f, 1.0f}}) {
        rig.input.mTurn = c.turn;
        rig.input.mHardTurn = c.hard;
        const float kh = 1.0f + s.mHardTurnFactor * std::fabs(c.hard);
        const float expected = s.mSteerTiltScale * c.expectedTurn * s.mSteerByTurnGraph.Evaluate(std::fabs(c.expectedTurn)) *
                               s.mSteerBySpeedGraph.Evaluate(0.0f) * kh;
        EXPECT_NEAR(rig.board->Toolkit_CalcSteeringTilt(nullptr, nullptr), expected, 1e-6f) << c.turn << " " << c.hard;
    }
    // Pushing fades the steering towards its floor; smoothing carries the last turn.
    float push = 1.0f, smoothed = 0.0f;
    rig.input.mHardTurn = 0.0f;
    rig.input.mTurn = 1.0f;
    rig.input.mIsGenerallyPushing = true;
    for (int i = 0; i < 100; ++i) rig.board->Toolkit_CalcSteeringTilt(&push, &smoothed);
    EXPECT_FLOAT_EQ(push, s.mPushSteerMinScale);
    EXPECT_NEAR(smoothed, 1.0f, 1e-4f);
}

TEST(Toolkit, SideForcesWorkAgainstSlidingSideways) {
    Scripted rig;
    rig.input.mVelocity = Vec3(1.0f, 0.0f, 2.0f);
    rig.input.mWheelHardness = 1.0f;
    const Vec3 side = rig.board->ToolkitHelper_CalcSurfaceSideVelocity();
    EXPECT_NEAR(side.x, 1.0f, 1e-5f);
    EXPECT_NEAR(side.z, 0.0f, 1e-5f);
    EXPECT_LT(rig.board->ToolKit_CalcSlideFriction(1.0f).mWorldSpaceForce.x, 0.0f);
    EXPECT_LT(rig.board->ToolKit_CalcPowerSlideForce().mWorldSpaceForce.x, 0.0f);
    // Grip builds up over the grip time.
    const float early = rig.board->ToolKit_CalcSlideFriction(0.0f).mWorldSpaceForce.x;
    const float late = rig.board->ToolKit_CalcSlideFriction(5.0f).mWorldSpaceForce.x;
    EXPECT_LT(late, early);
    // Straightening turns the nose (+z) towards the way the board moves (+x): about +y.
    EXPECT_GT(rig.board->ToolKit_CalcStraightenOutTorque(1.0f).y, 0.0f);
    rig.input.mTurn = 0.5f;  // steering the same way leaves it whole
    EXPECT_FLOAT_EQ(rig.board->ToolKit_CalcStraightenOutTorque(1.0f).y, rig.board->ToolKit_CalcStraightenOutTorque(5.0f).y);
    rig.input.mTurn = -1.0f;  // steering against it with the whole range: nothing is left
    EXPECT_EQ(rig.board->ToolKit_CalcStraightenOutTorque(1.0f).y, 0.0f);
}

TEST(Toolkit, ZeroDivisorsInTheTuningGiveTheClampedResult) {
    SkateboardTuning t = DefaultSkateboardTuning();
    t.mSteering.mSteerSpeedRange = 0.0f;
    t.mHeading.mHeadingSpeedRange = 0.0f;
    t.mHeading.mStraightenTurnRange = 0.0f;
    t.mFeet.mFootLandingTime = 0.0f;
    t.mJump.mJumpSpeedRange = 0.0f;
    t.mReckoning.mUpVectorDynamicSpeedScale = 0.0f;
    Scripted rig(t);
    rig.input.mTurn = 0.5f;
    rig.input.mRawTurn = 0.5f;
    rig.input.mHeadingAdjustFactor = 1.0f;
    rig.input.mVelocity = Vec3(1.0f, 0.0f, 2.0f);
    rig.input.mStartJump = true;
    rig.input.mJumpNormal = Vec3(0, 1, 0);
    rig.input.mGravity = -9.8f;
    EXPECT_TRUE(std::isfinite(rig.board->Toolkit_CalcSteeringTilt(nullptr, nullptr)));
    EXPECT_TRUE(BoardMath::Finite(rig.board->ToolKit_CalcHeadingTorque()));
    EXPECT_TRUE(BoardMath::Finite(rig.board->ToolKit_CalcStraightenOutTorque(0.1f)));
    EXPECT_TRUE(BoardMath::Finite(rig.board->Toolkit_CalcFrontFootForce(0.0f, 1.0f).mWorldSpaceForce));
    EXPECT_TRUE(BoardMath::Finite(rig.board->Toolkit_CalcGroundJump().mNewVelocity));
    rig.Steps(10);
    EXPECT_TRUE(BoardMath::Finite(rig.board->GetUpVectorDynamic()));
}

TEST(Toolkit, FootForcesPressTheBoardDownWithTheBalancingEndDoubled) {
    Scripted rig;
    const FeetTuning& f = rig.t().mFeet;
    struct Case {
        float balance, front, rear;  // factors
    };
    for (const Case& c : {Case{0.0f, 1, 1}, Case{0.5f, 0, 2}, Case{-0.5f, 2, 0}}) {
        rig.input.mBalance = c.balance;
        const SkateboardForce front = rig.board->Toolkit_CalcFrontFootForce(1.0f, 0.0f);
        const SkateboardForce rear = rig.board->Toolkit_CalcRearFootForce(1.0f, 0.0f);
        const float unit = -rig.input.mSurfaceSpeed * 0.125f * f.mFootDownforceSpeedScale;
        EXPECT_NEAR(front.mWorldSpaceForce.y, c.front * unit, 1e-4f) << c.balance;
        EXPECT_NEAR(rear.mWorldSpaceForce.y, c.rear * unit, 1e-4f) << c.balance;
        EXPECT_FLOAT_EQ(front.mLocalSpacePos.z, f.mFootPositionZ);
        EXPECT_FLOAT_EQ(rear.mLocalSpacePos.z, -f.mFootPositionZ);
        EXPECT_NEAR(front.mWorldSpaceForce.z, 0.0f, 1e-5f);  // nothing along the motion
    }
    // Just landed: the landing press, none at time 0 without balance.
    rig.input.mBalance = 0.0f;
    EXPECT_NEAR(rig.board->Toolkit_CalcFrontFootForce(0.0f, 0.0f).mWorldSpaceForce.y, 0.0f, 1e-6f);
    const float t = 0.5f * f.mFootLandingTime;
    EXPECT_NEAR(rig.board->Toolkit_CalcFrontFootForce(t, 0.0f).mWorldSpaceForce.y,
                -(0.5f * rig.input.mSurfaceSpeed * 0.125f * f.mFootDownforceSpeedScale + 0.5f * f.mFootDownforceLanding),
                1e-4f);
}

TEST(Toolkit, AbsorptionAndPumpFollowThePumpingSystem) {
    Scripted rig;
    rig.input.mCrouchInput = 1.0f;
    rig.input.mCrouchInputDelta = 0.1f;
    EXPECT_EQ(rig.board->Toolkit_CalcAbsorptionFootForceMag(), 0.0f);
    rig.input.mCrouchInput = 0.0f;
    EXPECT_GE(rig.board->Toolkit_CalcAbsorptionFootForceMag(), 0.0f);
    EXPECT_TRUE(BoardMath::Finite(rig.board->Toolkit_CalcPumpForce().mWorldSpaceForce));
    SkateboardTuning off = DefaultSkateboardTuning();
    off.mPumping.mPumpForceEnabled = false;
    Scripted none(off);
    EXPECT_EQ(fpu::Magnitude(none.board->Toolkit_CalcPumpForce().mWorldSpaceForce), 0.0f);
}

TEST(Toolkit, TheJumpVelocityClampComparesWithAtLeastOne) {
    Scripted rig;
    struct Case {
        Vec3 velocity, limit;
        float expected;
    };
    for (const Case& c : {Case{Vec3(0, 0, 0.5f), Vec3(0, 0, 0.25f), 0.125f}, Case{Vec3(0, 0, 0.5f), Vec3(0, 0, 2), 0.5f},
                          Case{Vec3(0, 0, 4), Vec3(0, 0, 2), 2.0f}, Case{Vec3(0, 0, 4), Vec3(0, 0, 8), 4.0f}}) {
        rig.input.mVelocity = c.velocity;
        EXPECT_NEAR(fpu::Magnitude(rig.board->Toolkit_ClampJumpVelocity(c.limit)), c.expected, 1e-6f) << c.velocity.z;
    }
}

TEST(Toolkit, AGroundJumpKeepsThePreparedVelocityAndRisesAlongTheNormal) {
    Scripted rig;
    rig.input.mStartJump = true;
    rig.input.mJumpNormal = Vec3(0, 1, 0);
    rig.input.mGravity = -9.8f;
    rig.input.mJumpStrength = 0.5f;
    rig.input.mCentreOfMass = rig.input.mGroundPos = Vec3(0, 0, 0);
    struct Case {
        Vec3 prepared, velocity;
        float keptZ;  // the new velocity along z
    };
    // Within sqrt 7 of each other the prepared velocity is kept; further apart it is redirected.
    for (const Case& c : {Case{Vec3(0, 0, 3), Vec3(0, 0, 1), 3.0f}, Case{Vec3(0, 0, 3), Vec3(0, 0, 0.5f), 3.0f}}) {
        rig.input.mPrepareJumpVel = c.prepared;
        rig.input.mVelocity = c.velocity;
        const SkateboardJumpInfo j = rig.board->Toolkit_CalcGroundJump();
        EXPECT_TRUE(j.mDoJump);
        EXPECT_EQ(j.mCentreOfMassHeight, 0.0f);
        EXPECT_NEAR(j.mNewVelocity.z, c.keptZ, 1e-5f);
        EXPECT_GT(j.mNewVelocity.y, 1.0f);
        EXPECT_NEAR(rig.board->GetJumpDV().z, c.keptZ - c.velocity.z, 1e-5f);
    }
    rig.input.mPrepareJumpVel = Vec3(0, 0, 6);
    rig.input.mVelocity = Vec3(0, 0, 1);
    EXPECT_LT(rig.board->Toolkit_CalcGroundJump().mNewVelocity.z, 6.0f);
    // Gravity that does not pull down gives no jump speed and no NaN.
    rig.input.mPrepareJumpVel = Vec3(0, 0, 1);
    rig.input.mGravity = 9.8f;
    const SkateboardJumpInfo up = rig.board->Toolkit_CalcGroundJump();
    EXPECT_TRUE(BoardMath::Finite(up.mNewVelocity));
    EXPECT_NEAR(up.mNewVelocity.y, 0.0f, 1e-6f);
    rig.input.mStartJump = false;
    EXPECT_FALSE(rig.board->Toolkit_CalcGroundJump().mDoJump);
}

TEST(Toolkit, AntiFlipRightsATiltedDeckExceptWhileManualBraking) {
    Scripted rig;
    rig.input.mDeckTransform = fpu::Matrix44AffineFromZRotationAngle(0.5f);
    const Vec3 roll = rig.board->ToolKit_AntiFlipTorque();
    EXPECT_GT(fpu::Magnitude(roll), 0.0f);
    EXPECT_LT(fpu::Dot(roll, rig.input.mDeckTransform.zAxis), 0.0f);  // back about z, against the roll
    rig.input.mDeckTransform = fpu::Matrix44AffineFromXRotationAngle(0.5f);
    rig.input.mBalance = 0.5f;  // a manual keeps its pitch
    EXPECT_NEAR(fpu::Magnitude(rig.board->ToolKit_AntiFlipTorque()), 0.0f, 1e-6f);
    rig.input.mBalance = 0.0f;
    EXPECT_GT(fpu::Magnitude(rig.board->ToolKit_AntiFlipTorque()), 0.0f);
    rig.input.mIsManualBraking = true;
    EXPECT_EQ(fpu::Magnitude(rig.board->ToolKit_AntiFlipTorque()), 0.0f);
}

TEST(Toolkit, HeadingTorqueTurnsWithTheInputAndSpinsInAManual) {
    Scripted rig;
    rig.input.mRawTurn = 1.0f;
    rig.input.mHeadingAdjustFactor = 1.0f;
    EXPECT_GT(rig.board->ToolKit_CalcHeadingTorque().y, 0.0f);
    rig.input.mRawTurn = -1.0f;
    EXPECT_LT(rig.board->ToolKit_CalcHeadingTorque().y, 0.0f);
    rig.input.mBalance = 0.5f;
    rig.input.mSpin = 1.0f;
    EXPECT_GT(rig.board->ToolKit_CalcHeadingTorque().y, 0.0f);
    EXPECT_GT(rig.board->GetManualSpinAngle(), 0.0f);
    rig.input.mBalance = 0.0f;
    rig.board->ToolKit_CalcHeadingTorque();
    EXPECT_EQ(rig.board->GetManualSpinAngle(), 0.0f);
}

TEST(Toolkit, AWallRideBesideTheWallExitsOnceItsProbeFindsTheFloor) {
    // Against the level's wall (facing +x at x = -10), the deck low above the floor.
    const Mat start = At(Vec3(level::kSkateWallX + 0.2f, 0.3f, 0.0f));
    BoardRig rig(DefaultSkateboardTuning(), &start);
    const FeetTuning& f = rig.board->GetTuning().mFeet;
    rig.input.mGroundNormal = Vec3(1, 0, 0);
    rig.input.mSkateboardMass = 3.0f;
    rig.input.mGravity = -9.8f;
    rig.input.mVelocity = Vec3(0, 0, 3);
    rig.input.mNumWheelsInContact = 2;
    SkateboardForce force;
    SkateboardJumpInfo jump;
    jump.mDoJump = true;
    // Too soon for the exit check: carried by the wall.
    EXPECT_TRUE(rig.board->Toolkit_CalcWallRideForce(0.0f, 0.0f, force, jump));
    EXPECT_FALSE(jump.mDoJump);
    EXPECT_NEAR(force.mWorldSpaceForce.y, 9.8f * 3.0f * f.mWallRideGravityGraph.Evaluate(0.0f), 1e-4f);
    // Later, the probe down the wall meets the floor close below: exit off the wall.
    EXPECT_TRUE(rig.board->Toolkit_CalcWallRideForce(0.5f, 0.5f, force, jump));
    EXPECT_TRUE(jump.mDoJump);
    EXPECT_NEAR(jump.mNewVelocity.x, f.mWallExitPushOff, 1e-5f);
    EXPECT_NEAR(jump.mNewVelocity.z, 3.0f, 1e-5f);
    // High on the wall and still rising: the floor is too far, the ride goes on.
    rig.body().SetTransform(At(Vec3(level::kSkateWallX + 0.2f, 1.9f, 0.0f)));
    rig.input.mVelocity = Vec3(0, 2, 3);
    EXPECT_TRUE(rig.board->Toolkit_CalcWallRideForce(0.5f, 0.5f, force, jump));
    EXPECT_FALSE(jump.mDoJump);
    // Not a wall.
    rig.input.mGroundNormal = Vec3(0, 1, 0);
    EXPECT_FALSE(rig.board->Toolkit_CalcWallRideForce(0.5f, 0.5f, force, jump));
    EXPECT_EQ(fpu::Magnitude(force.mWorldSpaceForce), 0.0f);
}

}  // namespace
