#include "physstates/PhysicsStatesTuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physsystems/PhysSystemsTuning.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

// Ours, for a vault without the classes (docs/physics-tuning.md; the demo vault holds the same).
constexpr GroundStateTuning kGround{
    .mManualForceScaleOnGroundEntry = 0.5f,
    .mManualDisplacementScaleSliding = 0.5f,
    .mMaxTimeWallRidingForFootForce = 0.25f,
    .mCollisionTorqueTime = 0.25f,
    .mCollisionTorqueScalar = 0.85f,
    .mPushMaxSpeed = 5.5f,
    .mPushMaxSpeedMargin = 0.5f,
    .mSlideWheelHardnessBase = 0.5f,
    .mSlideTurnScale = 1.0f,
};

constexpr SlideSurfaceTuning kSlideSurface{.mSlideTurnRate = 0.04f, .mSlideSpinCarry = -0.012f};

constexpr RevertTuning kRevert{
    .mRevertSpeedByAngleGraph = {{0.0f, 0.45f, 0.9f, 1.35f, 1.8f, 2.25f, 2.7f, 3.15f},
                                 {2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 11.0f, 12.0f, 12.0f}},
    .mRevertStopAngleBySlopeGraph = {{0.0f, 0.5f, 0.9f, 1.0f}, {30.0f, 20.0f, 10.0f, 8.0f}},
    .mTorqueScalar = 0.008f,
    .mRevertStartDelay = 0.1f,
    .mMaxTimeReverting = 1.0f,
};

constexpr WipeoutStateTuning kWipeoutState{
    .mTimeToRemoveHook = 0.3f,
    .mTimeToRemoveDrives = 0.5f,
    .mEndWeightVel = 0.05f,
    .mControlledWeightVel = 0.1f,
    .mWipeoutRestingSpeed = 0.3f,
    .mWipeoutMinTime = 1.0f,
    .mAutoRespawnTime = 3.0f,
    .mLivingWorldImpulseScale = 1.0f,
    .mEndLinearDrag = 0.5f,
    .mShowWipeoutDriveWeights = false,
};

constexpr int kMaxReported = 8;
const char* gReported[kMaxReported] = {};
int gReportedCount = 0;

}  // namespace

const GroundStateTuning& DefaultGroundStateTuning() { return kGround; }

GroundStateTuning GroundStateTuningFromAttributes() {
    const Attrib::Gen::physics_manual manual(kDefaultTuningCollectionKey, 0);
    const Attrib::Gen::physics_feet feet(kDefaultTuningCollectionKey, 0);
    const Attrib::Gen::physics_collision collision(kDefaultTuningCollectionKey, 0);
    const Attrib::Gen::physics_push push(kDefaultTuningCollectionKey, 0);
    const Attrib::Gen::physicswheels wheels(kDefaultTuningCollectionKey, 0);
    const Attrib::Gen::physics_slide slide(kDefaultTuningCollectionKey, 0);
    GroundStateTuning t = kGround;
    if (manual.GetCollectionPtr()) {
        t.mManualForceScaleOnGroundEntry = manual.ManualForceScaleOnGroundEntry();
        t.mManualDisplacementScaleSliding = manual.ManualDisplacementScaleSliding();
    }
    if (feet.GetCollectionPtr()) t.mMaxTimeWallRidingForFootForce = feet.kMaxTimeWallRidingForFootForce();
    if (collision.GetCollectionPtr()) {
        t.mCollisionTorqueTime = collision.CollisionTorqueTime();
        t.mCollisionTorqueScalar = collision.kCollisionTorqueScalar();
    }
    if (push.GetCollectionPtr()) {
        t.mPushMaxSpeed = push.PushMaxSpeed();
        t.mPushMaxSpeedMargin = push.PushMaxSpeedMargin();
    }
    if (wheels.GetCollectionPtr()) t.mSlideWheelHardnessBase = wheels.SlideWheelHardnessBase();
    if (slide.GetCollectionPtr()) t.mSlideTurnScale = slide.SlideTurnScale();
    return t;
}

const SlideSurfaceTuning& DefaultSlideSurfaceTuning() { return kSlideSurface; }

SlideSurfaceTuning SlideSurfaceTuningOf(const Attrib::Gen::physics_surfaces* surface) {
    if (!surface || !surface->GetCollectionPtr()) return kSlideSurface;
    return {.mSlideTurnRate = surface->SlideTurnRate(), .mSlideSpinCarry = surface->SlideSpinCarry()};
}

const RevertTuning& DefaultRevertTuning() { return kRevert; }

RevertTuning RevertTuningFrom(const Attrib::Gen::physics_revert& a) {
    if (!a.GetCollectionPtr()) return kRevert;
    return {
        .mRevertSpeedByAngleGraph = TuningCurveOf<8>(a.RevertSpeedByAngleGraph()),
        .mRevertStopAngleBySlopeGraph = TuningCurveOf<4>(a.RevertStopAngleBySlopeGraph()),
        .mTorqueScalar = a.kTorqueScalar(),
        .mRevertStartDelay = a.RevertStartDelay(),
        .mMaxTimeReverting = a.kMaxTimeReverting(),
    };
}

const WipeoutStateTuning& DefaultWipeoutStateTuning() { return kWipeoutState; }

WipeoutStateTuning WipeoutStateTuningFrom(const Attrib::Gen::physics_wipeout& own) {
    WipeoutStateTuning t = kWipeoutState;
    if (own.GetCollectionPtr()) {
        t.mTimeToRemoveHook = own.TimeToRemoveHook();
        t.mTimeToRemoveDrives = own.TimeToRemoveDrives();
        t.mEndWeightVel = own.EndWeightVel();
        t.mControlledWeightVel = own.ControlledWeightVel();
    }
    const Attrib::Gen::physics_wipeout global(kDefaultTuningCollectionKey, 0);
    if (global.GetCollectionPtr()) {
        t.mWipeoutRestingSpeed = global.WipeoutRestingSpeed();
        t.mWipeoutMinTime = global.WipeoutMinTime();
        t.mAutoRespawnTime = global.AutoRespawnTime();
        t.mLivingWorldImpulseScale = global.LivingWorldImpulseScale();
        t.mEndLinearDrag = global.kEndLinearDrag();
    }
    const Attrib::Gen::physics_skeleton_drives drives(kDefaultTuningCollectionKey, 0);
    if (drives.GetCollectionPtr()) t.mShowWipeoutDriveWeights = drives.ShowWipeoutDriveWeights();
    return t;
}

float FadeFraction(float seconds, float elapsed, const char* name) {
    if (seconds > 0.0f && std::isfinite(seconds)) return std::clamp((seconds - elapsed) / seconds, 0.0f, 1.0f);
    bool reported = false;
    for (int i = 0; i < gReportedCount; ++i) reported |= std::strcmp(gReported[i], name) == 0;
    if (!reported) {
        if (gReportedCount < kMaxReported) gReported[gReportedCount++] = name;
        OSReport("physics states: tuning value %s is %g; its fade counts as 0 s over 0.01 s\n", name, double(seconds));
    }
    return std::clamp((0.0f - elapsed) / 0.01f, 0.0f, 1.0f);
}

}  // namespace Vyk::Physics
