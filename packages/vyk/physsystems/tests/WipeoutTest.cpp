// The wipeout checks over a real skeleton on its board on the test level: the step is run, then
// the records the checks read (the board's collision information, the skeleton collision, the
// processed input) are set to the case and the check runs.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physskeleton/testsupport/SkeletonTestRig.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"

namespace Vyk::Physics {
struct TrajectorySelectorTestAccess {
    static void SetTargetingGrind(TrajectorySelector& s, bool on) { s.mTargetingGrind = on; }
};
}  // namespace Vyk::Physics

namespace {

using namespace Vyk::Physics;
using Vec3 = zt::math::fpu::Vector3Template<float>;

constexpr float kOff = 1.0e9f;

// Limits nothing in a settled ride reaches, so each case switches on only what it tests.
WipeoutTuning QuietTuning() {
    WipeoutTuning t = DefaultWipeoutTuning();
    t.mGroundCollisionForceBodyLimit = t.mGroundCollisionForceArmLimit = kOff;
    t.mAirCollisionForceBodyLimit = t.mAirCollisionForceArmLimit = kOff;
    t.mGroundCollisionDistance = t.mGrindCollisionDistance = t.mAirCollisionDistance = kOff;
    t.mSquashDisplacementGround = t.mSquashDisplacementCoffin = t.mMaxSquashDisplacement = kOff;
    return t;
}

class WipeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.initialised);
        rig.Steps(30);
        Calm();
    }

    // A rider upright at speed, the animated board where the physical one is, nothing touching.
    void Calm() {
        ProcessedPhysIn& p = rig.input;
        p.mTimeDelta = 1.0f / 60.0f;
        p.mSkateboardOrientation = rig.board->GetTransform();
        p.mUpVector = Vec3(0.0f, 1.0f, 0.0f);
        p.mDeckSpeed = 5.0f;
        SkateboardBody::CollisionInfo& k = Info();
        k.numPartsInContact = 0;
        k.numWheelsInContact = 0;
        k.inContactWithSkateboard = k.inContactWithStairs = false;
        k.upDownOpposingContactDelta = 0.0f;
        k.maxContactVel = Vec3(0.0f, 0.0f, 0.0f);
        k.averageGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
        SkeletonCollision& c = Skel();
        for (float& f : c.mContactForce) f = 0.0f;
        c.mVehicleContact = c.mSkaterContact = 0.0f;
        c.mOpposingContacts = false;
        c.mCompliantJustCollided = false;
        c.mMostVerticalContactNormal = Vec3(0.0f, -1.0f, 0.0f);
    }

    // The body shoved off its animation against a wall, so that the hips are away from their hook.
    void PushAway() {
        rig.skeleton->PushRagdoll(Vec3(0.0f, 0.0f, 4.0f));
        rig.Steps(3);
        Calm();
        SkeletonCollision& c = Skel();
        c.mNumNormals = 2;
        c.mNormalInfo[0].mNormal = Vec3(0.0f, 0.0f, 1.0f);
        c.mNormalInfo[1].mNormal = Vec3(0.0f, 0.0f, -1.0f);
        rig.skeleton->CalculateHookToHips();
        ASSERT_GT(zt::math::fpu::MagnitudeSquared(rig.skeleton->GetHookToHips()), 0.0f);
    }

    SkateboardBody::CollisionInfo& Info() { return rig.board->GetSkateboardBody()->GetCollisionInfo(); }
    SkeletonCollision& Skel() { return rig.skeleton->GetSkeletonBody()->GetCollision(); }

    Wipeout Make(const WipeoutTuning& t, TrajectorySelector* selector = nullptr) {
        return Wipeout(selector, rig.board.get(), rig.skeleton.get(), &rig.reckoning, &rig.input, t);
    }

    std::vector<int> Raised(const Wipeout& w) const {
        std::vector<int> r;
        for (int i = 0; i < kNumWipeoutTypes; ++i) {
            if (w.mWipeoutRequest[i]) r.push_back(i);
        }
        return r;
    }

    skeletontest::SkeletonRig rig;
};

TEST_F(WipeoutTest, NothingIsRaisedOnACalmRideAndTheTableAnswersOnlyForRaisedSlots) {
    Wipeout w = Make(QuietTuning());
    w.ClearWipeoutRequests();
    w.CheckForGroundWipeout();
    w.CheckForAirWipeout(false);
    w.CheckForGrindWipeout();
    EXPECT_EQ(Raised(w), std::vector<int>{});
    EXPECT_FALSE(w.DoesPlayerRequestWipeout());
    w.mWipeoutRequest[WIPEOUT_BOARD_ACCELERATION] = true;
    EXPECT_TRUE(w.DoesPlayerRequestWipeout());
    w.ClearWipeoutRequests();
    EXPECT_FALSE(w.DoesPlayerRequestWipeout());
    for (bool enabled : Wipeout::kEnabled) EXPECT_TRUE(enabled);
}

// Squashed before pushed away before hit too hard: one of the three per step, on the ground and
// in the air alike.
TEST_F(WipeoutTest, AtMostOneOfSquashCollisionAndForceIsRaisedInPriorityOrder) {
    PushAway();
    struct Case {
        bool squash, collision, force;
        int expected;
    };
    const Case cases[] = {
        {true, true, true, WIPEOUT_SQUASHED},  {false, true, true, WIPEOUT_COLLISION},
        {false, false, true, WIPEOUT_COLLISION_FORCE}, {true, false, true, WIPEOUT_SQUASHED},
        {false, false, false, -1},
    };
    for (const bool air : {false, true}) {
        for (const Case& c : cases) {
            WipeoutTuning t = QuietTuning();
            const float squash = c.squash ? -1.0f : kOff;
            const float distance = c.collision ? 0.0f : kOff;
            const float force = c.force ? 10.0f : kOff;
            t.mSquashDisplacementGround = t.mMaxSquashDisplacement = squash;
            t.mGroundCollisionDistance = t.mAirCollisionDistance = distance;
            t.mGroundCollisionForceBodyLimit = t.mAirCollisionForceBodyLimit = force;
            Skel().mContactForce[SKELETON_COLLISION_TORSO] = 50.0f;
            Wipeout w = Make(t);
            if (air) w.CheckForAirWipeout(false);
            else w.CheckForGroundWipeout();
            const std::vector<int> expected = c.expected < 0 ? std::vector<int>{} : std::vector<int>{c.expected};
            EXPECT_EQ(Raised(w), expected) << "air " << air << " case " << c.squash << c.collision << c.force;
        }
    }
}

TEST_F(WipeoutTest, InvincibilitySkipsTheGroundChecksButNotTheAnimatedForceAndSqueeze) {
    WipeoutTuning t = QuietTuning();
    t.mSquashDisplacementGround = -1.0f;
    t.mAirCollisionForceBodyLimit = 10.0f;
    t.mAnimatedOpposingContactLimit = 1.0f;
    Skel().mContactForce[SKELETON_COLLISION_HEAD] = 50.0f;
    Info().upDownOpposingContactDelta = 2.0f;
    Wipeout w = Make(t);
    w.mInvincibleTimer = 0.03f;
    w.CheckForGroundWipeout();
    EXPECT_EQ(Raised(w), std::vector<int>{});
    EXPECT_NEAR(w.mInvincibleTimer, 0.03f - 1.0f / 60.0f, 1e-6f);
    w.CheckForAnimatedGroundWipeout();
    EXPECT_EQ(Raised(w), (std::vector<int>{WIPEOUT_COLLISION_FORCE, WIPEOUT_OPPOSING_DECK_CONTACT}));
    EXPECT_LT(w.mInvincibleTimer, 0.0f);
    w.ClearWipeoutRequests();
    w.CheckForGroundWipeout();  // the timer has run out
    EXPECT_TRUE(w.mWipeoutRequest[WIPEOUT_SQUASHED]);
    EXPECT_FALSE(w.mWipeoutRequest[10]);
}

TEST_F(WipeoutTest, TheGrindGroupIgnoresInvincibility) {
    PushAway();
    WipeoutTuning t = QuietTuning();
    t.mGrindCollisionDistance = 0.0f;
    Wipeout w = Make(t);
    w.mInvincibleTimer = 1.0f;
    w.CheckForGrindWipeout();
    EXPECT_EQ(Raised(w), std::vector<int>{WIPEOUT_COLLISION});
    EXPECT_EQ(w.GetState(), WIPEOUT_GRIND);
    EXPECT_FLOAT_EQ(w.mInvincibleTimer, 1.0f);
}

TEST_F(WipeoutTest, DeckImpactIsJudgedInAnimationSpaceAndSkippedOnSteepGround) {
    struct Case {
        float normalY;
        Vec3 velocity;
        bool expected;
    };
    // Ground limits 9 across, 11 up.
    const Case cases[] = {
        {1.0f, Vec3(8.0f, 10.0f, 0.0f), false}, {1.0f, Vec3(0.0f, 11.5f, 0.0f), true},
        {1.0f, Vec3(7.0f, 0.0f, 7.0f), true},   {0.5f, Vec3(7.0f, 0.0f, 7.0f), true},
        {0.42f, Vec3(50.0f, 50.0f, 50.0f), false},
    };
    for (const Case& c : cases) {
        Info().numPartsInContact = 1;
        Info().averageGroundNormal = Vec3(std::sqrt(1.0f - c.normalY * c.normalY), c.normalY, 0.0f);
        Info().maxContactVel = zt::math::fpu::TransformVector(c.velocity, rig.skeleton->GetAnimToWorldTransform());
        Wipeout w = Make(QuietTuning());
        w.CheckForGroundWipeout();
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_DECK_ACCELERATION], c.expected) << c.normalY << " " << c.velocity.x;
    }
    Info().numPartsInContact = 0;  // nothing touching: no impact
    Wipeout w = Make(QuietTuning());
    w.CheckForDeckAccelerationWipeout(0.0f, 0.0f);
    EXPECT_FALSE(w.mWipeoutRequest[WIPEOUT_DECK_ACCELERATION]);
}

TEST_F(WipeoutTest, SkitchingAndBoardContactWidenTheGroundDeckLimits) {
    Info().numPartsInContact = 1;
    Info().maxContactVel = zt::math::fpu::TransformVector(Vec3(0.0f, 20.0f, 0.0f), rig.skeleton->GetAnimToWorldTransform());
    struct Case {
        bool skitching, boardContact, ai;
        float skitchScalar;
        bool expected;
    };
    // 20 up against 11, x2.5 skitching, x1.5 board contact, x2 board contact of a path follower.
    const Case cases[] = {
        {false, false, false, 2.5f, true}, {true, false, false, 2.5f, false},  {false, true, false, 2.5f, true},
        {false, true, true, 2.5f, false},  {true, false, false, 1.0f, true},   {true, false, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        WipeoutTuning t = QuietTuning();
        t.mDeckAccSkitchScalar = c.skitchScalar;
        rig.input.mIsGenerallySkitching = c.skitching;
        rig.input.mIsAIPathFollowing = c.ai;
        Info().inContactWithSkateboard = c.boardContact;
        Wipeout w = Make(t);
        w.CheckForGroundWipeout();
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_DECK_ACCELERATION], c.expected)
            << c.skitching << c.boardContact << c.ai << " " << c.skitchScalar;
    }
}

TEST_F(WipeoutTest, TheAirDeckLimitsFollowWheelsDangerZoneAndBodyFlip) {
    Info().numPartsInContact = 1;
    Info().maxContactVel = zt::math::fpu::TransformVector(Vec3(8.0f, 0.0f, 0.0f), rig.skeleton->GetAnimToWorldTransform());
    struct Case {
        int wheels;
        bool danger;
        int framesSinceJump;
        bool flipping;
        bool expected;
    };
    // 8 across against air 7, ground 9, danger 5 (after 10 steps), flip x1.5.
    const Case cases[] = {
        {0, false, 0, false, true},  {1, false, 0, false, false}, {0, false, 0, true, false},
        {0, true, 11, false, true},  {1, true, 10, false, false}, {1, true, 11, true, true},
    };
    for (const Case& c : cases) {
        Info().numWheelsInContact = uint8_t(c.wheels);
        rig.input.mAnimationDangerZone = c.danger;
        rig.input.mFramesSinceJumpCorrect = c.framesSinceJump;
        rig.input.mIsBodyFlipping = c.flipping;
        Wipeout w = Make(QuietTuning());
        w.CheckForAirWipeout(false);
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_DECK_ACCELERATION], c.expected)
            << c.wheels << c.danger << c.framesSinceJump << c.flipping;
    }
}

TEST_F(WipeoutTest, TheDeckContactCounterHoldsFourStepsAndRestartsOnEnteringTheAir) {
    Wipeout w = Make(QuietTuning());
    Info().numPartsInContact = 2;
    w.CheckForAirWipeout(false);
    EXPECT_EQ(w.GetDeckInContactCounter(), 3);
    Info().numPartsInContact = 0;
    w.CheckForAirWipeout(false);
    w.CheckForAirWipeout(false);
    w.CheckForAirWipeout(false);
    w.CheckForAirWipeout(false);
    EXPECT_EQ(w.GetDeckInContactCounter(), 0);
    Info().numPartsInContact = 1;
    w.CheckForAirWipeout(false);
    w.CheckForGroundWipeout();
    Info().numPartsInContact = 0;
    w.CheckForAirWipeout(false);  // a new air group starts from 0
    EXPECT_EQ(w.GetDeckInContactCounter(), 0);
}

TEST_F(WipeoutTest, TheDeckFlipsWhenAnyAxisTurnsPastTheLimit) {
    const auto board = rig.board->GetTransform();
    for (const float angle : {0.5f, 1.2f, 1.4f, 3.0f}) {
        rig.input.mSkateboardOrientation = board * zt::math::fpu::Matrix44AffineFromAxisRotationAngle(board.zAxis, angle);
        rig.input.mSkateboardOrientation.wAxis = board.wAxis;
        Wipeout w = Make(QuietTuning());
        w.CheckForGroundWipeout();  // 1.3 rad on the ground
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_DECK_FLIPPED], angle > 1.3f) << angle;
        w.ClearWipeoutRequests();
        w.CheckForGrindWipeout();  // 1.1 rad in grinds
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_DECK_FLIPPED], angle > 1.1f) << angle;
    }
}

TEST_F(WipeoutTest, LandingAngleLimitRunsFromTheMinimumAngleToARightAngle) {
    WipeoutTuning t = QuietTuning();
    t.mBadLandingMinSpeed = 2.0f;
    t.mBadLandingMaxSpeed = 10.0f;
    t.mBadLandingMinAngle = 0.3f;
    t.mLandingAngleBySpeedGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f);
    Info().numPartsInContact = 1;
    struct Case {
        float speed, angle;
        bool expected;
    };
    const Case cases[] = {
        {2.0001f, 0.29f, false}, {2.0001f, 0.31f, true},  {2.0001f, -0.31f, true}, {20.0f, 1.56f, false},
        {20.0f, 1.58f, true},    {6.0f, 0.9f, false},     {6.0f, 0.95f, true},     {1.5f, 3.0f, false},
    };
    for (const Case& c : cases) {
        rig.input.mVelocity = Vec3(c.speed, 0.0f, 0.0f);
        rig.input.mDeckToSurfaceVelocityAngle = c.angle;
        Wipeout w = Make(t);
        w.CheckForBadLandingWipeout(false);
        EXPECT_EQ(w.mWipeoutRequest[WIPEOUT_LANDING_ANGLE], c.expected) << c.speed << " " << c.angle;
        EXPECT_FALSE(w.mWipeoutRequest[WIPEOUT_LANDING_IMPACT]);
    }
    // A zero speed range is a zero share of the graph: the minimum angle at any speed.
    t.mBadLandingMaxSpeed = t.mBadLandingMinSpeed;
    rig.input.mVelocity = Vec3(20.0f, 0.0f, 0.0f);
    rig.input.mDeckToSurfaceVelocityAngle = 0.35f;
    Wipeout w = Make(t);
    w.CheckForBadLandingWipeout(false);
    EXPECT_TRUE(w.mWipeoutRequest[WIPEOUT_LANDING_ANGLE]);
}

TEST_F(WipeoutTest, LandingImpactUsesStairsOrGroundAndAGrindTargetOnlyItsOwnLimit) {
    TrajectorySelector selector(&rig.world.GetOwner(), &rig.input, DefaultTrajectoryTuning());
    Info().numPartsInContact = 1;
    struct Case {
        float downSpeed;
        bool stairs, grind, com;
        std::vector<int> expected;
    };
    // Ground 9, stairs 6, grind 7; the centre of mass falls at 8.
    const Case cases[] = {
        {8.5f, false, false, false, {}},
        {9.5f, false, false, false, {WIPEOUT_LANDING_IMPACT}},
        {6.5f, true, false, false, {WIPEOUT_LANDING_IMPACT}},
        {0.0f, false, false, true, {}},
        {0.0f, true, false, true, {WIPEOUT_LANDING_IMPACT}},
        {7.5f, false, true, false, {WIPEOUT_GRIND_LANDING_IMPACT}},
        {6.5f, false, true, false, {}},
    };
    for (const Case& c : cases) {
        // A wild landing angle at speed: with a grind targeted it must not count.
        rig.input.mVelocity = Vec3(15.0f, -c.downSpeed, 0.0f);
        rig.input.mCentreOfMassVelocity = Vec3(0.0f, -8.0f, 0.0f);
        rig.input.mDeckToSurfaceVelocityAngle = c.grind ? 1.0f : 0.0f;
        Info().inContactWithStairs = c.stairs;
        TrajectorySelectorTestAccess::SetTargetingGrind(selector, c.grind);
        Wipeout w = Make(QuietTuning(), &selector);
        w.CheckForBadLandingWipeout(c.com);
        EXPECT_EQ(Raised(w), c.expected) << c.downSpeed << c.stairs << c.grind << c.com;
    }
    Info().numPartsInContact = 0;
    rig.input.mVelocity = Vec3(0.0f, -50.0f, 0.0f);
    TrajectorySelectorTestAccess::SetTargetingGrind(selector, false);
    Wipeout w = Make(QuietTuning(), &selector);
    w.CheckForBadLandingWipeout(false);
    EXPECT_EQ(Raised(w), std::vector<int>{});
}

TEST_F(WipeoutTest, OffBalanceGrowsWhileLeaningSlowlyAndClearsWhenPinnedGrabbingOrBalanced) {
    WipeoutTuning t = QuietTuning();
    t.mGroundBalanceMinSpeed = 2.0f;
    t.mGroundBalanceBase = 0.05f;
    t.mGroundBalanceTotal = 1.0f;
    rig.input.mDeckSpeed = 0.0f;
    rig.input.mUpVector = Vec3(0.8f, 0.6f, 0.0f);  // 0.4 - 0.05 a step
    Wipeout w = Make(t);
    w.CheckForGroundWipeout();
    w.CheckForGroundWipeout();
    EXPECT_NEAR(w.GetOffBalanceTotal(), 0.7f, 1e-5f);
    EXPECT_FALSE(w.mWipeoutRequest[WIPEOUT_OFF_BALANCE]);
    w.CheckForGroundWipeout();
    EXPECT_TRUE(w.mWipeoutRequest[WIPEOUT_OFF_BALANCE]);
    for (const int which : {0, 1, 2}) {
        w.ClearWipeoutRequests();
        w.CheckForGroundWipeout();
        EXPECT_GT(w.GetOffBalanceTotal(), 0.0f);
        rig.input.mIsPinning = which == 0;
        rig.input.mIsGrabbing = which == 1;
        rig.input.mDeckSpeed = which == 2 ? 3.0f : 0.0f;
        w.CheckForGroundWipeout();
        EXPECT_FLOAT_EQ(w.GetOffBalanceTotal(), 0.0f) << which;
        rig.input.mIsPinning = rig.input.mIsGrabbing = false;
        rig.input.mDeckSpeed = 0.0f;
    }
    // Entering the ground group again starts the sum afresh.
    w.CheckForGroundWipeout();
    w.CheckForAirWipeout(false);
    w.CheckForGroundWipeout();
    EXPECT_NEAR(w.GetOffBalanceTotal(), 0.35f, 1e-5f);
    // A zero speed reference gives a zero share: the sum never grows.
    t.mGroundBalanceMinSpeed = 0.0f;
    Wipeout z = Make(t);
    for (int i = 0; i < 10; ++i) z.CheckForGroundWipeout();
    EXPECT_FLOAT_EQ(z.GetOffBalanceTotal(), 0.0f);
    EXPECT_FALSE(z.mWipeoutRequest[WIPEOUT_OFF_BALANCE]);
}

TEST_F(WipeoutTest, TheSingleSkeletonChecksRaiseTheirOwnSlots) {
    struct Case {
        const char* name;
        void (*arrange)(ProcessedPhysIn&, SkeletonCollision&, SkateboardBody::CollisionInfo&);
        bool air;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"vehicle", [](ProcessedPhysIn&, SkeletonCollision& c, SkateboardBody::CollisionInfo&) { c.mVehicleContact = 3.5f; },
         false, {WIPEOUT_VEHICLE}},
        {"vehicle while skitching",
         [](ProcessedPhysIn& p, SkeletonCollision& c, SkateboardBody::CollisionInfo&) {
             p.mIsGenerallySkitching = true;
             c.mVehicleContact = 3.5f;
         },
         false, {}},
        {"opposing contacts", [](ProcessedPhysIn&, SkeletonCollision& c, SkateboardBody::CollisionInfo&) { c.mOpposingContacts = true; },
         false, {WIPEOUT_AWKWARD_COLLISION}},
        {"leaning onto a floor",
         [](ProcessedPhysIn& p, SkeletonCollision& c, SkateboardBody::CollisionInfo&) {
             p.mUpVector = Vec3(0.9f, 0.43f, 0.0f);
             p.mDeckSpeed = 5.0f;
             c.mCompliantJustCollided = true;
             c.mMostVerticalContactNormal = Vec3(0.0f, 0.8f, 0.6f);
         },
         false, {WIPEOUT_LEANING_CONTACT}},
        {"leaning onto a wall",
         [](ProcessedPhysIn& p, SkeletonCollision& c, SkateboardBody::CollisionInfo&) {
             p.mUpVector = Vec3(0.9f, 0.43f, 0.0f);
             c.mCompliantJustCollided = true;
             c.mMostVerticalContactNormal = Vec3(0.0f, 0.7f, 0.714f);
         },
         false, {}},
        {"hit during a body flip",
         [](ProcessedPhysIn& p, SkeletonCollision& c, SkateboardBody::CollisionInfo&) {
             p.mIsBodyFlipping = true;
             c.mCompliantJustCollided = true;
         },
         true, {WIPEOUT_SENSITIVE_COLLISION}},
        {"board touch in a christ air",
         [](ProcessedPhysIn& p, SkeletonCollision&, SkateboardBody::CollisionInfo& k) {
             p.mIsDoingChristAir = true;
             k.numPartsInContact = 1;
         },
         true, {WIPEOUT_SENSITIVE_COLLISION}},
        {"board touch in a body flip",
         [](ProcessedPhysIn& p, SkeletonCollision&, SkateboardBody::CollisionInfo& k) {
             p.mIsBodyFlipping = true;
             k.numPartsInContact = 1;
         },
         true, {}},
    };
    for (const Case& c : cases) {
        Calm();
        rig.input.mIsGenerallySkitching = rig.input.mIsBodyFlipping = rig.input.mIsDoingChristAir = false;
        c.arrange(rig.input, Skel(), Info());
        Wipeout w = Make(QuietTuning());
        if (c.air) w.CheckForAirWipeout(false);
        else w.CheckForGroundWipeout();
        EXPECT_EQ(Raised(w), c.expected) << c.name;
    }
}

TEST_F(WipeoutTest, TheSkitchScalarIsFoundByItsKeyAndScalesByOneWhenAbsent) {
    EXPECT_EQ(DeckAccSkitchScalarKey(), Attrib::StringToKey("kDeckAccSkitchScalar"));
    // No tuning collection in this binary: the class is absent, so ours, and the lookup gives 1.
    EXPECT_FLOAT_EQ(DeckAccSkitchScalarFromAttributes(), 1.0f);
    EXPECT_FLOAT_EQ(WipeoutTuningFromAttributes().mGroundDeckAccY, DefaultWipeoutTuning().mGroundDeckAccY);
}

}  // namespace
