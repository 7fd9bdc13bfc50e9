#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physdata/ProcessedPhysIn.h"
#include "scaffold/SyncLog.h"

namespace {

using namespace Vyk::Physics;
using P = ProcessedPhysIn;
using Vec3 = zt::math::fpu::Vector3Template<float>;

// Every flag, in the order the record declares them.
const std::vector<bool P::*> kFlags = {
    &P::mIsFootBraking, &P::mIsManualBraking, &P::mIsGenerallyBraking, &P::mIsGenerallyPushing,
    &P::mIsGenerallyPushingRightFoot, &P::mIsPhysicallyPushing, &P::mIsLeavingPush, &P::mIsLeavingBrake,
    &P::mStartJump, &P::mPrepareJump, &P::mSkateboardFlipped, &P::mSkateboardOrientationValid,
    &P::mIsWipingOut, &P::mIsATruckInContact, &P::mIsDeckInContact, &P::mIsSkeletonInContact,
    &P::mConsiderMultipleTrajectores, &P::mIsNoseLifting, &P::mIsTailLifting, &P::mTrajectorySelectorReady,
    &P::mIsGrindOnFront, &P::mGrindJump, &P::mFrontFlip, &P::mBackFlip,
    &P::mIsGrabbing, &P::mWantsAirGrab, &P::mLivingWorldImpulseActive, &P::mExternalPlayerResetActive,
    &P::mPreventManualRespawn, &P::mIsTeleportFinished, &P::mIsAIPathFollowing, &P::mIsBackWheelInContact,
    &P::mIsFrontWheelInContact, &P::mIsLeftWheelInContact, &P::mIsRightWheelInContact, &P::mIsNoInput,
    &P::mIsFlipTrick, &P::mIsReverting, &P::mWipeoutRecoverRequest, &P::mControlledWipeout,
    &P::mPhysicsRequestedTeleport, &P::mIsSkeletonInCollision, &P::mIsLocalPlayer, &P::mAnimationDangerZone,
    &P::mIsOnGround, &P::mIsWeightForwards, &P::mIsImpulseForWipeout, &P::mJustTeleported,
    &P::mSkateboardDontPush, &P::mIsRightGrabbing, &P::mIsLeftGrabbing, &P::mIsDoingChristAir,
    &P::mLateTrick, &P::mNoDangerZone, &P::mGrindIllegal, &P::mGrindStartIllegal,
    &P::mIsEnteringCoffin, &P::mIsInCoffin, &P::mIsLeavingCoffin, &P::mIsGenerallyDoingCoffin,
    &P::mExitIfInGrind, &P::mIsPlayingLanding, &P::mIsAntiTorqueNudgePresent, &P::mIsBodyFlipping,
    &P::mLowEnergyJumpAvoidGrinds, &P::mApplyPinningOptimizations, &P::mIsPinning, &P::mGrabWorld,
    &P::mIsGrabbingObject, &P::mRidingSwitch, &P::mOB_Jump, &P::mOB_OnGround,
    &P::mIsGenerallySkitching, &P::mAnimLeftRightFlip};

struct VecCase {
    const char* name;
    Vec3 P::*field;
    Vec3 value;
};
struct FloatCase {
    const char* name;
    float P::*field;
    float value;
};
struct IntCase {
    const char* name;
    int32_t P::*field;
    int32_t value;
};

const Vec3 kZero{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

const VecCase kVecs[] = {
    {"mBodyXAxis", &P::mBodyXAxis, kX}, {"mBodyYAxis", &P::mBodyYAxis, kY}, {"mBodyZAxis", &P::mBodyZAxis, kZ},
    {"mBodyZDirection", &P::mBodyZDirection, kZ}, {"mBodyYDirection", &P::mBodyYDirection, kY},
    {"mVelocity", &P::mVelocity, kZero}, {"mSurfaceVelocity", &P::mSurfaceVelocity, kZero},
    {"mZAxisVelocity", &P::mZAxisVelocity, kZero}, {"mZAxisVelocityDir", &P::mZAxisVelocityDir, kZero},
    {"mGroundNormal", &P::mGroundNormal, kZero}, {"mGroundPos", &P::mGroundPos, kZero},
    {"mGroundPosAllStates", &P::mGroundPosAllStates, kZero}, {"mGroundVelDamped", &P::mGroundVelDamped, kZero},
    {"mDynamicUpVector", &P::mDynamicUpVector, kZero}, {"mUpVector", &P::mUpVector, kY},
    {"mJumpNormal", &P::mJumpNormal, kY}, {"mCentreOfMass", &P::mCentreOfMass, kZero},
    {"mCentreOfMassVelocity", &P::mCentreOfMassVelocity, kZero}, {"mBallSpringOffset", &P::mBallSpringOffset, kZero},
    {"mPrepareJumpVel", &P::mPrepareJumpVel, kZero}, {"mDeckAngularVelocity", &P::mDeckAngularVelocity, kZero},
    {"mCollisionHookToHips", &P::mCollisionHookToHips, kZero}, {"mComToDeck", &P::mComToDeck, kZero},
    {"mComToDeckDelta", &P::mComToDeckDelta, kZero},
    {"mEmpericalDeckAcceleration", &P::mEmpericalDeckAcceleration, kZero},
    {"mEmpericalDeckVelocity", &P::mEmpericalDeckVelocity, kZero}, {"mWipeoutImpulse", &P::mWipeoutImpulse, kZero},
    {"mAntiFlipTorque", &P::mAntiFlipTorque, kZero}, {"mLastIntendedJumpVel", &P::mLastIntendedJumpVel, kZero},
};

const FloatCase kFloats[] = {
    {"mTimeDelta", &P::mTimeDelta, 1.0f / 60.0f}, {"mAnimPushSpeed", &P::mAnimPushSpeed, 0},
    {"mZSpeed", &P::mZSpeed, 0}, {"mAbsBodySpeed", &P::mAbsBodySpeed, 0},
    {"mFlippedControlsScalar", &P::mFlippedControlsScalar, 1}, {"mJumpStrength", &P::mJumpStrength, 0},
    {"mJumpAdjustX", &P::mJumpAdjustX, 0}, {"mJumpAdjustZ", &P::mJumpAdjustZ, 0},
    {"mTransitionInput", &P::mTransitionInput, 0}, {"mBodySpin", &P::mBodySpin, 0},
    {"mGravity", &P::mGravity, -9.8f}, {"mDeckSpeed", &P::mDeckSpeed, 0}, {"mSurfaceSpeed", &P::mSurfaceSpeed, 0},
    {"mSkateboardMass", &P::mSkateboardMass, 0}, {"mStateTimer", &P::mStateTimer, 0},
    {"mCompression", &P::mCompression, 0}, {"mSpin", &P::mSpin, 0}, {"mTurn", &P::mTurn, 0},
    {"mOB_Turn", &P::mOB_Turn, 0}, {"mRawTurn", &P::mRawTurn, 0}, {"mHardTurn", &P::mHardTurn, 0},
    {"mBalance", &P::mBalance, 0}, {"mPush", &P::mPush, 0}, {"mFootBrake", &P::mFootBrake, 0},
    {"mSlide", &P::mSlide, 0}, {"mDeckToSurfaceVelocityAngle", &P::mDeckToSurfaceVelocityAngle, 0},
    {"mHeadingAdjustFactor", &P::mHeadingAdjustFactor, 0}, {"mStartRevert", &P::mStartRevert, 0},
    {"mTimeSinceLastInput", &P::mTimeSinceLastInput, 0}, {"mTimeOnGround", &P::mTimeOnGround, 0},
    {"mTruckTightness", &P::mTruckTightness, 0}, {"mWheelHardness", &P::mWheelHardness, 0},
    {"mAnimDeckZYDelta", &P::mAnimDeckZYDelta, 0}, {"mTrajCollisionTime", &P::mTrajCollisionTime, 0},
    {"mCrouchInput", &P::mCrouchInput, 0}, {"mCrouchInputDelta", &P::mCrouchInputDelta, 0},
    {"mGrindTranslation", &P::mGrindTranslation, 0}, {"mGrindStabilityNudge", &P::mGrindStabilityNudge, 0},
    {"mGrindUpDown", &P::mGrindUpDown, 0}, {"mPhysBodySpin", &P::mPhysBodySpin, 0},
};

const IntCase kInts[] = {
    {"mNumWheelsInContact", &P::mNumWheelsInContact, 0}, {"mContactBoneID", &P::mContactBoneID, 0},
    {"mStateCount", &P::mStateCount, 0}, {"mUpdateCount", &P::mUpdateCount, 0},
    {"mFramesSinceJump", &P::mFramesSinceJump, 100}, {"mFramesSinceJumpCorrect", &P::mFramesSinceJumpCorrect, 1000},
    {"mFramesSpinningTheSameWay", &P::mFramesSpinningTheSameWay, 0},
    {"mFramesSinceTeleport", &P::mFramesSinceTeleport, 0},
};

bool IsIdentity(const zt::math::fpu::Matrix44AffineTemplate<float>& m) {
    const Vec3 rows[4] = {m.xAxis, m.yAxis, m.zAxis, m.wAxis};
    const Vec3 want[4] = {kX, kY, kZ, kZero};
    for (int i = 0; i < 4; ++i)
        if (rows[i].x != want[i].x || rows[i].y != want[i].y || rows[i].z != want[i].z) return false;
    return true;
}

void ExpectResetValues(const P& p) {
    for (const VecCase& c : kVecs) {
        const Vec3& v = p.*c.field;
        EXPECT_TRUE(v.x == c.value.x && v.y == c.value.y && v.z == c.value.z) << c.name;
    }
    for (const FloatCase& c : kFloats) EXPECT_EQ(p.*c.field, c.value) << c.name;
    for (const IntCase& c : kInts) EXPECT_EQ(p.*c.field, c.value) << c.name;
    for (size_t i = 0; i < kFlags.size(); ++i) {
        const bool set = kFlags[i] == &P::mConsiderMultipleTrajectores || kFlags[i] == &P::mOB_OnGround;
        EXPECT_EQ(p.*kFlags[i], set) << "flag " << i;
    }
    EXPECT_TRUE(IsIdentity(p.mSkateboardOrientation));
    EXPECT_TRUE(IsIdentity(p.mDeckTransform));
    EXPECT_TRUE(IsIdentity(p.mEffectiveTransform));
    EXPECT_FALSE(p.mGrindInvestigation.mIsGrindPossible);
    EXPECT_FALSE(p.mAIPhysicsInput.mValidTrajectory);
    EXPECT_FALSE(p.mAIPhysicsInput.mDoAIAdjust);
    EXPECT_EQ(p.mGrabSplineDesc.mType, eGRABBABLE_INVALID);
    EXPECT_EQ(p.mGrabSplineDesc.mObjectID, 0);
    for (ePhysicsState s : {p.mTeleportExitState, p.mNextPhysicsState, p.mLastPhysicsState, p.mPhysicsState,
                            p.mCurrentPhysicsState})
        EXPECT_EQ(s, PHYSICS_STATE_INVALID);
    EXPECT_EQ(p.mPhysicsCategory, PHYSICS_CATEGORY_INVALID);
    EXPECT_EQ(p.mFilteredPhysicsState, FILTERED_PHYSICS_STATE_INVALID);
    EXPECT_EQ(p.mGrindType, GRIND_TYPE_NONE);
    EXPECT_EQ(p.mGrindSubstate, GRIND_SUBSTATE_INVALID);
    EXPECT_EQ(p.mPhysicsSurfaceType, ePhysicsSurfaceType_Undefined);
    EXPECT_EQ(p.mSurfacePhysicsCollection, nullptr);
    EXPECT_EQ(p.mSurfacePhysicsWheelMaterial, nullptr);
    EXPECT_EQ(p.mGrabObjectID, 0u);
    EXPECT_EQ(p.mPushObjectID, 0u);
    EXPECT_EQ(p.mSkitchVehicleID, 0u);
    EXPECT_FALSE(p.mOB_On);
}

TEST(ProcessedPhysInTest, ConstructionGivesTheResetValues) {
    EXPECT_EQ(kFlags.size(), 74u);
    P p;
    ExpectResetValues(p);
    EXPECT_TRUE(IsIdentity(p.mEffectiveAnimTransform));
}

TEST(ProcessedPhysInTest, ResetOfADirtyRecordKeepsTheFieldsItDoesNotReset) {
    P p;
    p.mAIPhysicsInput.mTrajectory.InitializeTrajectory({1, 2, 3}, {4, 5, 6}, {0, -9.8f, 0}, 1.5f, 0);
    const tTrajectory trajectory = p.mAIPhysicsInput.mTrajectory;
    std::memset(static_cast<void*>(&p), 0xA5, sizeof(p));
    p.mAIPhysicsInput.mTrajectory = trajectory;
    p.mGrindInvestigation.mGrindType = GRIND_TYPE_BACKSLASH;
    p.mGrindInvestigation.mIsGrindPossible = true;
    p.mGrindInvestigation.mGrindImpactSpeed = 3.0f;
    const P dirty = p;
    p.Reset();
    ExpectResetValues(p);
    // Rewritten before anyone reads them, so the reset leaves them alone.
    EXPECT_EQ(std::memcmp(&p.mEffectiveAnimTransform, &dirty.mEffectiveAnimTransform,
                          sizeof(p.mEffectiveAnimTransform)), 0);
    EXPECT_EQ(std::memcmp(&p.mLivingWorldImpulse, &dirty.mLivingWorldImpulse, sizeof(p.mLivingWorldImpulse)), 0);
    EXPECT_EQ(std::memcmp(&p.mExternalPlayerReset, &dirty.mExternalPlayerReset, sizeof(p.mExternalPlayerReset)), 0);
    EXPECT_EQ(std::memcmp(&p.mMoveObjectSteer, &dirty.mMoveObjectSteer, 4), 0);
    EXPECT_EQ(std::memcmp(&p.mMoveObjectMag, &dirty.mMoveObjectMag, 4), 0);
    // The grind search keeps its type; only its "possible" flag is cleared.
    EXPECT_EQ(p.mGrindType, GRIND_TYPE_NONE);
    EXPECT_EQ(p.mGrindInvestigation.mGrindType, GRIND_TYPE_BACKSLASH);
    EXPECT_EQ(p.mGrindInvestigation.mGrindImpactSpeed, 3.0f);
    EXPECT_EQ(p.mAIPhysicsInput.mTrajectory.m_T, 1.5f);
    EXPECT_EQ(p.mAIPhysicsInput.mTrajectory.m_v0.y, 5.0f);

    p.mGrindInvestigation.Reset();
    EXPECT_EQ(p.mGrindInvestigation.mGrindType, GRIND_TYPE_5050);
    EXPECT_EQ(p.mGrindInvestigation.mGrindImpactSpeed, 0.0f);
}

// The bytes the log is fed, captured in place of the checksum.
std::vector<uint8_t> gFed;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.insert(gFed.end(), b, b + count);
    return 0;
}

void PutBE(std::vector<uint8_t>& out, uint32_t w) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(w >> s));
}
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    PutBE(out, w);
}
void PutV(std::vector<uint8_t>& out, const Vec3& v) {
    PutF(out, v.x);
    PutF(out, v.y);
    PutF(out, v.z);
}

TEST(ProcessedPhysInTest, SyncLogFeedsTheFieldsInItsOrder) {
    P p;
    float next = 1.0f;
    auto fresh = [&] {
        const Vec3 v{next, next + 0.25f, -next};
        next += 1.0f;
        return v;
    };
    for (auto* m : {&p.mSkateboardOrientation, &p.mDeckTransform}) {
        m->xAxis = fresh();
        m->yAxis = fresh();
        m->zAxis = fresh();
        m->wAxis = fresh();
    }
    for (const VecCase& c : kVecs) p.*c.field = fresh();
    for (const FloatCase& c : kFloats) p.*c.field = next++ * 0.5f;
    for (const IntCase& c : kInts) p.*c.field = int32_t(next++) * -3;
    // Two flags of every three set, so a swapped pair shows.
    for (size_t i = 0; i < kFlags.size(); ++i) p.*kFlags[i] = (i % 3) != 1;

    // Written out from the record's documented log order.
    std::vector<uint8_t> want;
    for (const auto* m : {&p.mSkateboardOrientation, &p.mDeckTransform})
        for (const Vec3* row : {&m->xAxis, &m->yAxis, &m->zAxis, &m->wAxis}) PutV(want, *row);
    for (const Vec3* v :
         {&p.mBodyXAxis, &p.mBodyYAxis, &p.mBodyZAxis, &p.mBodyZDirection, &p.mBodyYDirection, &p.mVelocity,
          &p.mSurfaceVelocity, &p.mZAxisVelocity, &p.mGroundNormal, &p.mGroundPos, &p.mGroundVelDamped,
          &p.mDynamicUpVector, &p.mJumpNormal, &p.mCentreOfMass, &p.mCentreOfMassVelocity, &p.mBallSpringOffset,
          &p.mPrepareJumpVel, &p.mDeckAngularVelocity, &p.mCollisionHookToHips, &p.mComToDeck, &p.mComToDeckDelta})
        PutV(want, *v);
    for (bool f : {p.mIsFootBraking, p.mIsManualBraking, p.mIsGenerallyPushing, p.mIsPhysicallyPushing, p.mStartJump,
                   p.mPrepareJump, p.mSkateboardFlipped, p.mSkateboardOrientationValid, p.mIsWipingOut,
                   p.mIsATruckInContact, p.mIsDeckInContact, p.mIsSkeletonInContact, p.mConsiderMultipleTrajectores,
                   p.mIsNoseLifting, p.mIsTailLifting})
        PutBE(want, f ? 1u : 0u);
    for (int32_t i : {p.mNumWheelsInContact, p.mContactBoneID, p.mStateCount, p.mUpdateCount, p.mFramesSinceJump})
        PutBE(want, uint32_t(i));
    for (float f : {p.mTimeDelta, p.mAnimPushSpeed, p.mZSpeed, p.mAbsBodySpeed, p.mFlippedControlsScalar,
                    p.mJumpStrength, p.mJumpAdjustX, p.mJumpAdjustZ, p.mTransitionInput, p.mBodySpin, p.mGravity,
                    p.mDeckSpeed, p.mSurfaceSpeed, p.mSkateboardMass, p.mStateTimer, p.mCompression, p.mSpin,
                    p.mTurn, p.mRawTurn, p.mHardTurn, p.mBalance, p.mPush, p.mFootBrake, p.mSlide})
        PutF(want, f);
    ASSERT_EQ(want.size(), 8u * 12 + 21 * 12 + 15 * 4 + 5 * 4 + 24 * 4);

    gFed.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    p.GetSyncLog(log);
    ASSERT_EQ(gFed.size(), want.size());
    EXPECT_EQ(gFed, want);

    // The head of the dump spelled out: the board's x axis row (1, 1.25, -1) as big-endian floats.
    const uint8_t head[12] = {0x3F, 0x80, 0x00, 0x00, 0x3F, 0xA0, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(gFed.data(), head, 12), 0);
}

}  // namespace
