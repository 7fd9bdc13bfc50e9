#pragma once
// The processed physics input of one skater: rebuilt every step from the animation's record and
// the previous step's output, then read by the skater's systems and states.

#include <type_traits>

#include "physdata/GrindRecords.h"
#include "physdata/InputRecords.h"
#include "phystypes/GrabSpline.h"
#include "phystypes/PhysicsStates.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace zt::physics {
struct Material;
}
namespace Attrib::Gen {
class physics_surfaces;
}

namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct ProcessedPhysIn {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    ProcessedPhysIn();
    // At the start of every step. The animation transform, the outside impulse and reset, and the
    // object-pushing inputs are left as they are: they are written fresh before anyone reads them.
    void Reset();
    void GetSyncLog(SyncLog& log) const;

    Mat mSkateboardOrientation;
    Mat mDeckTransform;
    Mat mEffectiveTransform;
    Mat mEffectiveAnimTransform;
    Vec3 mBodyXAxis, mBodyYAxis, mBodyZAxis;
    Vec3 mBodyZDirection, mBodyYDirection;
    Vec3 mVelocity;
    Vec3 mSurfaceVelocity;
    Vec3 mZAxisVelocity, mZAxisVelocityDir;
    Vec3 mGroundNormal;
    Vec3 mGroundPos, mGroundPosAllStates;
    Vec3 mGroundVelDamped;
    Vec3 mDynamicUpVector;
    Vec3 mUpVector;
    Vec3 mJumpNormal;
    Vec3 mCentreOfMass, mCentreOfMassVelocity;
    Vec3 mBallSpringOffset;
    Vec3 mPrepareJumpVel;
    Vec3 mDeckAngularVelocity;
    Vec3 mCollisionHookToHips;
    Vec3 mComToDeck, mComToDeckDelta;
    Vec3 mEmpericalDeckAcceleration, mEmpericalDeckVelocity;
    Vec3 mWipeoutImpulse;
    Vec3 mAntiFlipTorque;
    Vec3 mLastIntendedJumpVel;
    GrindInvestigation mGrindInvestigation;
    ExternalPlayerImpulse mLivingWorldImpulse;
    ExternalPlayerReset mExternalPlayerReset;
    AIPhysicsInput mAIPhysicsInput;
    GrabSplineDescriptor mGrabSplineDesc;
    bool mIsFootBraking;
    bool mIsManualBraking;
    bool mIsGenerallyBraking;
    bool mIsGenerallyPushing;
    bool mIsGenerallyPushingRightFoot;
    bool mIsPhysicallyPushing;
    bool mIsLeavingPush;
    bool mIsLeavingBrake;
    bool mStartJump;
    bool mPrepareJump;
    bool mSkateboardFlipped;
    bool mSkateboardOrientationValid;
    bool mIsWipingOut;
    bool mIsATruckInContact;
    bool mIsDeckInContact;
    bool mIsSkeletonInContact;
    bool mConsiderMultipleTrajectores;
    bool mIsNoseLifting;
    bool mIsTailLifting;
    bool mTrajectorySelectorReady;
    bool mIsGrindOnFront;
    bool mGrindJump;
    bool mFrontFlip;
    bool mBackFlip;
    bool mIsGrabbing;
    bool mWantsAirGrab;
    bool mLivingWorldImpulseActive;
    bool mExternalPlayerResetActive;
    bool mPreventManualRespawn;
    bool mIsTeleportFinished;
    bool mIsAIPathFollowing;
    bool mIsBackWheelInContact;
    bool mIsFrontWheelInContact;
    bool mIsLeftWheelInContact;
    bool mIsRightWheelInContact;
    bool mIsNoInput;
    bool mIsFlipTrick;
    bool mIsReverting;
    bool mWipeoutRecoverRequest;
    bool mControlledWipeout;
    bool mPhysicsRequestedTeleport;
    bool mIsSkeletonInCollision;
    bool mIsLocalPlayer;
    bool mAnimationDangerZone;
    bool mIsOnGround;
    bool mIsWeightForwards;
    bool mIsImpulseForWipeout;
    bool mJustTeleported;
    bool mSkateboardDontPush;
    bool mIsRightGrabbing;
    bool mIsLeftGrabbing;
    bool mIsDoingChristAir;
    bool mLateTrick;
    bool mNoDangerZone;
    bool mGrindIllegal;
    bool mGrindStartIllegal;
    bool mIsEnteringCoffin;
    bool mIsInCoffin;
    bool mIsLeavingCoffin;
    bool mIsGenerallyDoingCoffin;
    bool mExitIfInGrind;
    bool mIsPlayingLanding;
    bool mIsAntiTorqueNudgePresent;
    bool mIsBodyFlipping;
    bool mLowEnergyJumpAvoidGrinds;
    bool mApplyPinningOptimizations;
    bool mIsPinning;
    bool mGrabWorld;
    bool mIsGrabbingObject;
    bool mRidingSwitch;
    bool mOB_Jump;
    bool mOB_OnGround;
    bool mIsGenerallySkitching;
    bool mAnimLeftRightFlip;
    ePhysicsState mTeleportExitState, mNextPhysicsState, mLastPhysicsState, mPhysicsState, mCurrentPhysicsState;
    ePhysicsCategory mPhysicsCategory;
    eFilteredPhysicsState mFilteredPhysicsState;
    eGrindType mGrindType;
    eGrindSubstate mGrindSubstate;
    tPhysicsSurfaceType mPhysicsSurfaceType;
    const Attrib::Gen::physics_surfaces* mSurfacePhysicsCollection;  // owned by the surface physics
    zt::physics::Material* mSurfacePhysicsWheelMaterial;
    int32_t mNumWheelsInContact;
    int32_t mContactBoneID;
    int32_t mStateCount, mUpdateCount;
    int32_t mFramesSinceJump;
    int32_t mFramesSinceJumpCorrect;
    int32_t mFramesSpinningTheSameWay;
    int32_t mFramesSinceTeleport;
    uint32_t mGrabObjectID, mPushObjectID, mSkitchVehicleID;
    float mTimeDelta;
    float mAnimPushSpeed;
    float mZSpeed;
    float mAbsBodySpeed;
    float mFlippedControlsScalar;
    float mJumpStrength, mJumpAdjustX, mJumpAdjustZ;
    float mTransitionInput;
    float mBodySpin;
    float mGravity;
    float mDeckSpeed, mSurfaceSpeed;
    float mSkateboardMass;
    float mStateTimer;
    float mCompression;
    float mSpin, mTurn, mOB_Turn;
    bool mOB_On;
    float mRawTurn, mHardTurn, mBalance, mPush, mFootBrake, mSlide;
    float mDeckToSurfaceVelocityAngle;
    float mHeadingAdjustFactor;
    float mStartRevert;
    float mTimeSinceLastInput, mTimeOnGround;
    float mTruckTightness, mWheelHardness;
    float mAnimDeckZYDelta;
    float mTrajCollisionTime;
    float mCrouchInput, mCrouchInputDelta;
    float mMoveObjectSteer, mMoveObjectMag;
    float mGrindTranslation, mGrindStabilityNudge, mGrindUpDown;
    float mPhysBodySpin;
};

static_assert(std::is_trivially_copyable_v<ProcessedPhysIn>);

}  // namespace Vyk::Physics
