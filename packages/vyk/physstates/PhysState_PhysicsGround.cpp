#include "physstates/PhysState_PhysicsGround.h"

#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskeleton/Skeleton.h"
#include "physstates/StateSupport.h"
#include "physsystems/GrindUtils.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "physsystems/TrajectorySelector.h"
#include "physsystems/Wipeout.h"
#include "scaffold/AppStubs.h"
#include "vykmath/GameMath.h"
#include "ztmath/Scalar.h"

namespace Vyk::Physics {

namespace {

namespace fpu = zt::math::fpu;
using Vec3 = fpu::Vector3Template<float>;
using namespace StateSupport;

constexpr float kSlowDeckSpeed = 1.1f;        // m/s: below it nudges, hang-ups and hung-up wipeouts act
constexpr int32_t kAntiFlipNudgeSteps = 12;   // steps of anti-flip torque before the nudge
constexpr float kAntiFlipNudgeForce = 50.0f;
constexpr int32_t kHangPulseStartStep = 20;
constexpr int32_t kHangPulseSteps = 10;
constexpr float kHangPulseSide = 50.0f, kHangPulseUp = 160.0f;
constexpr int32_t kHungUpWipeoutSteps = 20;
constexpr float kWheelCatchSpeed = 3.0f;      // m/s
constexpr float kWheelCatchDisplacement = 0.007f;
constexpr int32_t kPinStepsAfterControls = 45, kPinStepsWithoutControls = 150;
constexpr float kTruckTiltDelay = 0.05f;      // s in the state before the trucks tilt physically
// A deck contact whose normal lies this close to the ground plane is a knock against a wall-like
// face (a bench's side, a wall), not the ground or a ramp under the board.
constexpr float kDeckKnockNormalUp = 0.5f;
// Standing: slower than this (m/s), with no stick, no push and no manual, the board is held on
// its heading; each step turns back this share of the heading it lost.
constexpr float kStandingDeckSpeed = 0.25f;
constexpr float kStandingHeadingGain = 0.3f;

}  // namespace

PhysState_PhysicsGround::PhysState_PhysicsGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning,
                                                 Skateboard* skateboard, Skeleton* skeleton, Wipeout* wipeout,
                                                 TrajectorySelector* trajectorySelector, Pumping* pumping,
                                                 iGrabSplineQueryManager* grabSplineQueryManager, bool isHuman)
    : PhysicsState(processedPhysIn, reckoning, skateboard, skeleton, wipeout, trajectorySelector), mPumping(pumping),
      mGrabSplineQueryManager(grabSplineQueryManager), mIsHuman(isHuman) {}

GroundStateTuning PhysState_PhysicsGround::Tuning() const {
    return mFixedTuning ? *mFixedTuning : GroundStateTuningFromAttributes();
}

void PhysState_PhysicsGround::Enter() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    mSkeleton->EnableIK();
    mSkeleton->SetUsePhysicsTruckTilt(false);
    mGrabSplineDesc = GrabSplineDescriptor{};
    mJumpInfo.mDoJump = false;
    mPlayerProvidedControlsInThisState = false;
    mSpawnCoordinatesSet = false;
    mSkateboard->EnableDeckVolumes();
    mReckoning->ResetBodySpin();
    mSkateboard->DisableBoardAnimation();
    // Keep only the spin about the ground normal.
    const Vec3& n = p.mGroundNormal;
    mSkateboard->GetSkateboardBody()->SetDeckAngularVelocity(n * fpu::Dot(n, p.mDeckAngularVelocity));
    mSkateboard->ResetSpeedModel();
    mSkateboard->ResetSpeedWobble();
    if (GetPhysicsCategory(p.mLastPhysicsState) == PHYSICS_CATEGORY_GROUND) {
        mSkateboard->ScaleManualForce(Tuning().mManualForceScaleOnGroundEntry);
    } else {
        mSkateboard->ResetManual();
        RemoveVelIntoGroundForManual();
    }
    mPumping->Reset();
    mWipeout->SetState(WIPEOUT_GROUND);
    mDampedTurn = 0.0f;
    mPushScalar = 1.0f;
    mTimeInState = mCollisionTimer = mTimeWallRiding = 0.0f;
    mCollisionTorque = mHangupForce = mAntiFlipTorque = Vec3(0.0f, 0.0f, 0.0f);
    mHangTimer = mHangPulseCountdown = mHungUpWipeoutCounter = mAntiFlipFrames = 0;
    mHoldingHeading = false;
    mIsPushAccelerating = false;
    mAntiFlipNudgePresent = false;
}

void PhysState_PhysicsGround::RemoveVelIntoGroundForManual() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    if (p.mBalance == 0.0f) return;
    const Vec3& n = p.mGroundNormal;
    mSkateboard->RemovePartVelAlongNormalVector(kDeckPart, n);
    const bool back = p.mSkateboardFlipped ? p.mIsFrontWheelInContact : p.mIsBackWheelInContact;
    const bool front = p.mSkateboardFlipped ? p.mIsBackWheelInContact : p.mIsFrontWheelInContact;
    if (back)
        for (uint32_t part : {0u, 1u, kNoseTruckPart}) mSkateboard->RemovePartVelAlongNormalVector(part, n);
    if (front)
        for (uint32_t part : {2u, 3u, kTailTruckPart}) mSkateboard->RemovePartVelAlongNormalVector(part, n);
}

void PhysState_PhysicsGround::Update() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const float dt = StepTime(p);
    const auto deck = mSkateboard->GetTransform();
    if (!mSpawnCoordinatesSet && p.mNumWheelsInContact > 0) {
        mValidSpawnX = deck.wAxis.x;
        mValidSpawnZ = deck.wAxis.z;
        mSpawnCoordinatesSet = true;
    }
    mAntiFlipTorque = Vec3(0.0f, 0.0f, 0.0f);
    mRequestPushStop = mAntiFlipNudgePresent = mIsPinning = mGrabObject = false;
    if (mTimeInState > kTruckTiltDelay) mSkeleton->SetUsePhysicsTruckTilt(true);

    mReckoning->UpdateGroundStates(p.mGroundNormal, p.mDynamicUpVector, deck.zAxis);
    mSkeleton->UpdateGroundSkateboard(&p);

    // How far the deck's heading has turned from the controlled one, when the deck points more
    // along the up vector than the control orientation does.
    const Vec3& u = mReckoning->GetUpVector();
    const Vec3& oz = p.mSkateboardOrientation.zAxis;
    float h = 0.0f;
    if (std::fabs(fpu::Dot(deck.zAxis, u)) > std::fabs(fpu::Dot(oz, u))) {
        const Vec3& g = mReckoning->GetGroundTransform().xAxis;
        h = std::fabs(fpu::NormalizeAngle(Math::AngleBetweenVectors(deck.zAxis, u, g)) -
                      fpu::NormalizeAngle(Math::AngleBetweenVectors(oz, u, g)));
    }
    mPumping->Update(deck.wAxis, p.mZAxisVelocity, mReckoning->GetGroundNormal(),
                     mSkeleton->GetSkeletonState().mComToDeckWorldAnim, h, dt);

    UpdateSkateboard();
    UpdatePredictedSkateboardPos();
    if (mRequestPushStop) mSkeleton->RequestPushExit();
    mSkeleton->SetAddSkateboardErrorToSkeleton(true);
    mTimeInState += dt;
    if (p.mGrabWorld) CheckForGrabbableObject();
}

void PhysState_PhysicsGround::UpdateSkateboard() {
    ProcessedPhysIn& p = *mProcessedPhysIn;
    const GroundStateTuning t = Tuning();
    const float dt = StepTime(p);
    Skateboard& board = *mSkateboard;

    board.UpdatePhysicsError();
    const float damping = board.Toolkit_CalcTruckDamping();
    float tilt = board.Toolkit_CalcSteeringTilt(&mPushScalar, &mDampedTurn);
    tilt = board.UpdateSpeedWobble(tilt, fpu::Magnitude(mSkeleton->GetSkeletonState().mComToDeckWorldAnim));
    board.SetTruckDamping(damping);
    board.UpdateSteeringTilt(tilt);
    board.SetWheelMaterialForSurface();

    SkateboardForce wall;
    const bool wallRiding = board.Toolkit_CalcWallRideForce(p.mTimeOnGround, mTimeWallRiding, wall, mJumpInfo);
    mTimeWallRiding = wallRiding ? mTimeWallRiding + dt : 0.0f;
    mExitingFromWallRide = false;

    if (mJumpInfo.mDoJump) {
        const Vec3 v = mJumpInfo.mNewVelocity;
        board.SetVelocity(v);
        p.mVelocity = v;
        board.SetLinearDrag(0.0f);
        TrajectoryLaunchInfo launch;
        mSkeleton->GetLaunchInfo(launch);
        launch.startVel = launch.velBeforeJump = v;
        launch.playerJumped = true;
        mTrajectorySelector->Launch(launch);
        mTrajectorySelector->Update();
        Debug::DebugOverlay::DrawText2D(500, 460, dizov::tRGBA::kRed, false, "WALL RIDE EXIT");
        mExitingFromWallRide = true;
        return;
    }

    // A knock against the body replaces every other force of the step.
    SkateboardForce collision;
    Vec3 collisionTorque(0.0f, 0.0f, 0.0f);
    if (board.Toolkit_CalcCollisionForce(collision, collisionTorque, nullptr)) {
        mCollisionForce = collision;
        mCollisionTorque = collisionTorque;
        mCollisionTimer = t.mCollisionTorqueTime;
        board.TargetAngularDisplacement(collisionTorque);
        board.mShouldResetSpeedModel = true;
        board.AddSkateboardForce(kCollisionResponseForce, collision);
        if (fpu::Dot(UnitOrZero(collision.mWorldSpaceForce), p.mVelocity) < -0.75f) mRequestPushStop = true;
        return;
    }

    // The deck knocked against a wall-like face has lost the speed the board kept: the speed
    // model starts again from what the knock left, rather than driving the board back up to its
    // old speed the way the rebound points.
    const SkateboardBody::CollisionInfo& contacts = board.GetSkateboardBody()->GetCollisionInfo();
    if (contacts.inContact[kDeckPart] &&
        std::fabs(fpu::Dot(contacts.contactNormal[kDeckPart], p.mGroundNormal)) < kDeckKnockNormalUp)
        board.mShouldResetSpeedModel = true;

    const SkateboardForce braking = board.Toolkit_CalcBraking();
    const SkateboardForce push = board.Toolkit_CalcPushAcceleration();
    const float absorption = board.Toolkit_CalcAbsorptionFootForceMag();
    const SkateboardForce front = board.Toolkit_CalcFrontFootForce(p.mTimeOnGround, absorption);
    const SkateboardForce rear = board.Toolkit_CalcRearFootForce(p.mTimeOnGround, absorption);
    const SkateboardForce speedConservation = board.UpdateSpeedModel();
    const SkateboardForce slideFriction = board.ToolKit_CalcSlideFriction(mTimeInState);
    const SkateboardForce pump = board.Toolkit_CalcPumpForce();
    const Vec3 straighten = board.ToolKit_CalcStraightenOutTorque(mTimeInState);
    const Vec3 heading = board.ToolKit_CalcHeadingTorque();
    mAntiFlipTorque = board.ToolKit_AntiFlipTorque();
    const SkateboardManualEffect manual = board.CalcManualEffect(false);
    const float drag = board.Toolkit_CalcLinearDrag();

    if (fpu::MagnitudeSquared(push.mWorldSpaceForce) > 1.0f) mIsPushAccelerating = true;
    UpdateAntiFlipNudge();

    // No fixed twist about the deck's up axis: with a wheel's line of contact solved as one there
    // is no bias in the solve for it to cancel, and a constant yaw would turn every straight push.
    HoldStandingHeading();
    if (mTimeWallRiding < t.mMaxTimeWallRidingForFootForce) {
        board.AddSkateboardForce(kFrontFootForce, front);
        board.AddSkateboardForce(kRearFootForce, rear);
    }
    board.AddSkateboardForce(kBrakeForce, braking);
    board.AddSkateboardForce(kPushForce, push);

    if (mCollisionTimer > 0.0f) {
        mCollisionTorque = mCollisionTorque * t.mCollisionTorqueScalar;
        mCollisionTimer -= dt;
        board.TargetAngularDisplacement(mCollisionTorque);
    }
    board.TargetAngularDisplacement(straighten);
    board.TargetAngularDisplacement(heading);
    board.ApplyAngularDisplacementToDeck(mAntiFlipTorque);
    board.ApplyAngularDisplacementToDeck(manual.mAngularDisplacement);

    if (!p.mAIPhysicsInput.mDoAIAdjust) board.AddSkateboardForce(kSpeedConservationForce, speedConservation);
    board.AddSkateboardForce(kManualCorrectiveForce, manual.mCorrectiveForce);
    board.AddSkateboardForce(kSlideFrictionForce, slideFriction);
    board.AddSkateboardForce(kPumpForce, pump);
    board.AddSkateboardForce(kWallForce, wall);
    board.SetLinearDrag(drag);

    const Vec3 driving = push.mWorldSpaceForce + braking.mWorldSpaceForce + pump.mWorldSpaceForce;
    if (fpu::MagnitudeSquared(driving) > 1.0f / 65536.0f) board.mShouldResetSpeedModel = true;

    ManageHangUps();
    ManageHalfpipeWheelCatches();
    ConsiderPinning();
}

// Standing wheels do not scrub sideways, so nothing should turn a board at rest on the spot; yet
// the contact solve leaves a standing board a little yaw every step (a few millidegrees, from the
// order in which it takes the four wheels). At rest (slow, four wheels down, no stick, no push, no
// manual; pinned after a teleport too, so the board keeps the heading it was put on) the board is
// steered back to the heading it came to rest on, its spin about the ground normal damped.
void PhysState_PhysicsGround::HoldStandingHeading() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool standing = p.mDeckSpeed < kStandingDeckSpeed && p.mTurn == 0.0f && p.mRawTurn == 0.0f &&
                          !p.mIsGenerallyPushing && p.mBalance == 0.0f && p.mNumWheelsInContact == 4;
    const Vec3 n = p.mGroundNormal;
    Vec3 z = mSkateboard->GetTransform().zAxis;
    z = z - n * fpu::Dot(n, z);
    if (!standing || !(fpu::MagnitudeSquared(z) > 0.25f)) {
        mHoldingHeading = false;
        return;
    }
    z = UnitOrZero(z);
    if (!mHoldingHeading) {
        mHoldingHeading = true;
        mStandingHeading = z;
        return;
    }
    const float turned = std::atan2(fpu::Dot(fpu::Cross(z, mStandingHeading), n), fpu::Dot(z, mStandingHeading));
    const float spin = fpu::Dot(n, p.mDeckAngularVelocity) * p.mTimeDelta;
    mSkateboard->ApplyAngularDisplacementToDeck(n * (kStandingHeadingGain * turned - spin));
}

void PhysState_PhysicsGround::UpdateAntiFlipNudge() {
    mAntiFlipFrames = IsZero(mAntiFlipTorque) ? 0 : mAntiFlipFrames + 1;
    if (mAntiFlipFrames <= kAntiFlipNudgeSteps || !(mProcessedPhysIn->mDeckSpeed < kSlowDeckSpeed)) return;
    // Push the board along its heading, away from the end that points up.
    Vec3 d = mSkateboard->GetTransform().zAxis;
    if (d.y > 0.0f) d = -d;
    d.y = 0.0f;
    const float l2 = fpu::MagnitudeSquared(d);
    if (!(l2 > 0.001f)) return;
    SkateboardForce nudge;
    nudge.mWorldSpaceForce = d * (kAntiFlipNudgeForce / std::sqrt(l2));
    mSkateboard->AddSkateboardForce(kAntiTorqueNudge, nudge);
    mAntiFlipNudgePresent = true;
    Debug::DebugOverlay::DrawText2D(400, 500, dizov::tRGBA::kRed, false, "nudge!");
}

void PhysState_PhysicsGround::ManageHangUps() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const GrindInvestigation& gi = p.mGrindInvestigation;
    const auto deck = mSkateboard->GetTransform();
    const bool slow = p.mDeckSpeed < kSlowDeckSpeed;
    if (!gi.mHangPrimitiveExists) mHangTimer = 0;
    else if (slow && deck.yAxis.y > 0.0f && deck.yAxis.y < 0.9f) ++mHangTimer;

    if (mHangTimer == kHangPulseStartStep) {
        // Off the edge sideways, towards the side the deck is on, and up.
        mHangPulseCountdown = kHangPulseSteps;
        const Vec3 d = GrindUtils::CalcNormalizedGrindDir(gi.mHangPrimitive);
        const Vec3 n = GrindUtils::CalcUpmostNormal(d);
        Vec3 s = fpu::Cross(n, d);
        if (fpu::Dot(deck.wAxis - gi.mHangPrimitiveLocation, s) < 0.0f) s = -s;
        mHangupForce = s * kHangPulseSide + Vec3(0.0f, kHangPulseUp, 0.0f);
    }
    if (mHangPulseCountdown > 0) {
        if (gi.mHangPrimitiveExists) {
            mSkateboard->ApplyWorldSpaceForceToDeck(mHangupForce, deck.wAxis);
            Debug::DebugOverlay::DrawText2D(400, 220, dizov::tRGBA::kRed, false, "Hang Pulse");
        }
        if (--mHangPulseCountdown == 0) mHangTimer = 0;
    }

    const bool hungUp = slow && gi.mHangPrimitiveExists && gi.mHangPrimitiveIsBoardslide && !IsZero(p.mAntiFlipTorque) &&
                        gi.mGrindGeometry.mGrindGeometryType != GRIND_GEOMETRY_TYPE_LEDGE && !gi.mGrindGeometry.mIsApex;
    mHungUpWipeoutCounter = hungUp ? mHungUpWipeoutCounter + 1 : 0;
    if (mHungUpWipeoutCounter > kHungUpWipeoutSteps) mWipeout->mWipeoutRequest[WIPEOUT_HUNG_UP] = true;
}

void PhysState_PhysicsGround::ManageHalfpipeWheelCatches() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const GrindInvestigation& gi = p.mGrindInvestigation;
    if (!gi.mHangPrimitiveExists || !(p.mDeckSpeed < kWheelCatchSpeed)) return;
    const auto m = mSkateboard->GetTransform();
    // Standing on an edge, wheels just over the coping: tip it back onto the ramp.
    if (!(std::fabs(m.xAxis.y) < 0.57f && std::fabs(m.yAxis.y) < 0.12f)) return;
    const float above = fpu::Dot(m.yAxis, m.wAxis - gi.mHangPrimitiveLocation);
    if (!(above > 0.0f && above < 0.11f)) return;
    Vec3 z = m.zAxis;
    if (z.y < 0.0f) z = -z;
    mSkateboard->ApplyAngularDisplacementToDeck(fpu::Cross(z, m.yAxis) * kWheelCatchDisplacement);
    Debug::DebugOverlay::DrawText2D(450, 210, dizov::tRGBA::kRed, false, "halpipe wheel catch");
}

void PhysState_PhysicsGround::ConsiderPinning() {
    if (!mIsHuman) return;
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const bool provided = mPlayerProvidedControlsInThisState || (p.mFramesSinceTeleport > 0 && !p.mIsNoInput);
    mPlayerProvidedControlsInThisState = provided;
    const bool pin = mSpawnCoordinatesSet && (p.mFramesSinceTeleport < kPinStepsAfterControls ||
                                              (p.mFramesSinceTeleport < kPinStepsWithoutControls && !provided));
    if (!pin) return;
    const Vec3 deck = mSkateboard->GetTransform().wAxis;
    const Vec3 target(mValidSpawnX, deck.y, mValidSpawnZ);
    mSkateboard->SetVelocity((target - deck) * (1.0f / StepTime(p)));
    mIsPinning = true;
}

void PhysState_PhysicsGround::UpdatePredictedSkateboardPos() {
    if (mExitingFromWallRide) return;
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const float dt = StepTime(p);
    Vec3 a = mSkateboard->GetCombinedForces() * TuningRatio(dt, p.mSkateboardMass, "the board's mass");
    a = Without(a, p.mGroundNormal);
    mSkeleton->AddOffsetToHooks(a * dt);
}

void PhysState_PhysicsGround::UpdatePostPhysics() {
    mWipeout->CheckForGroundWipeout();
    if (mProcessedPhysIn->mAIPhysicsInput.mDoAIAdjust) mSkateboard->UpdateAIPathFollowing();
}

void PhysState_PhysicsGround::FillPhysOut(PhysOut* out) const {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    const GroundStateTuning t = Tuning();
    out->mSkateboardMotion->mIsPushAccelerating = mIsPushAccelerating;
    out->mSkateboardMotion->mIsAtPushableSpeed = p.mAbsBodySpeed < t.mPushMaxSpeed + t.mPushMaxSpeedMargin;
    out->mGround->mIsPinning = mIsPinning;
    out->mGround->mWallRideExit = mExitingFromWallRide;
    out->mGround->mAntiFlipTorque = mAntiFlipTorque;
    out->mGround->mAntiFlipNudgePresent = mAntiFlipNudgePresent;
    out->mIntents->mHasWorldGrabIntent = p.mGrabWorld;
    out->mState->mGrabSplineDesc = mGrabSplineDesc;
}

void PhysState_PhysicsGround::Exit() {
    const ProcessedPhysIn& p = *mProcessedPhysIn;
    mPushScalar = 1.0f;
    mDampedTurn = 0.0f;
    mPumping->Reset();
    mSkateboard->SetLinearDrag(0.0f);
    mSkateboard->RestoreWheelMaterial();
    if (mJumpInfo.mDoJump)
        mSkateboard->SetVelocity(mSkateboard->Toolkit_ClampJumpVelocity(
            mJumpInfo.mNewVelocity + Vec3(0.0f, p.mGravity, 0.0f) * StepTime(p)));
}

void PhysState_PhysicsGround::GetSyncLog(SyncLog& log) const {
    AddVectorToSyncLog(log, mCollisionForce.mLocalSpacePos);
    AddVectorToSyncLog(log, mCollisionForce.mWorldSpaceForce);
    AddVectorToSyncLog(log, mWipeoutDirection);
    AddVectorToSyncLog(log, mCollisionTorque);
    DoCRC(log, mPushScalar);
    DoCRC(log, mDampedTurn);
    DoCRC(log, mTimeInState);
    DoCRC(log, mCollisionTimer);
    DoCRC(log, int32_t(mIsPushAccelerating));
}

}  // namespace Vyk::Physics
