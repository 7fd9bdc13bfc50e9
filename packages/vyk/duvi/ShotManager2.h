#pragma once
// The camera man's shots: the current one, the one before it and the interpolated one the camera
// man films with, which eases from the one to the other over the current shot's transition. Shots
// come by name from the shot database; the camera graph names them through the shot choices. A
// blended shot mixes up to three children by a live value of the game; the children of the
// current shot's whole tree share 64 entries held here, so nothing is allocated after start-up.

#include <cstdint>

#include "duvi/Shot.h"

namespace Duvi {

class CameraMan;
class IShotDatabase;

class ShotManager2 {
public:
    static constexpr uint32_t kMaxShotChoices = 10;
    static constexpr uint32_t kMaxBlendShots = 64;

    ShotManager2(IShotDatabase* database, CameraMan* cameraMan);

    void Update(float dt);  // once a step, before the camera man reads the shots
    // Another shot than the current one (any letter case), or the same one when forced.
    void SetShot(const char* name, bool force);
    void ClearShotChoices() { mNumShotChoices = 0; }
    void AddShotChoice(const char* name);  // past the tenth, names are dropped
    void MakeShotChoice(float transitionOut);  // the first choice; the argument is not used
    void ForceEndShotTransition();      // the transition time becomes its duration
    float GetTransitionDuration() const;  // seconds

    static float InterpolateFloat(float a, float b, InterpolationStyle style, float t);
    static void InterpolateShot(const Shot& from, const Shot& to, Shot& out, float t);  // name, type, blend data stay
    float GetBlendRawValue(float dt, const Shot& shot) const;
    // Blend trees that were cut (over 64 entries, or a child naming a shot already on its path).
    uint32_t GetBlendTreeCuts() const { return mBlendTreeCuts; }

    char mShotChoices[kMaxShotChoices][Shot::kNameSize] = {};
    Shot mInterpolatedShot;
    Shot mCurrentShot;
    Shot mPreviousShot;
    Shot mBlendShots[kMaxBlendShots];
    IShotDatabase* mShotDatabase;
    CameraMan* mCameraMan;
    uint32_t mNumShotChoices = 0;
    uint32_t mNumActiveBlendShots = 0;
    float mTimeSinceTransition = 0.0f;
    float mShotDistance = 0.0f;  // metres the camera travels into the current shot
    bool mInstantShotTransition = false;

private:
    void UpdateShot(float dt, Shot& shot);
    void UpdateNormalShot(Shot& shot) const;
    void UpdateBlendedShot(float dt, Shot& shot);
    void SetupBlendShots(Shot& shot);
    void BuildBlendChildren(Shot& shot, const char* path[], uint32_t depth);
    float ShotDistance(const Shot& shot) const;

    uint32_t mBlendTreeCuts = 0;
    bool mBlendTreeCut = false;
};

}  // namespace Duvi
