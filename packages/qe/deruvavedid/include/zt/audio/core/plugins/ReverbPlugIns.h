#pragma once
// The software reverb `ReverbModel1` (RM10): a mono input through six parallel damped comb
// filters whose sum passes one to three all-passes that decorrelate the output channels. Delays
// come from a room size through the speed of sound and a table of primes, damping from a table
// by distance and rate, feedback from the reverb time. Values are computed on the processing
// side; delay lines are resized only by the timer. `HwFxReturn` (HFx0) brings one channel of
// the DSP's auxiliary buses back into a software voice, typically in front of the reverb.

#include <array>
#include <cstdint>

#include "zt/audio/core/Filters.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/Timer.h"

namespace zt::audio::core {

class Mixer;

enum SetupState : uint8_t {
    SETUPSTATE_INITIALIZE = 0,
    SETUPSTATE_CONFIGMODEL_PROCSIDE = 1,
    SETUPSTATE_CONFIGMODEL_TIMERSIDE = 2,
    SETUPSTATE_UPDATE_DECAY = 3,
    SETUPSTATE_COMPLETE = 4,
    SETUPSTATE_MAX = 5,
};

class ReverbModel1 : public PlugIn {
public:
    static constexpr int32_t kCombs = 6;
    static constexpr int32_t kMaxAllPasses = 3;
    static constexpr int32_t kNumPrimes = 1652;
    static const std::array<float, kNumPrimes> mPrimesTo14000;  // every prime below 14000, rising
    static const float G1_SAMPLERATES[3];
    static const float mG1Values[3][9];  // damping by rate, over 0, 12.5, ..., 100 m

    explicit ReverbModel1(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    void ReleaseEvent() override;
    uint32_t GetPpuTicksEvent() const override { return mTimerHandle.mCpuTicks; }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    static int32_t CalculateNumAllPasses(uint32_t outputChannels);
    // Distances for a space size (clamped to 2..83.3, the size used returned); delays at a rate.
    static float CalculateCombDistances(float spaceSize, float* distances);
    static void CalculateCombDelays(const float* distances, float sampleRate, int32_t* delays);
    void CalculateG1Values(float sampleRate, float brightness);
    void CalculateG2Values(float reverbTime);
    // Whether every line can be filtered through: a buffer holding its delay, delays set.
    bool LinesReady() const;

    AllPassFilter mAllPassFilters[kMaxAllPasses];
    DelayLine mAllPassDelayLines[kMaxAllPasses];
    TimerHandle mTimerHandle;
    float mLastSampleRate = 0.0f, mLastReverbTime = 0.0f, mLastSpaceSize = 0.0f, mLastBrightness = 1.0f;
    float mCombDistances[kCombs] = {};
    int32_t mCombDelays[kCombs] = {};
    int32_t mMaxCombDelays[kCombs] = {};  // the delay each line is configured for
    float mCombG1Values[kCombs] = {}, mCombG2Values[kCombs] = {};
    CombFilter mCombFilter[kCombs];
    DelayLine mCombDelayLine[kCombs];
    float mAllPassGains[kMaxAllPasses] = {};
    int32_t mAllPassDelays[kMaxAllPasses] = {};
    float mPerAllPassScaleFactor = 1.0f;
    uint8_t mAllpassesInitialized = 0;  // their lines sized and set by the timer
    uint8_t mNumAllpasses = 1;
    uint8_t mTimerAdded = 0;
    SetupState mSetupState = SETUPSTATE_INITIALIZE;
    const float* mPrimeArray = nullptr;
    float mCurrentSampleRate = 0.0f;

private:
    static void ZtacTimerClient(void* context, float period);
    void ConfigModelProcSide();
    bool ConfigureModel();
    void UpdateLatencyAndDecay();
    void UpdateLastParameters();
    float ReverbTime() const;
    float SpaceSize() const;
    float Brightness() const;
};

class HwFxReturn : public PlugIn {
public:
    explicit HwFxReturn(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    uint8_t mFxBus = 0;  // 0-3 bus A's channels, 4-7 bus B's
    uint16_t mOutputSamplesRequested = 0;
};

}  // namespace zt::audio::core
