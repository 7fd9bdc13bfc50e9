#include "duvi/Rig.h"

#include <cmath>

#include "duvi/BreadcrumbManager.h"
#include "duvi/CameraNew.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/LogicalCameraPositioner.h"
#include "duvi/PathEvaluator.h"
#include "duvi/Subject.h"
#include "scaffold/PointGraphEval.h"
#include "vykmath/GameMath.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kDegrees = 0.01745329f;
constexpr float kZeroTolerance = 1.192093e-07f;
constexpr float kQuarterTurn = 0.7853982f;

bool IsZeroVector(const Vector3& v) {
    return fpu::Abs(v.x) <= kZeroTolerance && fpu::Abs(v.y) <= kZeroTolerance && fpu::Abs(v.z) <= kZeroTolerance;
}

float Curve(const Vyk::PointGraphData8& c, float x) { return Vyk::PointGraphEval::Evaluate(8, c.x, c.y, x); }

void SetParameters(AngleTracker& t, float speed, float accelerationMin, float accelerationMax, float umbra,
                   float penumbra, float smoothingMin, float smoothingMax) {
    AngleTracker::Parameters& p = t.mParameters;
    p.mSpeedClamp = speed;
    p.mAccelerationClampMin = accelerationMin, p.mAccelerationClampMax = accelerationMax;
    p.mUmbra = umbra, p.mPenumbra = penumbra;
    p.mSmoothingMin = smoothingMin, p.mSmoothingMax = smoothingMax;
}

void Snap(AngleTracker& t, float angle) {
    t.mInput.mPosition = Math::Angle{angle};
    t.SetInitialTrackerValues(Math::Angle{angle}, 0.0f, 0.0f);
}

}  // namespace

Rig::Rig(ICollisionQueryServer* server, ITrajectoryPredictorServer* predictors, const GameCameraParameters* parameters,
         AvoidanceType avoidance)
    : mParameters(parameters), mCollisionQueryServer(server), mTrajectoryPredictorServer(predictors), mAvoidanceType(avoidance) {
    mLogicalCameraPositioner =
        CameraNew<LogicalCameraPositioner>("LogicalCameraPositioner", server, parameters, avoidance != eAvoidanceType_None);
    mBreadcrumbManager = CameraNew<BreadcrumbManager>("BreadcrumbManager", 2u);
    mPredictorDesired = predictors ? predictors->CreateTrajectoryPredictor() : nullptr;
    mPredictorTuckedInHeading = predictors ? predictors->CreateTrajectoryPredictor() : nullptr;
    mPredictorTuckedInElevation = predictors ? predictors->CreateTrajectoryPredictor() : nullptr;
    mPathEvaluatorDesired = CameraNew<PathEvaluator>("PathEvaluator", mPredictorDesired);
    mPathEvaluatorTuckInHeading = CameraNew<PathEvaluator>("PathEvaluator", mPredictorTuckedInHeading);
    mPathEvaluatorTuckInElevation = CameraNew<PathEvaluator>("PathEvaluator", mPredictorTuckedInElevation);
    const Math::Angle zero{0.0f};
    mTrackerHeading = CameraNew<AngleTracker>("AngleTracker", 1.0f / 60.0f, zero, 0.0f);
    mTrackerElevation = CameraNew<AngleTracker>("AngleTracker", 1.0f / 60.0f, zero, 0.0f);
    mTrackerPitch = CameraNew<AngleTracker>("AngleTracker", 1.0f / 60.0f, zero, 0.0f);
    mTrackerYaw = CameraNew<AngleTracker>("AngleTracker", 1.0f / 60.0f, zero, 0.0f);
    const Vector3 origin(0.0f, 0.0f, 0.0f);
    mTrackerAnchor = CameraNew<Vector3Tracker>("Vector3Tracker", 1.0f / 60.0f, origin, origin);
    if (IsValid()) Reset();
}

Rig::~Rig() {
    CameraDelete(mTrackerAnchor);
    CameraDelete(mTrackerYaw);
    CameraDelete(mTrackerPitch);
    CameraDelete(mTrackerElevation);
    CameraDelete(mTrackerHeading);
    CameraDelete(mPathEvaluatorTuckInElevation);
    CameraDelete(mPathEvaluatorTuckInHeading);
    CameraDelete(mPathEvaluatorDesired);
    if (mTrajectoryPredictorServer) {
        mTrajectoryPredictorServer->DestroyTrajectoryPredictor(mPredictorTuckedInElevation);
        mTrajectoryPredictorServer->DestroyTrajectoryPredictor(mPredictorTuckedInHeading);
        mTrajectoryPredictorServer->DestroyTrajectoryPredictor(mPredictorDesired);
    }
    CameraDelete(mBreadcrumbManager);
    CameraDelete(mLogicalCameraPositioner);
}

bool Rig::IsValid() const {
    return mLogicalCameraPositioner && mBreadcrumbManager && mPathEvaluatorDesired && mPathEvaluatorTuckInHeading &&
           mPathEvaluatorTuckInElevation && mTrackerHeading && mTrackerElevation && mTrackerPitch && mTrackerYaw &&
           mTrackerAnchor;
}

void Rig::Reset() {
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    mSubjectVelocity = mSubjectAcceleration = mSubjectAngularVelocity = zero;
    mLastCameraPos = mLastDesiredCameraPos = zero;
    mAnchorMatrix = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    mPreviousShotQuat = mTargetQuat = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    mHumanizedMtx = fpu::GetMatrix33_IdentityTemplate<float>();
    mCollisionEnabled = true, mUpdateTrackersInstantly = true;
    mFollowSubjectInAir = mIsInterpolating = mAnchorMatrixSet = mCurrentPushIsValid = mAvoidanceOverride =
        mUseAvoidanceElevation = mFakie = mAnchorJustChanged = false;
    mSubjectAccelerationScalar = mSubjectAccelerationScalarLast = 0.0f;
    mCollisionInterpolationTime = 5.0f;
    mInitialisationTime = 2.0f;
    mCollisionAvoidanceOffTime = 0.0f;
    mBlendFromHeight = mBlendToHeight = mBlendToHeightDuration = mBlendToHeightElapsed = 0.0f;
    mHeadingMirroringMultiplier = mFramingMirroringMultiplier = 1.0f;
    mRequestedHeight = 0.0f;
    mReferenceHeight = 1000.0f;
    mReferenceHeightAtLaunch = kLargestFloat;
    mInterpolatedHeight = mPushTime = mPumpTime = 0.0f;
    mRequestedHeading.mAngle = mPreAvoidanceHeading.mAngle = fpu::kPi;
    mCollisionHint = FULL_COLLISION;
    mDistance = 1.0f;
    mArmExtension = 0.0f;
    mPreAvoidanceElevation.mAngle = mRequestedElevation.mAngle = mElevationOffset.mAngle = mIncline.mAngle = 0.0f;
    mHeadingSpeed = mElevationSpeed = 1.0f;
    mPanSmoothing = mTiltSmoothing = mSubjectTrackerSmoothingTimer = mRoll = 0.0f;
    mAvoidanceHeadingAmount = mAvoidanceElevationAmount = 0.0f;
    mAvoidanceHeading.mAngle = mAvoidanceElevation.mAngle = 0.0f;
    mAvoidanceStrategy = AS_NONE;
    mSubjectState = mSubjectStatePrevious = SS_ONGROUND;
    mSubjectStateTimer = 0.0f;
    mUpdateCounter = 0;
    mBreadcrumbManager->mMinDistSqr = 1.0f;
    UpdateHeadingTrackerInstant(true);
    UpdateElevationTrackerInstant(true);
}

// ---- inputs ----

void Rig::SetAnchorMatrix(const Matrix44Affine& m) {
    mAnchorMatrix = m;
    mAnchorMatrixSet = true;
}

void Rig::SetSubjectVelocity(const Vector3& v) {
    mSubjectAcceleration = v - mSubjectVelocity;
    mSubjectVelocity = v;
}

void Rig::SetRequestedHeading(float h) {
    mPreAvoidanceHeading.mAngle = h;
    CameraAngle a = mAvoidanceHeading;
    mRequestedHeading = a.InterpolateTo(h, 1.0f - mAvoidanceHeadingAmount);
}

void Rig::SetRequestedHeadingNoAvoidance(float h) { mRequestedHeading.mAngle = mPreAvoidanceHeading.mAngle = h; }

void Rig::SetRequestedElevation(float e) {
    mRequestedElevation.mAngle = mPreAvoidanceElevation.mAngle = e;
    mUseAvoidanceElevation = mUseAvoidanceElevation || mLogicalCameraPositioner->mUsingAvoidancePosition;
    if (mUseAvoidanceElevation) mRequestedElevation.InterpolateTo(mAvoidanceElevation.mAngle, mAvoidanceElevationAmount);
}

void Rig::SetBlendReferenceHeight(float landingHeight, float duration) {
    if (mReferenceHeightAtLaunch == kLargestFloat || mReferenceHeight == kLargestFloat) return;
    mBlendFromHeight = mReferenceHeight;
    mBlendToHeight = mReferenceHeight + landingHeight;
    mBlendToHeightDuration = duration;
    mBlendToHeightElapsed = 0.0f;
}

void Rig::SetShakeOffset(const Vector3& v) { mLogicalCameraPositioner->SetShakeOffset(v); }

// ---- outputs ----

Matrix44Affine Rig::GetCameraGlobalTransform(bool) const {
    return Matrix44Affine(mHumanizedMtx.xAxis, mHumanizedMtx.yAxis, mHumanizedMtx.zAxis,
                          mLogicalCameraPositioner->mCameraPosition);
}

Vector3 Rig::GetDesiredCameraPosition() const { return mLogicalCameraPositioner->mCameraPosition; }

Vector3 Rig::GetDesiredCameraPosition(float heading, float elevation, float distance) const {
    return LogicalCameraPositioner::CalculateCameraPosition(mAnchorMatrix.wAxis, Vector3(0.0f, 0.0f, 0.0f), elevation,
                                                            heading, distance);
}

float Rig::GetCurrentElevation() const {
    return fpu::Clamp(mTrackerElevation->mOutput.mPosition.mAngle + mElevationOffset.mAngle, -1.5707964f, 1.5707964f);
}

float Rig::GetSubjectSpeed() const {
    const Vector3 flat(mSubjectVelocity.x, 0.0f, mSubjectVelocity.z);
    const float s = fpu::Magnitude(flat);
    const bool backwards = fpu::Dot(flat, mAnchorMatrix.zAxis) < 0.0f;
    return backwards != mFakie ? -s : s;
}

Vector3 Rig::GetReferencePointVelocity() const {
    Vector3 v = mSubjectVelocity;
    if (mBlendToHeightElapsed < mBlendToHeightDuration) v.y = (mBlendToHeight - mBlendFromHeight) / mBlendToHeightDuration;
    return v;
}

float Rig::EvaluateUmbra(float a, float umbra, float penumbra) {
    if (a < umbra) return 1.0f;
    if (a < penumbra) return 1.0f - CameraAngle::Normalize(a - umbra) / CameraAngle::Normalize(penumbra - umbra);
    return 0.0f;
}

// ---- the step ----

void Rig::DoUpdate(float dt, bool paused, bool isMainCamera) {
    ++mUpdateCounter;
    if (mInitialisationTime > 0.0f) mInitialisationTime -= dt;
    if (mCollisionAvoidanceOffTime > 0.0f) mCollisionAvoidanceOffTime -= dt;
    if (paused) {
        UpdateHeadingTrackerInstant(true);
        UpdateElevationTrackerInstant(true);
    } else {
        UpdateSubjectState();
        UpdateCollisionAvoidance(dt);
        UpdateReferenceHeight(dt);
        UpdateInterpolatedHeading(dt);
        UpdateInterpolatedElevation(dt);
    }
    UpdateSubjectAccelerationScalar();
    UpdateAnchorTracker(dt);
    if (mCollisionInterpolationTime > 0.0f) mCollisionInterpolationTime = fpu::Max(0.0f, mCollisionInterpolationTime - dt);
    if (mLogicalCameraPositioner->mColliding) mCollisionInterpolationTime = mParameters->mCollisionInterpolationDuration;
    mBreadcrumbManager->SetPosition(mTrackerAnchor->mOutput.mPosition);
    UpdateCameraPositioner(dt, isMainCamera);
}

void Rig::SetSubjectState(SubjectState s) {
    if (s == mSubjectState) return;
    mSubjectStatePrevious = mSubjectState;
    mSubjectState = s;
    mSubjectStateTimer = 0.0f;
}

void Rig::UpdateSubjectState() {
    if (!mSubject) return;
    if (mSubject->GetTrajectoryValid()) SetSubjectState(SS_INAIR);
    else if (mSubject->GetIsGrinding()) SetSubjectState(SS_GRINDING);
    else if (mSubject->GetIsInGroundPhysicsState()) SetSubjectState(SS_ONGROUND);
}

void Rig::UpdateSubjectAccelerationScalar() {
    const Vector3 direction = fpu::Magnitude(mSubjectVelocity) > 0.0001f ? mSubjectVelocity * fpu::MagnitudeRecip(mSubjectVelocity)
                                                                         : Vector3(0.0f, 0.0f, 1.0f);
    const float a = fpu::Dot(mSubjectAcceleration, direction);
    mSubjectAccelerationScalar = 0.5f * (mSubjectAccelerationScalarLast + a);
    mSubjectAccelerationScalarLast = a;
}

void Rig::UpdateReferenceHeight(float dt) {
    if (mFollowSubjectInAir) mBlendToHeightDuration = 0.0f;
    const float anchor = mAnchorMatrix.wAxis.y;
    float target;
    bool blending = false;
    if (!mFollowSubjectInAir && mBlendToHeightElapsed < mBlendToHeightDuration) {
        target = mBlendFromHeight + (mBlendToHeight - mBlendFromHeight) * mBlendToHeightElapsed / mBlendToHeightDuration;
        blending = true;
    } else if (mSubjectState == SS_ONGROUND || mSubjectState == SS_GRINDING) {
        target = anchor;
        mReferenceHeightAtLaunch = mReferenceHeight;
    } else {
        // In the air the pivot follows drops at once and ignores rises.
        target = mFollowSubjectInAir || anchor < mReferenceHeight ? anchor : mReferenceHeight;
    }
    if (mReferenceHeight == kLargestFloat || blending) mReferenceHeight = target;
    else mReferenceHeight += (target - mReferenceHeight) * (mSubjectState == SS_GRINDING ? 0.05f : 0.3f);
    mBlendToHeightElapsed += dt;
}

void Rig::UpdateInterpolatedHeading(float dt) {
    const float d = fpu::Abs(CameraAngle::Normalize(mRequestedHeading.mAngle - mTrackerHeading->mOutput.mPosition.mAngle));
    const float base = 1.0f - mHeadingSpeed;
    float s = fpu::Min(0.8f, base);
    if (d < kQuarterTurn) s = base + (s - base) * d / kQuarterTurn;  // large errors are smoothed less
    if (mInitialisationTime > 0.0f) UpdateHeadingTrackerInstant(true);
    const GameCameraParameters& p = *mParameters;
    const float boost = mAvoidanceHeadingAmount > 0.0f ? 2.0f : 1.0f;
    SetParameters(*mTrackerHeading, p.mHeadingSpeedClamp * kDegrees, p.mHeadingAccelerationClampMin * kDegrees * boost,
                  p.mHeadingAccelerationClampMax * kDegrees * boost, p.mHeadingDeltaUmbra * kDegrees,
                  p.mHeadingDeltaPenumbra * kDegrees, s, s);
    mTrackerHeading->mParameters.mOvershootZeroesVelocity = false;
    mTrackerHeading->Update(dt, Math::Angle{CameraAngle::Normalize(mRequestedHeading.mAngle)});
}

void Rig::UpdateInterpolatedElevation(float dt) {
    if (mInitialisationTime > 0.0f) UpdateElevationTrackerInstant(true);
    const GameCameraParameters& p = *mParameters;
    const float s = 1.0f - mElevationSpeed;
    SetParameters(*mTrackerElevation, p.mElevationSpeedClamp * kDegrees, p.mElevationAccelerationClampMin * kDegrees,
                  p.mElevationAccelerationClampMax * kDegrees, p.mElevationDeltaUmbra * kDegrees,
                  p.mElevationDeltaPenumbra * kDegrees, s, s);
    mTrackerElevation->Update(dt, Math::Angle{CameraAngle::Normalize(mRequestedElevation.mAngle)});
}

float Rig::CalculatePushSmoothing(float dt) {
    const GameCameraParameters& p = *mParameters;
    mPushTime -= dt;
    if (mSubject && mSubject->GetIsPhysicallyPushing()) {
        if (mSubject->GetIsAtPushableSpeed()) mCurrentPushIsValid = true;
    } else {
        mCurrentPushIsValid = false;
    }
    if (mCurrentPushIsValid) mPushTime = p.mPushLagDuration;
    if (mPushTime < 0.0f) mPushTime = 0.0f;
    const float x = p.mPushLagDuration > 0.0f ? 1.0f - mPushTime / p.mPushLagDuration : 1.0f;
    return fpu::Clamp(Curve(p.mPushLagCurve, x), 0.0f, 1.0f) * p.mPushLagMaxSmoothing;
}

float Rig::CalculatePumpSmoothing(float dt) {
    const GameCameraParameters& p = *mParameters;
    mPumpTime -= dt;
    if (mSubject && mSubject->GetPumpingAcceleration() > p.mPumpingMinAcceleration) mPumpTime = p.mPumpLagDuration;
    if (mPumpTime < 0.0f) mPumpTime = 0.0f;
    const float x = p.mPumpLagDuration > 0.0f ? 1.0f - mPumpTime / p.mPumpLagDuration : 1.0f;
    return fpu::Clamp(Curve(p.mPumpLagCurve, x), 0.0f, 1.0f) * p.mPumpLagMaxSmoothing;
}

void Rig::UpdateAnchorTracker(float dt) {
    const GameCameraParameters& p = *mParameters;
    const Vector3 flatAcceleration(mSubjectAcceleration.x, 0.0f, mSubjectAcceleration.z);
    const Vector3 flatForward(mAnchorMatrix.zAxis.x, 0.0f, mAnchorMatrix.zAxis.z);
    if (fpu::Dot(flatAcceleration, flatForward) < 0.0f &&
        fpu::Magnitude(flatAcceleration) > p.mTrackerSubjectAccelerationForMaxSmoothing)
        mSubjectTrackerSmoothingTimer = p.mTrackerSubjectSmoothingDuration;  // hard braking
    mSubjectTrackerSmoothingTimer = fpu::Max(0.0f, mSubjectTrackerSmoothingTimer - dt);

    const float push = CalculatePushSmoothing(dt), pump = CalculatePumpSmoothing(dt);
    const float distance = fpu::Magnitude(mLogicalCameraPositioner->mCameraPosition - mAnchorMatrix.wAxis);
    float s = fpu::Max(push, pump) * fpu::Clamp((kPushMaxDist - distance) / (kPushMaxDist - kPushMinDist), 0.0f, 1.0f);
    if (!IsZeroVector(mSubjectVelocity)) {
        const Vector3 direction = mSubjectVelocity * fpu::MagnitudeRecip(mSubjectVelocity);
        s *= 1.0f - fpu::Clamp(-fpu::Dot(direction, mHumanizedMtx.zAxis), 0.0f, 1.0f);
    }
    if (mSubject && mSubject->GetIsWipingOut()) s = 0.0f;

    Vector3Tracker::Parameters& t = mTrackerAnchor->mParameters;
    t.mSpeedClamp = p.mTrackerSubjectMaxSpeed;
    t.mAccelerationClampMin = t.mAccelerationClampMax = p.mTrackerSubjectMaxAcceleration;
    t.mSmoothingMin = t.mSmoothingMax = s;
    t.mUmbra = 0.0f, t.mPenumbra = 1.0f;
    const Vector3 target(mAnchorMatrix.wAxis.x, mReferenceHeight, mAnchorMatrix.wAxis.z);
    // A subject put somewhere else is cut to before the positioner places the camera, however short
    // the move: smoothed, the cut's own frame would still film the old place from behind.
    const bool teleported = mSubject && mSubject->GetHasTeleported();
    mAnchorJumped = teleported || fpu::MagnitudeSquared(mTrackerAnchor->mOutput.mPosition - target) > 10.0f;
    if (mAnchorJumped) Teleport();
    else mTrackerAnchor->Update(dt, target);
}

void Rig::UpdateCollisionAvoidance(float dt) {
    const GameCameraParameters& p = *mParameters;
    if (mAvoidanceType == eAvoidanceType_None || GetSubjectSpeed() < 0.5f) return;
    if (mAvoidanceOverride || mCollisionAvoidanceOffTime > 0.0f) {
        mAvoidanceHeadingAmount = mAvoidanceElevationAmount = 0.0f;
        return;
    }
    const bool inAir = mSubjectState == SS_INAIR;
    const float lookahead = p.mAvoidanceLookahead;
    const Vector3 anchor = mTrackerAnchor->mOutput.mPosition;
    if (mAvoidanceType == eAvoidanceType_Upwards) {
        mAvoidanceHeading = mPreAvoidanceHeading;
        mAvoidanceElevation.mAngle = 1.48353f;  // 85 degrees
    } else {
        const Vector3 d = mAvoidanceType == eAvoidanceType_SubjectPath ? mBreadcrumbManager->GetPosition(1) - anchor
                          : mSubject ? mSubject->GetGroundNormalLastValid()
                                     : Vector3(0.0f, 1.0f, 0.0f);
        const float length = fpu::Magnitude(d);
        if (!(length > 0.0001f)) return;
        const Vector3 e = Math::EulerXYZFromNormalizedVector(d * (1.0f / length), 0.0f);
        mAvoidanceHeading.mAngle = -e.y;
        mAvoidanceElevation.mAngle = e.x;
    }
    if (std::isnan(mAvoidanceElevation.mAngle)) return;

    const bool blending = mBlendToHeightElapsed < mBlendToHeightDuration;
    const Vector3 velocity = GetReferencePointVelocity();
    const Vector3 camera = mLogicalCameraPositioner->mCameraPosition;
    const Vector3 hips = mSubject ? mSubject->GetSkeletonHipsPos() : anchor;
    PathEvaluator* evaluators[3] = {mPathEvaluatorDesired, mPathEvaluatorTuckInHeading, mPathEvaluatorTuckInElevation};
    const Vector3 positions[3] = {camera,
                                  inAir ? GetDesiredCameraPosition(mAvoidanceHeading.mAngle, mAvoidanceElevation.mAngle, mDistance)
                                        : Vector3(mAnchorMatrix.wAxis.x, camera.y, mAnchorMatrix.wAxis.z),
                                  hips};
    const float radii[3] = {p.mPositionerCameraRadius + p.mPositionerAvoidanceCollisionOffset, 0.02f, 0.02f};
    for (int i = 0; i < 3; ++i) {
        PathEvaluatorInput& in = evaluators[i]->mInput;
        in.mPos = positions[i];
        in.mVelocity = velocity;
        in.mIsInAir = inAir && !blending;
        in.mRadius = radii[i];
        in.mDebug = 0;
        in.mLookaheadTime = lookahead;
        evaluators[i]->Update(dt);
    }
    const float desired = mPathEvaluatorDesired->mOutput.mLastValidCollisionTime;
    const PathEvaluatorOutput& heading = mPathEvaluatorTuckInHeading->mOutput;
    const PathEvaluatorOutput& elevation = mPathEvaluatorTuckInElevation->mOutput;
    const bool wasInAir = heading.mWasInAir || elevation.mWasInAir;
    const float tucked = fpu::Max(heading.mLastValidCollisionTime, elevation.mLastValidCollisionTime);
    if (elevation.mLastValidCollisionTime >= heading.mLastValidCollisionTime) mUseAvoidanceElevation = true;

    if (mLogicalCameraPositioner->mRequestAvoidance) {
        mAvoidanceStrategy = AS_TUCK_IN;
        mAvoidanceHeadingAmount += 0.5f * dt;
        mAvoidanceElevationAmount += 0.5f * dt;
    } else if (!inAir && (wasInAir ? 0.5f > desired : tucked > desired)) {
        mAvoidanceStrategy = AS_TUCK_IN;
        const float t = fpu::Clamp(1.0f - desired / lookahead, 0.0f, 1.0f);
        mAvoidanceHeadingAmount += (fpu::Max(mAvoidanceHeadingAmount, t) - mAvoidanceHeadingAmount) * (1.0f - p.mAvoidanceHeadingSmoothing);
        mAvoidanceElevationAmount +=
            (fpu::Max(mAvoidanceElevationAmount, t) - mAvoidanceElevationAmount) * (1.0f - p.mAvoidanceElevationSmoothing);
    } else {
        mAvoidanceStrategy = AS_NONE;
        if (GetSubjectSpeed() > 0.15f && mInitialisationTime <= 0.0f && !(mSubject && mSubject->GetIsWipingOut())) {
            const float ease = p.mAvoidanceEaseOut > 0.0f ? dt / p.mAvoidanceEaseOut : 1.0f;
            mAvoidanceHeadingAmount = fpu::Max(0.0f, mAvoidanceHeadingAmount - ease);
            mAvoidanceElevationAmount = fpu::Max(0.0f, mAvoidanceElevationAmount - ease);
            mUseAvoidanceElevation = false;
        }
    }
    mAvoidanceHeadingAmount = fpu::Clamp(mAvoidanceHeadingAmount, 0.0f, 1.0f);
    mAvoidanceElevationAmount = fpu::Clamp(mAvoidanceElevationAmount, 0.0f, 1.0f);
}

void Rig::UpdateCameraPositioner(float dt, bool isMainCamera) {
    const GameCameraParameters& p = *mParameters;
    LogicalCameraPositioner& positioner = *mLogicalCameraPositioner;
    const bool wipingOut = mSubject && mSubject->GetIsWipingOut();
    if (mAnchorJustChanged) CalculateNewParametersForNewAnchor(positioner.mCameraPosition);
    positioner.mRetryWhilstPositioning = isMainCamera;
    positioner.SetRequestedDistance(mDistance);
    positioner.mElevation.mAngle = GetCurrentElevation();
    positioner.mAvoidanceHeading = mAvoidanceHeading;
    positioner.mAvoidanceElevation = mAvoidanceElevation;
    positioner.mHeading.mAngle = mTrackerHeading->mOutput.mPosition.mAngle;
    positioner.mAnchorPos = mTrackerAnchor->mOutput.mPosition;
    positioner.mMinimumDistance = wipingOut ? p.mPositionerMinDistanceDuringWipeout : p.mPositionerMinDistance;
    positioner.mCollisionCheck = mCollisionHint != NO_COLLISION;
    positioner.mDoHeavyweightHardCutCheck = false;
    if (mSubject && mSubject->GetReferencePositionCount() > 4) {
        positioner.mCollisionStartPos[0] = mSubject->GetReferencePosition(3);
        positioner.mCollisionStartPos[1] = mSubject->GetReferencePosition(0);
        positioner.mCollisionStartPos[2] = mSubject->GetReferencePosition(4) + mSubject->GetSkeletonRootMatrix().yAxis * 0.15f;
        positioner.mCollisionStartPositionCount = kMaxStartPositions;
    } else {
        positioner.mCollisionStartPos[0] = mTrackerAnchor->mOutput.mPosition;
        positioner.mCollisionStartPositionCount = 1;
    }
    if (mAnchorJustChanged || mInitialisationTime > 0.0f) {
        SnapPositionerDistance();
        mAnchorJustChanged = false;
    }
    positioner.Update(dt);
    if (!positioner.mHeadingElevationContinuous) {
        // The camera jumped: start the arm from where it is now.
        mAvoidanceHeadingAmount = mAvoidanceElevationAmount = 1.0f;
        mAvoidanceHeading = positioner.mHeading;
        mAvoidanceElevation = positioner.mElevation;
        mBreadcrumbManager->SetPositionAll(positioner.mCameraPosition);
        SetRequestedHeading(positioner.mHeading.mAngle);
        SetRequestedElevation(positioner.mElevation.mAngle);
        UpdateHeadingTrackerInstant(true);
        UpdateElevationTrackerInstant(true);
        mUpdateTrackersInstantly = true;
    }
}

void Rig::CalculateNewParametersForNewAnchor(const Vector3& cameraPosition) {
    const Vector3 d = cameraPosition - mTrackerAnchor->mOutput.mPosition;
    const Vector3 e = Math::EulerXYZFromNormalizedVector(Math::NormalizeSafe(d), 0.0f);
    mDistance = fpu::Magnitude(d);
    mRequestedElevation.mAngle = e.x - mElevationOffset.mAngle;
    mRequestedHeading.mAngle = -e.y;
    mAnchorMatrix.wAxis.y = mTrackerAnchor->mOutput.mPosition.y;
    UpdateHeadingTrackerInstant(false);
    UpdateElevationTrackerInstant(false);
}

void Rig::DoFramingUpdate(float dt, bool paused) {
    const GameCameraParameters& p = *mParameters;
    const Vector3 forward = fpu::Matrix33FromQuaternion(mTargetQuat).zAxis;
    const Vector3 e = Math::EulerXYZFromNormalizedVector(forward, 0.0f);
    const float targetPitch = -e.x, targetYaw = e.y;

    const float u = EvaluateUmbra(fpu::Abs(CameraAngle::Normalize(targetYaw - mTrackerYaw->mOutput.mPosition.mAngle)),
                                  p.mPanUmbra * kDegrees, p.mPanPenumbra * kDegrees);
    const float shaped = Curve(p.mPanSmoothingCurve, u);
    const float m = ConvertSmoothingValue(p.mPanMinSmoothing);
    float pan = mPanSmoothing >= m ? m + (mPanSmoothing - m) * shaped : mPanSmoothing;
    pan = LimitSmoothing(pan);
    mTiltSmoothing = LimitSmoothing(mTiltSmoothing);

    if (mUpdateTrackersInstantly || mInitialisationTime > 0.0f) {
        Snap(*mTrackerPitch, targetPitch);
        Snap(*mTrackerYaw, targetYaw);
        mUpdateTrackersInstantly = false;
    }
    if (mFollowSubjectInAir) {
        const bool still = mTiltSmoothing >= 1.0f;
        SetParameters(*mTrackerPitch, kLargestFloat, p.mTiltAccelerationClampMin, p.mTiltAccelerationClampMax,
                      p.mTiltDeltaUmbra * kDegrees, p.mTiltDeltaPenumbra * kDegrees,
                      still ? 1.0f : fpu::Min(p.mTiltSmoothingMin, mTiltSmoothing), still ? 1.0f : mTiltSmoothing);
        mTrackerPitch->Update(dt, Math::Angle{targetPitch});
    }
    const bool still = pan >= 1.0f;
    SetParameters(*mTrackerYaw, kLargestFloat, p.mPanAccelerationClampMin, p.mPanAccelerationClampMax,
                  p.mPanDeltaUmbra * kDegrees, p.mPanDeltaPenumbra * kDegrees,
                  still ? 1.0f : fpu::Min(p.mPanSmoothingMin, pan), still ? 1.0f : pan);
    mTrackerYaw->Update(dt, Math::Angle{targetYaw});

    const Vector3 euler = paused ? Vector3(targetPitch, targetYaw, 0.0f)
                                 : Vector3(mTrackerPitch->mOutput.mPosition.mAngle, mTrackerYaw->mOutput.mPosition.mAngle, 0.0f);
    mHumanizedMtx = fpu::Matrix33FromEulerXYZ(euler);
    mHumanizedMtx = Math::RotateAroundArbitraryAxis(mHumanizedMtx, mHumanizedMtx.zAxis, mRoll * mFramingMirroringMultiplier);
}

// ---- snapping ----

void Rig::UpdateHeadingTrackerInstant(bool resetVelocity) {
    const Math::Angle a{CameraAngle::Normalize(mRequestedHeading.mAngle)};
    mTrackerHeading->mInput.mPosition = a;
    mTrackerHeading->mOutput.mPosition = a;
    if (resetVelocity) mTrackerHeading->mOutput.mVelocity = mTrackerHeading->mOutput.mAcceleration = 0.0f;
}

void Rig::UpdateElevationTrackerInstant(bool resetVelocity) {
    const Math::Angle a{CameraAngle::Normalize(mRequestedElevation.mAngle)};
    mTrackerElevation->mInput.mPosition = a;
    mTrackerElevation->mOutput.mPosition = a;
    if (resetVelocity) mTrackerElevation->mOutput.mVelocity = mTrackerElevation->mOutput.mAcceleration = 0.0f;
}

void Rig::UpdateAnchorTrackerInstant() {
    const Vector3 zero(0.0f, 0.0f, 0.0f);
    mTrackerAnchor->mInput.mPosition = mAnchorMatrix.wAxis;
    mTrackerAnchor->SetInitialTrackerValues(mAnchorMatrix.wAxis, zero, zero);
}

void Rig::SnapPositionerDistance() {
    ScalarTracker& t = mLogicalCameraPositioner->mDistanceTracker;
    t.mInput.mPosition = mLogicalCameraPositioner->mRequestedDistance;
    t.SetInitialTrackerValues(mLogicalCameraPositioner->mRequestedDistance, 0.0f, 0.0f);
}

void Rig::Teleport() {
    mUseAvoidanceElevation = false;
    UpdateHeadingTrackerInstant(true);
    UpdateElevationTrackerInstant(true);
    UpdateAnchorTrackerInstant();
    mAvoidanceHeadingAmount = mAvoidanceElevationAmount = 0.0f;
    mReferenceHeight = mAnchorMatrix.wAxis.y;
    SnapPositionerDistance();
    mUpdateTrackersInstantly = true;
    mInitialisationTime = gInitialisationTime;
    mCollisionAvoidanceOffTime = gCollisionAvoidanceOffTime;
    mBlendToHeightDuration = 0.0f;
}

}  // namespace Duvi
