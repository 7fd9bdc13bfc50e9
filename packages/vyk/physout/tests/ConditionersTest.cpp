#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "physout/PhysOut.h"
#include "physout/PhysOutConditioner_Animation.h"
#include "physout/PhysOutConditioner_Audio.h"
#include "physout/PhysOutConditioner_GameCam.h"
#include "physout/PhysOutConditioner_Grinds.h"
#include "physout/PhysOutConditioner_Physics.h"
#include "physout/PhysOutConditioner_Scoring.h"
#include "physout/PhysicsOutput.h"
#include "scaffold/AppStubs.h"

namespace {

using namespace Vyk::Physics;

const PhysOutConditionerExternalInput kInput;

// Curves that pass their input through on [0, 1].
template <int N> TuningCurve<N> Identity() {
    TuningCurve<N> c{};
    for (int i = 0; i < N; ++i) c.mX[i] = c.mY[i] = float(i) / float(N - 1);
    return c;
}
template <int N> TuningCurve<N> Constant(float y) {
    TuningCurve<N> c{};
    for (int i = 0; i < N; ++i) c.mX[i] = float(i), c.mY[i] = y;
    return c;
}

PhysicsAnimationTuning TestTuning() {
    PhysicsAnimationTuning t = DefaultPhysicsAnimationTuning();
    t.mLandingSpinSketchiness = Identity<4>();
    t.mLandingSideSpeedSketchiness = Identity<4>();
    return t;
}

void SetState(PhysOut& out, ePhysicsState state) {
    out.mState->mPhysicsState = state;
    out.mState->mPhysicsStateCategory = PhysicsCategoryOf(state);
}

// ---- the chain ----

TEST(PhysOutConditionersTest, GrindNamesReachTheFilteredSectionInTheSameStep) {
    PhysOut out;
    PhysOutConditioners chain(&out);
    out.Reset();
    SetState(out, PHYSICS_STATE_GRIND_5050);
    out.mGrinds->mIsGrinding = true;
    out.mGrinds->mGrindType = GRIND_TYPE_5050;
    out.mGrinds->mGrindPrimitiveDir = Vec3(0, 0, 1);
    out.mSkateboardReckoning->mDeckNoseDir = Vec3(0, 0, 1);
    chain.UpdateAll(kInput);
    EXPECT_EQ(out.mFiltered->mFilteredPhysicsState, FILTERED_PHYSICS_STATE_GRIND);
    EXPECT_NE(out.mGrinds->mSkatingGrindName, NULL_SKATINGGRINDNAME);
    EXPECT_TRUE(out.mFiltered->mSkatingGrindName == out.mGrinds->mSkatingGrindName)
        << "the grind conditioner runs before the physics conditioner copies the names";
    EXPECT_EQ(out.mFiltered->mGrindScorableID, out.mGrinds->mGrindScorableID);
}

TEST(PhysOutConditionersTest, ResetAllMakesTheNextAirStepAirAtOnce) {
    PhysOut out;
    PhysOutConditioners chain(&out);
    for (int i = 0; i < 20; ++i) {
        out.Reset();
        SetState(out, PHYSICS_STATE_PHYSICS_GROUND);
        chain.UpdateAll(kInput);
    }
    out.Reset();
    SetState(out, PHYSICS_STATE_PHYSICS_AIR);
    chain.UpdateAll(kInput);
    EXPECT_EQ(out.mFiltered->mFilteredPhysicsState, FILTERED_PHYSICS_STATE_GROUND) << "a hop's first step";
    chain.ResetAll();
    out.Reset();
    SetState(out, PHYSICS_STATE_PHYSICS_AIR);
    chain.UpdateAll(kInput);
    EXPECT_EQ(out.mFiltered->mFilteredPhysicsState, FILTERED_PHYSICS_STATE_AIR);
}

// ---- physics conditioner ----

class PhysicsConditionerTest : public ::testing::Test {
protected:
    // One step in `state`; on stairs when asked.
    eFilteredPhysicsState Step(ePhysicsState state, bool stairs = false) {
        out.Reset();
        SetState(out, state);
        if (stairs) out.mCollision->mPhysicsSurfaceType = ePhysicsSurfaceType_Stair;
        physics.Update(kInput);
        return out.mFiltered->mFilteredPhysicsState;
    }
    void Ride(int steps) {
        for (int i = 0; i < steps; ++i) Step(PHYSICS_STATE_PHYSICS_GROUND);
    }

    PhysOut out;
    PhysOutConditioner_Physics physics{&out, TestTuning()};
};

TEST_F(PhysicsConditionerTest, AShortHopStaysOnTheGround) {
    const struct {
        bool mStairs;
        int mAirStepsToSwitch;
    } cases[] = {{false, 4}, {true, 10}};
    for (const auto& c : cases) {
        physics.Reset();
        Ride(20);
        if (c.mStairs) Step(PHYSICS_STATE_PHYSICS_GROUND, true);
        for (int step = 1; step <= 12; ++step) {
            const eFilteredPhysicsState s = Step(PHYSICS_STATE_PHYSICS_AIR);
            EXPECT_EQ(s, step >= c.mAirStepsToSwitch ? FILTERED_PHYSICS_STATE_AIR : FILTERED_PHYSICS_STATE_GROUND)
                << "air step " << step << (c.mStairs ? " after stairs" : "");
        }
    }
}

TEST_F(PhysicsConditionerTest, KnownAirTouchingWithoutAGrindTargetIsGround) {
    Ride(5);
    out.Reset();
    SetState(out, PHYSICS_STATE_KNOWN_AIR);
    out.mCollision->mIsAnythingInContact = true;
    physics.Update(kInput);
    EXPECT_EQ(out.mFiltered->mFilteredPhysicsState, FILTERED_PHYSICS_STATE_GROUND);
    out.Reset();
    SetState(out, PHYSICS_STATE_KNOWN_AIR);
    out.mCollision->mIsAnythingInContact = true;
    out.mAir->mIsTargetingGrind = true;
    physics.Update(kInput);
    EXPECT_EQ(out.mFiltered->mFilteredPhysicsState, FILTERED_PHYSICS_STATE_AIR);
}

TEST_F(PhysicsConditionerTest, LeavingAGrindClearsTheFilteredIdentity) {
    out.Reset();
    SetState(out, PHYSICS_STATE_GRIND_5_O);
    out.mGrinds->mGrindType = GRIND_TYPE_5_O;
    out.mGrinds->mSkatingGrindName = "FS_5_O";
    out.mGrinds->mGrindScorableID = Vyk::Score::eScorableID_fs_5_o;
    out.mGrinds->mGrindPathedGuid = 42;
    physics.Update(kInput);
    EXPECT_TRUE(out.mFiltered->mIsGrinding);
    EXPECT_EQ(out.mFiltered->mGrindType, GRIND_TYPE_5_O);
    EXPECT_TRUE(out.mFiltered->mSkatingGrindName == SkatingGrindName("FS_5_O"));
    EXPECT_EQ(out.mFiltered->mGrindPathedGuid, 42u);
    EXPECT_EQ(Step(PHYSICS_STATE_PHYSICS_GROUND), FILTERED_PHYSICS_STATE_GROUND);
    EXPECT_FALSE(out.mFiltered->mIsGrinding);
    EXPECT_EQ(out.mFiltered->mGrindType, GRIND_TYPE_NONE);
    EXPECT_EQ(out.mFiltered->mGrindScorableID, Vyk::Score::eScorableID_INVALID);
    EXPECT_EQ(out.mFiltered->mGrindPathedGuid, kNoSplineGuid);
}

TEST_F(PhysicsConditionerTest, EmpiricalVelocityStartsAfterOneStepAndAccelerationAfterTwo) {
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 3; ++i) {
        out.Reset();
        out.mSkateboardReckoning->mDeckPosition = Vec3(float(i * i), 0, 0);
        physics.Update(kInput);
        const Vec3& v = out.mSkateboardMotion->mEmpericalDeckVelocity;
        const Vec3& a = out.mSkateboardMotion->mEmpericalDeckAcceleration;
        EXPECT_EQ(out.mState->mFramesSinceReset, i + 1);
        if (i == 0) { EXPECT_EQ(v.x, 0.0f); }
        if (i == 1) { EXPECT_FLOAT_EQ(v.x, 1.0f / dt); }
        if (i < 2) { EXPECT_EQ(a.x, 0.0f); }
        if (i == 2) { EXPECT_FLOAT_EQ(a.x, (3.0f / dt - 1.0f / dt) / dt); }
    }
}

// A landing: from AIR to GROUND with the deck moving along z at `speed`, the board's long axis at
// `angleDeg` from it and the body spinning at `spin`.
struct tLanding {
    const char* mName;
    float mSpeed, mAngleDeg, mSpin;
    eSketchyAnimResult mResult;
    float mScalar;
};

TEST_F(PhysicsConditionerTest, LandingQuality) {
    const float side45 = (5.0f * std::sqrt(0.5f) - 0.1f) / 9.9f;
    const tLanding cases[] = {
        {"slow landings are straight", 1.5f, 45.0f, -7.0f, SKETCHY_ANIM_STRAIGHT, 0.0f},
        {"aligned without spin is straight", 5.0f, 5.0f, 0.0f, SKETCHY_ANIM_STRAIGHT, 0.0f},
        {"aligned with a strong spin stays a spin", 5.0f, 5.0f, -7.0f, SKETCHY_ANIM_SPIN, 1.0f},
        {"aligned with a weak spin is straight", 5.0f, 5.0f, -0.3f, SKETCHY_ANIM_STRAIGHT, 0.0f},
        {"sideways without spin is sketchy", 5.0f, 45.0f, 0.0f, SKETCHY_ANIM_SKETCHY, side45},
    };
    for (const tLanding& c : cases) {
        SCOPED_TRACE(c.mName);
        physics.Reset();
        Step(PHYSICS_STATE_PHYSICS_AIR);
        out.Reset();
        SetState(out, PHYSICS_STATE_PHYSICS_GROUND);
        const float a = c.mAngleDeg * 3.14159265f / 180.0f;
        out.mSkateboardReckoning->mTransform.zAxis = Vec3(std::sin(a), 0, std::cos(a));
        out.mSkateboardMotion->mDeckVelocity = Vec3(0, 0, c.mSpeed);
        out.mAir->mBodySpinSpeed = c.mSpin;
        physics.Update(kInput);
        const PhysOut_Animation& anim = *out.mAnimation;
        EXPECT_TRUE(anim.mJustAnalyzedSketchyness);
        EXPECT_EQ(anim.mSketchynessAnimResult, c.mResult);
        EXPECT_NEAR(anim.mSketchynessAnimScalar, c.mScalar, 1e-5f);
        EXPECT_NEAR(anim.mSketchynessCosine, c.mSpeed * std::cos(a), 1e-4f) << "judged even when straight";
        // Only the step that becomes GROUND is judged.
        out.Reset();
        SetState(out, PHYSICS_STATE_PHYSICS_GROUND);
        physics.Update(kInput);
        EXPECT_FALSE(out.mAnimation->mJustAnalyzedSketchyness);
    }
}

TEST_F(PhysicsConditionerTest, FastRidingDownStairsForbidsTricks) {
    out.Reset();
    SetState(out, PHYSICS_STATE_PHYSICS_GROUND);
    out.mCollision->mPhysicsSurfaceType = ePhysicsSurfaceType_Stair;
    out.mSkateboardMotion->mDeckSpeed = 3.0f;
    out.mSkateboardReckoning->mTransform.zAxis = Vec3(0, -0.5f, 0.866f);
    Vyk::Debug::DebugOverlay::SetRecording(true);
    physics.Update(kInput);
    EXPECT_TRUE(out.mAnimation->mShouldDisallowTricksDueToStairs);
    ASSERT_EQ(Vyk::Debug::DebugOverlay::GetRecordedCount(), 1);
    EXPECT_STREQ(Vyk::Debug::DebugOverlay::GetRecorded(0)->mText, "No Trick On Stairs!");
    Vyk::Debug::DebugOverlay::SetRecording(false);
}

// ---- animation conditioner ----

TEST(AnimationConditionerTest, ATrickCompletesWhenTheAnimationNameChanges) {
    PhysOut out;
    PhysOutConditioner_Animation animation(&out);
    const struct {
        const char* mName;
        bool mCompleted;
        const char* mCompletedName;
        bool mIsTrick;
    } steps[] = {
        {"kickflip", false, "", true},
        {"kickflip", false, "", true},
        {"ridingidle", true, "kickflip", false},
        {"RidingIdle", false, "", false},
        {"kickflip", true, "ridingidle", true},
    };
    for (const auto& s : steps) {
        out.Reset();
        out.mTrick->mCurrentAnimData.mName = s.mName;
        animation.Update(kInput);
        SCOPED_TRACE(s.mName);
        EXPECT_EQ(out.mTrick->mHasCompletedTrick, s.mCompleted);
        EXPECT_TRUE(out.mTrick->mCompletedTrickName == Util::FastString<36>(s.mCompletedName));
        EXPECT_TRUE(out.mTrick->mCurrentTrickName ==
                    (s.mIsTrick ? Util::FastString<36>(s.mName) : AnimOutTrickData::kInvalidTrick));
    }
}

TEST(AnimationConditionerTest, FilteredLeansOfAHundredthReadZero) {
    PhysicsAnimationTuning t = DefaultPhysicsAnimationTuning();
    t.mTargetLeanRange = 1.0f;
    t.mTargetLeanWeight = 1.0f;
    t.mLeanFilter = t.mLeanFilterSlow = {1.0f, 0.0f, 0.0f, 1.0f};  // follows its target exactly
    t.mOutputSmoothingByWobble = Constant<4>(1.0f);
    for (float lean : {0.01f, -0.01f, 0.02f}) {
        PhysOut out;
        PhysOutConditioner_Animation animation(&out, t);
        out.Reset();
        out.mSystemReckoning->mTargetLeanAngle = lean;
        animation.Update(kInput);
        EXPECT_FLOAT_EQ(out.mAnimation->mAnimationTargetLean, lean);
        EXPECT_EQ(out.mAnimation->mAnimationTurn, std::fabs(lean) <= 0.01f ? 0.0f : lean) << lean;
    }
}

TEST(AnimationConditionerTest, ZeroRangesGiveNoNaN) {
    PhysicsAnimationTuning t = DefaultPhysicsAnimationTuning();
    t.mTargetLeanRange = t.mTurnSpeedRange = t.mDirectionRange = 0.0f;
    t.mQuicknessRange = -1.0f;
    t.mLeanChangeRange = NAN;
    PhysOut out;
    PhysOutConditioner_Animation animation(&out, t);
    for (int i = 0; i < 3; ++i) {
        out.Reset();
        out.mSystemReckoning->mTargetLeanAngle = 0.5f;
        out.mSkateboardMotion->mDeckSpeed = 4.0f;
        out.mGround->mTurn = i * 0.3f;
        animation.Update(kInput);
        const PhysOut_Animation& a = *out.mAnimation;
        for (float v : {a.mAnimationTurn, a.mAnimationTargetLean, a.mAnimationInputLean, a.mAnimationLeanQuickness,
                        a.mAnimationLeanDirection, a.mAnimationHolding})
            EXPECT_TRUE(std::isfinite(v));
        if (i == 0) { EXPECT_EQ(a.mAnimationTargetLean, 0.0f) << "a zero lean range counts the lean as 0"; }
    }
}

// ---- audio conditioner ----

TEST(AudioConditionerTest, AWheelLandsOnlyAfterMoreThanFiveStepsInTheAir) {
    const struct {
        int mAirSteps;
        float mVerticalSpeed;  // of the last air step
        bool mLands;
        float mStrength;
    } cases[] = {{5, -2.0f, false, 0.0f}, {6, -2.0f, true, 0.5f}, {6, 1.0f, true, 0.0f}, {9, -10.0f, true, 1.0f}};
    AudioTuning tuning = DefaultAudioTuning();
    tuning.mWheelLandingSpeedRange = 4.0f;
    for (const auto& c : cases) {
        PhysOut out;
        PhysOutConditioner_Audio audio(&out, tuning);
        auto step = [&](bool contact) {
            out.Reset();
            for (int w = 0; w < 4; ++w) {
                out.mCollision->mIsWheelInContact[w] = contact && w == 0;
                out.mSkateboardMotion->mWheelLinearVelocity[w] = Vec3(0, c.mVerticalSpeed, 0);
            }
            audio.Update(kInput);
        };
        step(true);
        for (int i = 0; i < c.mAirSteps; ++i) step(false);
        step(true);
        SCOPED_TRACE(c.mAirSteps);
        EXPECT_EQ(out.mAudio->mWheelLanding.mLanded[0], c.mLands);
        EXPECT_FALSE(out.mAudio->mPrevWheelLanding.mLanded[0]) << "a new landing";
        EXPECT_FLOAT_EQ(out.mAudio->mWheelLanding.mImpactStrength[0], c.mStrength);
        if (!c.mLands) continue;
        step(true);
        EXPECT_TRUE(out.mAudio->mWheelLanding.mLanded[0]) << "kept while the wheel rolls";
        EXPECT_TRUE(out.mAudio->mPrevWheelLanding.mLanded[0]);
    }
}

TEST(AudioConditionerTest, JumpWipeoutEdgesAndHeldGrindSound) {
    PhysOut out;
    PhysOutConditioner_Audio audio(&out);
    const struct {
        float mJumpDV;
        bool mWiping;
        bool mGrinding;
        float mImpact;
        float mFraction;
        bool mJustWiped, mJustRespawned;
        float mHeldImpact;
    } steps[] = {
        {2.65f, false, true, 3.0f, 1.0f, false, false, 3.0f},
        {1.325f, true, false, 0.0f, 0.5f, true, false, 3.0f},
        {0.0f, true, false, 0.0f, 0.0f, false, false, 3.0f},
        {5.0f, false, false, 0.0f, 1.0f, false, true, 3.0f},
    };
    for (const auto& s : steps) {
        out.Reset();
        out.mAir->mJumpDV = Vec3(0, s.mJumpDV, 0);
        out.mState->mIsWipingOut = s.mWiping;
        out.mGrinds->mIsGrinding = s.mGrinding;
        out.mGrinds->mGrindType = s.mGrinding ? GRIND_TYPE_TIPSLIDE : GRIND_TYPE_NONE;
        out.mGrinds->mGrindImpactSpeed = s.mImpact;
        audio.Update(kInput);
        EXPECT_FLOAT_EQ(out.mAudio->mJumpFraction, s.mFraction);
        EXPECT_EQ(out.mAudio->mJustWipedOut, s.mJustWiped);
        EXPECT_EQ(out.mAudio->mJustRespawned, s.mJustRespawned);
        EXPECT_EQ(out.mAudio->mGrindImpactSpeed, s.mHeldImpact);
        EXPECT_EQ(out.mAudio->mGrindType, GRIND_TYPE_TIPSLIDE) << "kept after the grind";
    }
}

TEST(AudioConditionerTest, ContactForcesAreTheLargestOfFourSteps) {
    PhysOut out;
    PhysOutConditioner_Audio audio(&out);
    const float forces[] = {5, 1, 2, 3, 4, 0};
    const float expected[] = {5, 5, 5, 5, 4, 4};
    for (int i = 0; i < 6; ++i) {
        out.Reset();
        out.mCollision->mDeckContactForce = forces[i];
        out.mCollision->mSkeletonCollisionInfo.mContactForce[2] = forces[i];
        audio.Update(kInput);
        EXPECT_EQ(out.mAudio->mAveragedDeckContactForce, expected[i]) << i;
        EXPECT_EQ(out.mAudio->mAveragedSkeletonCollisionInfo.mContactForce[2], expected[i]) << i;
    }
}

// ---- scoring conditioner ----

TEST(ScoringConditionerTest, ABankedAmountIsHeldForFiveSteps) {
    PhysOut out;
    PhysOutConditioner_Scoring scoring(&out);
    const int banked[] = {100, 0, 0, 0, 0, 0, 0, 40, 0, 70, 0, 0, 0, 0, 0};
    const int heard[] = {100, 100, 100, 100, 100, 0, 0, 40, 40, 70, 70, 70, 70, 70, 0};
    for (int i = 0; i < 15; ++i) {
        out.Reset();
        out.mScoring2->mBankedPointChangeThisFrame = banked[i];  // as the score module reports it
        scoring.UpdateAudioScore();
        EXPECT_EQ(out.mScoring2->mAudioBankedPointChange, heard[i]) << "step " << i;
    }
}

// ---- game camera conditioner ----

TEST(GameCamConditionerTest, TheGrindTargetStartsAtTheRailAndHidesASegmentJump) {
    PhysOut out;
    PhysOutConditioner_GameCam camera(&out);
    auto step = [&](float x, float segment) {
        out.Reset();
        out.mGrinds->mIsGrinding = true;
        out.mGrinds->mGrindPosition = Vec3(x, 1, 0);
        out.mGrinds->mPrimitiveStartPos = Vec3(segment, 1, 0);
        out.mGrinds->mPrimitiveEndPos = Vec3(segment + 2, 1, 0);
        camera.Update(kInput);
        return out.mGrinds->mCamTargetRoot.x;
    };
    EXPECT_EQ(step(0.3f, 0), 0.3f) << "exactly at the grind position on entry";
    EXPECT_FLOAT_EQ(step(0.4f, 0), 0.4f);
    EXPECT_FLOAT_EQ(step(0.5f, 0), 0.5f);
    // The rail's next segment reports a point 1 further on: the target keeps moving by 0.1.
    float error = (0.5f + 0.1f) - 1.6f;
    error *= 0.95f;
    EXPECT_FLOAT_EQ(step(1.6f, 2), 1.6f + error);
    for (int i = 1; i <= 5; ++i) {
        error *= 0.95f;
        EXPECT_NEAR(step(1.6f + 0.1f * i, 2), 1.6f + 0.1f * i + error, 1e-5f) << i;
    }
    out.Reset();
    camera.Update(kInput);
    EXPECT_EQ(step(7.0f, 6), 7.0f) << "a new grind starts at its position again";
}

// ---- grind conditioner ----

// The board at `boardX` beside a rail along z through the origin; the feet look along +x.
void Grinding(PhysOut& out, bool grinding, eGrindType type, float noseAngleDeg, float boardX) {
    out.Reset();
    SetState(out, grinding ? PHYSICS_STATE_GRIND_5050 : PHYSICS_STATE_PHYSICS_GROUND);
    out.mGrinds->mIsGrinding = grinding;
    out.mGrinds->mGrindType = grinding ? type : GRIND_TYPE_NONE;
    out.mGrinds->mGrindPosition = Vec3(0, 0, 0);
    out.mGrinds->mGrindPrimitiveDir = Vec3(0, 0, 1);
    out.mGrinds->mGrindNormal = Vec3(0, 1, 0);
    out.mGrinds->mGrindSkew = Vec3(1, 0, 0);
    const float a = noseAngleDeg * 3.14159265f / 180.0f;
    out.mSkateboardReckoning->mDeckNoseDir = Vec3(std::sin(a), 0, std::cos(a));
    out.mSkateboardReckoning->mTransform.wAxis = Vec3(boardX, 0, 0.2f);
    out.mSkateboardReckoning->mDeckPosition = Vec3(boardX, 0, 0.2f);
}

TEST(GrindConditionerTest, ScoringTakesAChangeAfterFourteenStepsAndDisplayAfterTwo) {
    PhysOut out;
    PhysOutConditioner_Grinds grinds(&out);
    for (int i = 0; i < 40; ++i) {
        Grinding(out, false, GRIND_TYPE_NONE, 0, 1);
        grinds.Update(kInput);
    }
    const float straight = 0.0f, twisted = 45.0f;
    Grinding(out, true, GRIND_TYPE_5050, straight, 0.5f);
    grinds.Update(kInput);
    const GrindChromosome first = out.mGrinds->mGrindChromosome;
    EXPECT_EQ(first.mGrindTwist, GRIND_TWIST_NO);
    EXPECT_TRUE(out.mGrinds->mGrindChromosome_Scoring == first) << "both take the first measurement";
    EXPECT_EQ(out.mGrinds->mSkatingGrindType_Scoring, out.mGrinds->mSkatingGrindType);

    // A one-step flicker changes neither.
    Grinding(out, true, GRIND_TYPE_5050, twisted, 0.5f);
    grinds.Update(kInput);
    EXPECT_EQ(out.mGrinds->mVolatileChromosome.mGrindTwist, GRIND_TWIST_YES);
    EXPECT_TRUE(out.mGrinds->mGrindChromosome == first);
    Grinding(out, true, GRIND_TYPE_5050, straight, 0.5f);
    grinds.Update(kInput);
    EXPECT_TRUE(out.mGrinds->mGrindChromosome == first);

    for (int step = 1; step <= 15; ++step) {
        Grinding(out, true, GRIND_TYPE_5050, twisted, 0.5f);
        grinds.Update(kInput);
        EXPECT_EQ(out.mGrinds->mGrindChromosome.mGrindTwist, step >= 2 ? GRIND_TWIST_YES : GRIND_TWIST_NO) << step;
        EXPECT_EQ(out.mGrinds->mGrindChromosome_Scoring.mGrindTwist, step >= 14 ? GRIND_TWIST_YES : GRIND_TWIST_NO)
            << step;
    }
    EXPECT_NE(std::strstr(grinds.GetGrindNameText(), "TWST"), nullptr) << grinds.GetGrindNameText();
}

TEST(GrindConditionerTest, TheApproachComesFromTheJumpOrThirtyGroundStepsBack) {
    // Board on +x: backside; on -x: frontside.
    const struct {
        const char* mName;
        int mPlusSteps, mMinusSteps;
        bool mJumpAtEnd;
        eGrindApproach mApproach;
    } cases[] = {
        {"jump prepared on +x, a few steps on -x", 0, 5, true, GRIND_APPROACH_BACKSIDE},
        {"40 ground steps, the 30th newest on +x", 11, 29, false, GRIND_APPROACH_BACKSIDE},
        {"40 ground steps, the 30th newest on -x", 10, 30, false, GRIND_APPROACH_FRONTSIDE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        PhysOut out;
        PhysOutConditioner_Grinds grinds(&out);
        for (int i = 0; i < c.mPlusSteps; ++i) {
            Grinding(out, false, GRIND_TYPE_NONE, 0, 1);
            grinds.Update(kInput);
        }
        if (c.mJumpAtEnd) {
            Grinding(out, false, GRIND_TYPE_NONE, 0, 1);
            out.mAir->mIsPreparingToJump = true;
            grinds.Update(kInput);
        }
        for (int i = 0; i < c.mMinusSteps; ++i) {
            Grinding(out, false, GRIND_TYPE_NONE, 0, -1);
            grinds.Update(kInput);
        }
        Grinding(out, true, GRIND_TYPE_5050, 0, -0.1f);
        grinds.Update(kInput);
        EXPECT_EQ(out.mGrinds->mGrindChromosome.mGrindApproach, c.mApproach);
    }
}

TEST(GrindConditionerTest, FiftyFiftiesAreAtTheNoseAndTipslidesWhereTheRailIs) {
    const struct {
        eGrindType mType;
        float mRailZ;  // rail point along the board's long axis
        eGrindLocation mLocation;
    } cases[] = {{GRIND_TYPE_5050, -1, GRIND_LOCATION_NOSE},      {GRIND_TYPE_BOARDSLIDE, -1, GRIND_LOCATION_NOSE},
                 {GRIND_TYPE_TIPSLIDE, 0.5f, GRIND_LOCATION_NOSE}, {GRIND_TYPE_TIPSLIDE, -0.5f, GRIND_LOCATION_TAIL},
                 {GRIND_TYPE_5_O, -0.5f, GRIND_LOCATION_TAIL},     {GRIND_TYPE_BACKSLASH, 0.5f, GRIND_LOCATION_NOSE}};
    for (const auto& c : cases) {
        PhysOut out;
        PhysOutConditioner_Grinds grinds(&out);
        Grinding(out, true, c.mType, 0, 0);
        out.mSkateboardReckoning->mDeckPosition = Vec3(0, 0, 0);
        out.mGrinds->mGrindPosition = Vec3(0, 0, c.mRailZ);
        grinds.Update(kInput);
        EXPECT_EQ(out.mGrinds->mGrindChromosome.mGrindLocation, c.mLocation) << c.mType << " at " << c.mRailZ;
    }
}

TEST(GrindConditionerTest, ANoseAlongTheGrindNormalCountsAsStraight) {
    PhysOut out;
    PhysOutConditioner_Grinds grinds(&out);
    Grinding(out, true, GRIND_TYPE_5050, 0, 0.5f);
    out.mSkateboardReckoning->mDeckNoseDir = Vec3(0.005f, 1.0f, 0.0f);
    grinds.Update(kInput);
    EXPECT_EQ(out.mGrinds->mGrindChromosome.mGrindTwist, GRIND_TWIST_NO);
}

TEST(GrindConditionerTest, NameGrindStaysWithinTheBuffer) {
    GrindChromosome c;
    c.mGrindApproach = GRIND_APPROACH_BACKSIDE;
    c.mGrindLocation = GRIND_LOCATION_TAIL;
    c.mGrindTwist = GRIND_TWIST_NO;
    c.mGrindTilt = GRIND_TILT_BELOW;
    c.mGrindOrientation = GRIND_ORIENTATION_BACKWARDS;
    c.mGrindType = GRIND_TYPE_5_O;
    char buffer[256];
    std::memset(buffer, 'x', sizeof(buffer));
    NameGrind(c, buffer);
    EXPECT_STREQ(buffer, "Grind Name : ( A-BS TAIL STRT LO BAK 5_O ) BS Smith");
    c.mGrindType = GRIND_TYPE_NONE;
    NameGrind(c, buffer);
    EXPECT_STREQ(buffer, "Grind Name : ( A-BS TAIL STRT LO BAK NA ) ");
}

}  // namespace
