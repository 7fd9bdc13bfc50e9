#include "code/input/Vibration.h"

#include <algorithm>

#include "scaffold/InputDevices.h"

namespace Vyk::Input {

namespace {

// NaN and values below 0 give 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

Vibration::Vibration(cPadDevice* pad) : mPadDevice(pad) { Reset(); }

float Vibration::MultiplierForDecay(float decay) { return Clamp01(1.0f - decay / 60.0f); }

void Vibration::Reset() {
    std::fill(std::begin(mFrequencyChannels), std::end(mFrequencyChannels), 0.0f);
    std::fill(std::begin(mDecayChannels), std::end(mDecayChannels), 0.0f);
    mBaseFrequency = mBaseDecay = mLastOutput = 0.0f;
    if (mPadDevice) mPadDevice->ResetActuators();
}

void Vibration::SetRumble(float strength, float, float decay, uint32_t channel) {
    if (!mEnabled || channel >= kNumChannels) return;
    mFrequencyChannels[channel] = Clamp01(strength);
    mDecayChannels[channel] = MultiplierForDecay(decay);
}

void Vibration::SetBaseRumble(float strength, float, float decay) {
    if (!mEnabled) return;
    mBaseFrequency = Clamp01(strength);
    mBaseDecay = MultiplierForDecay(decay);
}

void Vibration::Update() {
    float sum = 0.0f;
    for (float s : mFrequencyChannels) sum += s;
    mLastOutput = Clamp01(std::max(sum, mBaseFrequency));
    if (mPadDevice) mPadDevice->SetActuator(0, mLastOutput);
    for (uint32_t c = 0; c < kNumChannels; ++c) mFrequencyChannels[c] *= mDecayChannels[c];
    mBaseFrequency *= mBaseDecay;
}

}  // namespace Vyk::Input
