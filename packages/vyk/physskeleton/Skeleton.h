#pragma once
// The skater's body in the physics world: a powered ragdoll of 24 parts that follows the
// animation through its drives and two kinematic hooks (hips and board), collides with the world
// and goes limp in a wipeout. Each step it takes the animation's pose in, anchors the animation
// on the physical board (placed at the board's predicted position, turned by the ground estimate),
// drives the bodies toward it, and after the world step writes the simulated pose back into the
// animation's buffers, with the board's wheels spun, trucks tilted and compressed from the board
// body. It also decodes the step's animation attributes into the processed input and fills the
// skeleton section of the physics output. One per physical player, owned by the controller;
// simulation task only.

#include <cstdint>

#include "physskeleton/AnimAttributes.h"
#include "physskeleton/SkeletonIK.h"
#include "physskeleton_base/SkeletonData.h"
#include "physskeleton_base/SkeletonState.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "physsystems/HeadTracking.h"
#include "physskeleton/SkeletonBody.h"
#include "phystypes/PhysicsStates.h"

namespace Zadivo {
struct HierarchyData;
struct PhysicsParamData_;
}  // namespace Zadivo

namespace Vyk {
class Entity;
class IActorQuery;
class SyncLog;
}  // namespace Vyk

namespace Vyk::Physics {

class GrindAirAdjust;
class IIsland;
class IPhysical;
class PhysOut;
class Reckoning;
class SkeletonDrives;
struct AnimOut;
struct AnimOutPhysIn;
struct ProcessedPhysIn;
struct TrajectoryLaunchInfo;

// The landing spring and the coffin's height (physics_animation). Springs are k (1/s²) and c
// (1/s) on the height of the centre of mass over the board part; curves are 4 points, x then y.
struct LandingAdjustTuning {
    float mMaxLandingSpeed = 0.0f;     // m/s, the spring's speed either way
    float mGroundSpring = 0.0f, mGroundDamping = 0.0f;
    float mGrindSpring = 0.0f, mGrindDamping = 0.0f;
    float mManualSpring = 0.0f, mManualDamping = 0.0f;
    float mRestHeight = 0.0f;          // m
    float mMinHeight = 0.0f;           // m
    float mGroundEndTime = 0.0f;       // s: a ground landing may end once the animation rises after it
    float mGrindSettleTime = 0.0f;     // s: the grind's rest height is held this long
    float mGrindHeightBand = 0.0f;     // m: then it follows the animation by at most this a step
    float mManualWeightX[4] = {}, mManualWeightY[4] = {};  // by seconds since the landing
    float mGrindWeightX[4] = {}, mGrindWeightY[4] = {};
    float mCoffinDuration = 0.0f;      // s
    float mCoffinSpeedScale = 0.0f;    // m/s of landing speed for the full dip
    float mCoffinHeightOffset = 0.0f;  // m: the lying height
    int32_t mCoffinBlendSteps = 0;     // steps the coffin's offset fades over
    float mCoffinOffsetX[4] = {}, mCoffinOffsetY[4] = {};  // dip (m) by the share of the duration
};

// What the skeleton itself reads of physics_animation, animation, physics_skeleton and
// physics_trajectory (the body, drives, IK and head tracking have their own records).
struct SkeletonStepTuning {
    float mBoardAnimatingThreshold = 0.0f;  // |y of the animated board's z axis| above: animating
    bool mPresentPhysicsPose = false;       // part transforms from the simulation, not the animation
    float mTruckTiltGain = 0.0f;
    float mTruckTiltLimit = 0.0f;           // radians
    float mWheelCompressionLimit = 0.0f;    // m
    float mFeetIKCompressionX[4] = {};      // by the feet's lowest contact offset (m)
    float mFeetIKCompressionY[4] = {};
    float mFeetIKCompressionThreshold = 0.0f;
    int32_t mNumTrajectories = 1;           // candidates when the input asks for several
    float mConeAngleX = 0.0f;               // degrees
    float mConeAngleZ = 0.0f;               // degrees
    LandingAdjustTuning mLanding;
};

// Every record the skeleton and what it owns are built with.
struct SkeletonTunings {
    SkeletonTuning mBody;
    SkeletonIKTuning mIK;
    HeadTrackingTuning mHeadTracking;
    SkeletonStepTuning mStep;
};
const SkeletonStepTuning& DefaultSkeletonStepTuning();  // ours, for a run without a vault
SkeletonStepTuning SkeletonStepTuningFromAttributes();  // the default collections, ours where one is missing
SkeletonTunings DefaultSkeletonTunings();
SkeletonTunings SkeletonTuningsFromAttributes();

class Skeleton final : public ISkeletonPartSink {
public:
    enum PhysicsAnimationState : int32_t {
        FOLLOW_ANIMATION_DATA = 0,
        FORCE_PHYSICS_SKATEBOARD = 1,
        FORCE_ANIM_SKATEBOARD = 2,
    };
    enum eLandingAdjustType : int32_t { GROUND = 0, GRIND = 1, MANUAL = 2, COFFIN = 3 };

    // The spring laid over the animation after a landing or in a coffin.
    struct LandingAdjustData {
        bool mDoLandingAdjust = false;
        eLandingAdjustType mType = GROUND;
        float mTime = 0.0f;             // s since the start, at most the 1.5 s an adjustment may run
        float mYPos = 0.0f;             // m: the spring's centre of mass over the board part
        float mYVel = 0.0f;             // m/s
        float mSecondLastComVel = 0.0f; // m/s along up, one step earlier
        float mLastAnimPos = 3.40282347e38f;  // the animated height of the last step (none yet)
        eFilteredPhysicsState mLastPhysicsFilteredState = FILTERED_PHYSICS_STATE_INVALID;
        float mDesiredComForGrind = 0.0f;  // m: the rest height of a grind landing
    };

    static constexpr float kSkateboardOffsetSteps = 15.0f;  // a fresh offset fades over these
    static constexpr float kJumpHandOverSteps = 6.0f;       // a jump fades a landing this fast
    static constexpr float kMaxOffsetSteps = 90.0f;         // no fade is longer than 1.5 s
    static constexpr float kMaxLandingTime = 1.5f;          // s

    // The island is the owner's physics world. The head tracking and the IK come from the physics
    // memory category (running out of it is fatal); the grind air adjuster may be null.
    Skeleton(IPhysical* physical, const ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
             GrindAirAdjust* grindAirAdjust, Character::eHatType hatType, Entity* owner, IActorQuery* actorQuery,
             IIsland& island);
    Skeleton(IPhysical* physical, const ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
             GrindAirAdjust* grindAirAdjust, Character::eHatType hatType, Entity* owner, IActorQuery* actorQuery,
             IIsland& island, const SkeletonTunings& tunings);
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Builds the body and drives on the rig (`paramsSize`: the chunk's readable bytes). A rig the
    // skeleton data refuses leaves the skeleton without a body: false, and every later call does
    // nothing.
    bool Init(const Zadivo::HierarchyData* hierarchy, const Zadivo::PhysicsParamData_* physicsParams,
              uint32_t paramsSize, const SkelMatrix* poseBuffer);
    bool IsInitialised() const { return mSkeletonBody != nullptr; }

    // The step, in the controller's order.
    void ProcessData(AnimOutPhysIn* animOutPhysIn, ProcessedPhysIn* processedPhysIn, AnimOut* animOut);
    void ProcessAnimAttributes(ProcessedPhysIn& in, AnimOut& out);
    // Attributes of the animation records whose names the physics does not read: ignored, and
    // counted over the skeleton's life (the first reported).
    uint32_t GetUnknownAttributeCount() const { return mUnknownAttributeCount; }
    AnimAttributeSource GetAnimAttributeSource() const;
    SkelMatrix GetEffectiveAnimToWorldTransform() const;
    void UpdateGroundSkateboard(ProcessedPhysIn* processedPhysIn);
    void UpdateAnimatedSkateboard(ProcessedPhysIn* processedPhysIn, bool onGround);
    void UpdateWipeout(ProcessedPhysIn* processedPhysIn, float start, float end, float controlled);
    void UpdatePostPhysics(float dt);
    void UpdatePostPhysics_PostWipeoutCheck(float dt, bool wipeoutRequested);
    void FillPhysOut(PhysOut* physOut);
    void GetLaunchInfo(TrajectoryLaunchInfo& info) const;

    // Mode switches.
    void SetLinearHookHard(float s);
    void SetAngularHookHard(float s);
    void SetLinearHookSoft(float s);
    void SetAngularHookSoft(float s);
    void SetUpRagdoll();
    void SetUpNormal();
    void PushRagdoll(const SkelVector3& v);
    void ScaleVelocityAlongVector(const SkelVector3& v, float lowerFactor, float upperFactor);
    void ClampVelocityMagnitude(float maxSpeed);
    void SetLinearDrag(float d);
    void SetUpGroundCollision();
    void InitAirCollisionUpdate();
    void UpdateAirCollision();
    void CollideWithWorldOnly();
    void CollideNormally();
    void DisableFeetCollision();
    void EnableFeetCollision();
    void EnableIK();
    void DisableIK();
    void RequestPushExit();
    void ResetPushAbort();
    void StateSetHeadTrackingTarget(const SkelVector3& p);
    void TeleportSomewhereAppropriate();
    void TeleportReset();
    void SetPhysicsAnimationState(PhysicsAnimationState s) { mPhysAnimState = s; }
    // The known-air state sets this during its first moments, so that the board's error is added.
    void SetAddSkateboardErrorToSkeleton(bool on) { mAddSkateboardErrorToSkeleton = on; }
    // Off while a state wants the presented trucks untilted by the physical wheels.
    void SetUsePhysicsTruckTilt(bool on) { mUsePhysicsTruckTilt = on; }
    bool GetUsePhysicsTruckTilt() const { return mUsePhysicsTruckTilt; }
    // A state that knows where the board will be this step (read once by the next root update).
    void SetPredictedBoardPos(const SkelVector3& p);
    void AddOffsetToHooks(const SkelVector3& v);
    void UseSkateboardError();
    // The animated board's offset: at full strength on the step it is set, then fading to identity
    // over 15 steps. The y part has a countdown of its own (whole steps, at most 90; a count that
    // is not a positive number sets none).
    void SetSkateboardOffsetTransform(const SkelMatrix& m);
    void SetSkateboardOffsetY(float y, float count);

    // Queries.
    bool IsSkeletonInCollision() const;
    bool IsSkateboardAnimating() const;
    bool IsSkateboardAnimated() const;
    const SkelVector3& GetHookToHips() const { return mHookToHips; }
    bool CheckForCollisionWipeout(float d) const;
    bool CheckForSquashedWipeout(float d) const { return mMaxDisplacement > d; }
    bool CheckForCollisionForceWipeout(float bodyLimit, float armLimit) const;
    SkelMatrix GetPartTransform(PartIndex part) const;
    void SetPartTransform(const SkelMatrix& m, PartIndex part);
    const SkelMatrix& GetPrecalculatedVolumeMtx(PartIndex part) const { return mAnimVolumesPoseBuffer[part]; }
    void GetSyncLog(SyncLog& log) const;

    // ISkeletonPartSink: the IK's corrected pose.
    void SetPartTransform(PartIndex part, const SkelMatrix& m) override { SetPartTransform(m, part); }

    // What the steps keep, for the controller and the tests.
    const SkeletonData& GetSkeletonData() const { return mSkeletonData; }
    const SkeletonState& GetSkeletonState() const { return mSkeletonState; }
    SkeletonBody* GetSkeletonBody() const { return mSkeletonBody; }
    SkeletonDrives* GetSkeletonDrives() const { return mSkeletonDrives; }
    SkeletonIK* GetSkeletonIK() const { return mSkeletonIK; }
    HeadTracking* GetHeadTracking() const { return mHeadTracking; }
    const SkeletonStepTuning& GetTuning() const { return mTuning; }
    const SkelMatrix& GetAnimToWorldTransform() const { return mAnimToWorldTransform; }
    const SkelMatrix& GetWorldToAnimTransform() const { return mWorldToAnimTransform; }
    const SkelMatrix& GetAnimToBoardPos() const { return mAnimToBoardPos; }
    const SkelMatrix& GetHipsTransformAnim() const { return mHipsTransformAnim; }
    const SkelMatrix& GetBoardTransformAnim() const { return mVykTransformAnim; }
    const SkelMatrix& GetAnimAngleMtx() const { return mAnimAngleMtx; }
    const SkelVector3& GetPredictedBoardPos() const { return mPredictedBoardPos; }
    const SkelVector3& GetSkateboardError() const { return mSkateboardError; }
    const SkelVector3& GetTrajectoryVel() const { return mTrajectoryVel; }
    const SkelVector3& GetCentreOfMass() const { return mCentreOfMass; }
    float GetMaxDisplacement() const { return mMaxDisplacement; }
    PhysicsAnimationState GetPhysicsAnimationState() const { return mPhysAnimState; }
    bool WantsRespawn() const { return mWantRespawn; }
    bool IsTeleportResetPending() const { return mTeleportReset; }
    bool NeedsAirCollision() const { return mNeedAirCollision; }
    bool GetAddSkateboardErrorToSkeleton() const { return mAddSkateboardErrorToSkeleton; }
    const LandingAdjustData& GetLandingAdjustData() const { return mLandingAdjustData; }
    const SkelMatrix& GetSkateboardOffsetTransform() const { return mSkateboardOffsetTransform; }
    float GetSkateboardOffsetActiveCount() const { return mSkateboardOffsetTransformActiveCount; }
    float GetSkateboardOffsetYActiveCount() const { return mSkateboardOffsetTransformYPosActiveCount; }
    // The presented rotations of the last hand-back: wheel spin (board wheels 1-4) and truck tilt
    // (0 front, 1 back), radians; the wheels' compressions, m.
    float GetWheelSpin(int wheel) const { return mWheelSpin[wheel]; }
    float GetTruckTilt(int truck) const { return mTruckTilt[truck]; }
    float GetTruckCompression(int truck) const { return mTruckCompression[truck]; }
    // Bones of the hierarchy: trucks, wheels (board order 1-4), head and its parent.
    int32_t mTruckBackIdx = -1, mTruckFrontIdx = -1;
    int32_t mWheelFrontLeftIdx = -1, mWheelFrontRightIdx = -1, mWheelBackLeftIdx = -1, mWheelBackRightIdx = -1;
    int32_t mHeadIdx = -1, mHeadParentIdx = -1;

    // The steps inside the updates, open for the tests.
    void UpdateRootTransforms(float dt);
    void GeneralUpdate();
    bool UpdateHookPositions();
    void ResetSkeleton();
    void CalculateHookToHips();
    void UpdatePoseBuffer();
    // The three corrections of the animated board inside ProcessData, in this order.
    void UpdateGrindAirAdjust();
    void UpdateLandingAdjust(const ProcessedPhysIn& in);
    void UpdateSkateboardOffsetTransform();

private:
    void RunLandingAdjust(const ProcessedPhysIn& in, bool firstGroundStep);
    float AnimatedComHeightOverBoard() const;
    void CreateOwnedObjects();
    void UpdatePhysicsRecords();
    void UpdateRecords(float dt);
    void HandIKItsData();
    void UpdateBoardPose(SkelMatrix* local);
    bool HasAnimation() const;
    float InputTimeDelta() const;
    const SkelMatrix* Pose() const;

    const ProcessedPhysIn* mProcessedPhysIn;
    SkeletonStepTuning mTuning;
    SkeletonTuning mBodyTuning;
    GrindAirAdjust* mGrindAirAdjust;
    Entity* mOwner;
    SkeletonData mSkeletonData;
    SkeletonBody* mSkeletonBody = nullptr;
    SkeletonDrives* mSkeletonDrives = nullptr;
    SkeletonState mSkeletonState;
    IPhysical* mPhysical;
    AnimOutPhysIn* mAnimOutPhysIn = nullptr;
    float mTimeDelta = 0.0f;
    uint32_t mUnknownAttributeCount = 0;
    IIsland& mIsland;
    int32_t mNumAnimBones = 0;
    int32_t mTrajNodeBoneId = 0;
    SkelMatrix mVykTransformAnim, mHipsTransformAnim;
    SkelMatrix mAnimToBoardPos;
    SkelMatrix mAnimToWorldTransform, mWorldToAnimTransform;
    SkelMatrix mTrajectoryTransform, mTrajectoryTransformInverse, mNextTrajectoryTransform;
    SkelMatrix mAnimBoardToPhysicsBoard;
    SkelMatrix mSkateboardMtx, mInverseSkateboardMtx;
    SkelMatrix mAnimAngleMtx;
    SkelMatrix mPhysicsSkateboardMtx;
    SkelMatrix mAnimVolumesPoseBuffer[kNumParts];
    SkelMatrix mAnimPoseBuffer[kNumParts];
    SkelMatrix mSkateboardOffsetTransform;
    SkelVector3 mComToDeckWorld{0.0f, 0.0f, 0.0f}, mComToDeckWorldDelta{0.0f, 0.0f, 0.0f};
    SkelVector3 mPredictedBoardPos{0.0f, 0.0f, 0.0f}, mSkateboardVelocity{0.0f, 0.0f, 0.0f};
    SkelVector3 mCentreOfMass{0.0f, 0.0f, 0.0f}, mCentreOfMassPrev{0.0f, 0.0f, 0.0f};
    SkelVector3 mCentreOfMassVel{0.0f, 0.0f, 0.0f}, mSkateboardPosLast{0.0f, 0.0f, 0.0f};
    SkelVector3 mCentreOfMassLocal{0.0f, 0.0f, 0.0f}, mSkateboardError{0.0f, 0.0f, 0.0f};
    SkelVector3 mDeckLocal{0.0f, 0.0f, 0.0f}, mHipsOffset{0.0f, 0.0f, 0.0f}, mHookToHips{0.0f, 0.0f, 0.0f};
    SkelVector3 mTrajectoryVel{0.0f, 0.0f, 0.0f}, mAnimToWorldPosVel{0.0f, 0.0f, 0.0f};
    SkelVector3 mLastAnimWorldPos{0.0f, 0.0f, 0.0f};
    float mMaxDisplacement = 0.0f;
    bool mAddSkateboardErrorToSkeleton = false;
    bool mSkateboardOffsetTransformJustSet = false;
    float mSkateboardOffsetTransformActiveCount = 0.0f;
    bool mSkateboardOffsetTransformYPosJustSet = false;
    float mSkateboardOffsetTransformYPosActiveCount = 0.0f;
    bool mPredictedBoardPosValid = false;
    bool mUpdateHeading = true;
    PhysicsAnimationState mPhysAnimState = FOLLOW_ANIMATION_DATA;
    Reckoning* mReckoning;
    HeadTracking* mHeadTracking = nullptr;
    SkeletonIK* mSkeletonIK = nullptr;
    bool mNeedAirCollision = false;
    Character::eHatType mHatType;
    float mJumpAdjustX = 0.0f, mJumpAdjustZ = 0.0f;
    float mAnimDeckZYLast = 0.0f;
    bool mTeleportReset = false;
    bool mUsePhysicsTruckTilt = true;
    bool mWantRespawn = false;
    LandingAdjustData mLandingAdjustData;
    IActorQuery* mIActorQuery;
    float mWheelSpin[4] = {};
    float mTruckTilt[2] = {};
    float mTruckCompression[2] = {};
};

}  // namespace Vyk::Physics
