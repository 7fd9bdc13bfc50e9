#include "physstates/PhysState_WipeoutGround.h"

#include <algorithm>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/SkeletonBody.h"
#include "physstates/StateSupport.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "scaffold/AppStubs.h"

namespace Vyk::Physics {

namespace {
namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;

constexpr float kEntryAngularHook = 0.5f, kEntryLinearHook = 0.0f;
// A landing that knocks the skater over keeps a tenth of its speed along the up vector.
constexpr float kLandingImpactLowerScale = 0.0f, kLandingImpactUpperScale = 0.1f;
constexpr float kEntrySpeedLimit = 20.0f;  // m/s
}  // namespace

PhysState_WipeoutGround::PhysState_WipeoutGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                                 Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                                 TrajectorySelector* trajectorySelector)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector),
      mAttributes(kDefaultTuningCollectionKey, 0) {}

PhysState_WipeoutGround::~PhysState_WipeoutGround() { CancelPrediction(); }

WipeoutStateTuning PhysState_WipeoutGround::Tuning() const {
    return mFixedTuning ? *mFixedTuning : WipeoutStateTuningFrom(mAttributes);
}

void PhysState_WipeoutGround::CancelPrediction() {
    // The predictor writes into the holder when it answers; a holder that stops waiting (or goes
    // away) must not be written later.
    if (TrajectorySelector::sPredictor) TrajectorySelector::sPredictor->Cancel(mCollisionPrediction);
}

void PhysState_WipeoutGround::Reset() {
    mTimeInState = mTimeInWipeoutOver = 0.0f;
    mDynamicEndDriveWeight = mDynamicControlledDriveWeight = 0.0f;
    mRequestTeleport = mIsWipeoutOver = false;
    mPreventManualRespawn = mResetButtonEverPressed = mHaveEverComeToRest = mEnoughTimeElapsedForUserReset = false;
    mEstimatedTimeToCollision = kNoCollisionTime;
}

void PhysState_WipeoutGround::Enter() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const WipeoutStateTuning t = Tuning();
    mSkeleton->SetUsePhysicsTruckTilt(false);
    Reset();
    mSkateboard->SetWipeout();
    mSkateboard->EnableDeckVolumes();
    mSkateboard->GetSkateboardBody()->SetForceTurnAngle(0.0f);
    mSkateboard->GetSkateboardBody()->HookDisableAngularDrive();
    mSkeleton->DisableIK();
    mSkeleton->SetAngularHookSoft(kEntryAngularHook);
    mSkeleton->SetLinearHookSoft(kEntryLinearHook);
    if (mWipeout->mWipeoutRequest[WIPEOUT_LANDING_IMPACT])
        mSkeleton->ScaleVelocityAlongVector(p.mUpVector, kLandingImpactLowerScale, kLandingImpactUpperScale);
    mSkeleton->ClampVelocityMagnitude(kEntrySpeedLimit);
    if (p.mLivingWorldImpulseActive) mSkeleton->PushRagdoll(p.mLivingWorldImpulse.mDirection * t.mLivingWorldImpulseScale);
    mSkeleton->SetUpRagdoll();
    mSkeleton->SetLinearDrag(mIsWipeoutOver ? t.mEndLinearDrag : 0.0f);
    mIsImpulseForWipeout = p.mIsImpulseForWipeout;
    mWipeoutImpulse = p.mWipeoutImpulse;
    mWipeoutImpulseFrames = 0;
    CancelPrediction();
    mCollisionPrediction.mIsReady = false;
    mEstimatedTimeToCollision = kNoCollisionTime;
}

void PhysState_WipeoutGround::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const WipeoutStateTuning t = Tuning();
    mTimeInState += StepTime(p);

    const float angularHookStrength = FadeFraction(t.mTimeToRemoveHook, mTimeInState, "physics_wipeout TimeToRemoveHook");

    const bool hitWorld = mSkeleton->GetSkeletonBody() && mSkeleton->GetSkeletonBody()->GetCollision().mHitWorld;
    mDynamicEndDriveWeight =
        std::clamp(mDynamicEndDriveWeight + (hitWorld ? t.mEndWeightVel : -t.mEndWeightVel), 0.0f, 1.0f);
    const float e = mDynamicEndDriveWeight;

    float s = FadeFraction(t.mTimeToRemoveDrives, mTimeInState, "physics_wipeout TimeToRemoveDrives");
    s *= s;

    mDynamicControlledDriveWeight = std::clamp(
        mDynamicControlledDriveWeight + (p.mControlledWipeout ? t.mControlledWeightVel : -t.mControlledWeightVel), 0.0f,
        1.0f);
    const float c = mDynamicControlledDriveWeight;

    const float startDrivesWeight = s * (1.0f - e);
    const float controlledDrivesWeight = (1.0f - e - startDrivesWeight) * c;
    const float ragdollWeight = 1.0f - startDrivesWeight - e - controlledDrivesWeight;
    mLastWeights[0] = startDrivesWeight;
    mLastWeights[1] = e;
    mLastWeights[2] = controlledDrivesWeight;
    mLastHookStrength = angularHookStrength;

    if (t.mShowWipeoutDriveWeights) {
        const dizov::tRGBA red = dizov::tRGBA::kRed;
        Debug::DebugOverlay::DrawText2D(400, 380, red, false, "%s %s", p.mControlledWipeout ? "CONTROLLED" : "",
                                        hitWorld ? "HIT WORLD" : "");
        Debug::DebugOverlay::DrawText2D(400, 400, red, false, "StartDrivesWeight %f", double(startDrivesWeight));
        Debug::DebugOverlay::DrawText2D(400, 420, red, false, "EndDrivesWeight %f", double(e));
        Debug::DebugOverlay::DrawText2D(400, 440, red, false, "ControlledDrivesWeight %f", double(controlledDrivesWeight));
        Debug::DebugOverlay::DrawText2D(400, 460, red, false, "DrivesWeight %f", double(ragdollWeight));
    }

    mSkateboard->UpdateSteeringTilt(0.0f);
    mSkeleton->SetAngularHookSoft(angularHookStrength);
    mSkeleton->UpdateWipeout(&p, startDrivesWeight, e, controlledDrivesWeight);
    UpdateWipeoutImpulse();
    ManageRecovery();

    if (mCollisionPrediction.mIsReady && mCollisionPrediction.mFutureResult.mCollisionInfo.mCollisionT >= 0.0f)
        mEstimatedTimeToCollision = mCollisionPrediction.mFutureResult.mCollisionInfo.mCollisionT;
    if (Predictor* predictor = TrajectorySelector::sPredictor) {
        // One query per holder: a previous one still waiting gives way to this step's.
        CancelPrediction();
        predictor->SetupFakeBodyPrediction(mCollisionPrediction, p.mCentreOfMass, p.mCentreOfMassVelocity,
                                           kPredictionRadius, kPredictionDuration, false, kPredictionMaxError, 0.0f);
    }
}

void PhysState_WipeoutGround::UpdateWipeoutImpulse() {
    if (!mIsImpulseForWipeout || mWipeoutImpulseFrames >= kImpulseSteps) return;
    mSkateboard->ApplyWorldSpaceForceToDeck(mWipeoutImpulse, mSkateboard->GetTransform().wAxis);
    ++mWipeoutImpulseFrames;
}

void PhysState_WipeoutGround::ManageRecovery() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const WipeoutStateTuning t = Tuning();
    mPreventManualRespawn |= p.mPreventManualRespawn;
    mResetButtonEverPressed |= p.mWipeoutRecoverRequest;
    mHaveEverComeToRest |= mIsWipeoutOver;
    mEnoughTimeElapsedForUserReset |= mHaveEverComeToRest || mTimeInState > kUserResetDelay;
    const bool asked = mEnoughTimeElapsedForUserReset && mResetButtonEverPressed;
    if ((asked || mTimeInState > t.mAutoRespawnTime) && !mPreventManualRespawn) mRequestTeleport = true;
}

void PhysState_WipeoutGround::UpdatePostPhysics() {
    const WipeoutStateTuning t = Tuning();
    const PhysRecord& r = mSkeleton->GetSkeletonState().mPhysRecord;
    const float rest = t.mWipeoutRestingSpeed;
    const bool hipsRest = fpu::Magnitude(r.mVelocity[SkeletonDataBase::PART_HIPS]) < rest;
    const bool neckRest = fpu::Magnitude(r.mVelocity[SkeletonDataBase::PART_NECK1]) < rest;
    mIsWipeoutOver = hipsRest && neckRest && mTimeInState > t.mWipeoutMinTime;
}

void PhysState_WipeoutGround::Exit() {
    mSkateboard->SetStandard();
    mPreventManualRespawn = false;
    CancelPrediction();
}

void PhysState_WipeoutGround::FillPhysOut(PhysOut* out) const {
    out->mSkeleton->mIsWipeoutOver = mIsWipeoutOver;
    out->mSkeleton->mTimeInWipeoutOver = mTimeInWipeoutOver;
    out->mState->mCanLeaveWipeout = mEnoughTimeElapsedForUserReset && !mPreventManualRespawn;
    out->mAnimation->mWipeoutEstimatedTimeToLand = mEstimatedTimeToCollision;
    if (mRequestTeleport) out->mState->mPhysicsRequestedTeleport = true;
}

void PhysState_WipeoutGround::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mTimeInState);
    AddVectorToSyncLog(log, mWipeoutDirection);
    DoCRC(log, int32_t(mIsWipeoutOver));
    DoCRC(log, int32_t(mRequestTeleport));
}

}  // namespace Vyk::Physics
