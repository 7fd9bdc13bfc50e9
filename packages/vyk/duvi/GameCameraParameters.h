#pragma once
// The camera director's tuning, one record shared by every camera object through a const pointer.
// Angles named in degrees are converted where they are used. The game reads it from the attribute
// vault (the camera's attribute manager); the values below are the record's own defaults, the same
// demo tuning (docs/camera-tuning.md), kept where a collection is missing and by tests without a
// vault.

#include <cstdint>

#include "ztmath/Matrix.h"

namespace Vyk {

// An 8-point piecewise-linear curve: the x values, then the y values.
struct PointGraphData8 {
    float x[8];
    float y[8];
};

}  // namespace Vyk

namespace Duvi {

// y = x on [0, 1]: the neutral curve of the demo tuning.
inline constexpr Vyk::PointGraphData8 kIdentityCurve8{{0.0f, 1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7, 1.0f},
                                                      {0.0f, 1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7, 1.0f}};
// y = 1 - x on [0, 1]: a lag that is strongest as it starts and gone at its end.
inline constexpr Vyk::PointGraphData8 kFallingCurve8{{0.0f, 1.0f / 7, 2.0f / 7, 3.0f / 7, 4.0f / 7, 5.0f / 7, 6.0f / 7, 1.0f},
                                                     {1.0f, 6.0f / 7, 5.0f / 7, 4.0f / 7, 3.0f / 7, 2.0f / 7, 1.0f / 7, 0.0f}};

struct GameCameraParameters {
    zt::math::fpu::Matrix44Template<float> mShakeAmplitudeCurve = zt::math::fpu::GetMatrix44_IdentityTemplate<float>();
    zt::math::fpu::Matrix44Template<float> mShakeFrequencyCurve = zt::math::fpu::GetMatrix44_IdentityTemplate<float>();
    Vyk::PointGraphData8 mDropElevationCurve = kIdentityCurve8;
    Vyk::PointGraphData8 mDropSmoothingCurve = kIdentityCurve8;
    Vyk::PointGraphData8 mInclineSmoothingCurve = kIdentityCurve8;
    Vyk::PointGraphData8 mPushLagCurve = kFallingCurve8;
    Vyk::PointGraphData8 mPanSmoothingCurve = kIdentityCurve8;
    Vyk::PointGraphData8 mPumpLagCurve = kFallingCurve8;
    float mRigYOffset = 0.0f;
    float mHeadingSpeedClamp = 360.0f;  // degrees per second, as the next four
    float mHeadingAccelerationClampMin = 720.0f;
    float mHeadingAccelerationClampMax = 1440.0f;
    float mHeadingDeltaUmbra = 2.0f;
    float mHeadingDeltaPenumbra = 45.0f;
    float mDistanceSpeedClamp = 6.0f;  // m/s
    float mDistanceSmoothing = 0.5f;
    float mDistanceAccelerationClampMax = 30.0f;
    float mElevationSpeedClamp = 180.0f;  // degrees
    float mElevationAccelerationClampMin = 360.0f;
    float mElevationAccelerationClampMax = 720.0f;
    float mElevationDeltaUmbra = 2.0f;
    float mElevationDeltaPenumbra = 30.0f;
    float mTrackerSubjectAccelerationForMaxSmoothing = 0.5f;  // m/s per step
    float mTrackerSubjectSmoothingDuration = 0.5f;
    float mTrackerSubjectMaxSpeed = 40.0f;
    float mTrackerSubjectMaxAcceleration = 400.0f;
    float mPushLagDuration = 0.5f;
    float mPushLagMaxSmoothing = 0.3f;
    float mHeadingChangeResponseSpeed = 0.1f;
    float mMirroringSpeed = 1.0f;
    float mTurningCentredDeadzone = 0.1f;
    float mCollisionInterpolationDuration = 0.5f;
    float mPumpingMinAcceleration = 2.0f;
    float mAvoidanceLookahead = 1.0f;
    float mAvoidanceHeadingSmoothing = 0.9f;
    float mAvoidanceElevationSmoothing = 0.9f;
    float mAvoidanceEaseOut = 1.0f;
    float mDutchInterpolationSpeed = 2.0f;
    float mDropElevationOffset = 15.0f;  // degrees
    float mDropMinTestDistance = 1.0f;
    float mDropTotalTestTime = 1.0f;
    float mMaxLookAheadDistance = 8.0f;
    float mDropMinDropDistance = 1.0f;
    float mDropMaxDropDistance = 6.0f;
    float mDropTrackerSpeedClamp = 10.0f;
    float mDropTrackerAccelerationClamp = 50.0f;
    float mDropTrackerSmoothing = 0.5f;
    float mDropMinActorVelocity = 1.0f;
    float mGrindMinLookaheadDistance = 1.0f;
    float mGrindMaxLookaheadDistance = 6.0f;
    float mGrindLookaheadTime = 1.0f;
    float mGrindFrustumAngleHorizontal = 30.0f;
    float mGrindFrustumAngleVertical = 20.0f;
    float mGrindMaxRelativeAngle = 45.0f;
    float mGrindOpacity = 1.0f;
    float mGrindFrustumPitchOffset = 10.0f;  // degrees
    float mGrindSkateboardOffset = 0.1f;
    float mGrindFadeInSpeed = 2.0f;
    float mGrindFadeOutSpeed = 2.0f;
    float mGrindSkaterOffset = 0.5f;
    float mGrindMaxRelativeHeight = 1.0f;
    float mShakeGrindMagnitude = 0.5f;
    float mShakeOneShotMagnitude = 1.0f;
    float mShakeOneShotMinVelocity = 2.0f;
    float mShakeOneShotMaxVelocity = 8.0f;
    float mShakeOneShotFrequency = 2.0f;
    float mShakeOneShotDecay = 0.1f;
    float mShakeAmplitudeMin = 0.0f;
    float mShakeAmplitudeMax = 1.0f;
    float mShakeAmplitudeTopSkaterSpeed = 10.0f;
    float mShakeFrequencyMin = 0.5f;
    float mShakeFrequencyMax = 1.0f;
    float mShakeFrequencyTopSkaterSpeed = 10.0f;
    float mShakeDataFPS = 30.0f;
    float mShakeTranslationMultiplier = 1.0f;
    float mShakeRotationMultiplier = 1.0f;
    float mShakeDutchMultiplier = 1.0f;
    float mPumpLagDuration = 0.5f;
    float mPumpLagMaxSmoothing = 0.3f;
    float mPanUmbra = 2.0f;  // degrees
    float mPanPenumbra = 20.0f;
    float mPanMinSmoothing = 0.5f;
    float mPanSmoothingMin = 0.5f;
    float mPanSmoothingMax = 0.9f;
    float mTiltSpeedClamp = 180.0f;
    float mTiltAccelerationClampMin = 100.0f;  // radians per second squared, as the pan's
    float mTiltSmoothingMin = 0.5f;
    float mTiltSmoothingMax = 0.9f;
    float mTiltAccelerationClampMax = 200.0f;
    float mTiltDeltaUmbra = 2.0f;  // degrees
    float mTiltDeltaPenumbra = 20.0f;
    float mPanSpeedClamp = 180.0f;
    float mPanAccelerationClampMin = 100.0f;
    float mPanAccelerationClampMax = 200.0f;
    float mPanDeltaUmbra = 2.0f;  // degrees
    float mPanDeltaPenumbra = 20.0f;
    float mCompassTimeBeforeAutoLineup = 1.0f;
    float mCompassAutoLineupSpeed = 0.05f;
    float mCompassMinDeadzoneSpeed = 1.0f;  // m/s
    float mCompassMaxDeadzoneSpeed = 5.0f;
    float mCompassMaxDeadzoneSize = 0.5f;  // m
    float mCompassDeadzoneSizeSmoothing = 0.9f;
    float mPositionerDistanceSmoothing = 0.5f;
    float mPositionerMinDistance = 0.5f;
    float mPositionerMinDistanceDuringWipeout = 0.5f;
    float mPositionerCameraRadius = 0.14f;
    float mPositionerAvoidanceCollisionOffset = 0.1f;
    float mNearClippingDistanceMin = 0.2f;
    float mNearClippingDistanceMax = 0.5f;
    float mNearClippingDistanceStep = 0.01f;
    int32_t mBlendFunction = 0;
};

}  // namespace Duvi
