// The wipeout-ground, sleeping, nonspecific and teleporting states from scripted input, and what
// every state of the package keeps to: no NaN with a vault of zeros, and the ground position left
// to the controller.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "physout/PhysOut.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/SkeletonBody.h"
#include "physstates/tests/StatesRig.h"
#include "scaffold/SyncLog.h"

namespace {

using namespace statestest;
namespace fpu = zt::math::fpu;

std::vector<uint8_t> gFed;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.insert(gFed.end(), b, b + count);
    return 0;
}
std::vector<uint8_t> Logged(const PhysicsState& state) {
    gFed.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    state.GetSyncLog(log);
    return gFed;
}

// Seconds after n steps as the state adds them up.
int FirstStepAfter(float seconds) {
    float t = 0.0f;
    for (int step = 1;; ++step) {
        t += 1.0f / 60.0f;
        if (t > seconds) return step;
    }
}

class OtherStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.rig.initialised);
        r.rig.Steps(2);
    }
    StatesRig r;
};

// The board's impulse is applied at the deck on exactly 21 steps.
TEST_F(OtherStatesTest, TheWipeoutImpulseActsOnTwentyOneSteps) {
    for (const bool impulse : {true, false}) {
        SCOPED_TRACE(impulse);
        ProcessedPhysIn& in = r.rig.input;
        in.mIsImpulseForWipeout = impulse;
        in.mWipeoutImpulse = Vec3(0.0f, 0.0f, 30.0f);
        r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
        const float invm = r.DeckBody().mInvm;
        int pushed = 0;
        for (int step = 1; step <= 30; ++step) {
            r.DeckBody().ResetForces();
            r.wipeoutGround.Update();
            const bool applied = std::fabs(r.DeckBody().mForce.z - 30.0f * invm) < 1e-3f;
            if (applied) ++pushed;
            EXPECT_EQ(applied, impulse && step <= 21) << step;
            if (!applied) { EXPECT_EQ(r.DeckBody().mForce.z, 0.0f) << step; }
        }
        EXPECT_EQ(pushed, impulse ? 21 : 0);
        EXPECT_EQ(r.wipeoutGround.GetImpulseFrames(), impulse ? 21 : 0);
        r.wipeoutGround.Exit();
    }
}

// The hook fades over its time (at once when the time is 0 or unusable), the start drives over
// theirs squared, and a controlled wipeout moves weight to the controlled drives step by step.
TEST_F(OtherStatesTest, TheDriveWeightsFadeByTheirTimes) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        float hookTime, drivesTime;
        bool controlled;
        int steps;
        float hook, start, controlledWeight;
    };
    const WipeoutStateTuning& d = DefaultWipeoutStateTuning();
    const float s3 = (d.mTimeToRemoveDrives - 3 * dt) / d.mTimeToRemoveDrives;
    const Case cases[] = {
        {0.0f, d.mTimeToRemoveDrives, false, 1, 0.0f, std::pow((d.mTimeToRemoveDrives - dt) / d.mTimeToRemoveDrives, 2.0f), 0.0f},
        {0.3f, 0.0f, false, 1, (0.3f - dt) / 0.3f, 0.0f, 0.0f},
        {NAN, -1.0f, false, 1, 0.0f, 0.0f, 0.0f},
        {0.3f, d.mTimeToRemoveDrives, true, 3, (0.3f - 3 * dt) / 0.3f, s3 * s3, (1.0f - s3 * s3) * 3 * d.mControlledWeightVel},
        {0.3f, d.mTimeToRemoveDrives, false, 40, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hookTime * 100 + c.steps);
        WipeoutStateTuning t = d;
        t.mTimeToRemoveHook = c.hookTime;
        t.mTimeToRemoveDrives = c.drivesTime;
        r.wipeoutGround.UseTuning(t);
        r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
        for (int i = 0; i < c.steps; ++i) {
            r.rig.input.mControlledWipeout = c.controlled;
            r.rig.skeleton->GetSkeletonBody()->GetCollision().mHitWorld = false;
            r.wipeoutGround.Update();
        }
        const float* w = r.wipeoutGround.GetLastDriveWeights();
        EXPECT_NEAR(r.wipeoutGround.GetLastHookStrength(), c.hook, 1e-5f);
        EXPECT_NEAR(w[0], c.start, 1e-5f);
        EXPECT_EQ(w[1], 0.0f) << "no world contact: the end drives stay out";
        EXPECT_NEAR(w[2], c.controlledWeight, 1e-5f);
        r.wipeoutGround.Exit();
    }
}

// A player's reset counts after 1.6 s or once the body has come to rest; the auto respawn comes
// after its time; neither while respawning is prevented, and the prevention lasts the visit.
TEST_F(OtherStatesTest, RecoveryWaitsForTimeOrRestAndHonoursPrevention) {
    struct Case {
        const char* name;
        bool press, rest;
        int preventAt;  // step with the prevention flag set for one step, 0 for none
        int expected;   // first step with the request, -1 for none within 150 steps
    };
    WipeoutStateTuning t = DefaultWipeoutStateTuning();
    t.mAutoRespawnTime = 2.0f;
    const Case cases[] = {
        {"press", true, false, 0, FirstStepAfter(1.6f)},
        {"auto", false, false, 0, -1},
        {"rest", true, true, 0, 2},
        {"prevented", true, false, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WipeoutStateTuning k = t;
        k.mWipeoutMinTime = c.rest ? 0.0f : 100.0f;
        k.mWipeoutRestingSpeed = c.rest ? 1e6f : 0.0f;
        r.wipeoutGround.UseTuning(k);
        r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
        int first = -1;
        bool everCanLeave = false;
        for (int step = 1; step <= 100 && first < 0; ++step) {
            r.Step([&](ProcessedPhysIn& in) {
                in.mWipeoutRecoverRequest = c.press;
                in.mPreventManualRespawn = step == c.preventAt;
            });
            everCanLeave |= r.rig.out.mState->mCanLeaveWipeout;
            if (r.rig.out.mState->mPhysicsRequestedTeleport) first = step;
        }
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(r.wipeoutGround.IsTeleportRequested(), c.expected > 0);
        if (c.preventAt) {
            EXPECT_TRUE(r.wipeoutGround.IsRespawnPrevented());
            EXPECT_FALSE(everCanLeave);
        }
        EXPECT_TRUE(r.OutputFinite());
        r.wipeoutGround.Exit();
        EXPECT_FALSE(r.wipeoutGround.IsRespawnPrevented()) << "leaving the state ends the prevention";
    }
    // Without a press the skater is put back once the auto respawn time has passed.
    r.wipeoutGround.UseTuning(t);
    r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
    int first = -1;
    for (int step = 1; step <= 150 && first < 0; ++step) {
        r.Step();
        if (r.rig.out.mState->mPhysicsRequestedTeleport) first = step;
    }
    EXPECT_EQ(first, FirstStepAfter(2.0f));
}

TEST_F(OtherStatesTest, EnteringAWipeoutLimpsTheSkeletonAndLeavingRestoresTheBoard) {
    r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
    EXPECT_TRUE(r.rig.skeleton->GetSkeletonBody()->IsRagdoll());
    EXPECT_FALSE(r.rig.skeleton->GetUsePhysicsTruckTilt());
    r.Steps(20);
    EXPECT_TRUE(r.OutputFinite());
    EXPECT_EQ(r.rig.out.mSkeleton->mTimeInWipeoutOver, 0.0f) << "never advanced";
    r.wipeoutGround.Exit();
    EXPECT_EQ(r.wipeoutGround.GetType(), PHYSICS_STATE_WIPEOUT_GROUND);
    EXPECT_STREQ(r.wipeoutGround.GetTypeString(), "PHYSICS_STATE_WIPEOUT_GROUND");
}

// The fall is predicted with the predictor's next update; a prediction that meets nothing keeps
// the last estimate (the largest float until one is found).
TEST_F(OtherStatesTest, TheFallPredictionEstimatesTheTimeToLand) {
    struct Case {
        float lift;  // the centre of mass above the rig's (m)
        bool found;
    } cases[] = {{0.0f, true}, {500.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lift);
        r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
        EXPECT_EQ(r.wipeoutGround.GetEstimatedTimeToCollision(), FLT_MAX);
        r.Steps(3, [&](ProcessedPhysIn& in) { in.mCentreOfMass.y += c.lift; });
        const float estimate = r.wipeoutGround.GetEstimatedTimeToCollision();
        if (c.found) {
            EXPECT_GE(estimate, 0.0f);
            EXPECT_LT(estimate, 2.0f);
        } else {
            EXPECT_EQ(estimate, FLT_MAX);
        }
        EXPECT_EQ(r.rig.out.mAnimation->mWipeoutEstimatedTimeToLand, estimate);
        EXPECT_FLOAT_EQ(r.wipeoutGround.GetCollisionPrediction().mFutureResult.mRadius, 0.3f);
        r.wipeoutGround.Exit();
    }
}

// A posted prediction is withdrawn when the state is left and when the state goes away.
TEST_F(OtherStatesTest, APendingFallPredictionIsCancelledWithTheStateOrItsOwner) {
    Predictor& predictor = r.rig.world.GetPredictor();
    const int before = predictor.GetPendingCount();
    r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
    r.wipeoutGround.Update();
    r.wipeoutGround.Update();
    EXPECT_EQ(predictor.GetPendingCount(), before + 1) << "one query per holder";
    r.wipeoutGround.Exit();
    EXPECT_EQ(predictor.GetPendingCount(), before);
    {
        PhysState_WipeoutGround other(&r.rig.input, &r.rig.reckoning, r.rig.board.get(), r.rig.skeleton.get(),
                                      &r.wipeout, &r.selector);
        other.UseTuning(DefaultWipeoutStateTuning());
        other.Enter();
        other.Update();
        EXPECT_EQ(predictor.GetPendingCount(), before + 1);
    }
    EXPECT_EQ(predictor.GetPendingCount(), before);
    r.rig.world.Step();  // the predictor's update writes into no holder that has gone
}

TEST_F(OtherStatesTest, TheWipeoutSyncLogHoldsTimeDirectionAndTwoFlags) {
    r.Enter(r.wipeoutGround, PHYSICS_STATE_PHYSICS_GROUND);
    r.Steps(2);
    const std::vector<uint8_t> bytes = Logged(r.wipeoutGround);
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u + 4u);
    float t;
    const uint32_t w = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    std::memcpy(&t, &w, 4);
    EXPECT_FLOAT_EQ(t, r.wipeoutGround.GetTimeInState());
}

// Each state's share of the determinism log: 4 bytes a value, vectors as three.
TEST_F(OtherStatesTest, EveryStateLogsItsFieldsAndNothingElse) {
    struct Case {
        const PhysicsState* state;
        size_t bytes;
    } cases[] = {
        {&r.ground, 12 * 4 + 4 * 4 + 4},  // collision force (position, force), direction, torque; four floats; a flag
        {&r.slide, 16},
        {&r.revert, 0},
        {&r.animation, 0},
        {&r.followPath, 0},
        {&r.wipeoutGround, 4 + 12 + 4 + 4},
        {&r.sleeping, 0},
        {&r.nonspecific, 0},
        {&r.teleporting, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(Logged(*c.state).size(), c.bytes) << c.state->GetTypeString();
    // Physics ground's time in the state follows the four vectors, the push scalar and the damped turn.
    r.Enter(r.ground);
    r.Steps(3);
    const std::vector<uint8_t> bytes = Logged(r.ground);
    const uint32_t w = uint32_t(bytes[56]) << 24 | uint32_t(bytes[57]) << 16 | uint32_t(bytes[58]) << 8 | bytes[59];
    float t;
    std::memcpy(&t, &w, 4);
    EXPECT_FLOAT_EQ(t, r.ground.GetTimeInState());
}

// A jump off the edge goes through the grind jumper (0.7 sideways scale, 2.5 up) and skips the
// board's own update; otherwise the player's weight presses the deck down.
TEST_F(OtherStatesTest, TheNonspecificStateJumpsOffOrPressesDown) {
    ProcessedPhysIn& in = r.rig.input;
    r.Enter(r.nonspecific, PHYSICS_STATE_GRIND_5050);
    const float invm = r.DeckBody().mInvm;

    in.mStartJump = false;
    in.mUpVector = Vec3(0.0f, 1.0f, 0.0f);
    r.DeckBody().ResetForces();
    const float gravity = r.DeckBody().mForce.y;  // what a reset leaves
    r.nonspecific.Update();
    EXPECT_FALSE(r.nonspecific.JumpedThisFrame());
    EXPECT_NEAR(r.DeckBody().mForce.y - gravity, -40.0f * invm, 1e-3f);

    in.mStartJump = true;
    in.mVelocity = Vec3(1.0f, -0.5f, 0.0f);
    r.DeckBody().ResetForces();
    r.nonspecific.Update();
    EXPECT_TRUE(r.nonspecific.JumpedThisFrame());
    EXPECT_EQ(r.DeckBody().mForce.y, gravity) << "no weight in the jump's step";
    const Vec3 v = r.nonspecific.GetJumpVel();
    EXPECT_NEAR(v.y, 1.03f * 2.5f, 1e-5f) << "the up part replaced by the jump";
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.jumper.GetJumpEnergyFraction(), 0.4f);
    EXPECT_EQ(r.rig.board->GetDeckVelocity(), v);
    PhysOut out;
    r.nonspecific.FillPhysOut(&out);
    EXPECT_TRUE(out.mAir->mStateTriggeredJump);
    EXPECT_EQ(out.mAir->mStateIntendedJumpVel, v);
}

// The teleporting state waits for the external reset and then reports it as finished, exiting
// to riding; until then it asks for a place.
TEST_F(OtherStatesTest, TeleportingReportsTheExternalReset) {
    Mat target = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    target.wAxis = Vec3(3.0f, 1.0f, -2.0f);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        r.Enter(r.teleporting, PHYSICS_STATE_WIPEOUT_GROUND);
        const std::vector<uint8_t> waiting = Logged(r.teleporting);
        EXPECT_EQ(waiting.size(), 8u);
        r.Step([&](ProcessedPhysIn& in) {
            in.mExternalPlayerResetActive = reset;
            in.mExternalPlayerReset.mTransform = target;
        });
        EXPECT_EQ(r.teleporting.IsTeleportReady(), reset);
        EXPECT_EQ(r.teleporting.IsDataAcquired(), reset);
        EXPECT_EQ(r.rig.out.mState->mIsTeleportFinished, reset);
        EXPECT_EQ(r.rig.out.mSkateboardMotion->mDidTeleport, reset);
        if (reset) {
            EXPECT_EQ(r.rig.out.mState->mTeleportExitState, PHYSICS_STATE_PHYSICS_GROUND);
            EXPECT_EQ(r.rig.out.mSkateboardMotion->mTeleportTransform.wAxis, target.wAxis);
            EXPECT_EQ(Logged(r.teleporting).size(), 8u + 48u) << "the transform is logged once ready";
        }
    }
    r.teleporting.Enter();
    EXPECT_FALSE(r.teleporting.IsTeleportReady());
}

// The place a finished teleport puts the skater: upright about the reported heading, 0.1 m up;
// a vertical forward axis keeps the identity orientation.
TEST_F(OtherStatesTest, ATeleportStandsTheSkaterUprightAndLiftsIt) {
    struct Case {
        Vec3 forward;
        Vec3 expectedZ;
    } cases[] = {
        {Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)},
        {Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)},
        {Vec3(0.0f, 0.5f, std::sqrt(0.75f)), Vec3(0.0f, 0.0f, 1.0f)},
        {Vec3(-0.6f, 0.0f, 0.8f), Vec3(-0.6f, 0.0f, 0.8f)},
        {Vec3(0.0005f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forward.x * 10 + c.forward.y);
        Mat t = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        t.zAxis = c.forward;
        t.yAxis = Vec3(0.3f, 0.1f, 0.9f);
        t.wAxis = Vec3(1.0f, 2.0f, 3.0f);
        const Mat m = PhysState_Teleporting::UprightTeleportTransform(t);
        EXPECT_NEAR(m.zAxis.x, c.expectedZ.x, 1e-5f);
        EXPECT_NEAR(m.zAxis.y, c.expectedZ.y, 1e-5f);
        EXPECT_NEAR(m.zAxis.z, c.expectedZ.z, 1e-5f);
        EXPECT_NEAR(m.yAxis.y, 1.0f, 1e-5f);
        EXPECT_NEAR(fpu::Dot(m.xAxis, m.zAxis), 0.0f, 1e-5f);
        EXPECT_NEAR(fpu::Magnitude(m.xAxis), 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(m.wAxis.y, 2.1f);
        EXPECT_EQ(m.wAxis.x, 1.0f);
        EXPECT_EQ(m.wAxis.z, 3.0f);
    }
}

TEST_F(OtherStatesTest, SleepingDoesNothing) {
    const Mat before = r.Deck();
    r.Enter(r.sleeping);
    r.sleeping.Update();
    EXPECT_EQ(r.Deck().wAxis, before.wAxis);
    EXPECT_STREQ(r.sleeping.GetTypeString(), "PHYSICS_STATE_SLEEPING");
    EXPECT_TRUE(Logged(r.sleeping).empty());
}

// With every tuning value zero (a vault without the classes) or unusable, every state runs
// without a NaN reaching the board, the skeleton or the output; and none of them touches the
// ground position, which the controller keeps (frozen in the air).
TEST_F(OtherStatesTest, NoStateMakesANaNFromZeroTuningOrMovesTheGroundPosition) {
    r.ground.UseTuning(Zeroed<GroundStateTuning>());
    r.slide.UseTuning(Zeroed<GroundStateTuning>(), Zeroed<SlideSurfaceTuning>());
    r.revert.UseTuning(Zeroed<RevertTuning>());
    WipeoutStateTuning w = Zeroed<WipeoutStateTuning>();
    w.mTimeToRemoveDrives = NAN;
    w.mTimeToRemoveHook = INFINITY;
    r.wipeoutGround.UseTuning(w);
    PhysicsState* states[] = {&r.ground, &r.slide, &r.revert, &r.animation, &r.followPath,
                              &r.nonspecific, &r.teleporting, &r.sleeping, &r.wipeoutGround};
    const Vec3 frozen(1.0f, 2.0f, 3.0f);
    for (PhysicsState* s : states) {
        SCOPED_TRACE(s->GetTypeString());
        r.rig.input.mStartRevert = 1.0f;
        r.Enter(*s, PHYSICS_STATE_PHYSICS_GROUND);
        bool moved = false;
        r.afterUpdate = [&](StatesRig& rig) { moved |= rig.rig.input.mGroundPos != frozen; };
        int step = 0;
        r.Steps(30, [&](ProcessedPhysIn& in) {
            ++step;
            in.mGroundPos = frozen;
            in.mPush = 1.0f;
            in.mIsPhysicallyPushing = true;
            in.mSlide = 0.3f;
            in.mStartJump = step == 10;
            in.mVelocity = r.Deck().zAxis * 2.0f;
            in.mAIPhysicsInput.mDoDeckPosition = true;
            in.mAIPhysicsInput.mDesiredDeckTransform = r.Deck();
        });
        r.afterUpdate = {};
        s->Exit();
        EXPECT_FALSE(moved);
        EXPECT_TRUE(r.OutputFinite());
        EXPECT_TRUE(Finite(r.Deck()));
        EXPECT_TRUE(Finite(r.rig.board->GetDeckVelocity()));
        EXPECT_TRUE(std::isfinite(r.rig.out.mAnimation->mWipeoutEstimatedTimeToLand));
        // Back on the wheels for the next state.
        r.rig.board->SetStandard();
    }
}

}  // namespace
