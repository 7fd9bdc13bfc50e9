#pragma once
// The high-speed wobble of a board: above a threshold set by truck tightness and crouch, the
// steering tilt is averaged with a sine whose frequency and strength grow with the excess speed
// and the time spent wobbling. The skateboard owns one and asks it once per ground step.

#include "physout/PhysOutTuning.h"

namespace Vyk::Physics {

struct SpeedWobbleTuning {
    float mWobbleBaseThreshold;       // m/s at zero tightness and no crouch
    float mWobbleTightnessThreshold;  // m/s per unit of truck tightness
    float mWobbleCrouchThreshold;     // m/s added at full crouch
    float mWobbleCrouchMin;           // centre-of-mass-to-deck distance of full crouch (m)
    float mWobbleCrouchMax;           // ... of no crouch (m)
    float mWobbleSpeedRange;          // excess m/s for a full speed fraction
    float mWobbleBuildUpTime;         // s for a full time fraction
    float mWobbleBaseFrequency;       // Hz at graph values 1
    float mWobbleAmplitude;           // radians of tilt at effect 1
    TuningCurve<8> mWobbleFrequencyByTimeGraph;
    TuningCurve<8> mWobbleFrequencyBySpeedGraph;
    TuningCurve<8> mWobbleEffectByTimeGraph;
    TuningCurve<8> mWobbleEffectBySpeedGraph;
};

const SpeedWobbleTuning& DefaultSpeedWobbleTuning();
// physics_speed_wobble "default" when the vault has it, our defaults otherwise.
SpeedWobbleTuning SpeedWobbleTuningFromAttributes();

class SpeedWobble {
public:
    SpeedWobble();  // from the vault's tuning
    explicit SpeedWobble(const SpeedWobbleTuning& tuning);
    virtual ~SpeedWobble() = default;

    void Reset();
    // Speed keeps its sign: riding backwards never wobbles.
    float CalculateSpeedWobble(float tilt, float speed, float crouchDistance, float truckTightness, float h);
    float GetThreshold(float crouchDistance, float truckTightness) const;

    const SpeedWobbleTuning& GetTuning() const { return mTuning; }
    float GetTimeInSpeedWobble() const { return mTimeInSpeedWobble; }
    float GetAnglePos() const { return mAnglePos; }
    float GetSpeedWobbleEffect() const { return mSpeedWobbleEffect; }
    float GetWobbleTilt() const { return mWobbleTilt; }
    bool IsSpeedWobbleActive() const { return mSpeedWobbleActive; }

private:
    SpeedWobbleTuning mTuning;
    float mTimeInSpeedWobble = 0.0f;
    float mAnglePos = 0.0f;
    float mSpeedWobbleEffect = 0.0f;
    float mWobbleTilt = 0.0f;
    bool mSpeedWobbleActive = false;
};

}  // namespace Vyk::Physics
