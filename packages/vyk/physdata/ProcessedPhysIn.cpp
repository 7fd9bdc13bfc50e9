#include "physdata/ProcessedPhysIn.h"

#include "scaffold/SyncLog.h"

namespace Vyk::Physics {

namespace {

// A vector goes into the log as one 12-byte block of its big-endian floats.
void AddVector(SyncLog& log, const zt::math::fpu::Vector3Template<float>& v) {
    uint8_t bytes[12];
    const float parts[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        uint32_t word;
        std::memcpy(&word, &parts[i], 4);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = uint8_t(word >> (24 - 8 * b));
    }
    log.AddBytes(bytes, 12);
}

}  // namespace

ProcessedPhysIn::ProcessedPhysIn()
    : mEffectiveAnimTransform(zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()),
      mLivingWorldImpulse{{0.0f, 0.0f, 0.0f}},
      mExternalPlayerReset{zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>()},
      mMoveObjectSteer(0.0f),
      mMoveObjectMag(0.0f) {
    Reset();
}

void ProcessedPhysIn::Reset() {
    mSkateboardOrientation = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    mDeckTransform = mSkateboardOrientation;
    mEffectiveTransform = mSkateboardOrientation;
    mBodyXAxis = {1.0f, 0.0f, 0.0f};
    mBodyYAxis = {0.0f, 1.0f, 0.0f};
    mBodyZAxis = {0.0f, 0.0f, 1.0f};
    mBodyZDirection = {0.0f, 0.0f, 1.0f};
    mBodyYDirection = {0.0f, 1.0f, 0.0f};
    mVelocity = {0.0f, 0.0f, 0.0f};
    mSurfaceVelocity = {0.0f, 0.0f, 0.0f};
    mZAxisVelocity = {0.0f, 0.0f, 0.0f};
    mZAxisVelocityDir = {0.0f, 0.0f, 0.0f};
    mGroundNormal = {0.0f, 0.0f, 0.0f};
    mGroundPos = {0.0f, 0.0f, 0.0f};
    mGroundPosAllStates = {0.0f, 0.0f, 0.0f};
    mGroundVelDamped = {0.0f, 0.0f, 0.0f};
    mDynamicUpVector = {0.0f, 0.0f, 0.0f};
    mCentreOfMass = {0.0f, 0.0f, 0.0f};
    mCentreOfMassVelocity = {0.0f, 0.0f, 0.0f};
    mBallSpringOffset = {0.0f, 0.0f, 0.0f};
    mPrepareJumpVel = {0.0f, 0.0f, 0.0f};
    mDeckAngularVelocity = {0.0f, 0.0f, 0.0f};
    mCollisionHookToHips = {0.0f, 0.0f, 0.0f};
    mComToDeck = {0.0f, 0.0f, 0.0f};
    mComToDeckDelta = {0.0f, 0.0f, 0.0f};
    mEmpericalDeckAcceleration = {0.0f, 0.0f, 0.0f};
    mEmpericalDeckVelocity = {0.0f, 0.0f, 0.0f};
    mWipeoutImpulse = {0.0f, 0.0f, 0.0f};
    mAntiFlipTorque = {0.0f, 0.0f, 0.0f};
    mLastIntendedJumpVel = {0.0f, 0.0f, 0.0f};
    mUpVector = {0.0f, 1.0f, 0.0f};
    mJumpNormal = {0.0f, 1.0f, 0.0f};
    mGrindInvestigation.mIsGrindPossible = false;
    mAIPhysicsInput.Reset();
    mGrabSplineDesc.mType = eGRABBABLE_INVALID;
    mGrabSplineDesc.mObjectID = 0;
    mIsFootBraking = false;
    mIsManualBraking = false;
    mIsGenerallyBraking = false;
    mIsGenerallyPushing = false;
    mIsGenerallyPushingRightFoot = false;
    mIsPhysicallyPushing = false;
    mIsLeavingPush = false;
    mIsLeavingBrake = false;
    mStartJump = false;
    mPrepareJump = false;
    mSkateboardFlipped = false;
    mSkateboardOrientationValid = false;
    mIsWipingOut = false;
    mIsATruckInContact = false;
    mIsDeckInContact = false;
    mIsSkeletonInContact = false;
    mConsiderMultipleTrajectores = true;
    mIsNoseLifting = false;
    mIsTailLifting = false;
    mTrajectorySelectorReady = false;
    mIsGrindOnFront = false;
    mGrindJump = false;
    mFrontFlip = false;
    mBackFlip = false;
    mIsGrabbing = false;
    mWantsAirGrab = false;
    mLivingWorldImpulseActive = false;
    mExternalPlayerResetActive = false;
    mPreventManualRespawn = false;
    mIsTeleportFinished = false;
    mIsAIPathFollowing = false;
    mIsBackWheelInContact = false;
    mIsFrontWheelInContact = false;
    mIsLeftWheelInContact = false;
    mIsRightWheelInContact = false;
    mIsNoInput = false;
    mIsFlipTrick = false;
    mIsReverting = false;
    mWipeoutRecoverRequest = false;
    mControlledWipeout = false;
    mPhysicsRequestedTeleport = false;
    mIsSkeletonInCollision = false;
    mIsLocalPlayer = false;
    mAnimationDangerZone = false;
    mIsOnGround = false;
    mIsWeightForwards = false;
    mIsImpulseForWipeout = false;
    mJustTeleported = false;
    mSkateboardDontPush = false;
    mIsRightGrabbing = false;
    mIsLeftGrabbing = false;
    mIsDoingChristAir = false;
    mLateTrick = false;
    mNoDangerZone = false;
    mGrindIllegal = false;
    mGrindStartIllegal = false;
    mIsEnteringCoffin = false;
    mIsInCoffin = false;
    mIsLeavingCoffin = false;
    mIsGenerallyDoingCoffin = false;
    mExitIfInGrind = false;
    mIsPlayingLanding = false;
    mIsAntiTorqueNudgePresent = false;
    mIsBodyFlipping = false;
    mLowEnergyJumpAvoidGrinds = false;
    mApplyPinningOptimizations = false;
    mIsPinning = false;
    mGrabWorld = false;
    mIsGrabbingObject = false;
    mRidingSwitch = false;
    mOB_Jump = false;
    mOB_OnGround = true;
    mIsGenerallySkitching = false;
    mAnimLeftRightFlip = false;
    mTeleportExitState = PHYSICS_STATE_INVALID;
    mNextPhysicsState = PHYSICS_STATE_INVALID;
    mLastPhysicsState = PHYSICS_STATE_INVALID;
    mPhysicsState = PHYSICS_STATE_INVALID;
    mCurrentPhysicsState = PHYSICS_STATE_INVALID;
    mPhysicsCategory = PHYSICS_CATEGORY_INVALID;
    mFilteredPhysicsState = FILTERED_PHYSICS_STATE_INVALID;
    mGrindType = GRIND_TYPE_NONE;
    mGrindSubstate = GRIND_SUBSTATE_INVALID;
    mPhysicsSurfaceType = ePhysicsSurfaceType_Undefined;
    mSurfacePhysicsCollection = nullptr;
    mSurfacePhysicsWheelMaterial = nullptr;
    mNumWheelsInContact = 0;
    mContactBoneID = 0;
    mStateCount = 0;
    mUpdateCount = 0;
    mFramesSpinningTheSameWay = 0;
    mFramesSinceTeleport = 0;
    mGrabObjectID = 0;
    mPushObjectID = 0;
    mSkitchVehicleID = 0;
    mFramesSinceJump = 100;
    mFramesSinceJumpCorrect = 1000;
    mTimeDelta = 1.0f / 60.0f;
    mFlippedControlsScalar = 1.0f;
    mGravity = -9.8f;
    mOB_On = false;
    mAnimPushSpeed = 0.0f;
    mZSpeed = 0.0f;
    mAbsBodySpeed = 0.0f;
    mJumpStrength = 0.0f;
    mJumpAdjustX = 0.0f;
    mJumpAdjustZ = 0.0f;
    mTransitionInput = 0.0f;
    mBodySpin = 0.0f;
    mDeckSpeed = 0.0f;
    mSurfaceSpeed = 0.0f;
    mSkateboardMass = 0.0f;
    mStateTimer = 0.0f;
    mCompression = 0.0f;
    mSpin = 0.0f;
    mTurn = 0.0f;
    mOB_Turn = 0.0f;
    mRawTurn = 0.0f;
    mHardTurn = 0.0f;
    mBalance = 0.0f;
    mPush = 0.0f;
    mFootBrake = 0.0f;
    mSlide = 0.0f;
    mDeckToSurfaceVelocityAngle = 0.0f;
    mHeadingAdjustFactor = 0.0f;
    mStartRevert = 0.0f;
    mTimeSinceLastInput = 0.0f;
    mTimeOnGround = 0.0f;
    mTruckTightness = 0.0f;
    mWheelHardness = 0.0f;
    mAnimDeckZYDelta = 0.0f;
    mTrajCollisionTime = 0.0f;
    mCrouchInput = 0.0f;
    mCrouchInputDelta = 0.0f;
    mGrindTranslation = 0.0f;
    mGrindStabilityNudge = 0.0f;
    mGrindUpDown = 0.0f;
    mPhysBodySpin = 0.0f;
}

void ProcessedPhysIn::GetSyncLog(SyncLog& log) const {
    for (const Vec3* row : {&mSkateboardOrientation.xAxis, &mSkateboardOrientation.yAxis,
                            &mSkateboardOrientation.zAxis, &mSkateboardOrientation.wAxis})
        AddVector(log, *row);
    DoCRC(log, mDeckTransform);
    for (const Vec3* v : {&mBodyXAxis, &mBodyYAxis, &mBodyZAxis, &mBodyZDirection, &mBodyYDirection, &mVelocity, &mSurfaceVelocity, &mZAxisVelocity, &mGroundNormal, &mGroundPos, &mGroundVelDamped, &mDynamicUpVector, &mJumpNormal, &mCentreOfMass, &mCentreOfMassVelocity, &mBallSpringOffset, &mPrepareJumpVel, &mDeckAngularVelocity, &mCollisionHookToHips, &mComToDeck, &mComToDeckDelta})
        AddVector(log, *v);
    for (bool flag : {mIsFootBraking, mIsManualBraking, mIsGenerallyPushing, mIsPhysicallyPushing, mStartJump, mPrepareJump, mSkateboardFlipped, mSkateboardOrientationValid, mIsWipingOut, mIsATruckInContact, mIsDeckInContact, mIsSkeletonInContact, mConsiderMultipleTrajectores, mIsNoseLifting, mIsTailLifting})
        DoCRC(log, uint32_t(flag ? 1 : 0));
    DoCRC(log, mNumWheelsInContact);
    DoCRC(log, mContactBoneID);
    DoCRC(log, mStateCount);
    DoCRC(log, mUpdateCount);
    DoCRC(log, mFramesSinceJump);
    DoCRC(log, mTimeDelta);
    DoCRC(log, mAnimPushSpeed);
    DoCRC(log, mZSpeed);
    DoCRC(log, mAbsBodySpeed);
    DoCRC(log, mFlippedControlsScalar);
    DoCRC(log, mJumpStrength);
    DoCRC(log, mJumpAdjustX);
    DoCRC(log, mJumpAdjustZ);
    DoCRC(log, mTransitionInput);
    DoCRC(log, mBodySpin);
    DoCRC(log, mGravity);
    DoCRC(log, mDeckSpeed);
    DoCRC(log, mSurfaceSpeed);
    DoCRC(log, mSkateboardMass);
    DoCRC(log, mStateTimer);
    DoCRC(log, mCompression);
    DoCRC(log, mSpin);
    DoCRC(log, mTurn);
    DoCRC(log, mRawTurn);
    DoCRC(log, mHardTurn);
    DoCRC(log, mBalance);
    DoCRC(log, mPush);
    DoCRC(log, mFootBrake);
    DoCRC(log, mSlide);
}

}  // namespace Vyk::Physics
