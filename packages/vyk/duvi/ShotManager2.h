#pragma once
// The camera man's shots. Until shots come from data and the camera graph chooses them, the
// manager holds one shot, the default, and keeps its arm on the camera man's world heading each
// step; there is no other shot to blend from, so the interpolated shot is that one.

#include <cstdint>

#include "duvi/Shot.h"

namespace Duvi {

class CameraMan;
class IShotDatabase;

class ShotManager2 {
public:
    ShotManager2(IShotDatabase* database, CameraMan* cameraMan);

    void Update(float dt);              // once a step, before the camera man reads the shots
    void ForceEndShotTransition();      // the transition time becomes its duration
    float GetTransitionDuration() const;  // seconds

    Shot mInterpolatedShot;
    Shot mCurrentShot;
    Shot mPreviousShot;
    IShotDatabase* mShotDatabase;
    CameraMan* mCameraMan;
    uint32_t mNumShotChoices = 0;
    uint32_t mNumActiveBlendShots = 0;
    float mTimeSinceTransition = 0.0f;
    float mShotDistance = 0.0f;  // metres the camera travels into the current shot
    bool mInstantShotTransition = false;

private:
    void UpdateNormalShot(Shot& shot) const;
};

}  // namespace Duvi
