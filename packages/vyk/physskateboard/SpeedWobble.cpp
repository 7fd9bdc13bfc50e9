#include "physskateboard/SpeedWobble.h"

#include <algorithm>
#include <cmath>

#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

using Attrib::Gen::kDefaultCollectionKey;
constexpr float kTwoPi = 6.28318530717958647692f;

// Our values (docs/physics-tuning.md gives the reasons; the demo vault carries the same).
constexpr SpeedWobbleTuning kSpeedWobble{
    .mWobbleBaseThreshold = 9.0f,
    .mWobbleTightnessThreshold = 3.0f,
    .mWobbleCrouchThreshold = 2.0f,
    .mWobbleCrouchMin = 0.55f,
    .mWobbleCrouchMax = 0.95f,
    .mWobbleSpeedRange = 4.0f,
    .mWobbleBuildUpTime = 1.5f,
    .mWobbleBaseFrequency = 5.0f,
    .mWobbleAmplitude = 0.12f,
    .mWobbleFrequencyByTimeGraph = TuningRamp<8>(0.6f, 1.0f),
    .mWobbleFrequencyBySpeedGraph = TuningRamp<8>(0.7f, 1.0f),
    .mWobbleEffectByTimeGraph = TuningRamp<8>(0.2f, 1.0f),
    .mWobbleEffectBySpeedGraph = TuningRamp<8>(0.1f, 1.0f),
};

}  // namespace

const SpeedWobbleTuning& DefaultSpeedWobbleTuning() { return kSpeedWobble; }

SpeedWobbleTuning SpeedWobbleTuningFromAttributes() {
    const Attrib::Gen::physics_speed_wobble a(kDefaultCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kSpeedWobble;
    return {
        .mWobbleBaseThreshold = a.WobbleBaseThreshold(),
        .mWobbleTightnessThreshold = a.WobbleTightnessThreshold(),
        .mWobbleCrouchThreshold = a.WobbleCrouchThreshold(),
        .mWobbleCrouchMin = a.WobbleCrouchMin(),
        .mWobbleCrouchMax = a.WobbleCrouchMax(),
        .mWobbleSpeedRange = a.WobbleSpeedRange(),
        .mWobbleBuildUpTime = a.WobbleBuildUpTime(),
        .mWobbleBaseFrequency = a.WobbleBaseFrequency(),
        .mWobbleAmplitude = a.WobbleAmplitude(),
        .mWobbleFrequencyByTimeGraph = TuningCurveOf<8>(a.WobbleFrequencyByTimeGraph()),
        .mWobbleFrequencyBySpeedGraph = TuningCurveOf<8>(a.WobbleFrequencyBySpeedGraph()),
        .mWobbleEffectByTimeGraph = TuningCurveOf<8>(a.WobbleEffectByTimeGraph()),
        .mWobbleEffectBySpeedGraph = TuningCurveOf<8>(a.WobbleEffectBySpeedGraph()),
    };
}

SpeedWobble::SpeedWobble() : SpeedWobble(SpeedWobbleTuningFromAttributes()) {}

SpeedWobble::SpeedWobble(const SpeedWobbleTuning& tuning) : mTuning(tuning) { Reset(); }

void SpeedWobble::Reset() {
    mTimeInSpeedWobble = 0.0f;
    mAnglePos = 0.0f;
    mSpeedWobbleEffect = 0.0f;
    mWobbleTilt = 0.0f;
    mSpeedWobbleActive = false;
}

float SpeedWobble::GetThreshold(float crouchDistance, float truckTightness) const {
    const SpeedWobbleTuning& w = mTuning;
    const float crouch = std::clamp(
        1.0f - TuningRatio(crouchDistance - w.mWobbleCrouchMin, w.mWobbleCrouchMax - w.mWobbleCrouchMin,
                           "WobbleCrouchMax - WobbleCrouchMin"),
        0.0f, 1.0f);
    return crouch * w.mWobbleCrouchThreshold + truckTightness * w.mWobbleTightnessThreshold + w.mWobbleBaseThreshold;
}

float SpeedWobble::CalculateSpeedWobble(float tilt, float speed, float crouchDistance, float truckTightness, float h) {
    const SpeedWobbleTuning& w = mTuning;
    const float threshold = GetThreshold(crouchDistance, truckTightness);
    if (!mSpeedWobbleActive && speed > threshold) {
        Reset();
        mSpeedWobbleActive = true;
    }
    if (!mSpeedWobbleActive) return tilt;

    const float s = std::clamp(TuningRatio(speed - threshold, w.mWobbleSpeedRange, "WobbleSpeedRange"), 0.0f, 1.0f);
    const float t =
        std::clamp(TuningRatio(mTimeInSpeedWobble, w.mWobbleBuildUpTime, "WobbleBuildUpTime"), 0.0f, 1.0f);
    const float frequency = w.mWobbleFrequencyByTimeGraph.Evaluate(t) * w.mWobbleBaseFrequency *
                            w.mWobbleFrequencyBySpeedGraph.Evaluate(s);
    mSpeedWobbleEffect = w.mWobbleEffectBySpeedGraph.Evaluate(s) * w.mWobbleEffectByTimeGraph.Evaluate(t);
    mAnglePos += h * kTwoPi * frequency;
    mWobbleTilt = mSpeedWobbleEffect * w.mWobbleAmplitude * std::sin(mAnglePos);
    mTimeInSpeedWobble += h;
    const float result = (mWobbleTilt + tilt) * 0.5f;
    if (speed < threshold) Reset();
    return result;
}

}  // namespace Vyk::Physics
