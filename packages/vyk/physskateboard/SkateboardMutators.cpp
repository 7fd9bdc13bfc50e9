// The mutators: the board's forces, steering, deck volumes, animated orientation, the speed model,
// the manual balance controller, path following and the teleport reset.

#include <algorithm>
#include <cmath>

#include "physdata/InputRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardMath.h"
#include "physsystems/Reckoning.h"
#include "physutility/PhysicsUtility.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using namespace BoardMath;

namespace {


Mat FlippedAxes(const Mat& t, bool flipped) {
    Mat r = t;
    if (flipped) r.xAxis = -r.xAxis, r.zAxis = -r.zAxis;
    return r;
}

}  // namespace

void Skateboard::AddSkateboardForce(eSkateboardForceType type, const SkateboardForce& force) {
    if (mForceCount >= kMaxQueuedForces) return;
    mDozozBoardForcesAdded[mForceCount].mForceType = type;
    mDozozBoardForcesAdded[mForceCount].mForce = force;
    ++mForceCount;
}

void Skateboard::ApplyWorldSpaceForceToDeck(const Vec3& force, const Vec3& point) {
    if (!mDeckRigidBody) return;
    mDeckRigidBody->AddLocalForce(force, zt::physics::WORLD_SPACE, point - mDeckRigidBody->mCom, zt::physics::WORLD_SPACE);
}

void Skateboard::ApplyLocalTorqueToDeck(const Vec3& torque) {
    if (mDeckRigidBody) mDeckRigidBody->AddTorque(torque, zt::physics::BODY_SPACE);
}

void Skateboard::SetWheelMaterialForSurface() {
    if (mProcessedPhysIn && mProcessedPhysIn->mSurfacePhysicsWheelMaterial)
        mSkateboardBody->ApplyWheelMaterial(*mProcessedPhysIn->mSurfacePhysicsWheelMaterial);
}

void Skateboard::UpdateSteeringTilt(float tilt) {
    const float s = mTuning.mSteering.mDeckTiltSmoothing;
    mDeckTilt = (1.0f - s) * mDeckTilt + s * tilt;
    if (!mProcessedPhysIn) return;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    // The forced "front" angle belongs to the tail-end truck: riding forwards that is the back wheels.
    const bool front = in.mSkateboardFlipped ? in.mIsFrontWheelInContact : in.mIsBackWheelInContact;
    const bool back = in.mSkateboardFlipped ? in.mIsBackWheelInContact : in.mIsFrontWheelInContact;
    mSkateboardBody->SetForceTurnAngle(mDeckTilt, front, back);
}

void Skateboard::EnableDeckVolumes() {
    mEnableDeckTimer = 0;
    for (int g = 0; g < 3; ++g) mSkateboardBody->DeckCollisionSetEnabled(true, g);
}

void Skateboard::UpdateDeckVolumes() {
    if (mEnableDeckTimer > 0 && --mEnableDeckTimer == 0) EnableDeckVolumes();
    if (!mProcessedPhysIn || mProcessedPhysIn->mFramesSinceJump != 1) return;
    mSkateboardBody->DeckCollisionSetEnabled(false, mProcessedPhysIn->mIsNoseLifting ? 1 : 0);
    mEnableDeckTimer = mTuning.mJump.mDeckVolumeDisableFrames;
}

void Skateboard::UpdatePhysicsError() {
    if (!mProcessedPhysIn) return;
    const Mat error = fpu::OrthoNormalize(GetTransform() * fpu::Inverse(mProcessedPhysIn->mSkateboardOrientation));
    mSkateboardErrorQuat = fpu::Normalize(fpu::QuaternionFromMatrix44Affine(error, 0.0f));
    mPhysicsErrorBlending = true;
}

Skateboard::Mat Skateboard::ApplyBoardAnimation(bool onGround) {
    Mat t = mProcessedPhysIn ? mProcessedPhysIn->mSkateboardOrientation : GetTransform();
    if (mPhysicsErrorBlending) t = BlendToAnimatedBoard(t, onGround);
    SetTargetOrientation(t, 1.0f);
    return t;
}

void Skateboard::DisableBoardAnimation() {
    mSkateboardBody->HookDisableLinearDrive();
    mSkateboardBody->HookDisableAngularDrive();
}

// Critically damped for unit inertia: spring k, damping 2 sqrt(k).
void Skateboard::SetTargetOrientation(const Mat& transform, float strength) {
    const float k = 10000.0f * std::max(strength, 0.0f);
    mSkateboardBody->HookSetDriveTransform(transform);
    mSkateboardBody->HookEnableAngularDrive(k, 2.0f * std::sqrt(k), 1.0f);
    mSkateboardBody->HookDisableLinearDrive();
}

void Skateboard::SetEffectiveTransform(const Mat& transform) {
    mSkateboardBody->SetTransform(FlippedAxes(transform, mProcessedPhysIn && mProcessedPhysIn->mSkateboardFlipped));
}

void Skateboard::ResetSpeedModel() { mTargetSpeed = std::fabs(fpu::Dot(GetDeckVelocity(), GetEffectiveTransform().zAxis)); }

bool Skateboard::ShouldSpeedModelApplyForce() const {
    if (!mProcessedPhysIn) return false;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mIsPhysicallyPushing || in.mIsManualBraking || in.mIsGenerallyBraking || in.mIsDeckInContact ||
        in.mIsAntiTorqueNudgePresent)
        return false;
    return in.mNumWheelsInContact >= 2;
}

SkateboardForce Skateboard::UpdateSpeedModel() {
    SkateboardForce out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const SurfaceBoardTuning surface = Surface();
    const SpeedConservationTuning& sc = mTuning.mSpeedConservation;
    const float s = std::fabs(in.mZSpeed);
    const float T = std::max(surface.mSpeedTolerance, 0.0f);
    const float h = in.mTimeDelta;
    float target;
    if (mShouldResetSpeedModel) {
        target = mTargetSpeed = s;
        mShouldResetSpeedModel = false;
    } else {
        target = std::clamp(mTargetSpeed, std::max(s - T, 0.0f), s + T);
    }
    const float coffin = in.mIsGenerallyDoingCoffin ? h * sc.mCoffinAcceleration : 0.0f;
    const Vec3 z = GetEffectiveTransform().zAxis;
    const Vec3 u = Unit(Without(z * fpu::Dot(in.mSurfaceVelocity, z), in.mGroundNormal));
    const float maxSlope = std::max(sc.mMaxSlopeAcceleration, 0.0f);
    const float g = std::clamp(-u.y * sc.mSlopeAcceleration, -maxSlope, maxSlope) * h;
    if (in.mFramesSpinningTheSameWay < 30) {
        float sigma = in.mBalance > 0.0f ? 1.0f : -1.0f;
        if (fpu::Dot(in.mBodyZAxis, u) < 0.0f) sigma = -sigma;
        const ManualTuning& man = mTuning.mManual;
        float a = in.mSpin * in.mSpin * man.mManualSpeedChange * sigma * (mManualTorque != 0.0f ? 1.0f : 0.0f) *
                  (std::fabs(in.mDeckSpeed) <= man.mManualSpinMaxDeckSpeed ? 1.0f : 0.0f);
        if (a < 0.0f) a *= std::fabs(in.mDeckSpeed) <= man.mManualSpinSlowdownMaxDeckSpeed ? 1.0f : 0.0f;
        target += a;
    }
    const float r = -surface.mRollingResistanceGraph.Evaluate(in.mSurfaceSpeed) * h;
    target += (g > 0.0f ? r + g : std::min(r, g)) + coffin;
    if (in.mTimeSinceLastInput > mTuning.mFriction.mIdleTime)
        target -= mTuning.mFriction.mIdleDecelerationGraph.Evaluate(in.mSurfaceSpeed) * h;
    if (in.mBalance != 0.0f) target -= mTuning.mFriction.mManualDecelerationGraph.Evaluate(in.mSurfaceSpeed) * h;
    target = std::max(target, 0.0f);
    if (!std::isfinite(target)) target = s;
    mTargetSpeed = target;
    const float dv = std::clamp(target - s, -T, T);
    float k = dv < 0.0f ? sc.mSpeedDecreaseGain : sc.mSpeedIncreaseGain;
    if (!ShouldSpeedModelApplyForce()) k = 0.0f;
    const float magnitude = k * in.mSkateboardMass * TuningRatio(dv, h, "the step time");
    out.mWorldSpaceForce = z * (fpu::Dot(z, u) <= 0.0f ? -magnitude : magnitude);
    return out;
}

void Skateboard::ScaleManualForce(float s) {
    mManualTorque *= s;
    mManualErrorIntegral *= s;
}

void Skateboard::ResetManual() {
    mManualErrorIntegral = mManualLastTargetAngle = mManualLastActualAngle = 0.0f;
    mManualTorque = mManualUpdateTimeSinceReset = 0.0f;
}

SkateboardManualEffect Skateboard::CalcManualEffect(bool sliding) {
    SkateboardManualEffect out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const ManualTuning& m = mTuning.mManual;
    const float P = sliding ? m.mManualSlideGainP : m.mManualGainP;
    const float I = sliding ? m.mManualSlideGainI : m.mManualGainI;
    const float D = sliding ? m.mManualSlideGainD : m.mManualGainD;
    const Mat ground = mReckoning ? mReckoning->GetGroundTransform() : Identity();
    const Vec3 axis = -ground.xAxis;
    const float b = in.mBalance;
    if (b == 0.0f) {
        ResetManual();
        return out;
    }
    const float q = in.mFlippedControlsScalar * b;
    const float sign = q > 0.0f ? 1.0f : -1.0f;
    float target = fpu::NormalizeAngle(sign * (0.75f * std::fabs(q) + 0.25f) * m.mManualBalanceAngle * kDegrees);
    if (!in.mIsManualBraking) {
        const float wobble = in.mFlippedControlsScalar * in.mAnimDeckZYDelta * m.mManualDeckDeltaScale +
                             m.mManualWobbleAmplitude * std::sin(2.0f * kPi * in.mStateTimer * m.mManualWobbleFrequency);
        target = fpu::NormalizeAngle(target + wobble * m.mManualWobbleBySpeedGraph.Evaluate(in.mAbsBodySpeed));
    }
    if (mManualUpdateTimeSinceReset == 0.0f) mManualTorque = m.mManualInitialTorqueScale * target;
    mManualLastTargetAngle = target;
    const float actual = SignedAngleAbout(GetTransform().zAxis, ground.zAxis, ground.xAxis);
    const float d = actual - mManualLastActualAngle;
    mManualLastActualAngle = actual;
    const float maxError = std::max(m.mManualMaxError, 0.0f), maxDerivative = std::max(m.mManualMaxDerivative, 0.0f);
    const float e = std::clamp(fpu::NormalizeAngle(target - actual), -maxError, maxError);
    mManualErrorIntegral = 0.95f * mManualErrorIntegral + 0.05f * e;
    const float pTerm = P * e, iTerm = I * mManualErrorIntegral;
    const float dTerm =
        std::clamp((mManualUpdateTimeSinceReset != 0.0f ? 1.0f : 0.0f) * D * d, -maxDerivative, maxDerivative);
    float outputFactor = 1.0f;
    if ((b > 0.0f && !in.mIsBackWheelInContact) || (b < 0.0f && !in.mIsFrontWheelInContact)) {
        mManualTorque *= m.mManualOffWheelsTorqueDecay;
        outputFactor = m.mManualOffWheelsOutputScale;
    } else {
        mManualTorque += pTerm + iTerm + dTerm;
    }
    mManualUpdateTimeSinceReset += in.mTimeDelta;
    out.mAngularDisplacement = axis * (mManualTorque * outputFactor);
    return out;
}

void Skateboard::PostPhysics_AdjustPosition(const Vec3& target, float fraction, float maxStep) {
    Mat deck = GetTransform();
    const Vec3 d = PhysicsUtility::ClampVectorWithinMaxLength((target - deck.wAxis) * fraction, std::max(maxStep, 0.0f));
    deck.wAxis += d;
    mSkateboardBody->SetPosition(deck, kDeckPart);
}

void Skateboard::PostPhysics_AdjustVelocity(const Vec3& target, float fraction, float maxStep) {
    const Vec3 v = GetDeckVelocity();
    const Vec3 d = PhysicsUtility::ClampVectorWithinMaxLength((target - v) * fraction, std::max(maxStep, 0.0f));
    mSkateboardBody->SetDeckVelocity(v + d);
}

void Skateboard::PostPhysics_AdjustHeading(const Vec3& direction, float gain) {
    const Mat ground = mReckoning ? mReckoning->GetGroundTransform() : Identity();
    const Mat inverse = fpu::Inverse(ground);
    Vec3 local = fpu::TransformVector(direction, inverse);
    local.y = 0.0f;
    if (fpu::MagnitudeSquared(local) < kTiny) return;
    local = Unit(local);
    const float maxTurn = std::max(mTuning.mAI.mAIHeadingMaxTurn, 0.0f) * kDegrees;
    const float angle =
        std::clamp(SignedAngleAbout(Vec3(0.0f, 0.0f, 1.0f), local, Vec3(0.0f, 1.0f, 0.0f)) * gain, -maxTurn, maxTurn);
    const Mat deck = GetTransform();
    Mat turned = deck * inverse * fpu::Matrix44AffineFromYRotationAngle(angle) * ground;
    turned.wAxis = deck.wAxis;
    mSkateboardBody->SetTransform(turned);
}

void Skateboard::FollowPath_NoGeometry() {
    if (!mProcessedPhysIn || !mProcessedPhysIn->mAIPhysicsInput.mDoDeckPosition) return;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const float h = in.mTimeDelta;
    if (!(h > 0.0f)) return;
    const Vec3 v = (in.mAIPhysicsInput.mDesiredDeckTransform.wAxis - GetTransform().wAxis) * (1.0f / h);
    const Vec3 limited = PhysicsUtility::ClampVectorWithinMaxLength(v, 40.0f);
    mSkateboardBody->SetDeckVelocity(PhysicsUtility::ClampVectorAWithinRangeOfVectorB(limited, GetDeckVelocity(), 5.0f));
}

void Skateboard::UpdateAIPathFollowing() {
    if (!mProcessedPhysIn) return;
    const AIPhysicsInput& ai = mProcessedPhysIn->mAIPhysicsInput;
    const AITuning& t = mTuning.mAI;
    if (ai.mDoDeckPosition)
        PostPhysics_AdjustPosition(ai.mDesiredDeckTransform.wAxis, t.mAIPositionFraction, t.mAIPositionMaxStep);
    if (ai.mDoDeckVelocity) PostPhysics_AdjustVelocity(ai.mDesiredDeckVelocity, t.mAIVelocityFraction, t.mAIVelocityMaxStep);
    if (ai.mDoDeckOrientation) PostPhysics_AdjustHeading(ai.mDesiredDeckTransform.zAxis, t.mAIHeadingGain);
}

void Skateboard::TeleportReset(const Mat& transform) {
    PhysicsUtility::DebugDrawMtx("skateboard reset", transform, 0, 0);
    mSkateboardBody->InitializeTransforms();
    SetEffectiveTransform(transform);
    mSkateboardBody->TeleportReset();
    mDeckTilt = 0.0f;
    mSkateboardBody->SetForceTurnAngle(0.0f);
    mSkateboardErrorQuat = Quat(0.0f, 0.0f, 0.0f, 1.0f);
    DisableBoardAnimation();
    ResetForces();
    mTargetSpeed = 0.0f;
    mJumpNormal = Vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace Vyk::Physics
