#pragma once
// The input-section helpers: a click-free `Pause` (Pau0) that stops pulling its source while
// paused, `Rechannel` (Rch0) converting the delivered channel count to the voice's, and
// `Resample` (Rsp0) converting rate and pitch by linear interpolation in 16.16 fixed point.

#include <cstdint>

#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;

class Pause : public PlugIn {
public:
    static constexpr int32_t kFadeSamples = 64;
    enum PauseState : uint8_t { PAUSESTATE_PAUSED = 0, PAUSESTATE_FADINGOUT = 1, PAUSESTATE_PLAYING = 2, PAUSESTATE_FADINGIN = 3 };

    explicit Pause(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    float mGain = 1.0f;
    uint16_t mOutputSamplesRequested = 0;
    uint16_t mSamplesRemainingUntilStateChange = 0;
    uint8_t mPauseState = PAUSESTATE_PLAYING;
    uint8_t mDiscontinuity = 0;
};

class Rechannel : public PlugIn {
public:
    explicit Rechannel(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
};

class Resample : public PlugIn {
public:
    static constexpr uint32_t kHistorySamples = 6;  // per configured channel
    static constexpr uint32_t kMaxIncrement = 0x40000;  // ratio 4.0

    explicit Resample(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    float* History(uint32_t channel) {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(this) + mHistoryOffset) + channel * kHistorySamples;
    }

    float mActualResampleRatio = 1.0f;
    float mRequestedResampleRatio = -1.0f;
    float mPreviousSampleRate = 0.0f;
    uint32_t mIncr16_16 = 0;
    uint32_t mAcc16_16 = 0;
    uint16_t mHistoryOffset = 0;
    uint16_t mOutputSamplesRequested = 0;
    uint8_t mCurrentHistorySamples = 0;
    uint8_t mTargetHistorySamples = 2;
    uint8_t mHistoryChannels = 0;
};

}  // namespace zt::audio::core
