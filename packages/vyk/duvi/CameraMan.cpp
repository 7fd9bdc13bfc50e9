#include "duvi/CameraMan.h"

#include <cmath>

#include "duvi/CameraNew.h"
#include "duvi/FrameComposer.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/LogicalCameraPositioner.h"
#include "duvi/Rig.h"
#include "duvi/ShakeEffect.h"
#include "duvi/ShotManager2.h"
#include "duvi/Subject.h"
#include "vykmath/GameMath.h"
#include "vykmath/Interpolator.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kDegrees = 0.01745329f;
constexpr float kZeroTolerance = 1.192093e-07f;

bool IsZeroVector(const Vector3& v) {
    return fpu::Abs(v.x) <= kZeroTolerance && fpu::Abs(v.y) <= kZeroTolerance && fpu::Abs(v.z) <= kZeroTolerance;
}

bool HasNaN(const Matrix44Affine& m) {
    return fpu::IsAnyNaN(m.xAxis) || fpu::IsAnyNaN(m.yAxis) || fpu::IsAnyNaN(m.zAxis) || fpu::IsAnyNaN(m.wAxis);
}

float Yaw(const Vector3& v) { return Math::EulerXYZFromNormalizedVector(v, 0.0f).y; }

void SetMirroring(ScalarTracker& t, float smoothing, float acceleration, float speed) {
    ScalarTracker::Parameters& p = t.mParameters;
    p.mSmoothingMin = p.mSmoothingMax = smoothing;
    p.mAccelerationClampMin = p.mAccelerationClampMax = acceleration;
    p.mSpeedClamp = speed;
    p.mUmbra = 0.0f, p.mPenumbra = 1.0f;
}

}  // namespace

CameraMan::CameraMan(const CameraManDescriptor& d)
    : mHeadingMirroringTracker(1.0f / 60.0f, 1.0f, 0.0f),
      mFramingMirroringTracker(1.0f / 60.0f, 1.0f, 0.0f),
      mGrindDetector(d.mGrindDetector),
      mDropPredictor(d.mDropPredictor),
      mParameters(d.mParameters) {
    mShotManager = CameraNew<ShotManager2>("ShotManager", d.mShotDatabase, this);
    mFrameComposer = CameraNew<FrameComposer>("FrameComposer", d.mParameters);
    mShakeEffect = CameraNew<ShakeEffect>("ShakeEffect", d.mParameters);
    mRig = CameraNew<Rig>("Rig", d.mCollisionQueryServer, d.mTrajectoryPredictorServer, d.mParameters, d.mAvoidanceType);
    if (mShakeEffect) mShakeEffect->Load("camera/1.shk");
    Reset();
}

CameraMan::~CameraMan() {
    CameraDelete(mRig);
    CameraDelete(mShakeEffect);
    CameraDelete(mFrameComposer);
    CameraDelete(mShotManager);
}

bool CameraMan::IsValid() const {
    return mShotManager && mFrameComposer && mShakeEffect && mRig && mRig->IsValid() && mParameters && mDropPredictor;
}

void CameraMan::Reset() {
    mAnchorJustChanged = mSubjectOnGroundPrevious = mFrontside = mReentry = mReadPredictorHeight = mMirroredStance =
        mTrajValidPrevious = false;
    mHardCut = true;
    mTeleported = true, mCameraReady = false, mTeleportRequested = false;
    mCurrentAnchorPointID = 0;
    mUpdateCounter = 0;
    mHeadingFollowsModelTime = 5.0f;
    mMaximumPredictorHeight = 0.0f;
    mMaximumPredictorHeightTime = 0.0f;
    mTimeSinceInAir = kLargestFloat;
    mTrajectoryLandingHeight = mTrajectoryHeightDistanceRatio = mTransferAngle = mDistanceAtLaunch = 0.0f;
    mTurningTime = mTurningCentredTime = mPreviousHeading = 0.0f;
    for (CameraAngle* a : {&mFrontsideAngle, &mInclineDownhillHeading, &mInclineAngle, &mInclineAngleAbs, &mInclineAbsAtLaunch,
                           &mInclineAtLanding, &mInclineAbsAtLanding, &mInclineAlignmentAngle, &mGrindInclineAngle})
        a->mAngle = 0.0f;
    mAspectRatio = 1.777778f;
    mMotionBlurMultiplier = 1.0f;
    mOpacity = 1.0f;
    const Vector3 zero(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    mAnchorPos = mAnchorPosPrevious = mAnchorVelocity = mWorldAnchorPos = mCameraVelocity = mLaunchPos =
        mSubjectVelocityPrevious = zero;
    mCameraAngularVelocity = zero;
    mInclineNormal = mTrajectoryLandingNormal = up;
    // The shots chosen before the first update cut too: a transition would start from the shot
    // manager's empty shot, whose arm points ahead of the subject.
    if (mShotManager) mShotManager->mInstantShotTransition = true;
}

void CameraMan::SetSubject(const ISubject* subject) {
    mSubject = subject;
    if (mRig) mRig->mSubject = subject;
    if (mFrameComposer) mFrameComposer->mSubject = subject;
    RequestTeleport();
}

ICollisionQueryServer* CameraMan::GetCollisionQueryServer() { return mRig ? mRig->mCollisionQueryServer : nullptr; }
IShotDatabase* CameraMan::GetShotDatabase() { return mShotManager ? mShotManager->mShotDatabase : nullptr; }

// ---- read-outs ----

bool CameraMan::GetIsSubjectOnGround() const {
    if (mRig->mSubjectState == SS_GRINDING) return true;
    if (mSubject->GetIsStartingToJump() || mSubject->GetTrajectoryValid()) return false;
    return !(mSubject->GetTrajectoryEndTime() > 0.4f);
}

bool CameraMan::GetIsGrinding() const { return mRig && mRig->mSubjectState == SS_GRINDING; }
bool CameraMan::GetWasGrinding() const { return mRig && mRig->mSubjectStatePrevious == SS_GRINDING; }
bool CameraMan::GetIsPreparingToJump() const { return mSubject && mSubject->GetIsAnticipating(); }
bool CameraMan::GetIsInManual() const { return mSubject && mSubject->GetIsInManual(); }
bool CameraMan::GetIsGrindForwards() const { return mSubject && mSubject->GetIsGrindForwards(); }

float CameraMan::GetAnimationTurn() const {
    const float turn = mSubject ? mSubject->GetAnimationTurn() : 0.0f;
    return mMirroredStance ? -turn : turn;
}

float CameraMan::GetAnimationInputLean() const {
    if (!mSubject) return 0.0f;
    const float turn = mSubject->GetInputTurn(), kick = mSubject->GetInputKickturn();
    const float a = fpu::Abs(turn) >= fpu::Abs(kick) ? turn : kick;
    float c = mSubject->GetAnimationInputLean();
    if ((a >= 0.0f) == (c >= 0.0f) && !(fpu::Abs(c) > fpu::Abs(a))) c = a;
    return mSubject->GetIsRidingFakie() != mMirroredStance ? -c : c;
}

float CameraMan::GetAnimationTargetLean() const {
    if (!mSubject) return 0.0f;
    const float turn = mSubject->GetInputTurn(), kick = mSubject->GetInputKickturn();
    float a = fpu::Abs(turn) >= fpu::Abs(kick) ? turn : kick;
    const float animation = mSubject->GetAnimationTurn();
    if ((a >= 0.0f) == (animation >= 0.0f) && fpu::Abs(animation) >= fpu::Abs(a)) a = animation;
    return mSubject->GetIsRidingFakie() != mMirroredStance ? -a : a;
}

float CameraMan::GetUpcomingGrindAngle() const {
    const float angle = mGrindDetector ? mGrindDetector->GetGrindPosAngle() : 0.0f;
    return mMirroredStance ? angle : -angle;
}

float CameraMan::GetTrajectoryCollisionTime() const {
    return mSubject && mSubject->GetTrajectoryValid() ? mSubject->GetTrajectoryEndTime() : 0.0f;
}

float CameraMan::GetTrajectoryProgress() const {
    if (GetIsSubjectOnGround()) return 1.0f;
    if (mMaximumPredictorHeight <= 0.0f) return 0.0f;
    const float end = mSubject->GetTrajectoryEndTime();
    return end <= 0.0f ? 1.0f : fpu::Clamp(mSubject->GetTrajectoryElapsed() / end, 0.0f, 1.0f);
}

float CameraMan::GetTrajectoryProgressWarped() const {
    if (GetIsSubjectOnGround()) return mSubjectOnGroundPrevious ? 0.0f : 1.0f;
    if (mMaximumPredictorHeight <= 0.0f) return 0.0f;
    const float a = mMaximumPredictorHeightTime, c = GetTrajectoryCollisionTime(), elapsed = mSubject->GetTrajectoryElapsed();
    if (c < a) return 0.0f;
    if (elapsed <= 2.0f * a) return a > 0.0f ? elapsed / (2.0f * a) : 0.0f;
    return fpu::Clamp(1.0f + (elapsed - 2.0f * a) / (c - 2.0f * a), 1.0f, 2.0f);
}

float CameraMan::GetHeightRelativeToTakeoff() const {
    if (!mSubject || !mSubject->GetTrajectoryValid()) return 0.0f;
    return mAnchorPos.y - (mLaunchPos.y + mRig->mReferenceHeight - mRig->mReferenceHeightAtLaunch);
}

float CameraMan::GetPreviousDistance() const { return mShotManager ? mShotManager->mPreviousShot.mPositionDistance : 1.0f; }

float CameraMan::GetLookStickHeading() const {
    if (!mSubject) return 0.0f;
    const ISubject::Vector2& stick = mSubject->GetLookStickPosition();
    return -Yaw(Math::NormalizeSafe(Vector3(stick.x, 0.0f, stick.y)));
}

float CameraMan::GetCompassNorth(CompassNorthID north) const {
    if (!mSubject) return 0.0f;
    if (north != CN_SUBJECT_VELOCITY && north != CN_UPHILL && north != CN_OFFBOARD) return 0.0f;
    return uint32_t(north) < mSubject->GetCompassNorthCount() ? mSubject->GetCompassNorth(uint32_t(north)) : 0.0f;
}

float CameraMan::GetWorldHeading(float heading, CompassNorthID north) const {
    const float mirror = mRig ? mRig->mHeadingMirroringMultiplier : 1.0f;
    const float h = heading + (-heading - heading) * (0.5f * (1.0f - mirror));
    return CameraAngle::Normalize(h + GetCompassNorth(north));
}

float CameraMan::GetVerticalFOVFromLensSize(float lensLength, float filmWidth, float aspectRatio) {
    const float h = 114.5916f * std::atan(filmWidth / (2.0f * lensLength));
    return std::sqrt(h * h / (1.0f + aspectRatio));
}

Matrix44Affine CameraMan::GetSkateboardFlatMtx() const {
    const Vector3 forward = mSubject->GetSkateboardEffectiveTransform().zAxis;
    const Vector3 flat(forward.x, 0.0f, forward.z);
    if (IsZeroVector(flat)) return fpu::GetMatrix44Affine_IdentityTemplate<float>();
    const Vector3 at = flat * fpu::MagnitudeRecip(flat), up(0.0f, 1.0f, 0.0f);
    return Matrix44Affine(fpu::Cross(up, at), up, at, Vector3(0.0f, 0.0f, 0.0f));
}

// ---- before the camera graph ----

void CameraMan::PreUpdate(float dt, int32_t, bool paused) {
    if (!mSubject || !IsValid()) return;
    UpdateTimeInAir(dt);
    if (mSubject->GetHasTeleported()) RequestTeleport();
    if (paused) return;
    UpdateTurningTime(dt);
    UpdateTurningCentredTime(dt);
    mMirroredStance = mSubject->GetIsRidingFakie() != mSubject->GetIsMirrored();
    UpdateGrindDetection(dt);
    UpdateTrajectoryData(dt);
    UpdateInclineAngle();
}

void CameraMan::UpdateTimeInAir(float dt) {
    if (mSubject->GetTrajectoryValid()) mTimeSinceInAir = 0.0f;
    else mTimeSinceInAir += dt;
}

void CameraMan::UpdateTurningTime(float dt) {
    if (fpu::Abs(mSubject->GetAnimationInputLean()) > mParameters->mTurningCentredDeadzone) mTurningTime += dt;
    else mTurningTime = 0.0f;
}

void CameraMan::UpdateTurningCentredTime(float dt) {
    if (fpu::Abs(GetAnimationInputLean()) < mParameters->mTurningCentredDeadzone) mTurningCentredTime += dt;
    else mTurningCentredTime = 0.0f;
}

void CameraMan::UpdateGrindDetection(float dt) {
    if (!mGrindDetector) return;
    const Vector3 v = mRig->mSubjectVelocity;
    const Vector3 flat(v.x, 0.0f, v.z);
    const float speed = fpu::Magnitude(flat);
    if (speed < 0.01f) return;
    const Vector3 d = flat * (1.0f / speed), up(0.0f, 1.0f, 0.0f);
    const Vector3 right = fpu::Cross(up, d);
    const fpu::Matrix33Template<float> frame = Math::RotateAroundArbitraryAxis(
        fpu::Matrix33Template<float>(right, up, d), right, -mParameters->mGrindFrustumPitchOffset * kDegrees);
    const Vector3 at = mSubject->GetSkateboardEffectiveTransform().wAxis + d * mParameters->mGrindSkaterOffset;
    mGrindDetector->Update(Matrix44Affine(frame.xAxis, frame.yAxis, frame.zAxis, at), speed, mSubject->GetIsGrinding());
    mGrindDetector->UpdateGrindAnticipation(dt, mFrame.mMatrix.wAxis, mSubject->GetSkeletonHipsPos());
}

bool CameraMan::CheckAirCameraCollision() const {
    ICollisionQueryServer* server = mRig->mCollisionQueryServer;
    if (!server) return false;
    const Vector3 from = mRig->GetPositioner().mCameraPosition;
    const Vector3 to = from + (mSubject->GetTrajectoryEndPosition() - mSubject->GetSkateboardPosition());
    return server->TestFatLineVsWorld(from, to, mRig->GetPositioner().mCollisionSphereRadius, true)->GetCollided();
}

bool CameraMan::CheckAirAnchorCollision() const {
    ICollisionQueryServer* server = mRig->mCollisionQueryServer;
    if (!server) return false;
    const Vector3 from = mRig->mTrackerAnchor->mOutput.mPosition;
    const Vector3 to = from + (mSubject->GetTrajectoryEndPosition() - mSubject->GetSkateboardPosition());
    return server->TestFatLineVsWorld(from, to, 3.0f * mRig->GetPositioner().mCollisionSphereRadius, true)->GetCollided();
}

void CameraMan::UpdateTrajectoryData(float) {
    const ISubject& s = *mSubject;
    mTrajectoryLandingHeight = s.GetTrajectoryEndPosition().y - s.GetTrajectoryStartPosition().y;
    mMaximumPredictorHeight = s.GetTrajectoryApexPosition().y - s.GetTrajectoryStartPosition().y;
    mMaximumPredictorHeightTime = s.GetTrajectoryApexTime();
    mLaunchPos = s.GetTrajectoryStartPosition();
    mTrajectoryHeightDistanceRatio = mDistanceAtLaunch == 0.0f ? 0.0f : mMaximumPredictorHeight / mDistanceAtLaunch;
    mTrajectoryLandingNormal = s.GetTrajectoryEndNormal();
    mInclineAbsAtLaunch.mAngle = std::acos(fpu::Clamp(s.GetTrajectoryStartNormal().y, -1.0f, 1.0f));
    mReentry = false;

    const bool onGround = GetIsSubjectOnGround();
    if (!onGround && s.GetTrajectoryValid()) {
        if (!mTrajValidPrevious)
            mDistanceAtLaunch = fpu::Magnitude(mRig->GetPositioner().mCameraPosition - mAnchorPos);
        mTrajValidPrevious = true;
        mInclineAbsAtLanding.mAngle = std::acos(fpu::Clamp(mTrajectoryLandingNormal.y, -1.0f, 1.0f));
        mReentry = mInclineAbsAtLaunch.mAngle > 1.22173f && mInclineAbsAtLanding.mAngle > 0.5235988f;
        UpdateTransferAngle();
    } else {
        mTrajValidPrevious = false;
    }
    const Matrix44Affine flat = GetSkateboardFlatMtx();
    mInclineAtLanding.mAngle = -std::asin(fpu::Clamp(fpu::Dot(mTrajectoryLandingNormal, flat.zAxis), -1.0f, 1.0f));

    const bool blending = mRig->mBlendToHeightElapsed < mRig->mBlendToHeightDuration;
    if (!onGround && !blending && s.GetTrajectoryValid()) {
        if (mTrajectoryLandingHeight > -3.0f) {
            const float remaining = s.GetTrajectoryEndTime() - s.GetTrajectoryElapsed();
            if (!mTeleported && mRig->mSubjectStatePrevious != SS_GRINDING && !CheckAirCameraCollision() &&
                !CheckAirAnchorCollision())
                mRig->SetBlendReferenceHeight(mTrajectoryLandingHeight, remaining);
            else
                mRig->mFollowSubjectInAir = true;
            mReadPredictorHeight = true;
        }
    } else if (onGround && !mSubjectOnGroundPrevious && !mRig->GetPositioner().mColliding) {
        mShakeEffect->Tremor(mInclineNormal, mSubjectVelocityPrevious);  // the landing
        mTrajectoryLandingHeight = 0.0f;
    }
    mSubjectOnGroundPrevious = onGround;
    mSubjectVelocityPrevious = mRig->mSubjectVelocity;
}

void CameraMan::UpdateTransferAngle() {
    const Vector3 start = mSubject->GetTrajectoryStartNormal(), end = mSubject->GetTrajectoryEndNormal();
    if (start.y < 0.99f && end.y < 0.99f) {
        const float a = CameraAngle::Normalize(Yaw(start)), b = CameraAngle::Normalize(Yaw(end));
        mTransferAngle = fpu::Abs(CameraAngle::Normalize(b - a));
    } else {
        mTransferAngle = fpu::kPi;
    }
}

void CameraMan::UpdateInclineAngle() {
    const ISubject& s = *mSubject;
    mInclineNormal = s.GetGroundNormalCurrent();
    const Vector3 n = s.GetGroundNormalLastValid();
    if (n.y > 0.99999f && !s.GetIsGrinding()) {
        for (CameraAngle* a : {&mFrontsideAngle, &mInclineDownhillHeading, &mInclineAngle, &mInclineAngleAbs,
                               &mInclineAbsAtLaunch, &mInclineAtLanding, &mInclineAbsAtLanding, &mInclineAlignmentAngle,
                               &mGrindInclineAngle})
            a->mAngle = 0.0f;
        mFrontside = false;
        return;
    }
    mInclineAngle.mAngle = -std::asin(fpu::Clamp(fpu::Dot(n, GetSkateboardFlatMtx().zAxis), -1.0f, 1.0f));
    mInclineAngleAbs.mAngle = fpu::Abs(mInclineAngle.mAngle);
    mInclineDownhillHeading.mAngle = Yaw(mInclineNormal);
    if (GetIsSubjectOnGround()) {
        const Vector3 up(0.0f, 1.0f, 0.0f);
        const Vector3 at = Math::NormalizeSafe(up - n * fpu::Dot(n, up), Vector3(0.0f, 0.0f, 1.0f));
        const Vector3 right = fpu::Cross(n, at);
        const Vector3 travel = IsZeroVector(mAnchorVelocity) ? up : mAnchorVelocity * fpu::MagnitudeRecip(mAnchorVelocity);
        mFrontsideAngle.mAngle = std::atan2(fpu::Dot(travel, right), fpu::Dot(travel, at));
        mInclineAlignmentAngle.mAngle = fpu::Abs(mFrontsideAngle.mAngle);
        mFrontside = mFrontsideAngle.mAngle > 0.0f;
        if (mMirroredStance) mFrontsideAngle.mAngle = -mFrontsideAngle.mAngle;
    }
    if (!IsZeroVector(mAnchorVelocity))
        mGrindInclineAngle.mAngle = CameraAngle::Normalize(
            1.5707964f - Math::AngleBetweenVectors(s.GetGrindPrimitiveDirection(), Vector3(0.0f, 1.0f, 0.0f)));
}

// ---- the step ----

void CameraMan::Update(float dt, int32_t cameraIndex, bool paused) {
    if (!mSubject || !IsValid()) return;
    mHardCut = false;
    mCameraReady = false;
    ++mUpdateCounter;
    if (!paused) {
        UpdateMirroringMultiplier(dt);
        UpdateDropPrediction(dt);
        mRig->mFollowSubjectInAir = mShotManager->mCurrentShot.mOptionFollowSubjectInAir != 0;
    }
    mHeadingFollowsModelTime = fpu::Max(0.0f, mHeadingFollowsModelTime - dt);
    mHardCut = mHeadingFollowsModelTime > 0.0f;
    mRig->mAnchorJumped = false;
    UpdateRig(dt, paused, cameraIndex == 0);
    mHardCut = mHardCut || mRig->GetPositioner().mIsHardCut;
    // A subject that moved beyond the rig's teleport distance is cut to like a reported teleport;
    // not in the first update, where the rig places itself that way.
    if (mRig->mAnchorJumped && mUpdateCounter > 1) mTeleportRequested = true;
    if (mTeleportRequested) Teleport();
    else if (GetIsSubjectOnGround()) mTeleported = false;
    mShotManager->mInstantShotTransition = mHeadingFollowsModelTime > 0.0f;
    if (mUpdateCounter > 30) mCameraReady = true;
    mFrame.mHardCut = mHardCut;
    mFrame.mNearPlane = mParameters->mNearClippingDistanceMin;
}

void CameraMan::Teleport() {
    mHeadingFollowsModelTime = 0.3f;
    mShotManager->ForceEndShotTransition();
    mShotManager->mInstantShotTransition = true;  // also for a shot chosen before the next update
    mRig->Teleport();
    mHardCut = true;
    mTeleported = true;
    mTeleportRequested = false;
}

void CameraMan::UpdateMirroringMultiplier(float dt) {
    const Shot& shot = mShotManager->mCurrentShot;
    const float target = shot.mOptionMirrorForStance && mMirroredStance ? -1.0f : 1.0f;
    if (!GetIsSubjectOnGround()) return;
    SetMirroring(mHeadingMirroringTracker, 0.85f, 500.0f, 100.0f);
    mHeadingMirroringTracker.Update(dt, target);
    SetMirroring(mFramingMirroringTracker, 0.85f, 50.0f, 15.0f);
    mFramingMirroringTracker.Update(dt, target);
}

void CameraMan::UpdateDropPrediction(float dt) {
    Vector3 v = mRig->mSubjectVelocity;
    if (fpu::Magnitude(v) < mParameters->mDropMinTestDistance) v = mSubject->GetSkeletonHipsLook() * mParameters->mDropMinTestDistance;
    mDropPredictor->Update(dt, mSubject->GetSkateboardPosition(), v, mShotManager->mCurrentShot.mOptionUseDropPredictor != 0);
}

bool CameraMan::UpdateAnchor(float dt) {
    const bool teleported = mSubject->GetHasTeleported();
    if (mCurrentAnchorPointID >= mSubject->GetAnchorPositionCount()) return teleported;
    const Vector3 next = mSubject->GetAnchorPosition(mCurrentAnchorPointID);
    if (fpu::IsAnyNaN(next)) return teleported;  // keep the last anchor rather than spoil the trackers
    mAnchorPosPrevious = mAnchorPos;
    mAnchorPos = next;
    if (dt > 0.0f && !teleported) mAnchorVelocity = (mAnchorPos - mAnchorPosPrevious) * (1.0f / dt);
    return teleported;
}

void CameraMan::SetAnchorSource(uint32_t id) {
    if (id == mCurrentAnchorPointID) return;
    mPreviousAnchorPointID = mCurrentAnchorPointID;
    mCurrentAnchorPointID = id;
    UpdateAnchor(0.0f);
    mRig->OnAnchorChanged();
}

void CameraMan::UpdateRigSubjectMatrix(float dt) {
    SetAnchorSource(mShotManager->mCurrentShot.mOptionAnchor);
    UpdateAnchor(dt);
    mRig->SetSubjectVelocity(mAnchorVelocity);
    mRig->SetSubjectAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    Matrix44Affine anchor = mSubject->GetSkateboardEffectiveTransform();
    anchor.wAxis = mAnchorPos;
    mRig->SetAnchorMatrix(anchor);
}

void CameraMan::UpdateAvoidanceType() {
    if (mRig->mAvoidanceType == eAvoidanceType_None) return;
    const bool inwards = mInclineAngleAbs.mAngle < 0.7853982f && 0.7853982f < mInclineAlignmentAngle.mAngle &&
                         mInclineAlignmentAngle.mAngle < 2.356194f;
    mRig->mAvoidanceType = inwards ? eAvoidanceType_Inwards : eAvoidanceType_SubjectPath;
}

void CameraMan::UpdateRig(float dt, bool paused, bool isMainCamera) {
    Rig& rig = *mRig;
    const float invDt = dt == 0.0f ? 1.0f : 1.0f / dt;
    if (rig.mSubjectState == SS_GRINDING && rig.mSubjectStatePrevious != SS_GRINDING && !rig.GetPositioner().mColliding)
        mShakeEffect->Tremor(mParameters->mShakeGrindMagnitude);
    mShotManager->Update(dt);
    const float duration = mShotManager->GetTransitionDuration();
    const bool inTransition = mShotManager->mTimeSinceTransition < duration;
    if (!paused) UpdateRigSubjectMatrix(dt);
    mFrameComposer->mAnchorPos = rig.mTrackerAnchor->mOutput.mPosition;

    const Shot& s = paused ? mShotManager->mCurrentShot : mShotManager->mInterpolatedShot;
    const Vector3 arm = Math::EulerXYZFromNormalizedVector(fpu::Matrix33FromQuaternion(s.mWorldArmOrientation).zAxis, 0.0f);
    const float elevation = -arm.x, heading = arm.y;
    UpdateAvoidanceType();
    rig.mAvoidanceOverride = s.mOptionCompassNorth == CN_LOCKED;
    rig.mIsInterpolating = inTransition;
    if (mTeleportRequested) rig.SetRequestedHeadingNoAvoidance(heading);
    else rig.SetRequestedHeading(heading);
    rig.mFakie = mSubject->GetIsRidingFakie();
    rig.SetRequestedElevation(elevation);
    rig.mElevationOffset.mAngle = mDropPredictor->GetElevationOffset();
    rig.SetRequestedDistance(mDropPredictor->GetDistanceOffset() + s.mPositionDistance);
    mMotionBlurMultiplier = mHeadingFollowsModelTime > 0.0f ? 0.0f : inTransition ? s.mFXBlurTransition : s.mFXBlurShot;
    const bool locked = s.mOptionCompassNorth == CN_LOCKED;
    rig.mHeadingMirroringMultiplier = locked ? 1.0f : mHeadingMirroringTracker.mOutput.mPosition;
    rig.mFramingMirroringMultiplier = locked ? 1.0f : mFramingMirroringTracker.mOutput.mPosition;
    rig.mCollisionHint = s.mOptionCollisionType;
    rig.SetHeadingSmoothing(s.mSmoothingDirection);
    rig.SetElevationSmoothing(s.mSmoothingElevation);
    rig.mPanSmoothing = Rig::ConvertSmoothingValue(s.mSmoothingYaw);
    rig.mTiltSmoothing = Rig::ConvertSmoothingValue(s.mSmoothingPitch);
    rig.mRoll = mFrameComposer->mLastRoll;
    rig.DoUpdate(dt, paused, isMainCamera);

    const float g = mParameters->mGrindOpacity;
    const float anticipation = mGrindDetector ? mGrindDetector->GetGrindAnticipation() : 0.0f;
    mOpacity = fpu::Min(s.mFXSubjectOpacity, g + (1.0f - g) * (1.0f - anticipation));
    mCameraVerticalFOV = GetVerticalFOVFromLensSize(s.mFramingLensLength, 35.0f, mAspectRatio);

    float blend = 1.0f;
    if (duration > 0.0f)
        blend = Math::SCurveInterpolator().Interpolate(0.0f, 1.0f, fpu::Clamp(mShotManager->mTimeSinceTransition / duration, 0.0f, 1.0f));
    rig.mTargetQuat = mFrameComposer->DoFraming(dt, rig.mPreviousShotQuat, mShotManager->mPreviousShot, mShotManager->mCurrentShot,
                                                blend, rig.mTrackerAnchor->mOutput.mPosition, rig.GetPositioner().mCameraPosition,
                                                mAspectRatio, rig.mFramingMirroringMultiplier);
    rig.DoFramingUpdate(dt, paused);

    const Matrix44Affine t = rig.GetCameraGlobalTransform(paused);
    const Vector3 groundVelocity(rig.mSubjectVelocity.x, 0.0f, rig.mSubjectVelocity.z);
    const bool shakeAllowed = !(mSubject->GetIsWipingOut() && !rig.GetPositioner().mColliding);
    Matrix44Affine shaken = t;
    if (!paused) {
        shaken = mShakeEffect->Apply(dt, fpu::Magnitude(groundVelocity), fpu::Magnitude(rig.GetAnchorMatrix().wAxis - t.wAxis), t,
                                     shakeAllowed);
        rig.SetShakeOffset(mShakeEffect->mShakeOffset);
    }
    if (HasNaN(shaken)) return;  // a step that went wrong keeps the last frame
    mCameraVelocity = (t.wAxis - mFrame.mMatrix.wAxis) * invDt;
    const Vector3 now = fpu::EulerXYZFromMatrix44Affine(t), before = fpu::EulerXYZFromMatrix44Affine(mFrame.mMatrix);
    mCameraAngularVelocity = Vector3(CameraAngle::Normalize(now.x - before.x), CameraAngle::Normalize(now.y - before.y),
                                     CameraAngle::Normalize(now.z - before.z)) *
                             invDt;
    mFrame.mMatrixPrevious = mFrame.mMatrix;
    mFrame.mMatrix = shaken;
    mFrame.mVelocity = mCameraVelocity;
    mFrame.mAngularVelocity = mCameraAngularVelocity;
    mFrame.mMotionBlurMultiplier = mMotionBlurMultiplier;
}

}  // namespace Duvi
