#include "duvi/LogicalCameraPositioner.h"

#include <cmath>

#include "duvi/GameCameraParameters.h"
#include "vykmath/GameMath.h"

namespace Duvi {

namespace fpu = zt::math::fpu;

namespace {

constexpr float kSamePoint = 1.525879e-05f;

bool Similar(const Vector3& a, const Vector3& b) {
    return fpu::Abs(a.x - b.x) <= kSamePoint && fpu::Abs(a.y - b.y) <= kSamePoint && fpu::Abs(a.z - b.z) <= kSamePoint;
}

}  // namespace

LogicalCameraPositioner::LogicalCameraPositioner(ICollisionQueryServer* server, const GameCameraParameters* parameters,
                                                 bool usesAvoidance)
    : mDistanceTracker(1.0f / 60.0f, 1.0f, 0.0f),
      mTrackerNearPlane(1.0f / 60.0f, 0.2f, 0.0f),
      mCollisionQueryServer(server),
      mParameters(parameters),
      mUsesAvoidance(usesAvoidance) {}

void LogicalCameraPositioner::SetRequestedDistance(float distance) {
    mRequestedDistance = std::isnan(distance) ? 1.0f : distance;
}

void LogicalCameraPositioner::SetShakeOffset(const Vector3& offset) {
    mShakeOffset = mTimeSinceLastCollision < 5.0f ? offset * (mTimeSinceLastCollision / 5.0f) : offset;
}

Vector3 LogicalCameraPositioner::CalculateCameraPosition(const Vector3& anchor, const Vector3& offset, float elevation,
                                                         float heading, float distance) {
    const fpu::Matrix33Template<float> r =
        fpu::Matrix33FromXRotationAngle(-elevation) * fpu::Matrix33FromYRotationAngle(-heading);
    return fpu::Mult(Vector3(0.0f, 0.0f, distance), r) + offset + anchor;
}

void LogicalCameraPositioner::SnapDistanceTracker(float distance) {
    mDistanceTracker.mInput.mPosition = distance;
    mDistanceTracker.SetInitialTrackerValues(distance, 0.0f, 0.0f);
}

void LogicalCameraPositioner::Update(float dt) {
    mTrackerNearPlane.SetInitialTrackerValues(mParameters->mNearClippingDistanceMin, 0.0f, 0.0f);
    mCollisionSphereRadius = mParameters->mPositionerCameraRadius;
    PositionCamera();
    if (mColliding) {
        SnapDistanceTracker(mRequestedDistance);
        mTimeSinceLastCollision = 0.0f;
    } else {
        UpdateDistanceTracker(dt);
        mTimeSinceLastCollision += dt;
    }
}

void LogicalCameraPositioner::UpdateDistanceTracker(float dt) {
    if (mIsHardCut || (mColliding && mDistanceTracker.mOutput.mPosition > mRequestedDistance)) {
        SnapDistanceTracker(mRequestedDistance);
        return;
    }
    ScalarTracker::Parameters& p = mDistanceTracker.mParameters;
    p.mSpeedClamp = mParameters->mDistanceSpeedClamp;
    p.mAccelerationClampMin = p.mAccelerationClampMax = mParameters->mDistanceAccelerationClampMax;
    p.mSmoothingMin = p.mSmoothingMax = mParameters->mDistanceSmoothing;
    p.mUmbra = 0.0f, p.mPenumbra = 1.0f;
    mDistanceTracker.Update(dt, mRequestedDistance);
}

const IFatLineVsWorldResult* LogicalCameraPositioner::ArmCollisionTest() {
    if (Similar(mCurrentCollisionStartPosition, mCameraPosition) || !mCollisionQueryServer) return &mNullFatLineVsWorldResult;
    return mCollisionQueryServer->TestFatLineVsWorld(mCurrentCollisionStartPosition, mCameraPosition,
                                                     mCollisionSphereRadius, true);
}

bool LogicalCameraPositioner::IntersectsSubject(const Vector3& p) {
    return mCollisionQueryServer && mCollisionQueryServer->TestSphereVsSubject(p, mCollisionSphereRadius);
}

ePositionResult LogicalCameraPositioner::AttemptPositionCamera() {
    mCameraPosition = CalculateCameraPosition(mAnchorPos, mShakeOffset, mElevation.mAngle, mHeading.mAngle,
                                              mDistanceTracker.mOutput.mPosition);
    if (!mCollisionCheck) return ePositionResult_Valid;
    const IFatLineVsWorldResult* hit = ArmCollisionTest();
    if (hit->GetCollided() && !fpu::IsAnyNaN(hit->GetCollisionPosition())) {
        const Vector3 start = mCurrentCollisionStartPosition;
        const float t = fpu::Clamp(hit->GetCollisionParameterValue(), 0.0f, 1.0f);
        mCameraPosition = start + (mCameraPosition - start) * t;
        if (t * fpu::Magnitude(start - mCameraPosition) == 0.0f) {
            // The start point itself lies in geometry: move it out along the contact.
            const Vector3 contact = hit->GetCollisionPosition();
            Vector3 dir = Math::NormalizeSafe(start - contact) * kAddedOffset;
            if (fpu::Dot(dir, hit->GetCollisionNormal()) < 0.0f) dir = -dir;
            mCurrentCollisionStartPosition = contact + dir;
            return ePositionResult_InvalidAnchor;
        }
        return IntersectsSubject(mCameraPosition) ? ePositionResult_TooClose : ePositionResult_ValidButColliding;
    }
    return IntersectsSubject(mCameraPosition) ? ePositionResult_TooClose : ePositionResult_Valid;
}

void LogicalCameraPositioner::PositionCamera() {
    const bool wasColliding = mColliding;
    const uint32_t previousIndex = mCollisionStartPositionIndex;
    const float step = fpu::kTwoPi / float(kMaxFinalRetries);
    mColliding = mUsingAvoidancePosition = mCameraPositionInvalid = mAnchorColliding = mRequestAvoidance =
        mChangedCollisionStartPositionIndex = false;
    mHeadingElevationContinuous = true;
    const uint32_t count = mCollisionStartPositionCount < kMaxStartPositions ? mCollisionStartPositionCount : kMaxStartPositions;
    mCollisionStartPositionIndex = 0;
    mCurrentCollisionStartPosition = mCollisionStartPos[0];

    ePositionResult r = AttemptPositionCamera();
    ePositionResult best = r;
    Vector3 bestPosition = mCameraPosition, bestStart = mCurrentCollisionStartPosition;
    uint32_t bestIndex = 0;
    for (uint32_t i = 1; r > ePositionResult_ValidButColliding && i < count; ++i) {
        mCollisionStartPositionIndex = i;
        mCurrentCollisionStartPosition = mCollisionStartPos[i];
        r = AttemptPositionCamera();
        if (r <= best) {  // a later start point wins a tie
            best = r, bestPosition = mCameraPosition, bestStart = mCurrentCollisionStartPosition, bestIndex = i;
        }
    }
    if (r != ePositionResult_Valid) mColliding = true;
    mCollisionStartPositionIndex = bestIndex;
    mCameraPosition = bestPosition;
    mCurrentCollisionStartPosition = bestStart;
    r = best;

    for (int32_t i = 0; i < kMaxAnchorRetries && r == ePositionResult_InvalidAnchor; ++i) {
        r = AttemptPositionCamera();
        mAnchorColliding = mColliding = true;
    }
    if (r == ePositionResult_TooClose && mUsesAvoidance) {
        mElevation.mAngle = 0.0f;
        mHeading = mAvoidanceHeading;
        mColliding = mUsingAvoidancePosition = true;
        r = AttemptPositionCamera();
        mHeadingElevationContinuous = false;
    }
    if (r == ePositionResult_ValidButColliding) {
        mColliding = true;
        mRequestedDistance = fpu::Magnitude(mCameraPosition - mAnchorPos);
        SnapDistanceTracker(mRequestedDistance);
    }
    bool turned = false;
    if (mRetryWhilstPositioning && r == ePositionResult_TooClose) {
        turned = true;
        mUsingAvoidancePosition = false;
        mHeadingElevationContinuous = false;
        for (int32_t i = 0; i < kMaxFinalRetries && r == ePositionResult_TooClose; ++i) {
            mHeading.mAngle = CameraAngle::Normalize(mHeading.mAngle + step);
            r = AttemptPositionCamera();
        }
    }
    if (r == ePositionResult_TooClose || r == ePositionResult_InvalidAnchor) {
        mCameraPosition = mLastGoodCameraPosition;
        mCameraPositionInvalid = true;
    } else {
        mLastGoodCameraPosition = mCameraPosition;
    }
    mRequestAvoidance = mColliding && !turned;
    mChangedCollisionStartPositionIndex = mCollisionStartPositionIndex != previousIndex;
    UpdateHardCutFlag(wasColliding);
    mLastCameraPosition = mCameraPosition;
}

void LogicalCameraPositioner::UpdateHardCutFlag(bool wasColliding) {
    if (!mDoHeavyweightHardCutCheck) {
        mIsHardCut = mColliding && !wasColliding;
        return;
    }
    if (Similar(mLastCameraPosition, mCameraPosition)) {
        mIsHardCut = false;
    } else if (fpu::MagnitudeSquared(mCameraPosition - mLastCameraPosition) > 100.0f) {
        mIsHardCut = true;
    } else {
        const IFatLineVsWorldResult* hit =
            mCollisionQueryServer ? mCollisionQueryServer->TestFatLineVsWorld(mLastCameraPosition, mCameraPosition,
                                                                              mCollisionSphereRadius - 0.01f, true)
                                  : &mNullFatLineVsWorldResult;
        mIsHardCut = hit->GetCollided();
    }
}

}  // namespace Duvi
