#pragma once
// A skater's physics output record: what the skater physics knows at the end of a step, in
// sections that the conditioners, trick scoring and the game's other readers use. The record is
// reset at the start of every step. The sections carry, so far, the fields trick scoring reads;
// the skater physics adds the rest of each section (and the audio, camera, intents and off-board
// sections) with its writers.

#include <cstdint>

#include "phystypes/AnimOutTrickData.h"
#include "phystypes/PhysicsStates.h"
#include "scaffold/Histogram.h"
#include "scaffold/Quicklist.h"
#include "vykscore/ScoringRecords.h"
#include "vykscore/TrickPattern.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

using Vec3 = zt::math::fpu::Vector3Template<float>;
using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
inline constexpr int kScorableListCapacity = 4;
using ScorableList = Vyk::Quicklist<Vyk::Score::Scorable, kScorableListCapacity>;
using ScorableHistogram = Vyk::Histogram<Vyk::Score::EScorableID, Vyk::Score::eScorableID_NUM>;
using TrickTypeHistogram = Vyk::Histogram<Vyk::Score::ETrickType, Vyk::Score::eTrickTypeMax>;

inline Affine IdentityAffine() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

struct PhysOut_SkateboardReckoning {
    void SetResetValues() { *this = PhysOut_SkateboardReckoning{}; }
    void Reset() { SetResetValues(); }

    Affine mTransform = IdentityAffine();  // board body transform
    Affine mEffectiveTransform = IdentityAffine();
    Vec3 mDeckPosition{0.0f, 0.0f, 0.0f};
};

struct PhysOut_SkateboardMotion {
    void SetResetValues() { *this = PhysOut_SkateboardMotion{}; }
    void Reset() { SetResetValues(); }

    float mDeckSpeed = 0.0f;
    float mSkateboardSurfaceSpeed = 0.0f;  // along the surface ridden
};

struct PhysOut_Air {
    void SetResetValues() { *this = PhysOut_Air{}; }
    void Reset() { SetResetValues(); }

    bool mIsSkateboardAirborne = false;
    bool mIsFlipping = false;       // the body flips
    bool mIsFrontFlipping = false;  // forwards
    bool mIsTargetingGrind = false;  // the predicted landing is a grind
    float mTrajCollisionTime = 0.0f;  // seconds to the predicted landing
    float mTrajTotalTime = 0.0f;      // seconds of the whole predicted trajectory
};

struct PhysOut_Physics {
    void SetResetValues() { *this = PhysOut_Physics{}; }

    float mTimestep = 1.0f / 60.0f;  // seconds of the step just simulated
};

struct PhysOut_Grinds {
    void SetResetValues() { *this = PhysOut_Grinds{}; }
    void Reset() { SetResetValues(); }

    Vec3 mGrindNormal{0.0f, 1.0f, 0.0f};
};

struct PhysOut_Skeleton {
    void SetResetValues() { *this = PhysOut_Skeleton{}; }
    void Reset() { SetResetValues(); }

    Affine mSkeletonRootMatrix = IdentityAffine();
};

// One bone's contact of this step.
struct BoneCollisionInfo {
    Vec3 mPosition{0.0f, 0.0f, 0.0f};
    Vec3 mContactNormal{0.0f, 0.0f, 0.0f};
    Vec3 mSlideVector{0.0f, 0.0f, 0.0f};
    float mAcceleration = 0.0f;
    float mContactForce = 0.0f;
    uint32_t mContactSurfaceID = 0;
    bool mHitVehicle = false;
    bool mHitPed = false;
    bool mHitSkater = false;
    bool mHitWorld = false;
};

struct SkeletonCollisionInfo {
    static constexpr int kNumBones = 24;
    BoneCollisionInfo mBoneCollisionInfo[kNumBones];
};

struct PhysOut_Collision {
    void SetResetValues() { *this = PhysOut_Collision{}; }

    int32_t mNumWheelsInContact = 0;
    SkeletonCollisionInfo mSkeletonCollisionInfo;
};

struct PhysOut_State {
    void SetResetValues() { *this = PhysOut_State{}; }

    ePhysicsCategory mPhysicsStateCategory = ePhysicsCategory_Invalid;
    bool mIsWipingOut = false;
    bool mPhysicsRequestedTeleport = false;
    bool mRevertExitedNormally = false;
};

struct PhysOut_Ground {
    void SetResetValues() { *this = PhysOut_Ground{}; }

    Vec3 mGroundUpVector{0.0f, 1.0f, 0.0f};
    float mPumpingAcceleration = 0.0f;
};

struct PhysOut_SystemReckoning {
    void SetResetValues() { *this = PhysOut_SystemReckoning{}; }

    Vec3 mDampedCentreOfMassVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mCentreOfMassVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mCentreOfMass{0.0f, 0.0f, 0.0f};
    Vec3 mUpVector{0.0f, 1.0f, 0.0f};
};

struct PhysOut_Trick {
    void SetResetValues() { *this = PhysOut_Trick{}; }
    void Reset() { SetResetValues(); }

    AnimOutTrickData mCurrentAnimData;
};

struct PhysOut_Animation {
    void SetResetValues() { *this = PhysOut_Animation{}; }

    float mSketchynessSideSpeed = 0.0f;  // sideways speed at the landing
    eSketchyAnimResult mSketchynessAnimResult = SKETCHY_ANIM_STRAIGHT;
    bool mIsRidingFakie = false;
    bool mIsRidingSwitch = false;
    bool mIsRegularStance = false;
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
    Score::EScorableID mGrindScorableID = Score::eScorableID_INVALID;
    uint64_t mGrindPathedGuid = ~0ull;
    uint64_t mGrindLocalGuid = ~0ull;
};

// Owns one of each section, each allocated on its own in the physics memory category.
class PhysOut {
public:
    PhysOut();   // every section in its reset state; a section is null only when memory ran out
    ~PhysOut();
    PhysOut(const PhysOut&) = delete;
    PhysOut& operator=(const PhysOut&) = delete;

    void Reset();  // every section, in order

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
    PhysOut_Trick* mTrick = nullptr;
    PhysOut_Animation* mAnimation = nullptr;
    PhysOut_Scoring2* mScoring2 = nullptr;
    PhysOut_Filtered* mFiltered = nullptr;
};

}  // namespace Vyk::Physics
