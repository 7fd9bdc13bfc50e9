#include "vykgamecamera/CameraCompass.h"

#include "duvi/GameCameraParameters.h"
#include "vykmath/GameMath.h"

namespace Vyk::Camera {

namespace fpu = zt::math::fpu;

namespace {

using Duvi::CameraAngle;

// -yaw: the heading of a direction, for vectors with a flat part.
float Heading(const Vector3& v) { return -Math::EulerXYZFromNormalizedVector(v, 0.0f).y; }

}  // namespace

CameraCompass::CameraCompass(const Duvi::GameCameraParameters* parameters) : mParameters(parameters) {}

float CameraCompass::HeadingFromDirection(const Vector3& d) {
    if (d.y > 0.9998f) return 0.0f;
    return fpu::detail::Atan2F(-d.x, d.z);
}

void CameraCompass::Update(float dt) {
    if (mTeleportedLastFrame) mLastPosition = mInput.mSubjectTransform.wAxis;
    UpdateGroundVelocityBasedHeading(dt);
    UpdateInclineBasedHeading();
    UpdateVelocityBasedHeading(dt);
    UpdateOffboardHeading();
    mOutput.mVelocityBasedHeading = mVelocityBasedHeading;
    mOutput.mInclineBasedHeading = mInclineBasedHeading;
    mOutput.mTrajectoryBasedHeading = mTrajectoryBasedHeading;
    mOutput.mOffboardHeading = mOffboardHeading;
    mTeleportedLastFrame = dt == 0.0f;
}

void CameraCompass::UpdateVelocity(float dt) {
    const Duvi::GameCameraParameters& p = *mParameters;
    if (mInput.mZeroVelocity || mInput.mOverrideVelocity || dt == 0.0f) {
        mSubjectVelocity = mDeadzoneVelocity = Vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    const Vector3 position = mInput.mSubjectTransform.wAxis;
    mSubjectVelocity = (position - mLastPosition) * (1.0f / dt);
    const float s = fpu::Magnitude(Vector3(mSubjectVelocity.x, 0.0f, mSubjectVelocity.z));
    const float k = fpu::Clamp((s - p.mCompassMaxDeadzoneSpeed) / (p.mCompassMinDeadzoneSpeed - p.mCompassMaxDeadzoneSpeed), 0.0f, 1.0f);
    mDeadzoneSize += (1.0f - p.mCompassDeadzoneSizeSmoothing) * (k * p.mCompassMaxDeadzoneSize - mDeadzoneSize);
    mAdaptiveDeadzone.mDeadzoneSize = mDeadzoneSize;
    mAdaptiveDeadzone.Update(dt, Vector2(position.x, position.z), Vector2(0.0f, 0.0f));
    mDeadzoneVelocity = Vector3(mAdaptiveDeadzone.mVelocity.x, 0.0f, mAdaptiveDeadzone.mVelocity.y);
    mLastPosition = position;
}

void CameraCompass::UpdateGroundVelocityBasedHeading(float dt) {
    const Duvi::GameCameraParameters& p = *mParameters;
    if (!mInput.mSubjectIsOnGround) return;  // the heading holds through the air
    UpdateVelocity(dt);
    const float s = fpu::Magnitude(Vector3(mSubjectVelocity.x, 0.0f, mSubjectVelocity.z));
    if (mInput.mIsGrinding) {
        mGroundVelocityBasedHeading.mAngle = Heading(mInput.mGrindDir);
        return;
    }
    if (dt == 0.0f || mTeleportedLastFrame) {
        mGroundVelocityBasedHeading.mAngle = Heading(mInput.mHipsDir);
        return;
    }
    bool steer = false;
    float target = 0.0f, factor = 0.0f;
    if (mInput.mZeroVelocity) mTimeSinceDirectionChange = p.mCompassTimeBeforeAutoLineup;
    if (s > 0.5f) {
        mTimeSinceDirectionChange = 0.0f;
        // Still inside the dead zone there is no direction of travel: the heading stays.
        if (!(fpu::Abs(mDeadzoneVelocity.x) <= 0.0f && fpu::Abs(mDeadzoneVelocity.z) <= 0.0f)) {
            target = Heading(Math::NormalizeSafe(mDeadzoneVelocity));
            factor = fpu::Clamp(p.mHeadingChangeResponseSpeed, 0.0f, 1.0f);
            steer = true;
        }
    } else if (!mInput.mOverrideVelocity) {
        mTimeSinceDirectionChange += dt;
        if (mInput.mIsWipingOut) mTimeSinceDirectionChange = 0.0f;
        if (mTimeSinceDirectionChange >= p.mCompassTimeBeforeAutoLineup) {
            target = Heading(mInput.mSubjectTransform.zAxis);
            factor = p.mCompassAutoLineupSpeed;
            steer = true;
        }
    }
    if (!steer) return;
    const float diff = CameraAngle::Normalize(target - mGroundVelocityBasedHeading.mAngle);
    const float heading = mInput.mZeroVelocity ? target : mGroundVelocityBasedHeading.mAngle + factor * diff;
    mGroundVelocityBasedHeading.mAngle = CameraAngle::Normalize(heading);
}

void CameraCompass::UpdateInclineBasedHeading() {
    const float a = HeadingFromDirection(mInput.mInclineNormal), b = HeadingFromDirection(mInput.mLandingInclineNormal);
    mInclineBasedHeading.mAngle = CameraAngle::Normalize(a + mInput.mTrajectoryFraction * CameraAngle::Normalize(b - a));
}

void CameraCompass::UpdateVelocityBasedHeading(float dt) {
    if (mInput.mOverrideVelocity) return;
    mVelocityBasedHeading = mGroundVelocityBasedHeading;
    const Vector3 t = mInput.mTrajectoryEnd - mInput.mTrajectoryStart;
    if (mInput.mTrajectoryFraction > 0.0f && fpu::Magnitude(Vector3(t.x, 0.0f, t.z)) > 1.0f) {
        UpdateTrajectoryBasedHeading(dt);
        mVelocityBasedHeading.InterpolateTo(mTrajectoryBasedHeading.mAngle, mInput.mTrajectoryFraction);
    }
}

void CameraCompass::UpdateTrajectoryBasedHeading(float dt) {
    mTrajectoryBasedHeading.mAngle = dt == 0.0f ? Heading(mInput.mHipsDir) : Heading(mInput.mTrajectoryTargetHeading);
}

void CameraCompass::UpdateOffboardHeading() { mOffboardHeading.mAngle = HeadingFromDirection(mInput.mHipsDir); }

}  // namespace Vyk::Camera
