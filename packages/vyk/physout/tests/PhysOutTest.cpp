#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOut.h"

namespace {

using namespace Vyk::Physics;
using Vyk::Score::eScorableID_INVALID;

constexpr uint64_t kAllOnes = ~0ull;
const Vec3 kZero{0, 0, 0}, kUp{0, 1, 0}, kX{1, 0, 0}, kZ{0, 0, 1};
const SkatingGrindName kNoGrindName{};
const Util::FastString<36> kNoTrick{};

template <typename T> void Expect(const std::string& name, const T& actual, const T& expected) {
    if constexpr (std::is_same_v<T, Vec3>) {
        EXPECT_TRUE(actual.x == expected.x && actual.y == expected.y && actual.z == expected.z)
            << name << " is (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
    } else if constexpr (std::is_same_v<T, Affine>) {
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(Affine)), 0) << name << " is not the identity";
    } else if constexpr (std::is_same_v<T, SkatingGrindName> || std::is_same_v<T, Util::FastString<36>> ||
                         std::is_same_v<T, GrindChromosome>) {
        EXPECT_TRUE(actual == expected) << name;
    } else {
        EXPECT_EQ(actual, expected) << name;
    }
}
template <typename T, size_t N> void Expect(const std::string& name, const T (&actual)[N], const T& expected) {
    for (size_t i = 0; i < N; ++i) Expect(name + "[" + std::to_string(i) + "]", actual[i], expected);
}

// The part of the body's collision state that sound uses, as its reset leaves it.
void ExpectAudioPartReset(const std::string& name, const SkeletonCollisionInfoAudio& a) {
    Expect(name + ".mContactForce", a.mContactForce, 0.0f);
    Expect(name + ".mSlideSpeed", a.mSlideSpeed, 0.0f);
    Expect(name + ".mAudioSurfaceType", a.mAudioSurfaceType, eAudioSurfaceType_Undefined);
    Expect(name + ".mIsGroinContact", a.mIsGroinContact, false);
    Expect(name + ".mIsFaceContact", a.mIsFaceContact, false);
    Expect(name + ".mVehicleImpact", a.mVehicleImpact, 0.0f);
    Expect(name + ".mSkaterImpact", a.mSkaterImpact, 0.0f);
}

// The table: every field of every section with the value a reset gives it.
#define F(section, field, value) Expect(#section "." #field, o.section->field, value)

void ExpectResetValues(const PhysOut& o) {
    const Affine id = IdentityAffine();
    const GrindChromosome chromosome;

    F(mSkateboardReckoning, mTransform, id);
    F(mSkateboardReckoning, mEffectiveTransform, id);
    F(mSkateboardReckoning, mDeckNoseDir, kX);
    F(mSkateboardReckoning, mDeckPosition, kZero);
    F(mSkateboardReckoning, mVelDirection, kZero);
    F(mSkateboardReckoning, mSkaterLookDirection, kZero);
    F(mSkateboardReckoning, mDeckToWheelBase, 0.0f);
    F(mSkateboardReckoning, mContactErrorDist, 0.0f);
    F(mSkateboardReckoning, mWheelPos, kZero);
    F(mSkateboardReckoning, mIsTransformFlipped, false);

    F(mSkateboardMotion, mTeleportTransform, id);
    for (const Vec3 PhysOut_SkateboardMotion::*v :
         {&PhysOut_SkateboardMotion::mDeckAngularVelocity, &PhysOut_SkateboardMotion::mDeckVelocity,
          &PhysOut_SkateboardMotion::mSkateboardSurfaceVelocity, &PhysOut_SkateboardMotion::mDeckAcceleration,
          &PhysOut_SkateboardMotion::mEmpericalDeckAcceleration, &PhysOut_SkateboardMotion::mEmpericalDeckVelocity})
        Expect("mSkateboardMotion vector", o.mSkateboardMotion->*v, kZero);
    for (const float PhysOut_SkateboardMotion::*f :
         {&PhysOut_SkateboardMotion::mDeckSpeed, &PhysOut_SkateboardMotion::mSkateboardSurfaceSpeed,
          &PhysOut_SkateboardMotion::mSkateboardZSpeed, &PhysOut_SkateboardMotion::mSkateboardSurfaceVelAngle,
          &PhysOut_SkateboardMotion::mSpeedWobbleEffect, &PhysOut_SkateboardMotion::mSpeedWobbleTilt,
          &PhysOut_SkateboardMotion::mDeckTilt, &PhysOut_SkateboardMotion::mPumpPotential,
          &PhysOut_SkateboardMotion::mHeadingAdjustFactor, &PhysOut_SkateboardMotion::mAnimPushSpeed})
        Expect("mSkateboardMotion float", o.mSkateboardMotion->*f, 0.0f);
    F(mSkateboardMotion, mWheelHardness, 1.0f);
    F(mSkateboardMotion, mWheelLinearVelocity, kZero);
    F(mSkateboardMotion, mDidTeleport, false);
    F(mSkateboardMotion, mSkateboardFlipped, false);
    F(mSkateboardMotion, mIsPushAccelerating, false);
    F(mSkateboardMotion, mIsPhysicallyPushing, false);
    F(mSkateboardMotion, mIsAtPushableSpeed, false);

    for (const Vec3 PhysOut_Air::*v :
         {&PhysOut_Air::mTrajApex, &PhysOut_Air::mTrajCollPosition, &PhysOut_Air::mTrajCollNormal,
          &PhysOut_Air::mTrajStartPosition, &PhysOut_Air::mTrajCurrentPos, &PhysOut_Air::mTrajTargetHeading,
          &PhysOut_Air::mTrajectoryOffset, &PhysOut_Air::mJumpDV, &PhysOut_Air::mStateIntendedJumpVel})
        Expect("mAir vector", o.mAir->*v, kZero);
    F(mAir, mLandingNormal, kUp);
    for (const float PhysOut_Air::*f :
         {&PhysOut_Air::mTimeInKnownAir, &PhysOut_Air::mTrajTotalTime, &PhysOut_Air::mTrajCollisionTime,
          &PhysOut_Air::mTrajCollisionSpeed, &PhysOut_Air::mTimeSinceWheelsTouching, &PhysOut_Air::mTotalTimeToApex,
          &PhysOut_Air::mJumpHeight, &PhysOut_Air::mBodySpinSpeed})
        Expect("mAir float", o.mAir->*f, 0.0f);
    F(mAir, mTrajIndex, 0);
    F(mAir, mTrajectoryStruct.m_p0, kZero);
    F(mAir, mTrajectoryStruct.m_v0, kZero);
    F(mAir, mTrajectoryStruct.m_g, kZero);
    F(mAir, mTrajectoryStruct.m_T, -1.0f);
    F(mAir, mHeightOfCOM, 0.0f);
    for (const bool PhysOut_Air::*b :
         {&PhysOut_Air::mIsAtApex, &PhysOut_Air::mIsTrajValid, &PhysOut_Air::mIsSkateboardAirborne,
          &PhysOut_Air::mIsPreparingToJump, &PhysOut_Air::mIsStartingToJump, &PhysOut_Air::mIsFlipping,
          &PhysOut_Air::mStateTriggeredJump, &PhysOut_Air::mIsTargetingGrind, &PhysOut_Air::mIsTargetingWallRide,
          &PhysOut_Air::mIsFrontFlipping})
        Expect("mAir flag", o.mAir->*b, false);

    F(mPhysics, mTimestep, 1.0f / 60.0f);
    F(mPhysics, mWipeoutImpulse, kZero);
    F(mPhysics, mIsImpulseForWipeout, false);

    F(mGrinds, mGrindPrimitiveDir, kX);
    F(mGrinds, mGrindPosition, kZero);
    F(mGrinds, mGrindNormal, kUp);
    F(mGrinds, mGrindSkew, kUp);
    F(mGrinds, mPrimitiveStartPos, kZero);
    F(mGrinds, mPrimitiveEndPos, kZero);
    F(mGrinds, mCamTargetRoot, kZero);
    F(mGrinds, mLedgeHighDir, kZero);
    F(mGrinds, mGrindImpactSpeed, 0.0f);
    F(mGrinds, mGrindCrouch, 0.0f);
    F(mGrinds, mGrindType, GRIND_TYPE_NONE);
    F(mGrinds, mGrindSubstate, GRIND_SUBSTATE_INVALID);
    F(mGrinds, mSkatingGrindType, INVALID);
    F(mGrinds, mSkatingGrindType_Scoring, INVALID);
    F(mGrinds, mGrindScorableID, eScorableID_INVALID);
    F(mGrinds, mSkatingGrindName, kNoGrindName);
    F(mGrinds, mSkatingGrindName_Scoring, kNoGrindName);
    F(mGrinds, mAnimGrindName, kNoGrindName);
    F(mGrinds, mGrindAudioSurfaceType, eAudioSurfaceType_Undefined);
    F(mGrinds, mGrindPathedGuid, kAllOnes);
    F(mGrinds, mGrindLocalGuid, kAllOnes);
    F(mGrinds, mVolatileChromosome, chromosome);
    F(mGrinds, mGrindChromosome, chromosome);
    F(mGrinds, mGrindChromosome_Scoring, chromosome);
    for (const bool PhysOut_Grinds::*b :
         {&PhysOut_Grinds::mIsGrinding, &PhysOut_Grinds::mIsLeavingGrind, &PhysOut_Grinds::mIsGrindOnFront,
          &PhysOut_Grinds::mIsGrindFacingForwards, &PhysOut_Grinds::mIsGrindingLedge, &PhysOut_Grinds::mIsGrindingCurb,
          &PhysOut_Grinds::mDidJump, &PhysOut_Grinds::mHangPrimitiveExists})
        Expect("mGrinds flag", o.mGrinds->*b, false);

    for (const Vec3 PhysOut_Skeleton::*v :
         {&PhysOut_Skeleton::mEffectiveAnimZ, &PhysOut_Skeleton::mSkeletonHeadLook, &PhysOut_Skeleton::mSkeletonHeadPos,
          &PhysOut_Skeleton::mSkeletonHipsLook, &PhysOut_Skeleton::mSkeletonHipsPos,
          &PhysOut_Skeleton::mSkeletonFootLeftPos, &PhysOut_Skeleton::mSkeletonFootRightPos,
          &PhysOut_Skeleton::mSkeletonHipsVel, &PhysOut_Skeleton::mSkeletonFootLVelDeckSpace,
          &PhysOut_Skeleton::mSkeletonFootRVelDeckSpace, &PhysOut_Skeleton::mSkeletonTorsoAngularVel,
          &PhysOut_Skeleton::mSkeletonTorsoAngularVelDelta})
        Expect("mSkeleton vector", o.mSkeleton->*v, kZero);
    F(mSkeleton, mSkeletonFootRightLook, kX);
    F(mSkeleton, mSkeletonFootLeftLook, kX);
    F(mSkeleton, mSkeletonRootMatrix, id);
    for (const float PhysOut_Skeleton::*f :
         {&PhysOut_Skeleton::mSkeletonLean, &PhysOut_Skeleton::mSkeletonTwist, &PhysOut_Skeleton::mShoulderTwist,
          &PhysOut_Skeleton::mSkeletonTimeToLand, &PhysOut_Skeleton::mPumpingCompression,
          &PhysOut_Skeleton::mAbsorptionCompression, &PhysOut_Skeleton::mGroundNormalCompression,
          &PhysOut_Skeleton::mFeetIKCompression, &PhysOut_Skeleton::mGroundNormalMinCrouch,
          &PhysOut_Skeleton::mDeckAngleCompression, &PhysOut_Skeleton::mSkeletonDeckYaw,
          &PhysOut_Skeleton::mSkeletonDeckPitch, &PhysOut_Skeleton::mTimeInWipeoutOver})
        Expect("mSkeleton float", o.mSkeleton->*f, 0.0f);
    for (const bool PhysOut_Skeleton::*b :
         {&PhysOut_Skeleton::mAbortPush, &PhysOut_Skeleton::mSkateboardDontPush,
          &PhysOut_Skeleton::mTellAnimDontPushOrBrake, &PhysOut_Skeleton::mIsWipeoutOver,
          &PhysOut_Skeleton::mIsLeftFootOnDeck, &PhysOut_Skeleton::mIsRightFootOnDeck,
          &PhysOut_Skeleton::mIsGrabbingLeft, &PhysOut_Skeleton::mIsGrabbingRight})
        Expect("mSkeleton flag", o.mSkeleton->*b, false);

    F(mCollision, mNumWheelsInContact, 0);
    F(mCollision, mFrontTruckAudioSurfaceType, eAudioSurfaceType_Undefined);
    F(mCollision, mBackTruckAudioSurfaceType, eAudioSurfaceType_Undefined);
    F(mCollision, mDeckAudioSurfaceType, eAudioSurfaceType_Undefined);
    F(mCollision, mPhysicsSurfaceType, ePhysicsSurfaceType_Undefined);
    F(mCollision, mDeckSlideSpeed, 0.0f);
    F(mCollision, mDeckContactForce, 0.0f);
    F(mCollision, mAverageGroundNormal, kUp);
    ExpectAudioPartReset("mCollision.mSkeletonCollisionInfo", o.mCollision->mSkeletonCollisionInfo);
    F(mCollision, mSkeletonCollisionInfo.mIsBroken, false);
    F(mCollision, mSkeletonCollisionInfo.mContactForceTotalDuringWipeout, 0.0f);
    F(mCollision, mSkeletonCollisionInfo.mSlideForceTotalDuringWipeout, 0.0f);
    F(mCollision, mSkeletonCollisionInfo.mTimeWipingOut, 0.0f);
    F(mCollision, mSkeletonCollisionInfo.mHasGroinContacted, false);
    F(mCollision, mSkeletonCollisionInfo.mHasFaceContacted, false);
    F(mCollision, mSkeletonCollisionInfo.mUnrideableContact, false);
    for (const BoneCollisionInfo& bone : o.mCollision->mSkeletonCollisionInfo.mBoneCollisionInfo) {
        Expect("bone mPosition", bone.mPosition, kZero);
        Expect("bone mContactNormal", bone.mContactNormal, kZero);
        Expect("bone mSlideVector", bone.mSlideVector, kZero);
        Expect("bone mAcceleration", bone.mAcceleration, 0.0f);
        Expect("bone mContactForce", bone.mContactForce, 0.0f);
        Expect("bone mContactSurfaceID", bone.mContactSurfaceID, 0u);
        for (bool hit : {bone.mHitVehicle, bone.mHitPed, bone.mHitSkater, bone.mHitWorld}) Expect("bone hit", hit, false);
    }
    F(mCollision, mIsWheelInContact, false);
    F(mCollision, mWheelContactPos, kZero);
    F(mCollision, mWheelContactNormal, kUp);
    F(mCollision, mWheelAudioSurfaceType, eAudioSurfaceType_Undefined);
    F(mCollision, mWheelSurfacePattern, eSurfacePatternType_None);
    for (const bool PhysOut_Collision::*b :
         {&PhysOut_Collision::mIsATruckInContact, &PhysOut_Collision::mIsFrontTruckInContact,
          &PhysOut_Collision::mIsBackTruckInContact, &PhysOut_Collision::mIsDeckInContact,
          &PhysOut_Collision::mIsAnythingInContact, &PhysOut_Collision::mIsSkeletonInContact})
        Expect("mCollision flag", o.mCollision->*b, false);

    F(mState, mUpdateCount, 0);
    F(mState, mStateUpdateCount, 0);
    F(mState, mTeleportExitState, PHYSICS_STATE_INVALID);
    F(mState, mPhysicsStateCategory, PHYSICS_CATEGORY_INVALID);
    F(mState, mPhysicsState, PHYSICS_STATE_INVALID);
    F(mState, mFramesSinceReset, 0);
    F(mState, mGrabSplineDesc.mType, eGRABBABLE_INVALID);
    F(mState, mGrabSplineDesc.mObjectID, 0);
    for (const bool PhysOut_State::*b :
         {&PhysOut_State::mIsFootBraking, &PhysOut_State::mIsManualBraking, &PhysOut_State::mIsPhysicallyPushing,
          &PhysOut_State::mIsGenerallyPushing, &PhysOut_State::mIsGenerallyBraking, &PhysOut_State::mIsWipingOut,
          &PhysOut_State::mIsManual, &PhysOut_State::mIsTeleportFinished, &PhysOut_State::mHasJustTeleported,
          &PhysOut_State::mPhysStateWantsWipeout, &PhysOut_State::mPhysicsDebugSystemOn,
          &PhysOut_State::mPhysicsRequestsWipeout, &PhysOut_State::mIsReverting, &PhysOut_State::mIsDebugRenderPlayer,
          &PhysOut_State::mPhysicsRequestedTeleport, &PhysOut_State::mRevertExitedNormally,
          &PhysOut_State::mCollideWithWorldOnly, &PhysOut_State::mCanLeaveWipeout,
          &PhysOut_State::mApplyPinningOptimizations})
        Expect("mState flag", o.mState->*b, false);

    F(mGround, mGroundTransform, id);
    F(mGround, mDynamicUpVector, kUp);
    F(mGround, mGroundUpVector, kUp);
    F(mGround, mLastValidGroundUpVector, kUp);
    F(mGround, mLastGroundPos, kZero);
    F(mGround, mAntiFlipTorque, kZero);
    F(mGround, mTurn, 0.0f);
    F(mGround, mPumpingAcceleration, 0.0f);
    F(mGround, mGroundForce, 0.0f);
    F(mGround, mWallRideExit, false);
    F(mGround, mAntiFlipNudgePresent, false);
    F(mGround, mIsPinning, false);

    F(mSystemReckoning, mDampedCentreOfMassVelocity, kZero);
    F(mSystemReckoning, mCentreOfMassVelocity, kZero);
    F(mSystemReckoning, mBallSpringOffset, kZero);
    F(mSystemReckoning, mCentreOfMass, kZero);
    F(mSystemReckoning, mUpVector, kUp);
    F(mSystemReckoning, mHeadingVector, kZ);
    F(mSystemReckoning, mFootSideOfDeck, kX);
    F(mSystemReckoning, mTargetLeanAngle, 0.0f);

    F(mAudio, mDeckLocalXYZAngularSpeed, kZero);
    F(mAudio, mWheelSlide, 0.0f);
    F(mAudio, mJumpFraction, 0.0f);
    F(mAudio, mGrindType, GRIND_TYPE_NONE);
    F(mAudio, mGrindImpactSpeed, 0.0f);
    F(mAudio, mAveragedDeckContactForce, 0.0f);
    F(mAudio, mGrindAudioSurfaceType, eAudioSurfaceType_Undefined);
    ExpectAudioPartReset("mAudio.mAveragedSkeletonCollisionInfo", o.mAudio->mAveragedSkeletonCollisionInfo);
    F(mAudio, mIsGrinding, false);
    F(mAudio, mJustWipedOut, false);
    F(mAudio, mJustRespawned, false);

    F(mCamera, mCameraMatrix, id);
    F(mCamera, mPhysicsDebugSystemFocusPos, kZero);
    F(mCamera, mPhysicsDebugSystemFocusVel, kZero);
    F(mCamera, mPhysicsDebugSystemFocusFront, kZ);

    F(mTrick, mCurrentTrickName, kNoTrick);
    F(mTrick, mCompletedTrickName, kNoTrick);
    F(mTrick, mCurrentAnimData.mName, kNoTrick);
    F(mTrick, mCurrentAnimData.mName2, kNoTrick);
    F(mTrick, mCurrentAnimData.mTrickGesture, kNoTrick);
    uint32_t bits = 1;
    std::memcpy(&bits, &o.mTrick->mCurrentAnimData.mAnimTrickBits, sizeof bits);
    Expect("mTrick.mCurrentAnimData.mAnimTrickBits", bits, 0u);
    F(mTrick, mCurrentAnimData.mTweakX, 0.0f);
    F(mTrick, mCurrentAnimData.mTweakY, 0.0f);
    F(mTrick, mHasCompletedTrick, false);

    for (const bool PhysOut_Intents::*b :
         {&PhysOut_Intents::mIsPushing, &PhysOut_Intents::mIsPlayerProvidingInput, &PhysOut_Intents::mIsNewAutoPump,
          &PhysOut_Intents::mIsKickturning, &PhysOut_Intents::mIsAnticipating,
          &PhysOut_Intents::mIsGenerallyDoingCoffin, &PhysOut_Intents::mIsGenerallyGrabbing,
          &PhysOut_Intents::mHasWorldGrabIntent})
        Expect("mIntents flag", o.mIntents->*b, false);

    F(mAnimation, mAnimTilt, kZero);
    F(mAnimation, mLastAnimTilt, kZero);
    F(mAnimation, mDeckGroundAcceleration, kZero);
    for (const float PhysOut_Animation::*f :
         {&PhysOut_Animation::mAnimationTurn, &PhysOut_Animation::mAnimationTargetLean,
          &PhysOut_Animation::mAnimationInputLean, &PhysOut_Animation::mAnimationLeanQuickness,
          &PhysOut_Animation::mAnimationLeanDirection, &PhysOut_Animation::mAnimationHolding,
          &PhysOut_Animation::mInputTurn, &PhysOut_Animation::mInputKickturn, &PhysOut_Animation::mCentreOfMassToDeck,
          &PhysOut_Animation::mPumpingStrength, &PhysOut_Animation::mSketchyness,
          &PhysOut_Animation::mSketchynessSideSpeed, &PhysOut_Animation::mSketchynessCosine,
          &PhysOut_Animation::mSketchynessAnimScalar, &PhysOut_Animation::mTimeSinceLastInput,
          &PhysOut_Animation::mSkitchCrouch, &PhysOut_Animation::mSkitchHandSpeed})
        Expect("mAnimation float", o.mAnimation->*f, 0.0f);
    F(mAnimation, mSketchynessAnimResult, SKETCHY_ANIM_STRAIGHT);
    F(mAnimation, mPerceivedGrindType, GRIND_TYPE_NONE);
    F(mAnimation, mSkitchGripHand, SKITCH_GRIP_NONE);
    F(mAnimation, mWipeoutEstimatedTimeToLand, FLT_MAX);
    for (const bool PhysOut_Animation::*b :
         {&PhysOut_Animation::mIsPerceivedGrindOnFront, &PhysOut_Animation::mShouldAnimPerceiveGrinding,
          &PhysOut_Animation::mIsRidingFakie, &PhysOut_Animation::mIsRidingSwitch, &PhysOut_Animation::mIsRegularStance,
          &PhysOut_Animation::mIsGenerallyPushing, &PhysOut_Animation::mPushMongo, &PhysOut_Animation::mPushRegular,
          &PhysOut_Animation::mIsNoInput, &PhysOut_Animation::mShouldDisallowTricksDueToStairs,
          &PhysOut_Animation::mJustAnalyzedSketchyness})
        Expect("mAnimation flag", o.mAnimation->*b, false);

    const PhysOut_Scoring2& s = *o.mScoring2;
    for (int32_t v : {s.mLineScore, s.mSessionScore, s.mSequenceScore, s.mTrickScore, s.mWipedoutTrickScore,
                      s.mHUDSequenceScore, s.mPreMultipliedHUDSequenceScore, s.mLineTimerPoints, s.mMomentumMeterPoints,
                      s.mInAirFrames, s.mAirPlayerSpin180Count, s.mAirPlayerNumFlips, s.mBankedPointChangeThisFrame,
                      s.mAudioBankedPointChange})
        Expect("mScoring2 int", v, 0);
    for (float v : {s.mLineTimerSeconds, s.mMomentumMeterSeconds, s.mCurrentGrindLength, s.mFinishedGrindLength,
                    s.mManualLength, s.mPowerslideLength, s.mFinishedManualLength, s.mFinishedPowerslideLength,
                    s.mHoM_MaxAirDrop, s.mHoM_MaxAirTimeInSeconds, s.mHoM_WipeoutDurationInSeconds, s.mHoM_WipeoutSpeed,
                    s.mAirHorizontalDistance, s.mAirHorizontalDistancePoints, s.mAirHeightToPeak,
                    s.mAirHeightToPeakPoints, s.mAirTotalHeightGain, s.mAirTotalHeightGainPoints,
                    s.mAirPlayerSpinPoints, s.mAirPlayerFlipPoints, s.mAirGrabTime, s.mAirPlayerSpinRawAngleInDegrees,
                    s.mDistanceTravelledThisFrame})
        Expect("mScoring2 float", v, 0.0f);
    F(mScoring2, mMomentumMeterMultiplier, 1.0f);
    for (uint32_t v : {s.mFinishedSequenceTrickCount, s.mFinishedSequenceTappedTrickCount,
                       s.mFinishedSequenceStoredTrickCount, s.mFinishedSequenceStartVisualGameTick,
                       s.mFinishedSequenceStartSimGameTick, s.mFinishedSequenceReplayStartFrameNumber,
                       s.mFinishedSequenceScore, s.mCurrentSequenceTrickCount, s.mCurrentSequenceStoredTrickCount,
                       s.mLiveCappedSequenceTrickCount, s.mHoM_Score, s.mHoM_IncrementingScore})
        Expect("mScoring2 count", v, 0u);
    for (Vyk::Score::EScorableID id : {s.mAirFirstScorableID, s.mRawScorableID, s.mRawScorableStarted,
                                       s.mRawScorableEnded, s.mRawStartedRevert, s.mRawFinishedRevert,
                                       s.mRawStartedManual, s.mRawFinishedManual, s.mRawStartedPowerslide,
                                       s.mRawFinishedPowerslide})
        Expect("mScoring2 id", id, eScorableID_INVALID);
    F(mScoring2, mJustFinishedGrindPathedGuid, kAllOnes);
    F(mScoring2, mJustFinishedGrindLocalGuid, kAllOnes);
    for (const ScorableList* list : {&s.mTricksBegun, &s.mTricksEnded, &s.mActiveTricks, &s.mFinishedSequenceScorables})
        Expect("mScoring2 list size", list->Size(), 0);
    for (int i = 0; i < Vyk::Score::eScorableID_NUM; ++i) {
        Expect("mTricksInCurrentSequence", s.mTricksInCurrentSequence.Get(Vyk::Score::EScorableID(i)), 0);
        Expect("mTricksInCompletedSequence", s.mTricksInCompletedSequence.Get(Vyk::Score::EScorableID(i)), 0);
    }
    for (int i = 0; i < Vyk::Score::eTrickTypeMax; ++i) {
        Expect("mTrickTypesInCurrentSequence", s.mTrickTypesInCurrentSequence.Get(Vyk::Score::ETrickType(i)), 0);
        Expect("mTrickTypesInCompletedSequence", s.mTrickTypesInCompletedSequence.Get(Vyk::Score::ETrickType(i)), 0);
    }
    F(mScoring2, mFinishedSequencePatternMatches.DidMatch, false);
    F(mScoring2, mCurrentSequencePatternMatches.DidMatch, false);
    F(mScoring2, mAirFinishedData.mInAirFrames, 0);
    F(mScoring2, mAirFinishedData.mTrickCount, 0u);
    F(mScoring2, mAirFinishedData.mJustLanded, false);
    F(mScoring2, mAirFinishedData.mInitialTrick.mScore, 0.0f);
    F(mScoring2, mAirFinishedData.mInitialTrick.mTrickScoringSettings.IsValid(), false);
    for (int i = 0; i < Vyk::Score::HoM::BoneSetScoringOutData::kNumBones; ++i) {
        Expect("mHoM_BoneData", s.mHoM_BoneData.mBones[i].mDamageLevel, Vyk::Score::HoM::eDamageLevel_Invalid);
        Expect("mHoM_IncrementingBoneData", s.mHoM_IncrementingBoneData.mBones[i].mDamageLevel,
               Vyk::Score::HoM::eDamageLevel_Invalid);
    }
    for (bool b : {s.mLineTimerFinished, s.mMomentumMeterFinished, s.mSequenceCompleted, s.mSequenceBegun,
                   s.mInSequence, s.mJustWipedOut, s.mJustFinishedGrind, s.mJustFinishedManual,
                   s.mJustFinishedPowerslide, s.mIsInState_Grinding, s.mIsInState_Ground, s.mIsInState_Air,
                   s.mIsInState_Other, s.mWipeoutInterruptedTrick, s.mJustTookOff, s.mAirFinished, s.mAirGrabOccured,
                   s.mJustReactivatedScoring, s.mJustStartedLineTimer, s.mHasBeenReset, s.mIsOverVehicle,
                   s.mIsOverPedestrian, s.mHoM_BailCompleted})
        Expect("mScoring2 flag", b, false);

    F(mFiltered, mFilteredPhysicsState, FILTERED_PHYSICS_STATE_INVALID);
    F(mFiltered, mSkatingGrindName, kNoGrindName);
    F(mFiltered, mSkatingGrindName_Scoring, kNoGrindName);
    F(mFiltered, mGrindScorableID, eScorableID_INVALID);
    F(mFiltered, mGrindType, GRIND_TYPE_NONE);
    F(mFiltered, mGrindCrouch, 0.0f);
    F(mFiltered, mLastGrindDist, -1.0f);
    F(mFiltered, mGrindPathedGuid, kAllOnes);
    F(mFiltered, mGrindLocalGuid, kAllOnes);
    F(mFiltered, mIsGrinding, false);
    F(mFiltered, mIsGrindOnFront, false);

    F(mOffBoard, mAnimObjMov, 0.0f);
    F(mOffBoard, mAnimCrouch, 0.0f);
    F(mOffBoard, mTimeToLand, 0.0f);
    F(mOffBoard, mGrabObjectID, 0u);
    F(mOffBoard, mIsGrabbingObject, false);
}

#undef F

template <typename Section> void Dirty(Section* section) {
    static_assert(std::is_trivially_copyable_v<Section>);
    std::memset(static_cast<void*>(section), 0xA5, sizeof(Section));
}

void DirtyAll(PhysOut& o) {
    Dirty(o.mSkateboardReckoning);
    Dirty(o.mSkateboardMotion);
    Dirty(o.mAir);
    Dirty(o.mPhysics);
    Dirty(o.mGrinds);
    Dirty(o.mSkeleton);
    Dirty(o.mCollision);
    Dirty(o.mState);
    Dirty(o.mGround);
    Dirty(o.mSystemReckoning);
    Dirty(o.mAudio);
    Dirty(o.mCamera);
    Dirty(o.mTrick);
    Dirty(o.mIntents);
    Dirty(o.mAnimation);
    Dirty(o.mScoring2);
    Dirty(o.mFiltered);
    Dirty(o.mOffBoard);
}

TEST(PhysOutTest, EveryFieldHoldsItsResetValueAfterConstruction) {
    PhysOut o;
    ExpectResetValues(o);
    for (const tWheelLanding* landing : {&o.mAudio->mWheelLanding, &o.mAudio->mPrevWheelLanding}) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(landing->mImpactStrength[i], 0.0f);
            EXPECT_FALSE(landing->mLanded[i]);
        }
    }
    for (eSkeletonDamageLevel level : o.mCollision->mSkeletonCollisionInfo.mDamageLevel)
        EXPECT_EQ(level, eDAMAGELEVEL_FINE);
}

TEST(PhysOutTest, ResetRestoresEveryDirtiedFieldButKeepsLandingsAndDamage) {
    PhysOut o;
    DirtyAll(o);
    for (int i = 0; i < 4; ++i) {
        o.mAudio->mWheelLanding.mImpactStrength[i] = 0.25f * float(i + 1);
        o.mAudio->mWheelLanding.mLanded[i] = (i % 2) == 0;
        o.mAudio->mPrevWheelLanding.mImpactStrength[i] = 3.0f;
        o.mAudio->mPrevWheelLanding.mLanded[i] = true;
    }
    for (int i = 0; i < SkeletonCollisionInfo::kNumBones; ++i)
        o.mCollision->mSkeletonCollisionInfo.mDamageLevel[i] = eSkeletonDamageLevel(i % 4);
    o.Reset();
    ExpectResetValues(o);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.mAudio->mWheelLanding.mImpactStrength[i], 0.25f * float(i + 1));
        EXPECT_EQ(o.mAudio->mWheelLanding.mLanded[i], (i % 2) == 0);
        EXPECT_EQ(o.mAudio->mPrevWheelLanding.mImpactStrength[i], 3.0f);
        EXPECT_TRUE(o.mAudio->mPrevWheelLanding.mLanded[i]);
    }
    for (int i = 0; i < SkeletonCollisionInfo::kNumBones; ++i)
        EXPECT_EQ(o.mCollision->mSkeletonCollisionInfo.mDamageLevel[i], eSkeletonDamageLevel(i % 4)) << i;
}

TEST(PhysOutTest, ValueNotWrittenAgainReadsAsItsResetValue) {
    PhysOut o;
    o.mGrinds->mDidJump = true;
    o.mGrinds->mGrindType = GRIND_TYPE_5_O;
    o.Reset();
    EXPECT_FALSE(o.mGrinds->mDidJump);
    EXPECT_EQ(o.mGrinds->mGrindType, GRIND_TYPE_NONE);
}

TEST(PhysOutTest, AssigningAListCopiesAllFourSlots) {
    PhysOut o;
    ScorableList list;
    for (int i = 0; i < kScorableListCapacity; ++i) list.Add(Vyk::Score::Scorable());
    for (int i = 0; i < kScorableListCapacity; ++i) list[i].mScore = float(10 + i);
    list.Clear();
    list.Add(Vyk::Score::Scorable());
    list[0].mScore = 1.0f;
    o.mScoring2->SetTricksEnded(list);
    const ScorableList& ended = o.mScoring2->mTricksEnded;
    EXPECT_EQ(ended.Size(), 1);
    EXPECT_EQ(ended[0].mScore, 1.0f);
    for (int i = 1; i < kScorableListCapacity; ++i) EXPECT_EQ(ended[i].mScore, float(10 + i)) << i;
}

// Hands out real, aligned blocks and remembers what was asked.
class RecordingAllocator final : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int, unsigned int align, unsigned int) override {
        names.push_back(name);
        aligns.push_back(align);
        void* block = ::operator new(size, std::align_val_t(16));
        live.push_back(block);
        return block;
    }
    void Free(void* block, size_t) override {
        ++frees;
        live.erase(std::find(live.begin(), live.end(), block));
        ::operator delete(block, std::align_val_t(16));
    }
    std::vector<std::string> names;
    std::vector<unsigned int> aligns;
    std::vector<void*> live;
    int frees = 0;
};

TEST(PhysOutTest, MakesEighteenTaggedSectionsAndGivesThemBack) {
    RecordingAllocator allocator;
    {
        PhysOut o(allocator);
        const std::vector<std::string> expected = {
            "PhysOut_SkateboardReckoning", "PhysOut_SkateboardMotion", "PhysOut_Air",      "PhysOut_Physics",
            "PhysOut_Grinds",              "PhysOut_Skeleton",         "PhysOut_Collision", "PhysOut_State",
            "PhysOut_Ground",              "PhysOut_SystemReckoning",  "PhysOut_Audio",    "PhysOut_Camera",
            "PhysOut_Trick",               "PhysOut_Intents",          "PhysOut_Animation", "PhysOut_Scoring2",
            "PhysOut_Filtered",            "PhysOut_OffBoard"};
        EXPECT_EQ(allocator.names, expected);
        for (unsigned int align : allocator.aligns) EXPECT_GE(align, 16u);
        o.Reset();
        EXPECT_EQ(allocator.names.size(), 18u) << "a reset allocates nothing";
        ExpectResetValues(o);
    }
    EXPECT_EQ(allocator.frees, 18);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(PhysOutTest, DefaultRecordComesFromThePhysicsCategory) {
    PhysOut o;
    dizov::XAllocator* allocator = dizov::XAllocator::Instance();
    EXPECT_GE(allocator->GetBlockSize(o.mScoring2), sizeof(PhysOut_Scoring2));
    EXPECT_GE(allocator->GetBlockSize(o.mOffBoard), sizeof(PhysOut_OffBoard));
}

}  // namespace
