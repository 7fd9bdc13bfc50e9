#pragma once
// A skater's physics output record: what the skater physics knows at the end of a step, in
// eighteen sections that the conditioners, trick scoring, sound, cameras and the game's other
// readers use. The whole record is reset at the start of every step, so a field no writer touched
// holds its reset value; only the audio section's wheel landings and the per-bone damage levels
// carry over.

#include <cfloat>
#include <cstdint>
#include <type_traits>

#include "physdata/GrindRecords.h"
#include "physdata/Trajectory.h"
#include "physout/PhysOutTypes.h"
#include "phystypes/AnimOutTrickData.h"
#include "phystypes/GrabSpline.h"
#include "phystypes/PhysicsStates.h"
#include "scaffold/Histogram.h"
#include "scaffold/Quicklist.h"
#include "vykscore/ScoringRecords.h"
#include "vykscore/TrickPattern.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk {
class SyncLog;
}
namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::Physics {

using Vec3 = zt::math::fpu::Vector3Template<float>;
using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
inline constexpr int kScorableListCapacity = 4;
using ScorableList = Vyk::Quicklist<Vyk::Score::Scorable, kScorableListCapacity>;
using ScorableHistogram = Vyk::Histogram<Vyk::Score::EScorableID, Vyk::Score::eScorableID_NUM>;
using TrickTypeHistogram = Vyk::Histogram<Vyk::Score::ETrickType, Vyk::Score::eTrickTypeMax>;
inline constexpr uint64_t kNoSplineGuid = ~0ull;

inline Affine IdentityAffine() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

struct PhysOut_SkateboardReckoning {
    void SetResetValues() { *this = PhysOut_SkateboardReckoning{}; }
    void Reset() { SetResetValues(); }

    Affine mTransform = IdentityAffine();  // board body transform
    Affine mEffectiveTransform = IdentityAffine();
    Vec3 mDeckNoseDir{1.0f, 0.0f, 0.0f};
    Vec3 mDeckPosition{0.0f, 0.0f, 0.0f};
    Vec3 mVelDirection{0.0f, 0.0f, 0.0f};
    Vec3 mSkaterLookDirection{0.0f, 0.0f, 0.0f};
    float mDeckToWheelBase = 0.0f;
    float mContactErrorDist = 0.0f;
    Vec3 mWheelPos[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    bool mIsTransformFlipped = false;  // the effective transform is flipped against the body's
};

#define CORVALO_ZERO4 {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}

struct PhysOut_SkateboardMotion {
    void SetResetValues() { *this = PhysOut_SkateboardMotion{}; }
    void Reset() { SetResetValues(); }

    Affine mTeleportTransform = IdentityAffine();
    Vec3 mDeckAngularVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mDeckVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mSkateboardSurfaceVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mDeckAcceleration{0.0f, 0.0f, 0.0f};
    Vec3 mEmpericalDeckAcceleration{0.0f, 0.0f, 0.0f};  // from successive velocities
    Vec3 mEmpericalDeckVelocity{0.0f, 0.0f, 0.0f};      // from successive positions
    float mDeckSpeed = 0.0f;
    float mSkateboardSurfaceSpeed = 0.0f;  // along the surface ridden
    float mSkateboardZSpeed = 0.0f;
    float mSkateboardSurfaceVelAngle = 0.0f;
    float mSpeedWobbleEffect = 0.0f;
    float mSpeedWobbleTilt = 0.0f;
    float mDeckTilt = 0.0f;
    float mPumpPotential = 0.0f;
    float mHeadingAdjustFactor = 0.0f;
    float mAnimPushSpeed = 0.0f;
    float mWheelHardness = 1.0f;
    Vec3 mWheelLinearVelocity[4] = CORVALO_ZERO4;
    bool mDidTeleport = false;
    bool mSkateboardFlipped = false;
    bool mIsPushAccelerating = false;
    bool mIsPhysicallyPushing = false;
    bool mIsAtPushableSpeed = false;
};

struct PhysOut_Air {
    static constexpr int kHeightOfCOMCount = 25;

    void SetResetValues() { *this = PhysOut_Air{}; }
    void Reset() { SetResetValues(); }

    Vec3 mTrajApex{0.0f, 0.0f, 0.0f};
    Vec3 mTrajCollPosition{0.0f, 0.0f, 0.0f};
    Vec3 mTrajCollNormal{0.0f, 0.0f, 0.0f};
    Vec3 mTrajStartPosition{0.0f, 0.0f, 0.0f};
    Vec3 mTrajCurrentPos{0.0f, 0.0f, 0.0f};
    Vec3 mTrajTargetHeading{0.0f, 0.0f, 0.0f};
    Vec3 mTrajectoryOffset{0.0f, 0.0f, 0.0f};
    Vec3 mJumpDV{0.0f, 0.0f, 0.0f};
    Vec3 mStateIntendedJumpVel{0.0f, 0.0f, 0.0f};
    Vec3 mLandingNormal{0.0f, 1.0f, 0.0f};
    float mTimeInKnownAir = 0.0f;
    float mTrajTotalTime = 0.0f;      // seconds of the whole predicted trajectory
    float mTrajCollisionTime = 0.0f;  // seconds to the predicted landing
    float mTrajCollisionSpeed = 0.0f;
    float mTimeSinceWheelsTouching = 0.0f;
    float mTotalTimeToApex = 0.0f;
    float mJumpHeight = 0.0f;
    float mBodySpinSpeed = 0.0f;
    int32_t mTrajIndex = 0;
    tTrajectory mTrajectoryStruct;
    float mHeightOfCOM[kHeightOfCOMCount] = {};
    bool mIsAtApex = false;
    bool mIsTrajValid = false;
    bool mIsSkateboardAirborne = false;
    bool mIsPreparingToJump = false;
    bool mIsStartingToJump = false;
    bool mIsFlipping = false;  // the body flips
    bool mStateTriggeredJump = false;
    bool mIsTargetingGrind = false;  // the predicted landing is a grind
    bool mIsTargetingWallRide = false;
    bool mIsFrontFlipping = false;  // forwards
};

struct PhysOut_Physics {
    void SetResetValues() { *this = PhysOut_Physics{}; }

    float mTimestep = 1.0f / 60.0f;  // seconds of the step just simulated
    Vec3 mWipeoutImpulse{0.0f, 0.0f, 0.0f};
    bool mIsImpulseForWipeout = false;  // mWipeoutImpulse is pending
};

struct PhysOut_Grinds {
    void SetResetValues() { *this = PhysOut_Grinds{}; }
    void Reset() { SetResetValues(); }

    Vec3 mGrindPrimitiveDir{1.0f, 0.0f, 0.0f};
    Vec3 mGrindPosition{0.0f, 0.0f, 0.0f};
    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
    Vec3 mGrindSkew{0.0f, 1.0f, 0.0f};
    Vec3 mPrimitiveStartPos{0.0f, 0.0f, 0.0f};
    Vec3 mPrimitiveEndPos{0.0f, 0.0f, 0.0f};
    Vec3 mCamTargetRoot{0.0f, 0.0f, 0.0f};  // smoothed across grind jumps, for the cameras
    Vec3 mLedgeHighDir{0.0f, 0.0f, 0.0f};
    float mGrindImpactSpeed = 0.0f;
    float mGrindCrouch = 0.0f;
    eGrindType mGrindType = GRIND_TYPE_NONE;
    eGrindSubstate mGrindSubstate = GRIND_SUBSTATE_INVALID;
    eSkatingGrindType mSkatingGrindType = INVALID;
    eSkatingGrindType mSkatingGrindType_Scoring = INVALID;
    Score::EScorableID mGrindScorableID = Score::eScorableID_INVALID;
    SkatingGrindName mSkatingGrindName = NULL_SKATINGGRINDNAME;
    SkatingGrindName mSkatingGrindName_Scoring = NULL_SKATINGGRINDNAME;
    SkatingGrindName mAnimGrindName{};  // the animation system's empty name
    tAudioSurfaceType mGrindAudioSurfaceType = eAudioSurfaceType_Undefined;
    uint64_t mGrindPathedGuid = kNoSplineGuid;
    uint64_t mGrindLocalGuid = kNoSplineGuid;
    GrindChromosome mVolatileChromosome;
    GrindChromosome mGrindChromosome;
    GrindChromosome mGrindChromosome_Scoring;
    bool mIsGrinding = false;
    bool mIsLeavingGrind = false;
    bool mIsGrindOnFront = false;
    bool mIsGrindFacingForwards = false;
    bool mIsGrindingLedge = false;
    bool mIsGrindingCurb = false;
    bool mDidJump = false;
    bool mHangPrimitiveExists = false;
};

struct PhysOut_Skeleton {
    void SetResetValues() { *this = PhysOut_Skeleton{}; }
    void Reset() { SetResetValues(); }

    Vec3 mEffectiveAnimZ{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonHeadLook{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonHeadPos{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonHipsLook{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonHipsPos{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootLeftPos{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootRightPos{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonHipsVel{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootLVelDeckSpace{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootRVelDeckSpace{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootRightLook{1.0f, 0.0f, 0.0f};
    Vec3 mSkeletonFootLeftLook{1.0f, 0.0f, 0.0f};
    Vec3 mSkeletonTorsoAngularVel{0.0f, 0.0f, 0.0f};
    Vec3 mSkeletonTorsoAngularVelDelta{0.0f, 0.0f, 0.0f};
    Affine mSkeletonRootMatrix = IdentityAffine();
    float mSkeletonLean = 0.0f;
    float mSkeletonTwist = 0.0f;
    float mShoulderTwist = 0.0f;
    float mSkeletonTimeToLand = 0.0f;
    float mPumpingCompression = 0.0f;
    float mAbsorptionCompression = 0.0f;
    float mGroundNormalCompression = 0.0f;
    float mFeetIKCompression = 0.0f;
    float mGroundNormalMinCrouch = 0.0f;
    float mDeckAngleCompression = 0.0f;
    float mSkeletonDeckYaw = 0.0f;
    float mSkeletonDeckPitch = 0.0f;
    float mTimeInWipeoutOver = 0.0f;
    bool mAbortPush = false;
    bool mSkateboardDontPush = false;
    bool mTellAnimDontPushOrBrake = false;
    bool mIsWipeoutOver = false;
    bool mIsLeftFootOnDeck = false;
    bool mIsRightFootOnDeck = false;
    bool mIsGrabbingLeft = false;
    bool mIsGrabbingRight = false;
};

struct PhysOut_Collision {
    // Field by field, so that the per-bone damage levels survive.
    void SetResetValues() {
        SkeletonCollisionInfo kept = mSkeletonCollisionInfo;
        *this = PhysOut_Collision{};
        mSkeletonCollisionInfo = kept;
        mSkeletonCollisionInfo.Reset();
    }

    int32_t mNumWheelsInContact = 0;  // 0 to 4
    tAudioSurfaceType mFrontTruckAudioSurfaceType = eAudioSurfaceType_Undefined;
    tAudioSurfaceType mBackTruckAudioSurfaceType = eAudioSurfaceType_Undefined;
    tAudioSurfaceType mDeckAudioSurfaceType = eAudioSurfaceType_Undefined;
    tPhysicsSurfaceType mPhysicsSurfaceType = ePhysicsSurfaceType_Undefined;
    float mDeckSlideSpeed = 0.0f;
    float mDeckContactForce = 0.0f;
    Vec3 mAverageGroundNormal{0.0f, 1.0f, 0.0f};
    SkeletonCollisionInfo mSkeletonCollisionInfo;
    bool mIsWheelInContact[4] = {};
    Vec3 mWheelContactPos[4] = CORVALO_ZERO4;
    Vec3 mWheelContactNormal[4] = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    tAudioSurfaceType mWheelAudioSurfaceType[4] = {};
    tSurfacePatternType mWheelSurfacePattern[4] = {};
    bool mIsATruckInContact = false;
    bool mIsFrontTruckInContact = false;
    bool mIsBackTruckInContact = false;
    bool mIsDeckInContact = false;
    bool mIsAnythingInContact = false;
    bool mIsSkeletonInContact = false;
};

struct PhysOut_State {
    void SetResetValues() { *this = PhysOut_State{}; }

    int32_t mUpdateCount = 0;
    int32_t mStateUpdateCount = 0;
    // The reset puts 0, no valid state, in both; the controller writes the real state that step.
    ePhysicsState mTeleportExitState = PHYSICS_STATE_INVALID;
    ePhysicsCategory mPhysicsStateCategory = PHYSICS_CATEGORY_INVALID;
    ePhysicsState mPhysicsState = PHYSICS_STATE_INVALID;
    int32_t mFramesSinceReset = 0;
    GrabSplineDescriptor mGrabSplineDesc;
    bool mIsFootBraking = false;
    bool mIsManualBraking = false;
    bool mIsPhysicallyPushing = false;
    bool mIsGenerallyPushing = false;
    bool mIsGenerallyBraking = false;
    bool mIsWipingOut = false;
    bool mIsManual = false;
    bool mIsTeleportFinished = false;
    bool mHasJustTeleported = false;
    bool mPhysStateWantsWipeout = false;
    bool mPhysicsDebugSystemOn = false;
    bool mPhysicsRequestsWipeout = false;
    bool mIsReverting = false;
    bool mIsDebugRenderPlayer = false;
    bool mPhysicsRequestedTeleport = false;  // back to a safe place
    bool mRevertExitedNormally = false;
    bool mCollideWithWorldOnly = false;
    bool mCanLeaveWipeout = false;
    bool mApplyPinningOptimizations = false;
};

struct PhysOut_Ground {
    void SetResetValues() { *this = PhysOut_Ground{}; }

    Affine mGroundTransform = IdentityAffine();
    Vec3 mDynamicUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mGroundUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mLastValidGroundUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mLastGroundPos{0.0f, 0.0f, 0.0f};
    Vec3 mAntiFlipTorque{0.0f, 0.0f, 0.0f};
    float mTurn = 0.0f;
    float mPumpingAcceleration = 0.0f;
    float mGroundForce = 0.0f;
    bool mWallRideExit = false;
    bool mAntiFlipNudgePresent = false;
    bool mIsPinning = false;
};

struct PhysOut_SystemReckoning {
    void SetResetValues() { *this = PhysOut_SystemReckoning{}; }

    Vec3 mDampedCentreOfMassVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mCentreOfMassVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mBallSpringOffset{0.0f, 0.0f, 0.0f};
    Vec3 mCentreOfMass{0.0f, 0.0f, 0.0f};
    Vec3 mUpVector{0.0f, 1.0f, 0.0f};
    Vec3 mHeadingVector{0.0f, 0.0f, 1.0f};
    Vec3 mFootSideOfDeck{1.0f, 0.0f, 0.0f};
    float mTargetLeanAngle = 0.0f;
};

struct PhysOut_Audio {
    PhysOut_Audio() {
        mWheelLanding.Init();
        mPrevWheelLanding.Init();
    }
    // The wheel landings carry the previous step's landings for the audio conditioner.
    void SetResetValues() {
        const tWheelLanding landing = mWheelLanding;
        const tWheelLanding previous = mPrevWheelLanding;
        *this = PhysOut_Audio{};
        mWheelLanding = landing;
        mPrevWheelLanding = previous;
    }

    Vec3 mDeckLocalXYZAngularSpeed{0.0f, 0.0f, 0.0f};
    float mWheelSlide = 0.0f;    // 0 to 1
    float mJumpFraction = 0.0f;  // 0 to 1
    eGrindType mGrindType = GRIND_TYPE_NONE;
    float mGrindImpactSpeed = 0.0f;
    float mAveragedDeckContactForce = 0.0f;  // largest of the last four steps
    tAudioSurfaceType mGrindAudioSurfaceType = eAudioSurfaceType_Undefined;
    tWheelLanding mWheelLanding;
    tWheelLanding mPrevWheelLanding;
    SkeletonCollisionInfoAudio mAveragedSkeletonCollisionInfo;
    bool mIsGrinding = false;
    bool mJustWipedOut = false;
    bool mJustRespawned = false;
};

struct PhysOut_Camera {
    void SetResetValues() { *this = PhysOut_Camera{}; }

    Affine mCameraMatrix = IdentityAffine();
    Vec3 mPhysicsDebugSystemFocusPos{0.0f, 0.0f, 0.0f};
    Vec3 mPhysicsDebugSystemFocusVel{0.0f, 0.0f, 0.0f};
    Vec3 mPhysicsDebugSystemFocusFront{0.0f, 0.0f, 1.0f};
};

struct PhysOut_Trick {
    void SetResetValues() { *this = PhysOut_Trick{}; }
    void Reset() { SetResetValues(); }

    Util::FastString<36> mCurrentTrickName = AnimOutTrickData::kInvalidTrick;
    Util::FastString<36> mCompletedTrickName = AnimOutTrickData::kInvalidTrick;
    AnimOutTrickData mCurrentAnimData;
    bool mHasCompletedTrick = false;
};

struct PhysOut_Intents {
    void SetResetValues() { *this = PhysOut_Intents{}; }

    bool mIsPushing = false;
    bool mIsPlayerProvidingInput = false;
    bool mIsNewAutoPump = false;
    bool mIsKickturning = false;
    bool mIsAnticipating = false;
    bool mIsGenerallyDoingCoffin = false;
    bool mIsGenerallyGrabbing = false;
    bool mHasWorldGrabIntent = false;
};

struct PhysOut_Animation {
    void SetResetValues() { *this = PhysOut_Animation{}; }

    Vec3 mAnimTilt{0.0f, 0.0f, 0.0f};
    Vec3 mLastAnimTilt{0.0f, 0.0f, 0.0f};
    float mAnimationTurn = 0.0f;          // -1 to 1
    float mAnimationTargetLean = 0.0f;    // -1 to 1
    float mAnimationInputLean = 0.0f;
    float mAnimationLeanQuickness = 0.0f;  // 0 to 1
    float mAnimationLeanDirection = 0.0f;  // -1 to 1
    float mAnimationHolding = 0.0f;        // 0 to 1
    float mInputTurn = 0.0f;
    float mInputKickturn = 0.0f;
    float mCentreOfMassToDeck = 0.0f;
    float mPumpingStrength = 0.0f;
    float mSketchyness = 0.0f;
    float mSketchynessSideSpeed = 0.0f;  // sideways speed at the landing
    float mSketchynessCosine = 0.0f;
    float mSketchynessAnimScalar = 0.0f;
    eSketchyAnimResult mSketchynessAnimResult = SKETCHY_ANIM_STRAIGHT;
    eGrindType mPerceivedGrindType = GRIND_TYPE_NONE;
    Vec3 mDeckGroundAcceleration{0.0f, 0.0f, 0.0f};
    float mTimeSinceLastInput = 0.0f;
    float mSkitchCrouch = 0.0f;
    float mSkitchHandSpeed = 0.0f;
    eSkitchGripHand mSkitchGripHand = SKITCH_GRIP_NONE;
    float mWipeoutEstimatedTimeToLand = FLT_MAX;
    bool mIsPerceivedGrindOnFront = false;
    bool mShouldAnimPerceiveGrinding = false;
    bool mIsRidingFakie = false;
    bool mIsRidingSwitch = false;
    bool mIsRegularStance = false;
    bool mIsGenerallyPushing = false;
    bool mPushMongo = false;
    bool mPushRegular = false;
    bool mIsNoInput = false;
    bool mShouldDisallowTricksDueToStairs = false;
    bool mJustAnalyzedSketchyness = false;
};

// What trick scoring reports each step (whole points unless said otherwise).
struct PhysOut_Scoring2 {
    void SetResetValues() { *this = PhysOut_Scoring2{}; }

    void SetTricksBegun(const ScorableList& list) { mTricksBegun = list; }
    void SetTricksEnded(const ScorableList& list) { mTricksEnded = list; }
    void SetActiveTricks(const ScorableList& list) { mActiveTricks = list; }
    void SetFinishedSequenceScorables(const ScorableList& list) { mFinishedSequenceScorables = list; }

    int32_t mLineScore = 0;
    int32_t mSessionScore = 0;
    int32_t mSequenceScore = 0;
    int32_t mTrickScore = 0;
    int32_t mWipedoutTrickScore = 0;  // lost with a trick a wipeout interrupted
    int32_t mHUDSequenceScore = 0;
    int32_t mPreMultipliedHUDSequenceScore = 0;
    float mLineTimerSeconds = 0.0f;
    int32_t mLineTimerPoints = 0;
    float mMomentumMeterSeconds = 0.0f;
    int32_t mMomentumMeterPoints = 0;
    float mMomentumMeterMultiplier = 1.0f;
    float mCurrentGrindLength = 0.0f;
    float mFinishedGrindLength = 0.0f;
    int32_t mInAirFrames = 0;
    float mManualLength = 0.0f;
    float mPowerslideLength = 0.0f;
    float mFinishedManualLength = 0.0f;
    float mFinishedPowerslideLength = 0.0f;
    uint32_t mFinishedSequenceTrickCount = 0;
    uint32_t mFinishedSequenceTappedTrickCount = 0;
    uint32_t mFinishedSequenceStoredTrickCount = 0;
    uint32_t mFinishedSequenceStartVisualGameTick = 0;
    uint32_t mFinishedSequenceStartSimGameTick = 0;
    uint32_t mFinishedSequenceReplayStartFrameNumber = 0;
    uint32_t mFinishedSequenceScore = 0;
    uint32_t mCurrentSequenceTrickCount = 0;
    uint32_t mCurrentSequenceStoredTrickCount = 0;
    uint32_t mLiveCappedSequenceTrickCount = 0;
    uint32_t mHoM_Score = 0;
    uint32_t mHoM_IncrementingScore = 0;  // the running bail score
    float mHoM_MaxAirDrop = 0.0f;
    float mHoM_MaxAirTimeInSeconds = 0.0f;
    float mHoM_WipeoutDurationInSeconds = 0.0f;
    float mHoM_WipeoutSpeed = 0.0f;
    float mAirHorizontalDistance = 0.0f;
    float mAirHorizontalDistancePoints = 0.0f;
    float mAirHeightToPeak = 0.0f;
    float mAirHeightToPeakPoints = 0.0f;
    float mAirTotalHeightGain = 0.0f;  // negative for a drop
    float mAirTotalHeightGainPoints = 0.0f;
    float mAirPlayerSpinPoints = 0.0f;
    float mAirPlayerFlipPoints = 0.0f;
    float mAirGrabTime = 0.0f;
    int32_t mAirPlayerSpin180Count = 0;
    float mAirPlayerSpinRawAngleInDegrees = 0.0f;
    int32_t mAirPlayerNumFlips = 0;
    int32_t mBankedPointChangeThisFrame = 0;
    int32_t mAudioBankedPointChange = 0;
    float mDistanceTravelledThisFrame = 0.0f;
    Score::EScorableID mAirFirstScorableID = Score::eScorableID_INVALID;
    Score::EScorableID mRawScorableID = Score::eScorableID_INVALID;
    Score::EScorableID mRawScorableStarted = Score::eScorableID_INVALID;
    Score::EScorableID mRawScorableEnded = Score::eScorableID_INVALID;
    Score::EScorableID mRawStartedRevert = Score::eScorableID_INVALID;
    Score::EScorableID mRawFinishedRevert = Score::eScorableID_INVALID;
    Score::EScorableID mRawStartedManual = Score::eScorableID_INVALID;
    Score::EScorableID mRawFinishedManual = Score::eScorableID_INVALID;
    Score::EScorableID mRawStartedPowerslide = Score::eScorableID_INVALID;
    Score::EScorableID mRawFinishedPowerslide = Score::eScorableID_INVALID;
    uint64_t mJustFinishedGrindPathedGuid = ~0ull;  // spline ids of the grind that just ended
    uint64_t mJustFinishedGrindLocalGuid = ~0ull;
    ScorableList mTricksBegun;
    ScorableList mTricksEnded;
    ScorableList mActiveTricks;
    ScorableHistogram mTricksInCurrentSequence;
    TrickTypeHistogram mTrickTypesInCurrentSequence;
    ScorableHistogram mTricksInCompletedSequence;
    TrickTypeHistogram mTrickTypesInCompletedSequence;
    Score::TrickPatternMatcherGroupMatchResults mFinishedSequencePatternMatches;
    Score::TrickPatternMatcherGroupMatchResults mCurrentSequencePatternMatches;
    ScorableList mFinishedSequenceScorables;
    Score::AirPeriodData mAirFinishedData;
    Score::HoM::BoneSetScoringOutData mHoM_BoneData;
    Score::HoM::BoneSetScoringOutData mHoM_IncrementingBoneData;
    bool mLineTimerFinished = false;
    bool mMomentumMeterFinished = false;
    bool mSequenceCompleted = false;
    bool mSequenceBegun = false;
    bool mInSequence = false;
    bool mJustWipedOut = false;
    bool mJustFinishedGrind = false;
    bool mJustFinishedManual = false;
    bool mJustFinishedPowerslide = false;
    bool mIsInState_Grinding = false;
    bool mIsInState_Ground = false;
    bool mIsInState_Air = false;
    bool mIsInState_Other = false;
    bool mWipeoutInterruptedTrick = false;
    bool mJustTookOff = false;
    bool mAirFinished = false;  // mAirFinishedData is new
    bool mAirGrabOccured = false;
    bool mJustReactivatedScoring = false;
    bool mJustStartedLineTimer = false;
    bool mHasBeenReset = false;
    bool mIsOverVehicle = false;
    bool mIsOverPedestrian = false;
    bool mHoM_BailCompleted = false;
};

struct PhysOut_Filtered {
    void SetResetValues() { *this = PhysOut_Filtered{}; }

    eFilteredPhysicsState mFilteredPhysicsState = FILTERED_PHYSICS_STATE_INVALID;
    SkatingGrindName mSkatingGrindName = NULL_SKATINGGRINDNAME;
    SkatingGrindName mSkatingGrindName_Scoring = NULL_SKATINGGRINDNAME;
    Score::EScorableID mGrindScorableID = Score::eScorableID_INVALID;
    eGrindType mGrindType = GRIND_TYPE_NONE;
    float mGrindCrouch = 0.0f;
    float mLastGrindDist = -1.0f;
    uint64_t mGrindPathedGuid = kNoSplineGuid;
    uint64_t mGrindLocalGuid = kNoSplineGuid;
    bool mIsGrinding = false;
    bool mIsGrindOnFront = false;
};

struct PhysOut_OffBoard {
    void SetResetValues() { *this = PhysOut_OffBoard{}; }

    float mAnimObjMov = 0.0f;
    float mAnimCrouch = 0.0f;
    float mTimeToLand = 0.0f;
    uint32_t mGrabObjectID = 0;
    bool mIsGrabbingObject = false;
};

#undef CORVALO_ZERO4

// Owns one of each section, each allocated on its own in the physics memory category under its
// class name; running out of memory there is fatal.
class PhysOut {
    // Comes first so that it is bound before the sections are made; they go back to it.
    Qe::Allocator::ICoreAllocator& mAllocator;

public:
    PhysOut();  // every section in its reset state, from the physics memory category
    explicit PhysOut(Qe::Allocator::ICoreAllocator& allocator);  // from that allocator instead
    ~PhysOut();
    PhysOut(const PhysOut&) = delete;
    PhysOut& operator=(const PhysOut&) = delete;

    void Reset();  // every section, in pointer order
    void GetSyncLog(SyncLog& log) const;  // the record is not part of the determinism log

    PhysOut_SkateboardReckoning* mSkateboardReckoning = nullptr;
    PhysOut_SkateboardMotion* mSkateboardMotion = nullptr;
    PhysOut_Air* mAir = nullptr;
    PhysOut_Physics* mPhysics = nullptr;
    PhysOut_Grinds* mGrinds = nullptr;
    PhysOut_Skeleton* mSkeleton = nullptr;
    PhysOut_Collision* mCollision = nullptr;
    PhysOut_State* mState = nullptr;
    PhysOut_Ground* mGround = nullptr;
    PhysOut_SystemReckoning* mSystemReckoning = nullptr;
    PhysOut_Audio* mAudio = nullptr;
    PhysOut_Camera* mCamera = nullptr;
    PhysOut_Trick* mTrick = nullptr;
    PhysOut_Intents* mIntents = nullptr;
    PhysOut_Animation* mAnimation = nullptr;
    PhysOut_Scoring2* mScoring2 = nullptr;
    PhysOut_Filtered* mFiltered = nullptr;
    PhysOut_OffBoard* mOffBoard = nullptr;
};

// Plain host records: copied, dirtied and reset as bytes by their users.
static_assert(std::is_trivially_copyable_v<PhysOut_Collision> && std::is_trivially_copyable_v<PhysOut_Scoring2> &&
              std::is_trivially_copyable_v<PhysOut_Audio> && std::is_trivially_copyable_v<PhysOut_Air>);

}  // namespace Vyk::Physics
