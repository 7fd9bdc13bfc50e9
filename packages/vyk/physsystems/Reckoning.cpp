#include "physsystems/Reckoning.h"

#include <algorithm>
#include <cmath>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using PhysicsUtility::ClampVectorWithinAngleRange;
using PhysicsUtility::ClampVectorWithinMaxLength;
using Vec3 = Reckoning::Vec3;
using Mat = Reckoning::Mat;

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2.0f;
const Vec3 kUp{0.0f, 1.0f, 0.0f};

// Our values (docs/physics-tuning.md gives the reasons; the demo vault carries the same).
const ReckoningTuning kReckoning{
    .mFlipAxisTilt = {0.0f, 0.5f, 0.3f},
    .mBodySpinMaxAccelGraph = TuningLine8(0.0f, 0.5f, 0.3f, 0.6f),
    .mBodySpinResponse = 0.2f,
    .mBodyFlipResponse = 0.15f,
    .mBodyFlipMaxSpeed = 12.0f,
    .mBodySpinTransformScale = 0.5f,
    .mAirUpMaxAngleGraph = TuningLine8(0.0f, 1.0f, 0.05f, 0.02f),
    .mComUpBlendGraph = TuningLine8(0.0f, 1.0f, 0.6f, 0.2f),
    .mGroundBlendBySlopeGraph = TuningLine8(0.0f, 0.5f, 0.2f, 1.0f),
    .mGroundBlendMinWheels = 2,
    .mGroundBlendRate = 0.05f,
    .mDeckUpBlendGraph = TuningLine8(0.0f, 10.0f, 0.3f, 0.0f),
    .mUpVectorSlowFilter = {0.05f, 0.0f, 0.0f, 0.5f},
    .mUpVectorFastFilter = {0.3f, 0.0f, 0.0f, 0.5f},
    .mGroundNormalFilter = {0.5f, 0.0f, 0.0f, 0.5f},
    .mUpVectorFastBlendGraph = TuningLine8(0.0f, 1.0f, 0.2f, 0.8f),
    .mUpVectorMaxStepGraph = TuningLine8(0.0f, 1.0f, 0.2f, 0.5f),
    .mUpVectorMaxAcceleration = 3.0f,
    .mUpVectorRollDamping = 0.8f,
    .mUpVectorOvershootDamping = 0.5f,
    .mGroundTiltRollGraph = TuningLine8(0.0f, 1.0f, 0.0f, 0.6f),
    .mGroundTiltInclineGraph = TuningLine8(0.0f, 1.0f, 1.0f, 0.5f),
    .mAirTiltRollGraph = TuningLine8(0.0f, 1.0f, 0.0f, 0.3f),
    .mAirTiltInclineGraph = TuningLine8(0.0f, 1.0f, 1.0f, 0.5f),
};

Vec3 Unit(const Vec3& v) { return Math::NormalizeSafe(v); }
Vec3 Unit(const Vec3& v, const Vec3& fallback) { return Math::NormalizeSafe(v, fallback); }
Vec3 WithoutAlong(const Vec3& v, const Vec3& axis) { return v - axis * fpu::Dot(v, axis); }
Vec3 Rotated(const Vec3& v, const Vec3& axis, float angle) {
    return fpu::TransformVector(v, fpu::Matrix44AffineFromAxisRotationAngle(axis, angle));
}
Mat Identity() { return fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

}  // namespace

const ReckoningTuning& DefaultReckoningTuning() { return kReckoning; }

ReckoningTuning ReckoningTuningFromAttributes() {
    const Attrib::Gen::physics_reckoning a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kReckoning;
    return {
        .mFlipAxisTilt = Vector3Of(a.FlipAxisTilt()),
        .mBodySpinMaxAccelGraph = TuningCurveOf<8>(a.BodySpinMaxAccelGraph()),
        .mBodySpinResponse = a.BodySpinResponse(),
        .mBodyFlipResponse = a.BodyFlipResponse(),
        .mBodyFlipMaxSpeed = a.BodyFlipMaxSpeed(),
        .mBodySpinTransformScale = a.BodySpinTransformScale(),
        .mAirUpMaxAngleGraph = TuningCurveOf<8>(a.AirUpMaxAngleGraph()),
        .mComUpBlendGraph = TuningCurveOf<8>(a.ComUpBlendGraph()),
        .mGroundBlendBySlopeGraph = TuningCurveOf<8>(a.GroundBlendBySlopeGraph()),
        .mGroundBlendMinWheels = a.GroundBlendMinWheels(),
        .mGroundBlendRate = a.GroundBlendRate(),
        .mDeckUpBlendGraph = TuningCurveOf<8>(a.DeckUpBlendGraph()),
        .mUpVectorSlowFilter = ControllerDataOf(a.UpVectorSlowFilter()),
        .mUpVectorFastFilter = ControllerDataOf(a.UpVectorFastFilter()),
        .mGroundNormalFilter = ControllerDataOf(a.GroundNormalFilter()),
        .mUpVectorFastBlendGraph = TuningCurveOf<8>(a.UpVectorFastBlendGraph()),
        .mUpVectorMaxStepGraph = TuningCurveOf<8>(a.UpVectorMaxStepGraph()),
        .mUpVectorMaxAcceleration = a.UpVectorMaxAcceleration(),
        .mUpVectorRollDamping = a.UpVectorRollDamping(),
        .mUpVectorOvershootDamping = a.UpVectorOvershootDamping(),
        .mGroundTiltRollGraph = TuningCurveOf<8>(a.GroundTiltRollGraph()),
        .mGroundTiltInclineGraph = TuningCurveOf<8>(a.GroundTiltInclineGraph()),
        .mAirTiltRollGraph = TuningCurveOf<8>(a.AirTiltRollGraph()),
        .mAirTiltInclineGraph = TuningCurveOf<8>(a.AirTiltInclineGraph()),
    };
}

Reckoning::Reckoning(const ProcessedPhysIn* input) : Reckoning(input, ReckoningTuningFromAttributes()) {}

Reckoning::Reckoning(const ProcessedPhysIn* input, const ReckoningTuning& tuning)
    : mTuning(tuning), mProcessedPhysIn(input), mGroundTransform(Identity()), mTransform(Identity()),
      mTransformNoFlip(Identity()), mInverseTransform(Identity()), mFlipTransform(Identity()),
      mBodySpinTransform(Identity()), mGroundNormalFilter(tuning.mGroundNormalFilter, kUp),
      mUpVectorFilterGroundSlow(tuning.mUpVectorSlowFilter, kUp),
      mUpVectorFilterGroundFast(tuning.mUpVectorFastFilter, kUp) {}

void Reckoning::Reset() {
    mUpVector = mUpVectorTarget = mDynamicUpVector = kUp;
    mUpVectorSpeed = Vec3(0.0f, 0.0f, 0.0f);
    mHeading = Vec3(1.0f, 0.0f, 0.0f);
    mGroundNormal = kUp;
    mAnimTilt = mAnimTiltSpeed = Vec3(0.0f, 0.0f, 0.0f);
    mBodySpinAngle = mBodySpinSpeed = mDynamicLean = mGroundBlendValue = 0.0f;
}

void Reckoning::UpdateGroundStates(const Vec3& groundNormal, const Vec3& dynamicUp, const Vec3& heading) {
    mDynamicUpVector = dynamicUp;
    mHeading = heading;
    UpdateGroundStatesFixedHeading(groundNormal, dynamicUp);
}

void Reckoning::UpdateGroundStatesFixedHeading(const Vec3& groundNormal, const Vec3& dynamicUp) {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    const ReckoningTuning& t = mTuning;

    // Where the centre of mass says up is, leaned against last step's ground normal.
    const Vec3 com = Unit(in.mComToDeck);
    const float w = t.mComUpBlendGraph.Evaluate(groundNormal.y);
    const Vec3 comUp = Unit(mGroundNormal * (1.0f - w) + (kUp + (dynamicUp - com)) * w);

    mDynamicUpVector = dynamicUp;
    UpdateGroundNormal(groundNormal);
    const Vec3 n = mGroundNormal;

    const Vec3 side = fpu::Cross(kUp, n);
    if (fpu::MagnitudeSquared(side) <= 0.001f) {
        mUpVectorTarget = n;
    } else {
        const Vec3 x = Unit(side);
        const Vec3 inPlane = WithoutAlong(comUp, x);
        const float alpha = Math::AngleBetweenVectors(inPlane, n);
        const float beta = Math::AngleBetweenVectors(inPlane, kUp);
        const float gamma = Math::AngleBetweenVectors(n, kUp);
        const float delta = Math::AngleBetweenVectors(mUpVector, kUp);
        Vec3 r = (alpha < gamma && beta < gamma) ? inPlane : (alpha < beta ? n : kUp);
        // The up vector already lies between target and ground: creep by a small share only.
        const float k = 0.001f * (1.0f + in.mDeckSpeed);
        if (delta <= gamma && beta <= delta) r = r * k + mUpVector * (1.0f - k);

        const float g = in.mNumWheelsInContact > t.mGroundBlendMinWheels
                            ? t.mGroundBlendBySlopeGraph.Evaluate(std::clamp(gamma / kPi, 0.0f, 1.0f))
                            : 0.0f;
        mGroundBlendValue += std::clamp(g - mGroundBlendValue, -t.mGroundBlendRate, t.mGroundBlendRate);
        mUpVectorTarget = Unit(r * (1.0f - mGroundBlendValue) + n * mGroundBlendValue);
    }

    mUpVectorFilterGroundSlow.SetControlData(t.mUpVectorSlowFilter);
    mUpVectorFilterGroundFast.SetControlData(t.mUpVectorFastFilter);

    if (in.mNumWheelsInContact >= 2 && in.mBalance == 0.0f) {
        const Vec3 s = Unit(fpu::Cross(in.mDeckTransform.zAxis, n));
        const Vec3 deckUp = Unit(WithoutAlong(in.mDeckTransform.yAxis, s));
        const float q = t.mDeckUpBlendGraph.Evaluate(in.mAbsBodySpeed);
        mUpVectorTarget = Unit(mUpVectorTarget * (1.0f - q) + deckUp * q);
    }

    const Vec3 slow = Unit(mUpVectorFilterGroundSlow.Update(mUpVectorTarget));
    const Vec3 fast = Unit(mUpVectorFilterGroundFast.Update(mUpVectorTarget));
    const float p = t.mUpVectorFastBlendGraph.Evaluate(in.mDeckSpeed / 10.0f);
    const Vec3 goal = Unit(slow * (1.0f - p) + fast * p);

    const Vec3 step = ClampVectorWithinMaxLength(goal - mUpVector,
                                                 0.2f * t.mUpVectorMaxStepGraph.Evaluate(in.mDeckSpeed / 10.0f));
    const Vec3 change = Unit(mUpVector + step) - mUpVector;

    // A rate-limited spring towards the step; rolling about the skater's x axis is damped.
    mUpVectorSpeed = mUpVectorSpeed + ClampVectorWithinMaxLength(change - mUpVectorSpeed,
                                                                 in.mTimeDelta * t.mUpVectorMaxAcceleration);
    const Vec3 X = mTransform.xAxis;
    const float roll = fpu::Dot(mUpVectorSpeed, X);
    mUpVectorSpeed = mUpVectorSpeed + X * (roll * (t.mUpVectorRollDamping - 1.0f));

    const Vec3 moved = mUpVector + mUpVectorSpeed;
    mUpVector = Unit(moved, moved);
    if (fpu::Dot(mUpVectorSpeed, change) < 0.0f) mUpVectorSpeed = mUpVectorSpeed * t.mUpVectorOvershootDamping;

    if (in.mIsGenerallyDoingCoffin) {
        const Vec3 Z = in.mEffectiveTransform.zAxis;
        if (fpu::Dot(mUpVector, Z) < 0.0f) {
            mUpVector = Unit(fpu::Cross(Z, fpu::Cross(mUpVector, Z)), mUpVector);
            mUpVectorSpeed = mUpVectorSpeed * 0.5f;
        }
    }

    mUpVectorFilterGroundSlow.mVal = mUpVector;
    mUpVectorFilterGroundFast.mVal = mUpVector;
    CalculateTransform();
    CalculateDynamicLean();
    CalculateGroundTilt();
}

void Reckoning::UpdateAirStates(const Vec3& groundNormal, float blend, float spinSpeed, float flipSpeed) {
    const ProcessedPhysIn& in = *mProcessedPhysIn;
    mDynamicUpVector = mUpVector;
    mDynamicLean = mGroundBlendValue = 0.0f;
    const Vec3 u0 = mUpVector;

    UpdateGroundNormal(groundNormal);
    UpdateBodySpin(spinSpeed);
    if (mIsFlipping) UpdateBodyFlip(flipSpeed);

    Vec3 target = Unit(mGroundNormal * blend + u0 * (1.0f - blend));
    const float maxAngle = mTuning.mAirUpMaxAngleGraph.Evaluate(fpu::Magnitude(in.mComToDeck));
    if (Math::AngleBetweenVectors(target, mUpVector) > maxAngle)
        target = ClampVectorWithinAngleRange(target, mUpVector, maxAngle);
    target = Unit(target, mUpVector);

    mUpVectorSpeed = target - mUpVector;
    mUpVector = mUpVectorTarget = target;
    if (!mIsFlipping) mHeading = Rotated(mHeading, mUpVector, mBodySpinSpeed * in.mTimeDelta);

    MaintainFilters();
    CalculateTransform();
    CalculateAirTilt();
}

void Reckoning::UpdateGrindStates(const Vec3& groundNormal, const Vec3& heading, float blend) {
    mDynamicUpVector = mUpVector;
    mDynamicLean = mGroundBlendValue = 0.0f;
    mUpVectorSpeed = Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 u0 = mUpVector;
    UpdateGroundNormal(groundNormal);
    mHeading = heading;
    // The rail's own normal, not the filtered one: a grind follows its rail at once.
    mUpVector = mUpVectorTarget = Unit(u0 * blend + groundNormal * (1.0f - blend), u0);
    MaintainFilters();
    CalculateTransform();
    CalculateGroundTilt();
}

void Reckoning::UpdateGroundNormal(const Vec3& groundNormal) {
    mGroundNormalFilter.SetControlData(mTuning.mGroundNormalFilter);
    mGroundNormal = Unit(mGroundNormalFilter.Update(groundNormal));
    mGroundNormalFilter.mVal = mGroundNormal;
}

void Reckoning::MaintainFilters() {
    mUpVectorFilterGroundSlow.Update(mUpVector);
    mUpVectorFilterGroundFast.Update(mUpVector);
    mUpVectorFilterGroundSlow.mVal = mUpVector;
    mUpVectorFilterGroundFast.mVal = mUpVector;
}

void Reckoning::CalculateTransform() {
    const Vec3 x = Unit(fpu::Cross(mUpVector, mHeading));
    const Vec3 z = Unit(fpu::Cross(x, mUpVector));
    mHeading = z;
    mTransformNoFlip.xAxis = x;
    mTransformNoFlip.yAxis = mUpVector;
    mTransformNoFlip.zAxis = z;
    mTransform = fpu::Mult(mTransformNoFlip, mFlipTransform);
    mInverseTransform = fpu::Inverse(mTransform);
    const Vec3& n = mGroundNormal;
    const Vec3 gx = Unit(fpu::Cross(n, mHeading));
    mGroundTransform.xAxis = gx;
    mGroundTransform.yAxis = n;
    mGroundTransform.zAxis = Unit(fpu::Cross(gx, n));
}

void Reckoning::CalculateDynamicLean() {
    const Vec3 Z = mTransform.zAxis;
    const Vec3 a = WithoutAlong(mUpVector, Z);
    const Vec3 b = WithoutAlong(mDynamicUpVector, Z);
    if (fpu::MagnitudeSquared(a) > 0.00001f && fpu::MagnitudeSquared(b) > 0.00001f)
        mDynamicLean = Math::Angle::Normalize(Math::AngleBetweenVectors(a, b, Z));
}

void Reckoning::CalculateGroundTilt() { CalculateTilt(mTuning.mGroundTiltRollGraph, mTuning.mGroundTiltInclineGraph); }

void Reckoning::CalculateAirTilt() { CalculateTilt(mTuning.mAirTiltRollGraph, mTuning.mAirTiltInclineGraph); }

void Reckoning::CalculateTilt(const TuningCurve<8>& rollGraph, const TuningCurve<8>& inclineGraph) {
    const Vec3 Y = mTransformNoFlip.yAxis;
    const Vec3 Z = mTransformNoFlip.zAxis;
    const Vec3 p = WithoutAlong(kUp, Y);
    float theta = 0.0f;
    if (fpu::MagnitudeSquared(p) > 0.0005f) theta = Math::AngleBetweenVectors(Z, Unit(p), Y);
    float roll = (kHalfPi - std::fabs(Math::Angle::Normalize(theta - kHalfPi))) / kHalfPi;
    if (mProcessedPhysIn->mSkateboardFlipped) roll = -roll;
    const float incline = (kHalfPi - std::asin(std::clamp(Y.y, -1.0f, 1.0f))) / kHalfPi;
    const float rollTilt = std::copysign(rollGraph.Evaluate(std::fabs(roll)), roll);
    mAnimTilt = Vec3(rollTilt * inclineGraph.Evaluate(std::fabs(incline)), 0.0f, 0.0f);
}

void Reckoning::ResetBodySpin() { mBodySpinSpeed = mBodySpinAngle = 0.0f; }

void Reckoning::UpdateBodySpin(float spinSpeed) {
    const float m = mTuning.mBodySpinMaxAccelGraph.Evaluate(mProcessedPhysIn->mStateTimer);
    mBodySpinSpeed += std::clamp((spinSpeed - mBodySpinSpeed) * mTuning.mBodySpinResponse, -m, m);
    mBodySpinAngle += mBodySpinSpeed * mProcessedPhysIn->mTimeDelta;
}

void Reckoning::UpdateBodyFlip(float flipSpeed) {
    const ReckoningTuning& t = mTuning;
    mTargetBodyFlipSpeed = flipSpeed;
    mBodyFlipSpeed = std::clamp(mBodyFlipSpeed + (flipSpeed - mBodyFlipSpeed) * t.mBodyFlipResponse,
                                -t.mBodyFlipMaxSpeed, t.mBodyFlipMaxSpeed);
    mBodyFlipAngle += mBodyFlipSpeed * mProcessedPhysIn->mTimeDelta;
    mBodySpinTransform = fpu::Matrix44AffineFromAxisRotationAngle(mUpVector, mBodySpinAngle * t.mBodySpinTransformScale);
    if (mBodyFlipAngle != 0.0f)
        mFlipTransform = fpu::Mult(mBodySpinTransform, fpu::Matrix44AffineFromAxisRotationAngle(mFlipAxis, mBodyFlipAngle));
}

void Reckoning::StartFlipping(bool front) {
    if (mIsFlipping) return;
    mFlipTransform = Identity();
    mBodyFlipSpeed = mBodyFlipAngle = 0.0f;
    Vec3 x = mTransform.xAxis, y = mTransform.yAxis, z = mTransform.zAxis;
    if (mProcessedPhysIn->mFlippedControlsScalar < 0.0f) x = -x, z = -z;
    const float k = std::clamp(4.0f * mProcessedPhysIn->mBodySpin, 0.0f, 1.0f);
    mFlipAxis = Unit(x + y * (k * mTuning.mFlipAxisTilt.y) + z * (k * mTuning.mFlipAxisTilt.z));
    if (front) mFlipAxis = -mFlipAxis;
    mIsFrontFlipping = front;
    mIsFlipping = true;
}

void Reckoning::ResetFlipping() {
    mUpVector = fpu::TransformVector(mUpVector, mFlipTransform);
    mHeading = fpu::TransformVector(mHeading, mFlipTransform);
    mFlipTransform = Identity();
    mIsFlipping = mIsFrontFlipping = false;
    mBodyFlipSpeed = mBodyFlipAngle = 0.0f;
}

bool Reckoning::DoesRequestBodyFlipWipeout() const {
    return mIsFlipping && mTargetBodyFlipSpeed == 0.0f && mTransform.yAxis.y < 0.0f;
}

void Reckoning::FillPhysOut(PhysOut& out) const {
    out.mSystemReckoning->mUpVector = mUpVector;
    out.mSystemReckoning->mHeadingVector = mHeading;
    out.mSystemReckoning->mTargetLeanAngle = mProcessedPhysIn->mSkateboardFlipped ? mDynamicLean : -mDynamicLean;
    out.mAir->mBodySpinSpeed = mBodySpinSpeed;
    out.mAir->mIsFlipping = mIsFlipping;
    out.mAir->mIsFrontFlipping = mIsFrontFlipping;
    out.mAnimation->mAnimTilt = mAnimTilt;
    out.mGround->mGroundTransform = mGroundTransform;
}

void Reckoning::GetSyncLog(SyncLog& log) const {
    DoCRC(log, mGroundTransform);
    DoCRC(log, mTransform);
    DoCRC(log, mInverseTransform);
    AddVectorToSyncLog(log, mUpVector);
    AddVectorToSyncLog(log, mHeading);
    AddVectorToSyncLog(log, mGroundNormal);
    DoCRC(log, mBodySpinSpeed);
}

}  // namespace Vyk::Physics
