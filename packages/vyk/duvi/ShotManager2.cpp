#include "duvi/ShotManager2.h"

#include "duvi/CameraMan.h"

namespace Duvi {

ShotManager2::ShotManager2(IShotDatabase* database, CameraMan* cameraMan)
    : mShotDatabase(database), mCameraMan(cameraMan) {}

float ShotManager2::GetTransitionDuration() const {
    const Shot& s = mCurrentShot;
    switch (s.mTransitionTimeUnits) {
    case SECONDS: return s.mTransitionTime;
    case TICKS: return s.mTransitionTime * (1.0f / 60.0f);
    case SPEED: return s.mTransitionTime != 0.0f ? mShotDistance / s.mTransitionTime : 0.0f;
    }
    return s.mTransitionTime;
}

void ShotManager2::ForceEndShotTransition() { mTimeSinceTransition = GetTransitionDuration(); }

void ShotManager2::Update(float dt) {
    mTimeSinceTransition += dt;
    if (mCurrentShot.mShotType == ST_NORMAL) UpdateNormalShot(mCurrentShot);
    mPreviousShot = mCurrentShot;
    mInterpolatedShot = mCurrentShot;
}

void ShotManager2::UpdateNormalShot(Shot& shot) const {
    if (shot.mOptionUsePreviousShot || !mCameraMan) return;
    const float h = mCameraMan->GetWorldHeading(shot.mPositionHeading, shot.mOptionCompassNorth);
    shot.mWorldArmOrientation =
        zt::math::fpu::QuaternionFromEulerXYZ(zt::math::fpu::Vector3Template<float>(shot.mPositionElevation, h, 0.0f));
}

}  // namespace Duvi
