#include "physstates/PhysState_AirTuning.h"

#include <cmath>
#include <cstring>

#include "physsystems/PhysSystemsTuning.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

// Ours, for a vault without the classes (docs/physics-tuning.md; the demo vault holds the same).
constexpr AirFlightTuning kAirFlight{
    .mAirLandingAlignRate = 0.1f,
    .mAirLandingAlignMaxAngle = 1.2f,
    .mAirUseCOMCorrection = false,
    .mBodySpinSpeedScale = 360.0f,
    .mBodySpinRampGraph = TuningLine8(0.0f, 1.0f, 0.3f, 1.0f),
    .mLandingHeadingMinSpeed = 1.0f,
    .mLandingSpeedKeepBySlopeGraph = TuningLine8(0.5f, 1.0f, 1.2f, 1.0f),
    .mFlipMinAirTime = 0.6f,
    .mFlipHoldTime = 0.3f,
    .mSpinAlignMaxAngleDeg = 100.0f,
    .mMaxAutoBodySpinSpeed = 6.0f,
    .mSpinAlignSlowBand = 0.05f,
    .mMinFramesToLandForGrindAssist = 12.0f,
    .mTimeToBlendError = 0.25f,
    .mBodyFlipTurns = 1.0f,
    .mUpdateDeckVolumesInAir = 1,
    .mMinUpVectorY = -0.2f,
    .mAirFallingMaxAngle = 1.2f,
    .mTruckOffsetY = -0.055f,
};

constexpr int kMaxReported = 8;
const char* gReported[kMaxReported] = {};
int gReportedCount = 0;

}  // namespace

const AirFlightTuning& DefaultAirFlightTuning() { return kAirFlight; }

AirFlightTuning AirFlightTuningFromAttributes() {
    AirFlightTuning t = kAirFlight;
    const Attrib::Gen::physics_airstates air(kDefaultTuningCollectionKey, 0);
    if (air.GetCollectionPtr()) {
        t.mAirLandingAlignRate = air.AirLandingAlignRate();
        t.mAirLandingAlignMaxAngle = air.AirLandingAlignMaxAngle();
        t.mAirUseCOMCorrection = air.AirUseCOMCorrection() != 0;
        t.mBodySpinSpeedScale = air.BodySpinSpeedScale();
        t.mBodySpinRampGraph = TuningCurveOf<8>(air.BodySpinRampGraph());
        t.mLandingHeadingMinSpeed = air.LandingHeadingMinSpeed();
        t.mLandingSpeedKeepBySlopeGraph = TuningCurveOf<8>(air.LandingSpeedKeepBySlopeGraph());
        t.mFlipMinAirTime = air.FlipMinAirTime();
        t.mFlipHoldTime = air.FlipHoldTime();
        t.mSpinAlignMaxAngleDeg = air.SpinAlignMaxAngleDeg();
        t.mMaxAutoBodySpinSpeed = air.kMaxAutoBodySpinSpeed();
        t.mSpinAlignSlowBand = air.SpinAlignSlowBand();
        t.mMinFramesToLandForGrindAssist = air.kMinFramesToLandForGrindAssist();
        t.mTimeToBlendError = air.kTimeToBlendError();
    }
    const Attrib::Gen::physics_reckoning reckoning(kDefaultTuningCollectionKey, 0);
    if (reckoning.GetCollectionPtr()) t.mBodyFlipTurns = reckoning.BodyFlipTurns();
    const Attrib::Gen::physics_jump jump(kDefaultTuningCollectionKey, 0);
    if (jump.GetCollectionPtr()) t.mUpdateDeckVolumesInAir = jump.UpdateDeckVolumesInAir();
    const Attrib::Gen::physics_wipeout wipeout(kDefaultTuningCollectionKey, 0);
    if (wipeout.GetCollectionPtr()) {
        t.mMinUpVectorY = wipeout.kMinUpVectorY();
        t.mAirFallingMaxAngle = wipeout.kAirFallingMaxAngle();
    }
    const Attrib::Gen::physicstrucks trucks(kDefaultTuningCollectionKey, 0);
    if (trucks.GetCollectionPtr()) t.mTruckOffsetY = trucks.TruckOffsetY();
    return t;
}

float AirRatio(float num, float den, const char* name) {
    if (den > 0.0f && std::isfinite(den)) return num / den;
    if (!name) return 0.0f;
    for (int i = 0; i < gReportedCount; ++i)
        if (std::strcmp(gReported[i], name) == 0) return 0.0f;
    if (gReportedCount < kMaxReported) gReported[gReportedCount++] = name;
    OSReport("air states: tuning value %s is %g; its ratio counts as 0\n", name, double(den));
    return 0.0f;
}

}  // namespace Vyk::Physics
