#pragma once
// The rumble of one pad: four timed channels and a base, each a strength that decays by a
// multiplier every step; the pad's one motor gets the larger of their sum and the base. Main
// thread; the actuator value reaches the timer thread through the device's atomic.

#include <cstdint>

namespace Vyk::Input {

class cPadDevice;

// A rumble request: strength of the two motors and the decay per second.
struct tRumbleInfo {
    tRumbleInfo(float high = 0.0f, float low = 0.0f, float decay = 0.0f) { Set(high, low, decay); }
    void Set(float high, float low, float decay) {
        HighFreq = high;
        LowFreq = low;
        Decay = decay;
    }
    float HighFreq, LowFreq, Decay;
};

class Vibration {
public:
    static constexpr uint32_t kNumChannels = 4;

    explicit Vibration(cPadDevice* pad);
    virtual ~Vibration() = default;

    void Reset();  // strengths and multipliers 0, the pad's actuators 0
    // The second strength has no effect on single-motor pads. Nothing while disabled.
    void SetRumble(float strength, float secondStrength, float decay, uint32_t channel);
    void SetBaseRumble(float strength, float secondStrength, float decay);
    void Update();  // drives the motor, then decays every strength by a step
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    float GetChannelStrength(uint32_t channel) const { return channel < kNumChannels ? mFrequencyChannels[channel] : 0.0f; }
    float GetBaseStrength() const { return mBaseFrequency; }
    float GetLastOutput() const { return mLastOutput; }  // what the last Update sent
    // decay per second to a per-step multiplier at 60 steps a second
    static float MultiplierForDecay(float decay);

private:
    cPadDevice* mPadDevice;
    float mFrequencyChannels[kNumChannels] = {};
    float mDecayChannels[kNumChannels] = {};
    float mBaseFrequency = 0.0f;
    float mBaseDecay = 0.0f;
    float mLastOutput = 0.0f;
    uint8_t mEnabled = 1;
};

}  // namespace Vyk::Input
