#pragma once
// What the ground, wipeout-ground and nonspecific states read of the tuning, as plain records.
// Each reader takes the vault's default collections and, where a collection is missing, our
// values (docs/physics-tuning.md); tests hand the states fixed records instead.

#include "physout/PhysOutTuning.h"

namespace Attrib::Gen {
class physics_revert;
class physics_surfaces;
class physics_wipeout;
}  // namespace Attrib::Gen

namespace Vyk::Physics {

struct GroundStateTuning {
    float mManualForceScaleOnGroundEntry;   // physics_manual: re-entry from another ground state
    float mManualDisplacementScaleSliding;  // physics_manual
    float mMaxTimeWallRidingForFootForce;   // physics_feet kMaxTimeWallRidingForFootForce (s)
    float mCollisionTorqueTime;             // physics_collision (s)
    float mCollisionTorqueScalar;           // physics_collision kCollisionTorqueScalar, per step
    float mPushMaxSpeed;                    // physics_push (m/s)
    float mPushMaxSpeedMargin;              // physics_push (m/s)
    float mSlideWheelHardnessBase;          // physicswheels: slide steering at wheel hardness 0
    float mSlideTurnScale;                  // physics_slide
};

// physics_surfaces of the ridden surface.
struct SlideSurfaceTuning {
    float mSlideTurnRate;   // angular displacement per radian of heading error
    float mSlideSpinCarry;  // angular displacement per rad/s of deck spin (negative damps)
};

struct RevertTuning {  // physics_revert
    TuningCurve<8> mRevertSpeedByAngleGraph;      // spin rate (rad/s) by remaining angle (rad)
    TuningCurve<4> mRevertStopAngleBySlopeGraph;  // remaining angle (degrees) by ground normal y
    float mTorqueScalar;                          // kTorqueScalar: displacement per rad/s of rate error
    float mRevertStartDelay;                      // s
    float mMaxTimeReverting;                      // kMaxTimeReverting (s)
};

struct WipeoutStateTuning {
    // physics_wipeout, the state's own collection.
    float mTimeToRemoveHook;      // s
    float mTimeToRemoveDrives;    // s
    float mEndWeightVel;          // per step
    float mControlledWeightVel;   // per step
    // physics_wipeout, the global default.
    float mWipeoutRestingSpeed;   // m/s
    float mWipeoutMinTime;        // s
    float mAutoRespawnTime;       // s
    float mLivingWorldImpulseScale;
    float mEndLinearDrag;         // kEndLinearDrag
    bool mShowWipeoutDriveWeights;  // physics_skeleton_drives
};

const GroundStateTuning& DefaultGroundStateTuning();
GroundStateTuning GroundStateTuningFromAttributes();
const SlideSurfaceTuning& DefaultSlideSurfaceTuning();
SlideSurfaceTuning SlideSurfaceTuningOf(const Attrib::Gen::physics_surfaces* surface);  // null: ours
const RevertTuning& DefaultRevertTuning();
RevertTuning RevertTuningFrom(const Attrib::Gen::physics_revert& attribs);
const WipeoutStateTuning& DefaultWipeoutStateTuning();
WipeoutStateTuning WipeoutStateTuningFrom(const Attrib::Gen::physics_wipeout& own);

// What is left of a fade over `seconds` after `elapsed`, from 1 down to 0. A fade time that is 0,
// negative or not finite counts as 0 over a divisor of 0.01 s (reported once per name), so a
// missing value fades at once instead of dividing by zero.
float FadeFraction(float seconds, float elapsed, const char* name);

}  // namespace Vyk::Physics
