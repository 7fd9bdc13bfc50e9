#include "code/camera/CameraAttribManager.h"

#include "AttribSys/runtime/Key.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::Camera {

namespace {

// The keys watched, in the order of the instances they feed ("rig_drives" is not among them).
constexpr const char* kWatched[CameraAttribManager::kWatchedKeys] = {
    "editor",    "dynamics", "default", "default", "rig_config", "default", "subject_tracker", "rotation", "push",
    "pump",      "distance", "elevation", "heading", "pan",     "tilt",    "default",         "default"};

Vyk::PointGraphData8 Curve(const Attrib::Gen::Curve8& c) {
    Vyk::PointGraphData8 out;
    for (int i = 0; i < 8; ++i) out.x[i] = c.mX[i], out.y[i] = c.mY[i];
    return out;
}

AttribSys::Monitor* TheMonitor() {
    AttribSys* attributes = dizov::SingletonHolder<AttribSys>::Get();
    return attributes ? &attributes->GetMonitor() : nullptr;
}

template <typename T> T Bind(const char* collection) { return T(Attrib::StringToKey(collection), 0); }

}  // namespace

CameraAttribManager::CameraAttribManager() { Init(); }

CameraAttribManager::~CameraAttribManager() { Exit(); }

const char* CameraAttribManager::GetWatchedKeyName(uint32_t i) { return i < kWatchedKeys ? kWatched[i] : nullptr; }

void CameraAttribManager::Init() {
    mChanged.store(true, std::memory_order_release);
    using namespace Attrib::Gen;
    mAttribsEditor = Bind<camera>("editor");
    mAttribsDynamics = Bind<camera>("dynamics");
    mAttribsDropPredictor = Bind<camera_droppredictor>("default");
    mAttribsGrindDetector = Bind<camera_grinddetector>("default");
    mAttribsRigConfig = Bind<camera>("rig_config");
    mAttribsShake = Bind<camera_shake>("default");
    mAttribsSubjectTracker = Bind<camera>("subject_tracker");
    mAttribsRigDrives = Bind<camera>("rig_drives");
    mAttribsRotation = Bind<camera>("rotation");
    mAttribsPushLag = Bind<camera_lag_profile>("push");
    mAttribsPumpLag = Bind<camera_lag_profile>("pump");
    mAttribsTrackerDistance = Bind<camera_tracker>("distance");
    mAttribsTrackerElevation = Bind<camera_tracker>("elevation");
    mAttribsTrackerHeading = Bind<camera_tracker>("heading");
    mAttribsTrackerPan = Bind<camera_tracker>("pan");
    mAttribsTrackerTilt = Bind<camera_tracker>("tilt");
    mAttribsCameraCompass = Bind<camera_compass>("default");
    mAttribsCameraPositioner = Bind<camera_positioner>("default");
    if (AttribSys::Monitor* monitor = TheMonitor(); monitor && !mWatching) {
        for (const char* key : kWatched) monitor->AddKeyNotification(Attrib::StringToKey(key), this);
        mWatching = true;
    }
}

void CameraAttribManager::Exit() {
    if (!mWatching) return;
    if (AttribSys::Monitor* monitor = TheMonitor())
        for (const char* key : kWatched) monitor->RemoveKeyNotification(Attrib::StringToKey(key), this);
    mWatching = false;
}

bool CameraAttribManager::Update() {
    if (!mChanged.exchange(false, std::memory_order_acq_rel)) return false;
    ReadAttribs();
    return true;
}

uint32_t CameraAttribManager::GetBoundCollections() const {
    const Attrib::Instance* all[] = {&mAttribsEditor,          &mAttribsDynamics,         &mAttribsDropPredictor,
                                     &mAttribsGrindDetector,   &mAttribsRigConfig,        &mAttribsShake,
                                     &mAttribsSubjectTracker,  &mAttribsRigDrives,        &mAttribsRotation,
                                     &mAttribsPushLag,         &mAttribsPumpLag,          &mAttribsTrackerDistance,
                                     &mAttribsTrackerElevation, &mAttribsTrackerHeading,  &mAttribsTrackerPan,
                                     &mAttribsTrackerTilt,     &mAttribsCameraCompass,    &mAttribsCameraPositioner};
    uint32_t n = 0;
    for (const Attrib::Instance* i : all) n += i->GetCollectionPtr() ? 1 : 0;
    return n;
}

zt::math::fpu::Matrix44Template<float> CameraAttribManager::GetMatrix44FromAttrib(const Attrib::Gen::Matrix44Value& m) {
    using V = zt::math::fpu::Vector4Template<float>;
    auto row = [&](int r) { return V(m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2], m.m[r * 4 + 3]); };
    return zt::math::fpu::Matrix44Template<float>(row(0), row(1), row(2), row(3));
}

void CameraAttribManager::ReadAttribs() {
    ++mReads;
    Duvi::GameCameraParameters& p = mParameters;
    // A collection the vault lacks keeps what the record holds.
if (mAttribsDynamics.GetCollectionPtr()) {
        p.mHeadingChangeResponseSpeed = mAttribsDynamics.HeadingChangeResponseSpeed();
        p.mMirroringSpeed = mAttribsDynamics.MirroringSpeed();
        p.mTurningCentredDeadzone = mAttribsDynamics.TurningCentredDeadzone();
        p.mCollisionInterpolationDuration = mAttribsDynamics.CollisionInterpolationDuration();
        p.mAvoidanceLookahead = mAttribsDynamics.AvoidanceLookahead();
        p.mAvoidanceHeadingSmoothing = mAttribsDynamics.AvoidanceHeadingSmoothing();
        p.mAvoidanceElevationSmoothing = mAttribsDynamics.AvoidanceElevationSmoothing();
        p.mAvoidanceEaseOut = mAttribsDynamics.AvoidanceEaseOut();
        p.mDutchInterpolationSpeed = mAttribsDynamics.DutchInterpolationSpeed();
        p.mBlendFunction = int32_t(mAttribsDynamics.BlendFunction());
        p.mPumpingMinAcceleration = mAttribsDynamics.PumpingMinAcceleration();
        p.mNearClippingDistanceMin = mAttribsDynamics.NearClipMin();
        p.mNearClippingDistanceMax = mAttribsDynamics.NearClipMax();
    }
    if (mAttribsDropPredictor.GetCollectionPtr()) {
        p.mDropElevationOffset = mAttribsDropPredictor.ElevationOffset();
        p.mDropMinTestDistance = mAttribsDropPredictor.MinTestDistance();
        p.mDropTotalTestTime = mAttribsDropPredictor.TotalTestTime();
        p.mDropMinDropDistance = mAttribsDropPredictor.MinDropDistance();
        p.mDropMaxDropDistance = mAttribsDropPredictor.MaxDropDistance();
        p.mDropTrackerSpeedClamp = mAttribsDropPredictor.TrackerSpeedClamp();
        p.mDropTrackerAccelerationClamp = mAttribsDropPredictor.TrackerAccelerationClamp();
        p.mDropTrackerSmoothing = mAttribsDropPredictor.TrackerSmoothing();
        p.mDropMinActorVelocity = mAttribsDropPredictor.MinActorVelocity();
        p.mDropElevationCurve = Curve(mAttribsDropPredictor.ElevationCurve());
        p.mDropSmoothingCurve = Curve(mAttribsDropPredictor.SmoothingCurve());
        p.mInclineSmoothingCurve = Curve(mAttribsDropPredictor.InclineSmoothingCurve());
        p.mMaxLookAheadDistance = mAttribsDropPredictor.MaxLookAheadDistance();
    }
    if (mAttribsGrindDetector.GetCollectionPtr()) {
        p.mGrindMinLookaheadDistance = mAttribsGrindDetector.MinLookaheadDistance();
        p.mGrindMaxLookaheadDistance = mAttribsGrindDetector.MaxLookaheadDistance();
        p.mGrindLookaheadTime = mAttribsGrindDetector.LookaheadTime();
        p.mGrindFrustumAngleHorizontal = mAttribsGrindDetector.FrustumAngleHorizontal();
        p.mGrindFrustumAngleVertical = mAttribsGrindDetector.FrustumAngleVertical();
        p.mGrindMaxRelativeAngle = mAttribsGrindDetector.MaxRelativeAngle();
        p.mGrindOpacity = mAttribsGrindDetector.Opacity();
        p.mGrindFrustumPitchOffset = mAttribsGrindDetector.FrustumPitchOffset();
        p.mGrindSkateboardOffset = mAttribsGrindDetector.SkateboardOffset();
        p.mGrindFadeInSpeed = mAttribsGrindDetector.FadeInSpeed();
        p.mGrindFadeOutSpeed = mAttribsGrindDetector.FadeOutSpeed();
        p.mGrindSkaterOffset = mAttribsGrindDetector.SkaterOffset();
        p.mGrindMaxRelativeHeight = mAttribsGrindDetector.MaxRelativeHeight();
    }
    if (mAttribsRigConfig.GetCollectionPtr()) {
        p.mRigYOffset = mAttribsRigConfig.RigYOffset();
    }
    if (mAttribsShake.GetCollectionPtr()) {
        p.mShakeAmplitudeCurve = GetMatrix44FromAttrib(mAttribsShake.AmplitudeCurve());
        p.mShakeFrequencyCurve = GetMatrix44FromAttrib(mAttribsShake.FrequencyCurve());
        p.mShakeOneShotDecay = mAttribsShake.OneShotDecay();
        p.mShakeAmplitudeMin = mAttribsShake.AmplitudeMin();
        p.mShakeAmplitudeMax = mAttribsShake.AmplitudeMax();
        p.mShakeAmplitudeTopSkaterSpeed = mAttribsShake.AmplitudeTopSkaterSpeed();
        p.mShakeFrequencyMin = mAttribsShake.FrequencyMin();
        p.mShakeFrequencyMax = mAttribsShake.FrequencyMax();
        p.mShakeFrequencyTopSkaterSpeed = mAttribsShake.FrequencyTopSkaterSpeed();
        p.mShakeDataFPS = mAttribsShake.DataFPS();
        p.mShakeTranslationMultiplier = mAttribsShake.TranslationMultiplier();
        p.mShakeRotationMultiplier = mAttribsShake.RotationMultiplier();
        p.mShakeGrindMagnitude = mAttribsShake.GrindMagnitude();
        p.mShakeOneShotMagnitude = mAttribsShake.OneShotMagnitude();
        p.mShakeOneShotMinVelocity = mAttribsShake.OneShotMinVelocity();
        p.mShakeOneShotMaxVelocity = mAttribsShake.OneShotMaxVelocity();
        p.mShakeOneShotFrequency = mAttribsShake.OneShotFrequency();
        p.mShakeDutchMultiplier = mAttribsShake.DutchMultiplier();
    }
    if (mAttribsSubjectTracker.GetCollectionPtr()) {
        p.mTrackerSubjectAccelerationForMaxSmoothing = mAttribsSubjectTracker.AccelerationForMaxSmoothing();
        p.mTrackerSubjectSmoothingDuration = mAttribsSubjectTracker.SmoothingDuration();
        p.mTrackerSubjectMaxSpeed = mAttribsSubjectTracker.MaxSpeed();
        p.mTrackerSubjectMaxAcceleration = mAttribsSubjectTracker.MaxAcceleration();
    }
    if (mAttribsRotation.GetCollectionPtr()) {
        p.mPanSmoothingCurve = Curve(mAttribsRotation.PanSmoothingCurve());
        p.mPanUmbra = mAttribsRotation.PanUmbra();
        p.mPanPenumbra = mAttribsRotation.PanPenumbra();
        p.mPanMinSmoothing = mAttribsRotation.PanMinSmoothing();
    }
    if (mAttribsPushLag.GetCollectionPtr()) {
        p.mPushLagCurve = Curve(mAttribsPushLag.LagCurve());
        p.mPushLagDuration = mAttribsPushLag.LagDuration();
        p.mPushLagMaxSmoothing = mAttribsPushLag.LagMaxSmoothing();
    }
    if (mAttribsPumpLag.GetCollectionPtr()) {
        p.mPumpLagCurve = Curve(mAttribsPumpLag.LagCurve());
        p.mPumpLagDuration = mAttribsPumpLag.LagDuration();
        p.mPumpLagMaxSmoothing = mAttribsPumpLag.LagMaxSmoothing();
    }
    if (mAttribsTrackerDistance.GetCollectionPtr()) {
        p.mDistanceSpeedClamp = mAttribsTrackerDistance.SpeedClamp();
        p.mDistanceAccelerationClampMax = mAttribsTrackerDistance.AccelerationClampMax();
        p.mDistanceSmoothing = mAttribsTrackerDistance.Smoothing();
    }
    if (mAttribsTrackerElevation.GetCollectionPtr()) {
        p.mElevationSpeedClamp = mAttribsTrackerElevation.SpeedClamp();
        p.mElevationAccelerationClampMin = mAttribsTrackerElevation.AccelerationClampMin();
        p.mElevationAccelerationClampMax = mAttribsTrackerElevation.AccelerationClampMax();
        p.mElevationDeltaUmbra = mAttribsTrackerElevation.DeltaUmbra();
        p.mElevationDeltaPenumbra = mAttribsTrackerElevation.DeltaPenumbra();
    }
    if (mAttribsTrackerHeading.GetCollectionPtr()) {
        p.mHeadingSpeedClamp = mAttribsTrackerHeading.SpeedClamp();
        p.mHeadingAccelerationClampMin = mAttribsTrackerHeading.AccelerationClampMin();
        p.mHeadingAccelerationClampMax = mAttribsTrackerHeading.AccelerationClampMax();
        p.mHeadingDeltaUmbra = mAttribsTrackerHeading.DeltaUmbra();
        p.mHeadingDeltaPenumbra = mAttribsTrackerHeading.DeltaPenumbra();
    }
    if (mAttribsTrackerPan.GetCollectionPtr()) {
        p.mPanSpeedClamp = mAttribsTrackerPan.SpeedClamp();
        p.mPanAccelerationClampMin = mAttribsTrackerPan.AccelerationClampMin();
        p.mPanAccelerationClampMax = mAttribsTrackerPan.AccelerationClampMax();
        p.mPanDeltaUmbra = mAttribsTrackerPan.DeltaUmbra();
        p.mPanDeltaPenumbra = mAttribsTrackerPan.DeltaPenumbra();
        p.mPanSmoothingMin = mAttribsTrackerPan.SmoothingMin();
        p.mPanSmoothingMax = mAttribsTrackerPan.SmoothingMax();
    }
    if (mAttribsTrackerTilt.GetCollectionPtr()) {
        p.mTiltSpeedClamp = mAttribsTrackerTilt.SpeedClamp();
        p.mTiltAccelerationClampMin = mAttribsTrackerTilt.AccelerationClampMin();
        p.mTiltAccelerationClampMax = mAttribsTrackerTilt.AccelerationClampMax();
        p.mTiltDeltaUmbra = mAttribsTrackerTilt.DeltaUmbra();
        p.mTiltDeltaPenumbra = mAttribsTrackerTilt.DeltaPenumbra();
        p.mTiltSmoothingMin = mAttribsTrackerTilt.SmoothingMin();
        p.mTiltSmoothingMax = mAttribsTrackerTilt.SmoothingMax();
    }
    if (mAttribsCameraCompass.GetCollectionPtr()) {
        p.mCompassTimeBeforeAutoLineup = mAttribsCameraCompass.TimeBeforeAutoLineup();
        p.mCompassAutoLineupSpeed = mAttribsCameraCompass.AutoLineupSpeed();
        p.mCompassMinDeadzoneSpeed = mAttribsCameraCompass.MinDeadzoneSpeed();
        p.mCompassMaxDeadzoneSpeed = mAttribsCameraCompass.MaxDeadzoneSpeed();
        p.mCompassMaxDeadzoneSize = mAttribsCameraCompass.MaxDeadzoneSize();
        p.mCompassDeadzoneSizeSmoothing = mAttribsCameraCompass.DeadzoneSizeSmoothing();
    }
    if (mAttribsCameraPositioner.GetCollectionPtr()) {
        p.mPositionerDistanceSmoothing = mAttribsCameraPositioner.DistanceSmoothing();
        p.mPositionerMinDistance = mAttribsCameraPositioner.MinDistance();
        p.mPositionerMinDistanceDuringWipeout = mAttribsCameraPositioner.MinDistanceDuringWipeout();
        p.mPositionerCameraRadius = mAttribsCameraPositioner.CameraRadius();
        p.mPositionerAvoidanceCollisionOffset = mAttribsCameraPositioner.AvoidanceCollisionOffset();
    }
    if (mAttribsDynamics.GetCollectionPtr()) {
        // The near clipping distance crosses its range in the transition time, per 1/60 s step; with
        // no transition time it crosses it in one step.
        const float range = p.mNearClippingDistanceMax - p.mNearClippingDistanceMin;
        const float time = mAttribsDynamics.NearClipTransitionTime();
        p.mNearClippingDistanceStep = time > 0.0f ? range * ((1.0f / 60.0f) / time) : range;
    }
}

}  // namespace Vyk::Camera
