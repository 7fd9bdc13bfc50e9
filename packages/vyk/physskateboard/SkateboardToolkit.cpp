// The force toolkit: the board's results computed from the processed input, the reckoning, the
// body and the tuning; apart from PrepareToolkitInput nothing here changes the world.

#include <algorithm>
#include <cmath>

#include "physdata/InputRecords.h"
#include "physdata/ProcessedPhysIn.h"
#include "physlowlevel/IIsland.h"
#include "physskateboard/Skateboard.h"
#include "physskateboard/SkateboardMath.h"
#include "physsystems/Pumping.h"
#include "physsystems/Reckoning.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/AppStubs.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using namespace BoardMath;

namespace {

const Vec3 kUp(0.0f, 1.0f, 0.0f);

float AcosClamped(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

}  // namespace

// The processed input is the controller's record; only this step writes the board's part of it.
ProcessedPhysIn& Skateboard::WritableInput() const { return const_cast<ProcessedPhysIn&>(*mProcessedPhysIn); }

const SurfaceBoardTuning Skateboard::Surface() const {
    return SurfaceBoardTuningOf(mProcessedPhysIn ? mProcessedPhysIn->mSurfacePhysicsCollection : nullptr);
}

void Skateboard::PrepareToolkitInput() {
    if (!mProcessedPhysIn) return;
    ProcessedPhysIn& in = WritableInput();
    in.mSkateboardMass = mSkateboardBody->GetMass();
    in.mDeckTransform = GetTransform();
    in.mEffectiveTransform = GetEffectiveTransform();
    const Mat& d = in.mDeckTransform;
    in.mFlippedControlsScalar = in.mSkateboardFlipped ? -1.0f : 1.0f;
    in.mBodyXAxis = d.xAxis * in.mFlippedControlsScalar;
    in.mBodyYAxis = d.yAxis;
    in.mBodyZAxis = d.zAxis * in.mFlippedControlsScalar;
    Vec3 z = in.mBodyZAxis;
    z.y = 0.0f;
    in.mBodyZDirection = fpu::MagnitudeSquared(z) > 0.00001f ? Unit(z) : z;
    in.mBodyYDirection = Unit(Without(in.mBodyYAxis, in.mBodyZDirection));
    in.mZAxisVelocity = in.mBodyZAxis * in.mZSpeed;
    in.mAbsBodySpeed = std::fabs(in.mZSpeed);
    in.mZAxisVelocityDir = in.mBodyZAxis * (in.mZSpeed > 0.0f ? 1.0f : -1.0f);
    const Vec3& n = in.mGroundNormal;
    if (fpu::Dot(mJumpNormal, n) > 0.935f) {
        mJumpNormal = n;
    } else {
        const Vec3 blend = Unit(n * 0.1f + mJumpNormal * 0.9f);
        if (Finite(blend) && fpu::MagnitudeSquared(blend) > 0.0f) mJumpNormal = blend;
    }
    in.mJumpNormal = mJumpNormal;
}

float Skateboard::Toolkit_CalcTruckDamping() const { return mProcessedPhysIn ? mProcessedPhysIn->mZSpeed : 0.0f; }

SkateboardForce Skateboard::Toolkit_CalcBraking() const {
    SkateboardForce out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const BrakeTuning& b = mTuning.mBrakes;
    float f = in.mIsFootBraking ? in.mFootBrake * b.mFootBrakeForce : 0.0f;
    if (in.mIsManualBraking) f = b.mManualBrakeForce;
    f *= Surface().mSurfaceBrakeScale;
    f *= in.mZSpeed < 0.0f ? 1.0f : -1.0f;
    if (in.mAbsBodySpeed < b.mBrakeMinSpeed) f = 0.0f;
    out.mWorldSpaceForce = in.mBodyZDirection * f;
    return out;
}

float Skateboard::Toolkit_CalcLinearDrag() const {
    if (!mProcessedPhysIn) return 0.0f;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const BrakeTuning& b = mTuning.mBrakes;
    const bool braking = in.mIsFootBraking || in.mIsManualBraking;
    if (in.mAbsBodySpeed < 2.0f * b.mBrakeMinSpeed && braking && !(in.mPush > 0.0f) && in.mBalance == 0.0f) return 1.0f;
    const float groundY = mReckoning ? mReckoning->GetGroundNormal().y : 1.0f;
    if (in.mBalance != 0.0f && in.mAbsBodySpeed < b.mBalanceStopMaxSpeed && groundY > b.mBalanceStopMinGroundY)
        return b.mBalanceStopDrag;
    return 0.0f;
}

SkateboardForce Skateboard::Toolkit_CalcPushAcceleration() {
    SkateboardForce out;
    if (!mProcessedPhysIn || !mProcessedPhysIn->mIsPhysicallyPushing) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mSkateboardDontPush) {
        mAbortPush = true;
        return out;
    }
    const PushTuning& p = mTuning.mPush;
    float dv = std::max(in.mAnimPushSpeed - in.mZSpeed, 0.0f);
    const Mat inverseGround = fpu::Inverse(mReckoning ? mReckoning->GetGroundTransform() : Identity());
    const float slope = AcosClamped(inverseGround.yAxis.y) / kDegrees;
    const float g = std::fabs(p.mPushBySlopeGraph.Evaluate(slope) * p.mPushStrength);
    dv = std::clamp(dv, -g, g);
    if (in.mAbsBodySpeed + dv > p.mPushMaxSpeed) dv = std::max(p.mPushMaxSpeed - in.mAbsBodySpeed, 0.0f);
    const float h = in.mTimeDelta;
    out.mWorldSpaceForce = in.mBodyZAxis * (in.mSkateboardMass * TuningRatio(dv, h, "the step time"));
    return out;
}

bool Skateboard::Toolkit_CalcCollisionForce(SkateboardForce& force, Vec3& turn, Vec3* newVelocity) const {
    if (!mProcessedPhysIn || !mProcessedPhysIn->mIsSkeletonInCollision) return false;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const CollisionPushTuning& t = mTuning.mCollision;
    const Vec3 groundNormal = mReckoning ? mReckoning->GetGroundNormal() : kUp;
    const Vec3 w = Without(in.mCollisionHookToHips, groundNormal);
    const float len = fpu::Magnitude(w);
    if (!(len >= kTiny)) return false;
    const Vec3 d = w * (1.0f / len);
    const Vec3& s = in.mSurfaceVelocity;
    const float vd = fpu::Dot(s, d);
    const Vec3 next = s - d * vd + d * t.mCollisionPushSpeed;
    if (newVelocity) *newVelocity = next;
    const Vec3 dv = vd > t.mCollisionPushSpeed ? Zero() : (next - s) * t.mCollisionResponse;
    const float dvLength = fpu::Magnitude(dv);
    const Vec3 up = mReckoning ? mReckoning->GetUpVector() : kUp;
    const float a = SignedAngleAbout(in.mZAxisVelocityDir, d, up);
    turn = up * (Sign(a) * t.mCollisionTurnGraph.Evaluate(std::fabs(a) / kPi));
    force.mLocalSpacePos = Vec3(0.0f, t.mCollisionForceHeight, 0.0f);
    if (!(dvLength >= 0.01f)) {
        force.mWorldSpaceForce = Zero();
        return false;
    }
    Vec3 F = dv * TuningRatio(in.mSkateboardMass, in.mTimeDelta, "the step time");
    if (dvLength > t.mCollisionMaxVelocityChange) F = F * (t.mCollisionMaxVelocityChange / dvLength);
    force.mWorldSpaceForce = F;
    return true;
}

float Skateboard::Toolkit_CalcSteeringTilt(float* pushSteerScale, float* smoothedTurn) const {
    if (!mProcessedPhysIn) return 0.0f;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const SteeringTuning& s = mTuning.mSteering;
    float t = in.mTurn;
    const float hard = 1.0f + s.mHardTurnFactor * std::fabs(in.mHardTurn);
    if (in.mHardTurn != 0.0f) t = Sign(in.mTurn);
    if (smoothedTurn) {
        t = s.mTurnSmoothing * t + (1.0f - s.mTurnSmoothing) * *smoothedTurn;
        *smoothedTurn = t;
    }
    const float gs = s.mSteerBySpeedGraph.Evaluate(
        std::clamp(TuningRatio(in.mAbsBodySpeed, s.mSteerSpeedRange, "SteerSpeedRange"), 0.0f, 1.0f));
    const float gt = s.mSteerByTurnGraph.Evaluate(std::fabs(t));
    float p = 1.0f;
    if (pushSteerScale) {
        p = in.mIsGenerallyPushing ? *pushSteerScale - s.mPushSteerFadeRate : *pushSteerScale + s.mPushSteerRecoverRate;
        p = std::clamp(p, std::min(s.mPushSteerMinScale, 1.0f), 1.0f);
        *pushSteerScale = p;
    }
    const float km = in.mBalance != 0.0f ? mTuning.mManual.mManualSteerScale : 1.0f;
    const float kt = 1.0f + in.mTruckTightness * (s.mTruckTightnessFactor - 1.0f);
    return s.mSteerTiltScale * km * t * p * gt * in.mFlippedControlsScalar * gs * kt * hard;
}

Skateboard::Vec3 Skateboard::ToolkitHelper_CalcSurfaceSideVelocity() const {
    if (!mProcessedPhysIn) return Zero();
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const Vec3 x = in.mDeckTransform.xAxis;
    return x * fpu::Dot(x, Without(in.mVelocity, in.mGroundNormal));
}

SkateboardForce Skateboard::ToolKit_CalcPowerSlideForce() const {
    SkateboardForce out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const float blend = mTuning.mWheels.mPowerSlideHardnessBlend;
    const float g = Surface().mPowerSlideGraph.Evaluate(in.mAbsBodySpeed);
    const float H = g > 0.0f ? in.mWheelHardness : 1.0f;
    const float k = g * ((1.0f - blend) * H + blend);
    out.mWorldSpaceForce = ToolkitHelper_CalcSurfaceSideVelocity() * k;
    const float height = mTuning.mSlide.mPowerSlideForceHeight;
    out.mLocalSpacePos = Vec3(0.0f, fpu::Dot(out.mWorldSpaceForce, in.mVelocity) >= 0.0f ? height : -height, 0.0f);
    return out;
}

SkateboardForce Skateboard::ToolKit_CalcSlideFriction(float timeInState) const {
    SkateboardForce out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const SurfaceBoardTuning surface = Surface();
    const float a = std::clamp(AcosClamped(in.mGroundNormal.y) / (kPi / 2), 0.0f, 1.0f);
    const float m1 = 1.0f - mTuning.mFriction.mSlideFrictionBySlopeGraph.Evaluate(a);
    const float m2 = 1.0f - mTuning.mFriction.mSlideFrictionBySpeedGraph.Evaluate(in.mSurfaceSpeed / 10.0f);
    const float grip = surface.mSurfaceGripTime;
    // No grip time means the friction is there at once.
    const float t = grip > 0.0f ? TuningRatio(std::clamp(timeInState, 0.0f, grip), grip, "SurfaceGripTime") : 1.0f;
    const float blend = mTuning.mWheels.mSlideFrictionHardnessBlend;
    const float k = -surface.mSurfaceSlideFriction * std::max(m1, m2) *
                    mTuning.mHeading.mSlideFrictionByTimeGraph.Evaluate(t) *
                    ((1.0f - blend) * in.mWheelHardness + blend);
    out.mWorldSpaceForce = ToolkitHelper_CalcSurfaceSideVelocity() * k;
    return out;
}

Skateboard::Vec3 Skateboard::ToolKit_CalcStraightenOutTorque(float timeInState) const {
    if (!mProcessedPhysIn) return Zero();
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const float blend = mTuning.mWheels.mStraightenHardnessBlend;
    const float A = ((1.0f - blend) * in.mWheelHardness + blend) * Surface().mSurfaceGripTime;
    const float fraction = A > 0.0f ? TuningRatio(std::clamp(timeInState, 0.0f, A), A, "SurfaceGripTime") : 1.0f;
    const float g = mTuning.mHeading.mStraightenOutGraph.Evaluate(fraction) * Surface().mSurfaceStraightenStrength;
    Vec3 z = in.mBodyZAxis;
    if (fpu::Dot(z, in.mVelocity) < 0.0f) z = -z;
    const Vec3& n = in.mGroundNormal;
    const float d = fpu::Dot(fpu::Cross(z, in.mVelocity), n);
    Vec3 result = n * (g * d);
    if (in.mTurn * d < 0.0f) {
        const float range = mTuning.mHeading.mStraightenTurnRange;
        const float against = TuningRatio(std::clamp(std::fabs(in.mTurn), 0.0f, std::max(range, 0.0f)), range,
                                          "StraightenTurnRange");
        // A zero range reads as a full turn against the straightening: nothing is left.
        result = result * (range > 0.0f ? 1.0f - against : 0.0f);
    }
    return result;
}

Skateboard::Vec3 Skateboard::ToolKit_CalcHeadingTorque() {
    if (!mProcessedPhysIn) return Zero();
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const ManualTuning& man = mTuning.mManual;
    const HeadingTuning& hd = mTuning.mHeading;
    const Vec3& n = in.mGroundNormal;
    const float h = in.mTimeDelta;
    if (in.mBalance != 0.0f && in.mSpin != 0.0f) {
        float s = in.mSpin;
        if ((in.mIsBackWheelInContact && in.mBalance < 0.0f) || (in.mIsFrontWheelInContact && in.mBalance > 0.0f))
            s *= man.mManualSpinOnWheelsScale;
        mManualSpinAngle = man.mManualSpinSmoothing * man.mManualSpinGraph.Evaluate(in.mDeckSpeed) * kDegrees +
                           (1.0f - man.mManualSpinSmoothing) * mManualSpinAngle;
        return n * (s * mManualSpinAngle * h);
    }
    mManualSpinAngle = 0.0f;
    const Mat ground = mReckoning ? mReckoning->GetGroundTransform() : Identity();
    const Mat inverse = fpu::Inverse(ground);
    float slope = AcosClamped(inverse.yAxis.y) / (kPi / 2);
    if (slope > 1.2f) slope = 0.0f;
    Vec3 down = fpu::TransformVector(Vec3(0.0f, -1.0f, 0.0f), inverse);
    down.y = 0.0f;
    down = Unit(down) * hd.mDownhillBySlopeGraph.Evaluate(slope);
    Vec3 u = fpu::TransformVector(in.mZAxisVelocity, inverse);
    u.y = 0.0f;
    const float c = fpu::Cross(u, down).y;
    const float speed =
        TuningRatio(std::clamp(std::fabs(in.mZSpeed), 0.0f, std::max(hd.mHeadingSpeedRange, 0.0f)), hd.mHeadingSpeedRange,
                    "HeadingSpeedRange");
    const float D = hd.mDownhillBySpeedGraph.Evaluate(speed) * c * hd.mDownhillHeadingScale;
    const float T = hd.mTurnHeadingScale * in.mRawTurn * in.mHeadingAdjustFactor *
                    hd.mYawRateTurnGraph.Evaluate(std::max(-in.mRawTurn * fpu::Dot(in.mDeckAngularVelocity, n), 0.0f));
    float angle;
    if ((T > 0.0f && D < 0.0f) || (T < 0.0f && D > 0.0f))
        angle = T;
    else
        angle = std::fabs(T) > std::fabs(D) ? T : D;
    return n * angle;
}

SkateboardForce Skateboard::Toolkit_CalcFrontFootForce(float timeOnGround, float absorption) const {
    const float b = mProcessedPhysIn ? mProcessedPhysIn->mBalance : 0.0f;
    const float factor = b < 0.0f ? 2.0f : (b == 0.0f ? 1.0f : 0.0f);
    return ToolkitHelper_CalcFootForce(timeOnGround, mTuning.mFeet.mFootPositionZ, absorption, factor);
}

SkateboardForce Skateboard::Toolkit_CalcRearFootForce(float timeOnGround, float absorption) const {
    const float b = mProcessedPhysIn ? mProcessedPhysIn->mBalance : 0.0f;
    const float factor = b > 0.0f ? 2.0f : (b == 0.0f ? 1.0f : 0.0f);
    return ToolkitHelper_CalcFootForce(timeOnGround, -mTuning.mFeet.mFootPositionZ,
                                       absorption * mTuning.mFeet.mRearFootAbsorptionScale, factor);
}

SkateboardForce Skateboard::ToolkitHelper_CalcFootForce(float timeOnGround, float footZ, float absorption,
                                                        float factor) const {
    SkateboardForce out;
    if (!mProcessedPhysIn) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const FeetTuning& f = mTuning.mFeet;
    // A zero landing time means the landing is already over.
    const float t = f.mFootLandingTime > 0.0f
                        ? std::clamp(TuningRatio(timeOnGround, f.mFootLandingTime, "FootLandingTime"), 0.0f, 1.0f)
                        : 1.0f;
    const float w = (timeOnGround != 0.0f || in.mBalance != 0.0f) ? 1.0f : 0.0f;
    const float mag =
        -factor * (t * in.mSurfaceSpeed * 0.125f * f.mFootDownforceSpeedScale + w * (1.0f - t) * f.mFootDownforceLanding);
    const Vec3 up = mReckoning ? mReckoning->GetUpVector() : kUp;
    Vec3 F = up * mag - in.mBodyYDirection * absorption;
    const Vec3 dir = Unit(in.mVelocity);
    if (fpu::MagnitudeSquared(dir) > 0.0f) F = Without(F, dir);
    out.mWorldSpaceForce = F;
    out.mLocalSpacePos = Vec3(0.0f, 0.0f, footZ);
    return out;
}

float Skateboard::Toolkit_CalcAbsorptionFootForceMag() const {
    if (!mProcessedPhysIn) return 0.0f;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    if (in.mCrouchInput == 0.0f || in.mCrouchInputDelta < 0.0f)
        return std::max(mTuning.mFeet.mAbsorptionForceScale * (mPumping ? mPumping->GetAbsorption() : 0.0f), 0.0f);
    Debug::DebugOverlay::DrawText2D(0, 0, dizov::tRGBA(), false, "No Absorption Force");
    return 0.0f;
}

SkateboardForce Skateboard::Toolkit_CalcPumpForce() const {
    SkateboardForce out;
    if (!mProcessedPhysIn || !mTuning.mPumping.mPumpForceEnabled) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const float a = mPumping ? mPumping->GetPumpAcceleration() : 0.0f;
    out.mWorldSpaceForce = Unit(in.mZAxisVelocity) * (in.mSkateboardMass * TuningRatio(a, in.mTimeDelta, "the step time"));
    return out;
}

Skateboard::Vec3 Skateboard::Toolkit_ClampJumpVelocity(const Vec3& u) const {
    const Vec3 v = mProcessedPhysIn ? mProcessedPhysIn->mVelocity : Zero();
    const float speed = std::max(fpu::Magnitude(v), 1.0f);
    const float limit = fpu::Magnitude(u);
    return speed > limit ? v * (limit / speed) : v;
}

SkateboardJumpInfo Skateboard::Toolkit_CalcGroundJump() {
    SkateboardJumpInfo out;
    if (!mProcessedPhysIn || !mProcessedPhysIn->mStartJump) return out;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const JumpTuning& j = mTuning.mJump;
    const Vec3 N = in.mJumpNormal;
    const Vec3& v = in.mVelocity;
    const float b = j.mJumpVerticalBoostGraph.Evaluate(N.y);
    Vec3 a = Without(in.mPrepareJumpVel, N);
    const Vec3 c = Without(v, N);
    if (fpu::MagnitudeSquared(c - a) > 7.0f) {
        const float cosine = std::clamp(fpu::Dot(Unit(c), Unit(a)), 0.0f, 1.0f);
        const float r = j.mJumpRedirectGraph.Evaluate(std::acos(cosine) / kPi);
        a = PhysicsUtility::ClampVectorWithinMaxLength(c, r * fpu::Magnitude(a));
    }
    const float s =
        std::clamp(TuningRatio(in.mSurfaceSpeed, j.mJumpSpeedRange, "JumpSpeedRange"), 0.0f, 1.0f);
    const float low = j.mJumpMinHeight + j.mJumpLowHeightGraph.Evaluate(s) * (j.mJumpLowHeightMax - j.mJumpMinHeight);
    const float high = j.mJumpMinHeight + j.mJumpHighHeightGraph.Evaluate(s) * (j.mJumpHighHeightMax - j.mJumpMinHeight);
    float H = (1.0f - in.mJumpStrength) * low + in.mJumpStrength * high;
    const Vec3 up = mReckoning ? mReckoning->GetUpVector() : kUp;
    H = std::max(H - fpu::Dot(in.mCentreOfMass - in.mGroundPos, up), 0.0f);
    // Gravity that does not pull down gives no jump speed instead of the root of a negative.
    const float radicand = -2.0f * in.mGravity * H;
    const float speed = radicand > 0.0f && std::isfinite(radicand) ? std::sqrt(radicand) : 0.0f;
    float k = j.mUseJumpSlopeGraph ? j.mJumpSlopeGraph.Evaluate(std::clamp(AcosClamped(N.y) / (kPi / 2), 0.0f, 1.0f))
                                   : 1.0f;
    k = std::max(k, j.mJumpMinSlopeFactor);
    Vec3 next = a + N * (k * speed);
    next.y += std::clamp((b - 1.0f) * next.y, 0.0f, std::max(j.mJumpMaxVerticalBoost, 0.0f));
    const float e = fpu::Dot(next, N);
    const Vec3 side = Unit(fpu::Cross(kUp, in.mBodyZAxis));
    const Vec3 forward = fpu::Cross(side, kUp);
    next += side * (-in.mJumpAdjustX * e * j.mJumpAdjustXScale) + forward * (in.mJumpAdjustZ * e * j.mJumpAdjustZScale);
    mJumpDV = next - v;
    out.mNewVelocity = next;
    out.mCentreOfMassHeight = 0.0f;
    out.mDoJump = true;
    return out;
}

bool Skateboard::Toolkit_CalcWallRideForce(float timeOnGround, float timeWallRiding, SkateboardForce& force,
                                           SkateboardJumpInfo& jump) const {
    jump.mDoJump = false;
    jump.mCentreOfMassHeight = 0.0f;
    if (!mProcessedPhysIn) return false;
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const FeetTuning& f = mTuning.mFeet;
    const Vec3& n = in.mGroundNormal;
    if (!(std::fabs(n.y) < f.mWallMaxNormalY)) {
        force.Reset();
        return false;
    }
    force.mWorldSpaceForce =
        Vec3(0.0f, -in.mGravity * in.mSkateboardMass * f.mWallRideGravityGraph.Evaluate(timeOnGround), 0.0f);
    force.mLocalSpacePos = Zero();
    const bool check = (timeOnGround > 0.01f && in.mNumWheelsInContact > 0) || timeOnGround > f.mWallRideMinTime;
    if (!check) return true;
    const Vec3 start = (mDeckRigidBody ? mDeckRigidBody->mCom : Zero()) + n * mTuning.mTrajectory.mWallRideProbeOffset;
    const Vec3 along = fpu::Cross(fpu::Cross(kUp, n), n);
    if (fpu::MagnitudeSquared(along) < kTiny) return false;
    const Vec3 direction = Unit(along) * 4.0f;  // down the wall, whatever the tuning
    PhysicsUtility::CollTestResult hit;
    if (mIsland && PhysicsUtility::LineWorldCollisionTest(start, start + direction, *mIsland, &hit) &&
        fpu::Dot(hit.mNormal, n) < f.mWallGroundMaxDot) {
        const float e = in.mVelocity.y * f.mWallExitVelocityLookahead + std::fabs(hit.mPosition.y - start.y);
        if (e < f.mWallExitMaxDistance || timeWallRiding > f.mWallRideMaxTime) {
            jump.mDoJump = true;
            Vec3 v = Without(in.mVelocity, n);
            if (v.y < 0.0f) v.y *= f.mWallExitFallScale;
            jump.mNewVelocity = v + n * f.mWallExitPushOff;
        }
    }
    return true;
}

Skateboard::Vec3 Skateboard::ToolKit_AntiFlipTorque() const {
    if (!mProcessedPhysIn || mProcessedPhysIn->mIsManualBraking) return Zero();
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const Vec3 u = mReckoning ? mReckoning->GetUpVector() : kUp;
    const Vec3 z = in.mDeckTransform.zAxis, x = in.mDeckTransform.xAxis;
    const Vec3 zp = Unit(Without(z, u)), xp = Unit(Without(x, u));
    const float pitch = std::acos(std::clamp(fpu::Dot(z, zp), 0.0f, 1.0f)) / (kPi / 2);
    const float roll = std::acos(std::clamp(fpu::Dot(x, xp), 0.0f, 1.0f)) / (kPi / 2);
    const float signPitch = Sign(fpu::Dot(x, fpu::Cross(z, zp)));
    const float signRoll = Sign(fpu::Dot(z, fpu::Cross(x, xp)));
    float gp = mTuning.mFeet.mAntiFlipPitchGraph.Evaluate(pitch) * signPitch;
    if (in.mBalance != 0.0f) gp *= 0.0f;
    const float gr = mTuning.mFeet.mAntiFlipRollGraph.Evaluate(roll) * signRoll;
    return x * gp + z * gr;
}

}  // namespace Vyk::Physics
