#include "physskeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "ZadivoFormat/DataFormat.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "entitytypes/Entity.h"
#include "interfaces/SkaterInterfaces.h"
#include "physdata/AnimOutPhysIn.h"
#include "physdata/InputRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physout/PhysOutTuning.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/SkeletonDrives.h"
#include "physsystems/GrindAirAdjust.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "phystypes/IPhysical.h"
#include "platform/os/OSReport.h"
#include "scaffold/PointGraphEval.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace Vyk::Physics {

namespace {

using S = SkeletonDataBase;
using zt::math::fpu::Dot;
using zt::math::fpu::InverseOfMatrixWithOrthonormal3x3;
using zt::math::fpu::Magnitude;
using zt::math::fpu::MagnitudeSquared;
using zt::math::fpu::TransformPoint;
using zt::math::fpu::TransformVector;

// Our helpers keep to their own namespace: the unity build puts other files' helpers beside them.
namespace skeleton_step {

constexpr float kPi = 3.14159265f;
constexpr float kHookJumpLimitSquared = 1.0f;
constexpr float kNoCompression = 0.001f;     // m: a wheel compressed less counts as resting
constexpr float kDegenerateAxleSquared = 0.5f;

const SkeletonStepTuning kOurStepTuning{
    .mBoardAnimatingThreshold = 0.5f,
    .mPresentPhysicsPose = true,
    .mTruckTiltGain = 1.0f,
    .mTruckTiltLimit = 0.3f,
    .mWheelCompressionLimit = 0.02f,
    .mFeetIKCompressionX = {-0.1f, -0.06f, -0.03f, 0.0f},
    .mFeetIKCompressionY = {1.0f, 0.6f, 0.3f, 0.0f},
    .mFeetIKCompressionThreshold = 0.0f,
    .mNumTrajectories = 5,
    .mConeAngleX = 10.0f,
    .mConeAngleZ = 15.0f,
    .mLanding =
        {
            .mMaxLandingSpeed = 3.0f,
            .mGroundSpring = 150.0f,
            .mGroundDamping = 18.0f,
            .mGrindSpring = 200.0f,
            .mGrindDamping = 22.0f,
            .mManualSpring = 120.0f,
            .mManualDamping = 16.0f,
            .mRestHeight = 0.9f,
            .mMinHeight = 0.55f,
            .mGroundEndTime = 0.3f,
            .mGrindSettleTime = 0.25f,
            .mGrindHeightBand = 0.005f,
            .mManualWeightX = {0.0f, 0.2f, 0.6f, 1.0f},
            .mManualWeightY = {1.0f, 1.0f, 0.5f, 0.0f},
            .mGrindWeightX = {0.0f, 0.5f, 1.0f, 1.5f},
            .mGrindWeightY = {1.0f, 0.8f, 0.4f, 0.0f},
            .mCoffinDuration = 1.0f,
            .mCoffinSpeedScale = 3.0f,
            .mCoffinHeightOffset = 0.3f,
            .mCoffinBlendSteps = 10,
            .mCoffinOffsetX = {0.0f, 0.2f, 0.5f, 1.0f},
            .mCoffinOffsetY = {0.0f, -0.08f, -0.03f, 0.0f},
        },
};

void CopyGraph(const Attrib::Gen::PointGraph4& g, float (&x)[4], float (&y)[4]) {
    for (int i = 0; i < 4; ++i) {
        x[i] = g.mX[i];
        y[i] = g.mY[i];
    }
}

LandingAdjustTuning LandingAdjustTuningFrom(const Attrib::Gen::physics_animation& a) {
    LandingAdjustTuning t;
    t.mMaxLandingSpeed = float(a.LandingMaxSpeed());
    t.mGroundSpring = float(a.LandingGroundSpring());
    t.mGroundDamping = float(a.LandingGroundDamping());
    t.mGrindSpring = float(a.LandingGrindSpring());
    t.mGrindDamping = float(a.LandingGrindDamping());
    t.mManualSpring = float(a.LandingManualSpring());
    t.mManualDamping = float(a.LandingManualDamping());
    t.mRestHeight = float(a.LandingRestHeight());
    t.mMinHeight = float(a.LandingMinHeight());
    t.mGroundEndTime = float(a.LandingGroundEndTime());
    t.mGrindSettleTime = float(a.LandingGrindSettleTime());
    t.mGrindHeightBand = float(a.LandingGrindHeightBand());
    CopyGraph(a.LandingManualWeightGraph(), t.mManualWeightX, t.mManualWeightY);
    CopyGraph(a.LandingGrindWeightGraph(), t.mGrindWeightX, t.mGrindWeightY);
    t.mCoffinDuration = float(a.CoffinDuration());
    t.mCoffinSpeedScale = float(a.CoffinSpeedScale());
    t.mCoffinHeightOffset = float(a.CoffinHeightOffset());
    t.mCoffinBlendSteps = int32_t(a.CoffinBlendSteps());
    CopyGraph(a.CoffinOffsetGraph(), t.mCoffinOffsetX, t.mCoffinOffsetY);
    return t;
}

// Running out of physics memory for an owned object is fatal, as for the records.
template <typename T, typename... Args> T* NewOwned(const char* tag, Args&&... args) {
    T* object = new (dizov::kMemCategory_Physics, tag, 0) T(static_cast<Args&&>(args)...);
    if (!object) OSPanic(__FILE__, __LINE__, "Skeleton: no physics memory for %s\n", tag);
    return object;
}

SkelMatrix Translation(const SkelVector3& t) { return zt::math::fpu::Matrix44AffineFromTranslation(t); }

// A rigid transform's inverse (the library's orthonormal inverse keeps no translation).
SkelMatrix RigidInverse(const SkelMatrix& m) { return InverseOfMatrixWithOrthonormal3x3(m); }

SkelMatrix RotationX(float angle) { return zt::math::fpu::Matrix44AffineFromXRotationAngle(angle); }

// Counter-clockwise about `axis`, in [-pi, pi); 0 for vectors too short to measure.
float SignedAngle(const SkelVector3& from, const SkelVector3& to, const SkelVector3& axis) {
    return Math::Angle::Normalize(Math::AngleBetweenVectorsOnPlane(from, to, axis));
}

SkelVector3 Normalised(const SkelVector3& v) {
    const float l = Magnitude(v);
    return l > 1e-6f ? v * (1.0f / l) : SkelVector3(0.0f, 0.0f, 0.0f);
}

bool Finite(const SkelVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const SkelMatrix& m) { return Finite(m.xAxis) && Finite(m.yAxis) && Finite(m.zAxis) && Finite(m.wAxis); }

// A tuning bound used as a clamp's limit: a negative or non-finite one allows nothing.
float NonNegative(float v) { return v > 0.0f && std::isfinite(v) ? v : 0.0f; }

float Curve(const float (&x)[4], const float (&y)[4], float at) { return PointGraphEval::Evaluate(4, x, y, at); }

}  // namespace skeleton_step
}  // namespace

const SkeletonStepTuning& DefaultSkeletonStepTuning() { return skeleton_step::kOurStepTuning; }

SkeletonStepTuning SkeletonStepTuningFromAttributes() {
    using namespace Attrib::Gen;
    SkeletonStepTuning t = skeleton_step::kOurStepTuning;
    if (const physics_animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mBoardAnimatingThreshold = float(a.BoardAnimatingThreshold());
        t.mLanding = skeleton_step::LandingAdjustTuningFrom(a);
    }
    if (const animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) t.mPresentPhysicsPose = a.PresentPhysicsPose();
    if (const physics_skeleton a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mTruckTiltGain = float(a.TruckTiltGain());
        t.mTruckTiltLimit = float(a.TruckTiltLimit());
        t.mWheelCompressionLimit = float(a.WheelCompressionLimit());
        skeleton_step::CopyGraph(a.FeetIKCompressionGraph(), t.mFeetIKCompressionX, t.mFeetIKCompressionY);
        t.mFeetIKCompressionThreshold = float(a.FeetIKCompressionThreshold());
    }
    if (const physics_trajectory a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mNumTrajectories = int32_t(a.NumTrajectories());
        t.mConeAngleX = float(a.ConeAngleX());
        t.mConeAngleZ = float(a.ConeAngleZ());
    }
    return t;
}

SkeletonTunings DefaultSkeletonTunings() {
    return {DefaultSkeletonTuning(), DefaultSkeletonIKTuning(), DefaultHeadTrackingTuning(), DefaultSkeletonStepTuning()};
}

SkeletonTunings SkeletonTuningsFromAttributes() {
    return {SkeletonTuningFromAttributes(), SkeletonIKTuningFromAttributes(), HeadTrackingTuningFromAttributes(),
            SkeletonStepTuningFromAttributes()};
}

Skeleton::Skeleton(IPhysical* physical, const ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                   GrindAirAdjust* grindAirAdjust, Character::eHatType hatType, Entity* owner,
                   IActorQuery* actorQuery, IIsland& island)
    : Skeleton(physical, processedPhysIn, reckoning, grindAirAdjust, hatType, owner, actorQuery, island,
               SkeletonTuningsFromAttributes()) {}

Skeleton::Skeleton(IPhysical* physical, const ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                   GrindAirAdjust* grindAirAdjust, Character::eHatType hatType, Entity* owner,
                   IActorQuery* actorQuery, IIsland& island, const SkeletonTunings& tunings)
    : mProcessedPhysIn(processedPhysIn),
      mTuning(tunings.mStep),
      mBodyTuning(tunings.mBody),
      mGrindAirAdjust(grindAirAdjust),
      mOwner(owner),
      mPhysical(physical),
      mIsland(island),
      mVykTransformAnim(IdentityMatrix()),
      mHipsTransformAnim(IdentityMatrix()),
      mAnimToBoardPos(IdentityMatrix()),
      mAnimToWorldTransform(IdentityMatrix()),
      mWorldToAnimTransform(IdentityMatrix()),
      mTrajectoryTransform(IdentityMatrix()),
      mTrajectoryTransformInverse(IdentityMatrix()),
      mNextTrajectoryTransform(IdentityMatrix()),
      mAnimBoardToPhysicsBoard(IdentityMatrix()),
      mSkateboardMtx(IdentityMatrix()),
      mInverseSkateboardMtx(IdentityMatrix()),
      mAnimAngleMtx(IdentityMatrix()),
      mPhysicsSkateboardMtx(IdentityMatrix()),
      mSkateboardOffsetTransform(IdentityMatrix()),
      mReckoning(reckoning),
      mHatType(hatType),
      mIActorQuery(actorQuery) {
    for (int i = 0; i < kNumParts; ++i) mAnimVolumesPoseBuffer[i] = mAnimPoseBuffer[i] = IdentityMatrix();
    mHeadTracking = skeleton_step::NewOwned<HeadTracking>("HeadTracking", tunings.mHeadTracking);
    mSkeletonIK = skeleton_step::NewOwned<SkeletonIK>("SkeletonIK", this, mProcessedPhysIn, &mSkeletonData, &mSkeletonState,
                                       tunings.mIK);
}

// The drives hold the body's parts, so they go first.
Skeleton::~Skeleton() {
    dizov::Delete(mSkeletonDrives);
    dizov::Delete(mSkeletonBody);
    dizov::Delete(mHeadTracking);
    dizov::Delete(mSkeletonIK);
}

bool Skeleton::Init(const Zadivo::HierarchyData* hierarchy, const Zadivo::PhysicsParamData_* physicsParams,
                    uint32_t paramsSize, const SkelMatrix* poseBuffer) {
    if (mSkeletonBody) return true;
    if (!mSkeletonData.Init(hierarchy, physicsParams, paramsSize, poseBuffer)) {
        OSReport("Skeleton: the rig was refused (error %d); the skater has no ragdoll\n",
                 int(mSkeletonData.GetError()));
        return false;
    }
    mSkeletonIK->Init(hierarchy);
    mNumAnimBones = mSkeletonData.mNumAnimBones;
    mTrajNodeBoneId = 0;
    const auto bone = [hierarchy](const char* name) { return hierarchy->GetBone(Util::FastString<30>(name)); };
    mTruckBackIdx = bone("Truck_Back");
    mTruckFrontIdx = bone("Truck_Front");
    mWheelFrontLeftIdx = bone("Left_WheelFront");
    mWheelFrontRightIdx = bone("Right_WheelFront");
    mWheelBackLeftIdx = bone("Left_WheelBack");
    mWheelBackRightIdx = bone("Right_WheelBack");
    mHeadIdx = bone("Head");
    mHeadParentIdx = mHeadIdx >= 0 && mHeadIdx < kMaxAnimBones ? mSkeletonData.mParentIdFromBoneId[mHeadIdx] : -1;

    mSkeletonBody = skeleton_step::NewOwned<SkeletonBody>("SkeletonBody", mOwner, mIsland, mSkeletonData, mSkeletonState, mHatType,
                                           mBodyTuning);
    mSkeletonDrives = skeleton_step::NewOwned<SkeletonDrives>("SkeletonDrives", mOwner, mIsland, mSkeletonData, mSkeletonBody);

    for (int i = 0; i < kNumParts; ++i) mAnimVolumesPoseBuffer[i] = mAnimPoseBuffer[i] = IdentityMatrix();
    // The rest pose, with the board part's rest position at the origin.
    const SkelMatrix* rest = mSkeletonData.mPhysicsPoseBuffer;
    const SkelMatrix boardRest = mSkeletonData.mBoneToVolume[S::PART_SKATEBOARD_ROOT] * rest[S::PART_SKATEBOARD_ROOT];
    const SkelMatrix toOrigin = skeleton_step::Translation(boardRest.wAxis * -1.0f);
    for (int i = 0; i < kNumParts; ++i) mSkeletonBody->SetPosition(mSkeletonData.mBoneToVolume[i] * rest[i], uint32_t(i));
    mSkeletonDrives->HookSetHipsTransform(mSkeletonData.mBoneToVolume[S::PART_HIPS] * rest[S::PART_HIPS] * toOrigin);
    mSkeletonDrives->HookSetSkateboardTransform(boardRest * toOrigin);

    mSkeletonState.InitializeMasses();
    const SkelVector3 up = mProcessedPhysIn ? mProcessedPhysIn->mUpVector : SkelVector3(0.0f, 1.0f, 0.0f);
    mSkeletonState.UpdatePhysicsRecord(*mSkeletonBody->mAssembly, up);
    mSkeletonState.UpdatePhysicsRecord(*mSkeletonBody->mAssembly, up);
    mSkeletonIK->Disable();
    mSkeletonIK->Enable();
    return true;
}

bool Skeleton::HasAnimation() const {
    return mSkeletonBody && mAnimOutPhysIn && mAnimOutPhysIn->poseBuffer && mAnimOutPhysIn->localPoseBuffer &&
           mAnimOutPhysIn->mSize >= mNumAnimBones;
}

const SkelMatrix* Skeleton::Pose() const { return mAnimOutPhysIn->poseBuffer; }

float Skeleton::InputTimeDelta() const {
    return UsableTimeDelta(mProcessedPhysIn ? mProcessedPhysIn->mTimeDelta : 0.0f, "the input's");
}

AnimAttributeSource Skeleton::GetAnimAttributeSource() const {
    AnimAttributeSource s;
    s.mAnimOutPhysIn = mAnimOutPhysIn;
    s.mHierarchy = mSkeletonBody ? mSkeletonData.mHir : nullptr;
    s.mTrajNodeBoneId = mTrajNodeBoneId;
    s.mRightToeBaseBoneId = mSkeletonBody ? mSkeletonData.mBoneIds[S::PART_RIGHTTOEBASE] : -1;
    s.mTimeDelta = mTimeDelta;
    s.mJumpAdjustX = mJumpAdjustX;
    s.mJumpAdjustZ = mJumpAdjustZ;
    return s;
}

void Skeleton::ProcessAnimAttributes(ProcessedPhysIn& in, AnimOut& out) {
    const uint32_t unknown = Vyk::Physics::ProcessAnimAttributes(GetAnimAttributeSource(), in, out);
    if (unknown > 0 && mUnknownAttributeCount == 0)
        OSReport("Skeleton: an animation attribute names nothing the physics reads; ignored and counted\n");
    mUnknownAttributeCount += unknown;
}

void Skeleton::ProcessData(AnimOutPhysIn* animOutPhysIn, ProcessedPhysIn* in, AnimOut* animOut) {
    mAnimOutPhysIn = animOutPhysIn;
    mTimeDelta = animOutPhysIn ? animOutPhysIn->mTimeDelta : 0.0f;
    if (!HasAnimation() || !in) return;
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    mSkateboardVelocity = board ? board->GetSkateboardBody()->GetVelocity() : SkelVector3(0.0f, 0.0f, 0.0f);
    mSkeletonBody->mAssembly->Activate();

    if (animOut) ProcessAnimAttributes(*in, *animOut);

    const SkelMatrix* pose = Pose();
    mTrajectoryTransform = mNextTrajectoryTransform * pose[mTrajNodeBoneId];
    mNextTrajectoryTransform = mTrajectoryTransform;
    mTrajectoryVel =
        TransformVector(mTrajectoryTransform.wAxis * (1.0f / UsableTimeDelta(in->mTimeDelta, "the input's")),
                        mAnimToWorldTransform);
    mTrajectoryTransformInverse = skeleton_step::RigidInverse(mTrajectoryTransform);

    for (int i = 0; i < kNumParts; ++i) {
        mAnimPoseBuffer[i] = pose[mSkeletonData.mBoneIds[i]];
        mAnimVolumesPoseBuffer[i] = mSkeletonData.mBoneToVolume[i] * mAnimPoseBuffer[i];
    }

    mSkeletonIK->CalculateTargetTransforms(pose, mAnimOutPhysIn->mSize);
    UpdateGrindAirAdjust();
    UpdateLandingAdjust(*in);
    UpdateSkateboardOffsetTransform();
    mSkeletonState.UpdateAnimRecord(mAnimVolumesPoseBuffer, mAnimToBoardPos);

    mHipsTransformAnim = mAnimVolumesPoseBuffer[S::PART_HIPS];
    mVykTransformAnim = mAnimVolumesPoseBuffer[S::PART_SKATEBOARD_ROOT];

    const float deckZY = mVykTransformAnim.zAxis.y;
    in->mAnimDeckZYDelta = deckZY - mAnimDeckZYLast;
    mAnimDeckZYLast = deckZY;
    in->mIsNoseLifting = deckZY > 0.0f;
    in->mIsTailLifting = !in->mIsNoseLifting;
    in->mIsSkeletonInCollision = IsSkeletonInCollision();
    if (in->mIsSkeletonInCollision) in->mCollisionHookToHips = mHookToHips;
    in->mComToDeck = mSkeletonState.mComToDeckWorldAnim;
    in->mComToDeckDelta = mSkeletonState.mComToDeckWorldAnimDelta;

    if (mTeleportReset) {
        mTeleportReset = false;
        mPredictedBoardPosValid = false;
        SetUpNormal();
        EnableIK();
        SetAngularHookHard(1.0f);
        SetLinearHookHard(1.0f);
    }
}

SkelMatrix Skeleton::GetEffectiveAnimToWorldTransform() const {
    SkelMatrix m = mAnimToWorldTransform;
    if (Dot(m.zAxis, GetPartTransform(S::PART_HIPS).yAxis) < 0.0f) {
        m.xAxis = m.xAxis * -1.0f;
        m.zAxis = m.zAxis * -1.0f;
    }
    return m;
}

void Skeleton::SetSkateboardOffsetTransform(const SkelMatrix& m) {
    mSkateboardOffsetTransform = m;
    mSkateboardOffsetTransformJustSet = true;
    mSkateboardOffsetTransformActiveCount = kSkateboardOffsetSteps;
}

void Skeleton::SetSkateboardOffsetY(float y, float count) {
    // Whole steps, so that the countdown ends on 0 and its last factor is 0.
    const float steps = count > 0.0f ? std::ceil(std::min(count, kMaxOffsetSteps)) : 0.0f;
    if (!(steps > 0.0f) || !std::isfinite(y)) return;
    mSkateboardOffsetTransform.wAxis.y = y;
    mSkateboardOffsetTransformYPosJustSet = true;
    mSkateboardOffsetTransformYPosActiveCount = steps;
}

void Skeleton::UpdateGrindAirAdjust() {
    if (!mGrindAirAdjust) return;
    const GrindAirAdjustOut out = mGrindAirAdjust->UpdateGrindAdjust(mAnimToWorldTransform);
    if (!out.mAdjustmentRequired) return;
    const SkelVector3 offset = TransformVector(out.mOffset, mWorldToAnimTransform);
    // Only the turn of the roll: the board turns about its own position.
    const SkelVector3 rail = skeleton_step::Normalised(out.mGrindDirection);
    SkelMatrix roll = mAnimToWorldTransform * zt::math::fpu::Matrix44AffineFromAxisRotationAngle(rail, out.mOrientationEuler.x) *
                      mWorldToAnimTransform;
    roll.wAxis = SkelVector3(0.0f, 0.0f, 0.0f);
    const SkelMatrix yaw = zt::math::fpu::Matrix44AffineFromYRotationAngle(out.mOrientationEuler.y);
    const SkelVector3 board = mAnimVolumesPoseBuffer[S::PART_SKATEBOARD_ROOT].wAxis;
    const SkelMatrix m = skeleton_step::Translation(board * -1.0f) * roll * yaw * skeleton_step::Translation(offset + board);
    if (!skeleton_step::Finite(m)) return;
    SetSkateboardOffsetTransform(m);
    SetSkateboardOffsetY(m.wAxis.y, kSkateboardOffsetSteps);
}

float Skeleton::AnimatedComHeightOverBoard() const {
    float com = 0.0f;
    for (int i = 0; i < kNumParts; ++i) com += mAnimVolumesPoseBuffer[i].wAxis.y * mSkeletonState.mFractionalPartMass[i];
    return com - mAnimVolumesPoseBuffer[S::PART_SKATEBOARD_ROOT].wAxis.y;
}

void Skeleton::UpdateLandingAdjust(const ProcessedPhysIn& in) {
    LandingAdjustData& d = mLandingAdjustData;
    const eFilteredPhysicsState f = in.mFilteredPhysicsState, last = d.mLastPhysicsFilteredState;
    const bool landed = last == FILTERED_PHYSICS_STATE_AIR && f == FILTERED_PHYSICS_STATE_GROUND;
    const bool groundLanding = landed && in.mIsPlayingLanding;
    const bool manualLanding = landed && in.mBalance != 0.0f;
    const bool grindLanding = last == FILTERED_PHYSICS_STATE_AIR && f == FILTERED_PHYSICS_STATE_GRIND && !in.mIsGrabbing;
    const bool coffin = in.mIsInCoffin && (grindLanding || landed);
    const bool leavingCoffin = in.mIsGenerallyDoingCoffin && !in.mIsInCoffin;
    const SkelVector3& up = in.mUpVector;
    float v = Dot(mCentreOfMassVel, up);
    if (!std::isfinite(v)) v = 0.0f;

    if (leavingCoffin) d.mDoLandingAdjust = false;
    bool firstGroundStep = false;
    if (!d.mDoLandingAdjust && !leavingCoffin && (groundLanding || coffin || manualLanding || grindLanding)) {
        d.mType = coffin ? COFFIN : manualLanding ? MANUAL : groundLanding ? GROUND : GRIND;
        d.mTime = 0.0f;
        const float maxSpeed = skeleton_step::NonNegative(mTuning.mLanding.mMaxLandingSpeed);
        const float startVel = d.mType == GRIND || d.mType == COFFIN ? d.mSecondLastComVel : v;
        d.mYVel = std::clamp(startVel, -maxSpeed, 0.0f);
        const PhysRecord& phys = mSkeletonState.mPhysRecord;
        d.mYPos = Dot(phys.mCentreOfMass - phys.mTransform[S::PART_SKATEBOARD_ROOT].wAxis, up);
        d.mLastAnimPos = std::numeric_limits<float>::max();
        d.mDoLandingAdjust = std::isfinite(d.mYPos);
        firstGroundStep = d.mType == GROUND;
    }
    if (d.mDoLandingAdjust) RunLandingAdjust(in, firstGroundStep);
    d.mLastPhysicsFilteredState = f;
    d.mSecondLastComVel = v;
}

void Skeleton::RunLandingAdjust(const ProcessedPhysIn& in, bool firstGroundStep) {
    using skeleton_step::Curve;
    const LandingAdjustTuning& t = mTuning.mLanding;
    LandingAdjustData& d = mLandingAdjustData;
    const eFilteredPhysicsState f = in.mFilteredPhysicsState;
    const float maxSpeed = skeleton_step::NonNegative(t.mMaxLandingSpeed);
    const float h = AnimatedComHeightOverBoard();

    float k = 0.0f, c = 0.0f, w = 1.0f;
    bool ended = false;
    switch (d.mType) {
        case GROUND:
            k = t.mGroundSpring;
            c = t.mGroundDamping;
            ended = f != FILTERED_PHYSICS_STATE_GROUND || !in.mIsPlayingLanding;
            break;
        case GRIND:
            k = t.mGrindSpring;
            c = t.mGrindDamping;
            w = Curve(t.mGrindWeightX, t.mGrindWeightY, d.mTime);
            ended = f != FILTERED_PHYSICS_STATE_GRIND;
            break;
        case MANUAL:
            k = t.mManualSpring;
            c = t.mManualDamping;
            w = Curve(t.mManualWeightX, t.mManualWeightY, d.mTime);
            ended = f != FILTERED_PHYSICS_STATE_GROUND;
            break;
        case COFFIN:
            ended = !(f == FILTERED_PHYSICS_STATE_GROUND && d.mTime <= t.mCoffinDuration && in.mIsInCoffin);
            break;
    }

    if (d.mType == COFFIN) {
        const float share = TuningRatio(d.mTime, t.mCoffinDuration, "physics_animation CoffinDuration");
        const float depth = std::clamp(TuningRatio(std::fabs(d.mYVel), t.mCoffinSpeedScale, "physics_animation CoffinSpeedScale"),
                                       0.0f, 1.0f);
        d.mYPos = Curve(t.mCoffinOffsetX, t.mCoffinOffsetY, share) * depth + t.mCoffinHeightOffset;
    } else {
        float target = t.mRestHeight;
        if (d.mType == GRIND) {
            if (d.mTime <= t.mGrindSettleTime) {
                d.mDesiredComForGrind = t.mRestHeight;
            } else {
                const float band = skeleton_step::NonNegative(t.mGrindHeightBand);
                d.mDesiredComForGrind = std::clamp(h, d.mDesiredComForGrind - band, d.mDesiredComForGrind + band);
            }
            target = d.mDesiredComForGrind;
        }
        const float x = d.mYPos - target;
        const float a = -k * x - c * d.mYVel;
        const float upper = d.mType == GROUND ? 0.0f : maxSpeed;
        const float vel = std::clamp(d.mYVel + a * (1.0f / 60.0f), -maxSpeed, upper);
        d.mYPos = std::max(target + x + (d.mYVel + vel) * 0.5f * (1.0f / 60.0f), t.mMinHeight);
        d.mYVel = vel;
    }

    float offset = h - d.mYPos;
    if (firstGroundStep) offset = std::max(offset + std::clamp(0.015f * d.mYVel, -0.1f, 0.0f), 0.0f);
    if (d.mType == GROUND && d.mTime > t.mGroundEndTime && d.mLastAnimPos < h && offset > 0.0f) ended = true;
    if (d.mType == GRIND && in.mIsGrabbing) ended = true;
    if (d.mTime >= kMaxLandingTime) ended = true;
    if (!std::isfinite(w)) w = 0.0f;

    // A spring that tuning has blown up stops without a trace, whatever the animation asks.
    if (!std::isfinite(offset) || !std::isfinite(d.mYVel)) {
        d.mDoLandingAdjust = false;
        return;
    }
    if ((ended || w < 0.05f) && !in.mPrepareJump) {
        d.mDoLandingAdjust = false;
        return;
    }
    float steps = d.mType == COFFIN ? float(t.mCoffinBlendSteps) : kSkateboardOffsetSteps;
    if (in.mPrepareJump) {
        steps = kJumpHandOverSteps;
        d.mDoLandingAdjust = false;
    }
    SetSkateboardOffsetY(offset * w, steps);
    d.mLastAnimPos = h;
    d.mTime = std::min(d.mTime + 1.0f / 60.0f, kMaxLandingTime);
}

void Skeleton::UpdateSkateboardOffsetTransform() {
    SkelMatrix& m = mSkateboardOffsetTransform;
    bool active = false;
    float& n = mSkateboardOffsetTransformActiveCount;
    if (n > 0.0f) {
        active = true;
        if (!mSkateboardOffsetTransformJustSet) {
            const float left = std::max(n - 1.0f, 0.0f);
            const float w = (left / n) * (left / n);
            const SkelMatrix identity = IdentityMatrix();
            m.wAxis.x *= w;
            m.wAxis.z *= w;
            SkelMatrix axes(m.xAxis * w + identity.xAxis * (1.0f - w), m.yAxis * w + identity.yAxis * (1.0f - w),
                            m.zAxis * w + identity.zAxis * (1.0f - w), SkelVector3(0.0f, 0.0f, 0.0f));
            axes = zt::math::fpu::OrthoNormalize(axes);
            // The last step lands on identity exactly; a blend through a half turn has no axes.
            if (left == 0.0f || !skeleton_step::Finite(axes)) axes = identity;
            m = SkelMatrix(axes.xAxis, axes.yAxis, axes.zAxis, m.wAxis);
            n = left;
        }
    }
    float& ny = mSkateboardOffsetTransformYPosActiveCount;
    if (ny > 0.0f) {
        active = true;
        if (!mSkateboardOffsetTransformYPosJustSet) {
            const float left = std::max(ny - 1.0f, 0.0f);
            m.wAxis.y *= (left / ny) * (left / ny);
            ny = left;
        }
    }
    if (active) {
        SkelMatrix& board = mAnimVolumesPoseBuffer[S::PART_SKATEBOARD_ROOT];
        board = board * m;
        mSkeletonIK->AddOffsetTransform(m);
    }
    mSkateboardOffsetTransformJustSet = false;
    mSkateboardOffsetTransformYPosJustSet = false;
}

void Skeleton::SetPredictedBoardPos(const SkelVector3& p) {
    mPredictedBoardPos = p;
    mPredictedBoardPosValid = true;
}

void Skeleton::UpdateRootTransforms(float dt) {
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    if (board) {
        mSkateboardPosLast = mSkateboardMtx.wAxis;
        mSkateboardMtx = board->GetSkateboardBody()->GetPartTransform(kDeckPart);
        mInverseSkateboardMtx = skeleton_step::RigidInverse(mSkateboardMtx);
        if (!mPredictedBoardPosValid)
            mPredictedBoardPos = mSkateboardMtx.wAxis + board->GetSkateboardBody()->GetVelocity() * UsableTimeDelta(dt, "the skeleton's");
    }
    mPredictedBoardPosValid = false;

    if (mUpdateHeading) {
        const SkelVector3 z(mVykTransformAnim.zAxis.x, 0.0f, mVykTransformAnim.zAxis.z);
        const float a = skeleton_step::SignedAngle(z, SkelVector3(0.0f, 0.0f, 1.0f), SkelVector3(0.0f, 1.0f, 0.0f));
        const float c = std::cos(a), s = std::sin(a);
        mAnimAngleMtx = SkelMatrix(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f);
    }
    const SkelMatrix ground = mReckoning ? mReckoning->GetTransform() : IdentityMatrix();
    mAnimToBoardPos = skeleton_step::Translation(mVykTransformAnim.wAxis * -1.0f) * mAnimAngleMtx * ground;
    mAnimToWorldTransform = mAnimToBoardPos * skeleton_step::Translation(mPredictedBoardPos);
    mWorldToAnimTransform = skeleton_step::RigidInverse(mAnimToWorldTransform);
}

void Skeleton::UpdateGroundSkateboard(ProcessedPhysIn* in) {
    if (!HasAnimation() || !in) return;
    mUpdateHeading = true;
    UpdateRootTransforms(mTimeDelta);
    in->mSkateboardOrientation = mVykTransformAnim * mAnimToBoardPos * skeleton_step::Translation(mPredictedBoardPos);
    in->mSkateboardOrientationValid = false;
    mPhysicsSkateboardMtx = mSkateboardMtx;
    GeneralUpdate();
    mNextTrajectoryTransform = IdentityMatrix();
}

void Skeleton::UpdateAnimatedSkateboard(ProcessedPhysIn* in, bool onGround) {
    if (!HasAnimation() || !in) return;
    mUpdateHeading = false;
    UpdateRootTransforms(mTimeDelta);
    in->mSkateboardOrientation = mVykTransformAnim * mAnimToBoardPos * skeleton_step::Translation(mPredictedBoardPos);
    in->mSkateboardOrientationValid = true;
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    mPhysicsSkateboardMtx = board ? board->ApplyBoardAnimation(onGround) : mSkateboardMtx;
    GeneralUpdate();
    mNextTrajectoryTransform = IdentityMatrix();
}

void Skeleton::HandIKItsData() {
    SkeletonIK::DataIn d;
    d.mAnimToWorldMatrix = mAnimToWorldTransform;
    d.mWorldToAnimTransform = mWorldToAnimTransform;
    d.mPhysicsSkateboardMtx = mPhysicsSkateboardMtx;
    d.mInverseSkateboardMtx = mInverseSkateboardMtx;
    d.mHipsTransformAnim = mHipsTransformAnim;
    d.mSkateboardMtx = mSkateboardMtx;
    d.mMostVerticalToeContactNormal = mSkeletonBody->GetCollision().mMostVerticalToeContactNormal;
    d.mHipsOffset = mHipsOffset;
    d.mAnimVolumesPoseBuffer = mAnimVolumesPoseBuffer;
    d.mAnimPoseBuffer = mAnimPoseBuffer;
    d.mIsland = &mIsland;
    d.mSkeletonAssembly = mSkeletonBody->mAssembly;
    mSkeletonIK->SetDataIn(d);
}

void Skeleton::GeneralUpdate() {
    if (!mSkeletonBody) return;
    const float dt = InputTimeDelta();
    mAnimToWorldPosVel = (mAnimToWorldTransform.wAxis - mLastAnimWorldPos) * (1.0f / dt);
    mLastAnimWorldPos = mAnimToWorldTransform.wAxis;

    const ePhysicsState state = mProcessedPhysIn ? mProcessedPhysIn->mCurrentPhysicsState : PHYSICS_STATE_INVALID;
    if (!UpdateHookPositions()) {
        ResetSkeleton();
        // A teleport moves the hooks on purpose: the body is put back on the animation, and only
        // a jump nobody asked for is a respawn.
        const bool teleported = mProcessedPhysIn && mProcessedPhysIn->mJustTeleported;
        if (state != PHYSICS_STATE_TELEPORTING && state != PHYSICS_STATE_INVALID && !teleported) mWantRespawn = true;
    }
    if (state != PHYSICS_STATE_TELEPORTING) {
        HandIKItsData();
        mSkeletonIK->Update();
    }
    mSkeletonDrives->Update(mAnimVolumesPoseBuffer);
    const float g = mProcessedPhysIn ? mProcessedPhysIn->mGravity : 0.0f;
    mSkeletonBody->AddDisplacement(SkelVector3(0.0f, -g, 0.0f) * dt);
}

bool Skeleton::UpdateHookPositions() {
    if (!mSkeletonDrives) return false;
    const SkelMatrix hips = mHipsTransformAnim * mAnimToWorldTransform;
    const SkelMatrix board = mVykTransformAnim * mAnimToWorldTransform;
    mAnimBoardToPhysicsBoard = board * mInverseSkateboardMtx;
    const SkelVector3 jump = mSkeletonDrives->HookGetHipsTransform().wAxis - hips.wAxis;
    mSkeletonDrives->HookSetHipsTransform(hips);
    mSkeletonDrives->HookSetSkateboardTransform(board);
    if (mProcessedPhysIn && mProcessedPhysIn->mJustTeleported) return false;
    // Not finite is no step either.
    return MagnitudeSquared(jump) <= skeleton_step::kHookJumpLimitSquared;
}

void Skeleton::UpdateWipeout(ProcessedPhysIn* in, float start, float end, float controlled) {
    if (!HasAnimation() || !in) return;
    mUpdateHeading = false;
    UpdateRootTransforms(mTimeDelta);
    UpdateHookPositions();
    if (in->mStateTimer == 0.0f) {
        HandIKItsData();
        mSkeletonIK->UpdateWipeoutAdjust();
    }
    mSkeletonDrives->UpdateRagdoll(mAnimVolumesPoseBuffer, start, end, controlled);
    mNextTrajectoryTransform = IdentityMatrix();
}

void Skeleton::ResetSkeleton() {
    if (!mSkeletonBody) return;
    mAddSkateboardErrorToSkeleton = false;
    for (int i = 0; i < kNumParts; ++i) {
        mSkeletonBody->SetPosition(mAnimVolumesPoseBuffer[i] * mAnimToWorldTransform, uint32_t(i));
        if (zt::physics::RigidBody* rb = mSkeletonBody->GetPartBody(i)) {
            rb->mVel = SkelVector3(0.0f, 0.0f, 0.0f);
            rb->mOmega = SkelVector3(0.0f, 0.0f, 0.0f);
            rb->ResetForces();
        }
    }
    mSkeletonState.Reset(*mSkeletonBody->mAssembly);
}

void Skeleton::UpdatePostPhysics(float dt) {
    if (!mSkeletonBody) return;
    dt = UsableTimeDelta(dt, "the post-physics");
    if (mSkeletonBody->IsBadData()) {
        ResetSkeleton();
        mSkeletonIK->Disable();
        mSkeletonIK->Enable();
        mWantRespawn = true;
    }
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    const SkelMatrix deck = board ? board->GetSkateboardBody()->GetPartTransform(kDeckPart) : mSkateboardMtx;
    mSkateboardError = deck.wAxis - mPredictedBoardPos;

    // The physics records.
    mSkeletonBody->SetSkateboardTransform(deck);
    const SkelVector3 up = mProcessedPhysIn ? mProcessedPhysIn->mUpVector : SkelVector3(0.0f, 1.0f, 0.0f);
    mSkeletonState.UpdatePhysicsRecord(*mSkeletonBody->mAssembly, up);
    mCentreOfMassLocal = TransformPoint(mSkeletonState.mPhysRecord.mCentreOfMass, mWorldToAnimTransform);
    mDeckLocal = TransformPoint(deck.wAxis, mWorldToAnimTransform);

    const SkelVector3 groundNormal = mReckoning ? mReckoning->GetGroundNormal() : SkelVector3(0.0f, 1.0f, 0.0f);
    const bool knownAir = mProcessedPhysIn && mProcessedPhysIn->mCurrentPhysicsState == PHYSICS_STATE_KNOWN_AIR;
    const SkelVector3 v = knownAir ? mSkeletonState.mPhysRecord.mVelocity[S::PART_HIPS] : mSkateboardVelocity;
    const SkelVector3 ground = mProcessedPhysIn ? mProcessedPhysIn->mGroundPosAllStates : SkelVector3(0.0f, 0.0f, 0.0f);
    mSkeletonBody->UpdatePostPhysics(dt, ground, groundNormal, v,
                                     mProcessedPhysIn && mProcessedPhysIn->mAnimationDangerZone,
                                     mProcessedPhysIn && mProcessedPhysIn->mIsAIPathFollowing);
    UpdateRecords(dt);
}

void Skeleton::UpdateRecords(float dt) {
    mSkeletonState.CalculateErrors(mAnimToWorldTransform, mAnimVolumesPoseBuffer);
    mCentreOfMassPrev = mCentreOfMass;
    mCentreOfMass = mSkeletonState.mPhysRecord.mCentreOfMass;
    mCentreOfMassVel = (mCentreOfMass - mCentreOfMassPrev) * (1.0f / dt);
    if (mProcessedPhysIn && mProcessedPhysIn->mJustTeleported) mCentreOfMassPrev = mCentreOfMass;
    CalculateHookToHips();
}

void Skeleton::CalculateHookToHips() {
    static constexpr PartIndex kWatched[] = {S::PART_HIPS,      S::PART_LEFTLEG,   S::PART_LEFTUPLEG,  S::PART_LEFTFOOT,
                                             S::PART_RIGHTLEG,  S::PART_RIGHTUPLEG, S::PART_RIGHTFOOT, S::PART_NECK1};
    const SkelVector3* errors = mSkeletonState.mLinearError;
    float largest = 0.0f;
    for (PartIndex p : kWatched) largest = std::max(largest, Magnitude(errors[p]));
    mMaxDisplacement = largest;
    if (!mSkeletonBody) return;
    const SkelVector3 groundNormal = mReckoning ? mReckoning->GetGroundNormal() : SkelVector3(0.0f, 1.0f, 0.0f);
    const SkeletonCollision& collision = mSkeletonBody->GetCollision();
    float best = -1.0f;
    for (PartIndex p : kWatched) {
        const SkelVector3 adjusted = collision.CalculateNormalDisplacement(errors[p], groundNormal);
        const float m = Magnitude(adjusted);
        if (m > best) {
            best = m;
            mHookToHips = adjusted;
        }
    }
}

void Skeleton::UseSkateboardError() {
    if (!mAddSkateboardErrorToSkeleton) return;
    const SkelVector3 up = mProcessedPhysIn ? mProcessedPhysIn->mUpVector : SkelVector3(0.0f, 1.0f, 0.0f);
    const float along = Dot(mSkateboardError, up);
    const SkelVector3 offset = mSkateboardError - up * along + up * std::min(0.0f, along);
    mSkeletonState.AddOffsetToPhysSkeleton(offset);
    mAddSkateboardErrorToSkeleton = false;
}

void Skeleton::UpdatePostPhysics_PostWipeoutCheck(float /*dt*/, bool wipeoutRequested) {
    if (!mSkeletonBody) return;
    const ProcessedPhysIn* in = mProcessedPhysIn;
    if (!wipeoutRequested && !(in && in->mIsWipingOut)) UseSkateboardError();
    const ePhysicsState state = in ? in->mCurrentPhysicsState : PHYSICS_STATE_INVALID;
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    if (state != PHYSICS_STATE_TELEPORTING && board) {
        const SkateboardBody& body = *board->GetSkateboardBody();
        const SkelMatrix deck = body.GetPartTransform(kDeckPart);
        const bool air = state == PHYSICS_STATE_PHYSICS_AIR || state == PHYSICS_STATE_KNOWN_AIR;
        const bool boardTouches = body.GetCollisionInfo().numPartsInContact > 0;
        if (!air || boardTouches) mSkeletonIK->DoPostPhysicsFootIK(wipeoutRequested, deck);
        if (air && boardTouches) mSkeletonIK->DoPostPhysicsHandIK(deck);
    }
    if (!HasAnimation()) return;
    SkelMatrix* pose = mAnimOutPhysIn->poseBuffer;
    SkelMatrix* local = mAnimOutPhysIn->localPoseBuffer;
    const int32_t bones = mAnimOutPhysIn->mSize;
    if (mHeadIdx >= 0 && mHeadIdx < bones) {
        mHeadTracking->Update(mWorldToAnimTransform, pose[mHeadIdx]);
        local[mHeadIdx] = mHeadParentIdx >= 0 && mHeadParentIdx < bones
                              ? pose[mHeadIdx] * skeleton_step::RigidInverse(pose[mHeadParentIdx])
                              : pose[mHeadIdx];
    }
    UpdatePoseBuffer();
}

void Skeleton::UpdatePoseBuffer() {
    if (!HasAnimation()) return;
    SkelMatrix* pose = mAnimOutPhysIn->poseBuffer;
    SkelMatrix* local = mAnimOutPhysIn->localPoseBuffer;
    const SkelMatrix* phys = mSkeletonState.mPhysRecord.mTransform;
    for (int i = 0; i < kNumParts; ++i)
        pose[mSkeletonData.mBoneIds[i]] = mSkeletonData.mVolumeToBone[i] * phys[i] * mWorldToAnimTransform;
    for (int i = S::LAST_PART_INDEX; i >= 0; --i) {
        const int32_t bone = mSkeletonData.mBoneIds[i];
        const PartIndex parent = mSkeletonData.mParentPartIdx[i];
        local[bone] = parent == S::INVALID_PART_INDEX
                          ? pose[bone]
                          : pose[bone] * skeleton_step::RigidInverse(pose[mSkeletonData.mBoneIds[parent]]);
    }
    UpdateBoardPose(local);
}

// Wheel spin, truck tilt and compression from the board body, laid onto the local pose.
void Skeleton::UpdateBoardPose(SkelMatrix* local) {
    Skateboard* board = mPhysical ? mPhysical->GetSkateboard() : nullptr;
    if (!board) return;
    const SkateboardBody& body = *board->GetSkateboardBody();
    const int32_t bones = mAnimOutPhysIn->mSize;
    const SkelMatrix front = body.GetPartTransform(kNoseTruckPart), back = body.GetPartTransform(kTailTruckPart);
    SkelMatrix wheel[4];
    for (uint32_t w = 0; w < 4; ++w) {
        wheel[w] = body.GetPartTransform(w);
        const SkelMatrix inTruck = wheel[w] * skeleton_step::RigidInverse(w < 2 ? front : back);
        const float spin = skeleton_step::SignedAngle(inTruck.yAxis, SkelVector3(0.0f, 1.0f, 0.0f), SkelVector3(0.0f, 0.0f, 1.0f));
        mWheelSpin[w] = w < 2 ? spin : -spin;
    }

    // The axles in the board part's frame, both pointing to -x on a level board: our board puts
    // the first wheel of each truck on -x (the tail pair is not mirrored), so the tail's axle runs
    // from its second wheel to its first.
    const SkelMatrix toBoard = skeleton_step::RigidInverse(mSkeletonState.mPhysRecord.mTransform[S::PART_SKATEBOARD_ROOT]);
    SkelVector3 axle[2] = {skeleton_step::Normalised(TransformVector(wheel[0].wAxis - wheel[1].wAxis, toBoard)),
                           skeleton_step::Normalised(TransformVector(wheel[2].wAxis - wheel[3].wAxis, toBoard))};
    // The body's truck frames are named for the other end: its back-truck frame sits at the nose.
    const SkelMatrix& noseFrame = body.GetBackTruckTransform();
    const SkelMatrix& tailFrame = body.GetFrontTruckTransform();
    const SkelVector3 fallback[2] = {noseFrame.zAxis, tailFrame.zAxis * -1.0f};
    const SkelMatrix* truckFrame[2] = {&noseFrame, &tailFrame};
    for (int t = 0; t < 2; ++t) {
        if (!mUsePhysicsTruckTilt || !skeleton_step::Finite(axle[t]) || MagnitudeSquared(axle[t]) < skeleton_step::kDegenerateAxleSquared)
            axle[t] = fallback[t];
        const float angle = skeleton_step::SignedAngle(axle[t], SkelVector3(-1.0f, 0.0f, 0.0f), truckFrame[t]->xAxis);
        const float limit = std::fabs(mTuning.mTruckTiltLimit);
        mTruckTilt[t] = std::clamp(-angle * mTuning.mTruckTiltGain, -limit, limit);
    }

    const float compression[2] = {body.GetAverageFrontWheelCompression(), body.GetAverageBackWheelCompression()};
    for (int t = 0; t < 2; ++t) {
        float c = compression[t];
        if (!(c >= skeleton_step::kNoCompression)) c = 0.0f;
        mTruckCompression[t] = std::min(c, mTuning.mWheelCompressionLimit);
    }

    const int32_t trucks[2] = {mTruckFrontIdx, mTruckBackIdx};
    for (int t = 0; t < 2; ++t) {
        if (trucks[t] < 0 || trucks[t] >= bones) continue;
        local[trucks[t]] =
            skeleton_step::RotationX(mTruckTilt[t]) * local[trucks[t]] * skeleton_step::Translation(SkelVector3(0.0f, mTruckCompression[t], 0.0f));
    }
    // Board wheels 1-4: the nose pair on -x and +x, then the tail pair; the rig's left is +x.
    const int32_t wheels[4] = {mWheelFrontRightIdx, mWheelFrontLeftIdx, mWheelBackRightIdx, mWheelBackLeftIdx};
    for (int w = 0; w < 4; ++w) {
        if (wheels[w] < 0 || wheels[w] >= bones) continue;
        local[wheels[w]] = skeleton_step::RotationX(mWheelSpin[w]) * local[wheels[w]];
    }
}

void Skeleton::FillPhysOut(PhysOut* out) {
    if (!out || !out->mSkeleton || !mSkeletonBody) return;
    PhysOut_Skeleton& s = *out->mSkeleton;
    SkelVector3 deckZ = mVykTransformAnim.zAxis;
    if (mAnimOutPhysIn && mAnimOutPhysIn->mBoardIsFlipped) deckZ = deckZ * -1.0f;
    s.mSkeletonDeckYaw = std::atan2(deckZ.x, deckZ.z);
    s.mSkeletonDeckPitch = deckZ.y;
    s.mSkeletonRootMatrix = mAnimToWorldTransform;
    if (out->mSystemReckoning) {
        out->mSystemReckoning->mCentreOfMass = mCentreOfMass;
        out->mSystemReckoning->mCentreOfMassVelocity = mCentreOfMassVel;
    }

    const SkelMatrix leftToe = GetPartTransform(S::PART_LEFTTOEBASE), rightToe = GetPartTransform(S::PART_RIGHTTOEBASE);
    const SkelMatrix head = GetPartTransform(S::PART_NECK1), hips = GetPartTransform(S::PART_HIPS);
    s.mSkeletonFootRightLook = rightToe.xAxis;
    s.mSkeletonFootLeftLook = leftToe.xAxis;
    s.mSkeletonHeadLook = head.yAxis;
    s.mSkeletonHeadPos = head.wAxis;
    s.mSkeletonHipsLook = hips.xAxis;
    s.mSkeletonHipsPos = hips.wAxis;
    s.mSkeletonFootLeftPos = leftToe.wAxis;
    s.mSkeletonFootRightPos = rightToe.wAxis;
    s.mSkeletonHipsVel = mSkeletonState.mPhysRecord.mVelocity[S::PART_HIPS];
    s.mSkeletonTorsoAngularVel = mSkeletonBody->GetPartAngularVelocity(S::PART_HIPS);
    s.mEffectiveAnimZ = GetEffectiveAnimToWorldTransform().zAxis;

    mSkeletonIK->FillPhysOut(out);
    const SkelVector3 worldUp(0.0f, 1.0f, 0.0f);
    s.mSkeletonLean = Math::AngleBetweenVectors(hips.xAxis, worldUp);
    const SkelVector3 upAcross = worldUp - hips.xAxis * Dot(worldUp, hips.xAxis);
    s.mSkeletonTwist = Math::Angle::Normalize(skeleton_step::SignedAngle(upAcross, hips.yAxis, hips.xAxis) + skeleton_step::kPi);
    const SkelVector3 shoulders = GetPartTransform(S::PART_RIGHTSHOULDER).wAxis - GetPartTransform(S::PART_LEFTSHOULDER).wAxis;
    const SkelVector3 up = mReckoning ? mReckoning->GetUpVector() : worldUp;
    const SkelVector3 bodyZ = mProcessedPhysIn ? mProcessedPhysIn->mBodyZAxis : SkelVector3(0.0f, 0.0f, 1.0f);
    s.mShoulderTwist = skeleton_step::SignedAngle(bodyZ, shoulders, up);

    if (out->mCollision) {
        out->mCollision->mIsSkeletonInContact = IsSkeletonInCollision();
        mSkeletonBody->GetCollision().FillPhysOut_AudioCollisionInfo(out->mCollision->mSkeletonCollisionInfo);
    }
    const float offset = mSkeletonIK->GetMinIKContactOffset();
    s.mFeetIKCompression = offset < mTuning.mFeetIKCompressionThreshold
                               ? PointGraphEval::Evaluate(4, mTuning.mFeetIKCompressionX, mTuning.mFeetIKCompressionY, offset)
                               : 0.0f;
    if (mWantRespawn) {
        if (out->mState) out->mState->mPhysicsRequestedTeleport = true;
        mWantRespawn = false;
    }
}

void Skeleton::GetLaunchInfo(TrajectoryLaunchInfo& info) const {
    if (mReckoning) {
        info.reckoningOrient = mReckoning->GetTransform();
        info.reckoningOrientInverse = mReckoning->GetInverseTransform();
    }
    info.comPosAnim = mCentreOfMassLocal;
    info.boardPosAnim = mDeckLocal;
    info.coneAngleX = mTuning.mConeAngleX;
    info.coneAngleZ = mTuning.mConeAngleZ;
    // The selector flies 1 to 16 candidates.
    const int32_t several = std::clamp(mTuning.mNumTrajectories, int32_t(1), int32_t(16));
    info.numTrajectories = 1;
    if (!mProcessedPhysIn) return;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    info.startVel = in.mVelocity;
    info.velBeforeJump = in.mPrepareJumpVel;
    info.boardPos = in.mDeckTransform.wAxis;
    info.comPos = in.mCentreOfMass;
    info.timeDelta = in.mTimeDelta;
    info.numTrajectories = uint16_t(in.mConsiderMultipleTrajectores ? several : 1);
}

void Skeleton::SetLinearHookHard(float s) {
    if (mSkeletonDrives) mSkeletonDrives->HookSetLinearHardHips(s);
}
void Skeleton::SetAngularHookHard(float s) {
    if (mSkeletonDrives) mSkeletonDrives->HookSetAngularHardHips(s);
}
void Skeleton::SetLinearHookSoft(float s) {
    if (mSkeletonDrives) mSkeletonDrives->HookSetLinearSoftHips(s);
}
void Skeleton::SetAngularHookSoft(float s) {
    if (mSkeletonDrives) mSkeletonDrives->HookSetAngularSoftHips(s);
}
void Skeleton::SetUpRagdoll() {
    if (mSkeletonBody) mSkeletonBody->SetUpRagdoll();
}
void Skeleton::SetUpNormal() {
    if (mSkeletonBody) mSkeletonBody->SetUpNormal();
}
void Skeleton::PushRagdoll(const SkelVector3& v) {
    if (mSkeletonBody) mSkeletonBody->ApplyDisplacementToPart(S::PART_SPINE2, v);
}
void Skeleton::ScaleVelocityAlongVector(const SkelVector3& v, float lowerFactor, float upperFactor) {
    if (mSkeletonBody) mSkeletonBody->ScaleVelocityAlongVector(v, lowerFactor, upperFactor);
}
void Skeleton::ClampVelocityMagnitude(float maxSpeed) {
    if (mSkeletonBody) mSkeletonBody->ClampVelocityMagnitude(maxSpeed);
}
void Skeleton::SetLinearDrag(float d) {
    if (mSkeletonBody) mSkeletonBody->SetLinearDrag(d, -1);
}
void Skeleton::SetUpGroundCollision() {
    mNeedAirCollision = false;
    if (mSkeletonBody) mSkeletonBody->SetUpNormalCollision();
}
void Skeleton::InitAirCollisionUpdate() {
    mNeedAirCollision = true;
    if (mSkeletonBody) mSkeletonBody->SetUpFullCollision();
}
void Skeleton::UpdateAirCollision() {
    if (!mSkeletonBody || !mProcessedPhysIn) return;
    const bool wanted = mProcessedPhysIn->mAnimationDangerZone || mProcessedPhysIn->mVelocity.y > 0.0f;
    if (wanted == mNeedAirCollision) return;
    mNeedAirCollision = wanted;
    if (wanted) mSkeletonBody->SetUpFullCollision();
    else mSkeletonBody->SetUpNormalCollision();
}
void Skeleton::CollideWithWorldOnly() {
    if (mSkeletonBody) mSkeletonBody->CollideWithWorldOnly();
}
void Skeleton::CollideNormally() {
    if (mSkeletonBody) mSkeletonBody->CollideNormally();
}

namespace {
constexpr PartIndex kFeetParts[] = {SkeletonDataBase::PART_RIGHTTOEBASE, SkeletonDataBase::PART_LEFTTOEBASE,
                                    SkeletonDataBase::PART_RIGHTFOOT, SkeletonDataBase::PART_LEFTFOOT};
}

void Skeleton::DisableFeetCollision() {
    if (!mSkeletonBody) return;
    for (PartIndex p : kFeetParts) mSkeletonBody->DisableCollisionWithWorld(p);
}
void Skeleton::EnableFeetCollision() {
    if (!mSkeletonBody) return;
    for (PartIndex p : kFeetParts) mSkeletonBody->SetUpNormalCollision(p);
}
void Skeleton::EnableIK() { mSkeletonIK->Enable(); }
void Skeleton::DisableIK() { mSkeletonIK->Disable(); }
void Skeleton::RequestPushExit() { mSkeletonIK->SetTellAnimDontPushOrBrake(true); }
void Skeleton::ResetPushAbort() { mSkeletonIK->SetSkateboardDontPush(false); }
void Skeleton::StateSetHeadTrackingTarget(const SkelVector3& p) { mHeadTracking->SetTarget(p); }
void Skeleton::TeleportSomewhereAppropriate() {
    if (mIActorQuery) mIActorQuery->TeleportSomewhereAppropriate();
}

void Skeleton::TeleportReset() {
    mWantRespawn = false;
    mTeleportReset = true;
    mUsePhysicsTruckTilt = true;
    mAnimDeckZYLast = 0.0f;
    if (mSkeletonBody) mSkeletonBody->TeleportReset();
    mPhysAnimState = FOLLOW_ANIMATION_DATA;
    mHeadTracking->Reset();
    mSkeletonIK->Reset();
}

void Skeleton::AddOffsetToHooks(const SkelVector3& v) {
    if (mSkeletonDrives) {
        SkelMatrix hips = mSkeletonDrives->HookGetHipsTransform(), board = mSkeletonDrives->HookGetSkateboardTransform();
        hips.wAxis = hips.wAxis + v;
        board.wAxis = board.wAxis + v;
        mSkeletonDrives->HookSetHipsTransform(hips);
        mSkeletonDrives->HookSetSkateboardTransform(board);
    }
    mPredictedBoardPos = mPredictedBoardPos + v;
}

bool Skeleton::IsSkeletonInCollision() const {
    return mSkeletonBody && mSkeletonBody->GetCollision().mCompliantJustCollided;
}

bool Skeleton::IsSkateboardAnimating() const {
    return std::fabs(mVykTransformAnim.zAxis.y) > mTuning.mBoardAnimatingThreshold;
}

bool Skeleton::IsSkateboardAnimated() const {
    if (mPhysAnimState == FORCE_ANIM_SKATEBOARD) return true;
    return mPhysAnimState != FORCE_PHYSICS_SKATEBOARD && IsSkateboardAnimating();
}

bool Skeleton::CheckForCollisionWipeout(float d) const { return MagnitudeSquared(mHookToHips) > d * d; }

bool Skeleton::CheckForCollisionForceWipeout(float bodyLimit, float armLimit) const {
    if (!mSkeletonBody) return false;
    const float* f = mSkeletonBody->GetCollision().mContactForce;
    const float body = std::max({f[SKELETON_COLLISION_HEAD], f[SKELETON_COLLISION_TORSO], f[SKELETON_COLLISION_LEFTLEG],
                                 f[SKELETON_COLLISION_RIGHTLEG], f[SKELETON_COLLISION_LEFTFOOT],
                                 f[SKELETON_COLLISION_RIGHTFOOT]});
    const float arms = std::max(f[SKELETON_COLLISION_LEFTARM], f[SKELETON_COLLISION_RIGHTARM]);
    return body > bodyLimit || arms > armLimit;
}

SkelMatrix Skeleton::GetPartTransform(PartIndex part) const {
    if (part < 0 || part >= kNumParts) return IdentityMatrix();
    if (mTuning.mPresentPhysicsPose) return mSkeletonState.mPhysRecord.mTransform[part];
    return mAnimVolumesPoseBuffer[part] * mAnimToWorldTransform;
}

void Skeleton::SetPartTransform(const SkelMatrix& m, PartIndex part) {
    if (!mSkeletonBody || part < 0 || part >= kNumParts) return;
    mSkeletonBody->SetPosition(m, uint32_t(part));
    mSkeletonState.mPhysRecord.mTransform[part] = m;
}

void Skeleton::GetSyncLog(SyncLog& log) const {
    mSkeletonState.GetSyncLog(log);
    if (mSkeletonBody) mSkeletonBody->GetSyncLog(log);
    mHeadTracking->GetSyncLog(log);
    for (const SkelMatrix* m : {&mVykTransformAnim, &mHipsTransformAnim, &mAnimToBoardPos, &mAnimToWorldTransform,
                                &mWorldToAnimTransform, &mTrajectoryTransform, &mTrajectoryTransformInverse,
                                &mNextTrajectoryTransform, &mAnimBoardToPhysicsBoard, &mSkateboardMtx, &mAnimAngleMtx})
        DoCRC(log, *m);
    for (const SkelVector3* v :
         {&mComToDeckWorld, &mComToDeckWorldDelta, &mPredictedBoardPos, &mSkateboardVelocity, &mCentreOfMass,
          &mCentreOfMassPrev, &mCentreOfMassVel, &mSkateboardPosLast, &mCentreOfMassLocal, &mSkateboardError,
          &mDeckLocal, &mHipsOffset, &mHookToHips, &mTrajectoryVel, &mAnimToWorldPosVel, &mLastAnimWorldPos})
    {
        DoCRC(log, v->x);
        DoCRC(log, v->y);
        DoCRC(log, v->z);
    }
    for (int32_t id : {mNumAnimBones, mTrajNodeBoneId, mTruckBackIdx, mTruckFrontIdx, mWheelFrontLeftIdx,
                       mWheelFrontRightIdx, mWheelBackLeftIdx, mWheelBackRightIdx, mHeadIdx, mHeadParentIdx})
        DoCRC(log, id);
    DoCRC(log, mJumpAdjustX);
    DoCRC(log, mJumpAdjustZ);
    DoCRC(log, int32_t(mSkateboardOffsetTransformJustSet));
    DoCRC(log, mSkateboardOffsetTransformActiveCount);
    DoCRC(log, int32_t(mSkateboardOffsetTransformYPosJustSet));
    DoCRC(log, mSkateboardOffsetTransformYPosActiveCount);
    for (const SkelMatrix& m : mAnimVolumesPoseBuffer) DoCRC(log, m);
    for (const SkelMatrix& m : mAnimPoseBuffer) DoCRC(log, m);
}

}  // namespace Vyk::Physics
