#pragma once
// Gain with a one-block ramp (`Gain`, Gai0) and timed fades (`GainFader`, GaF0).

#include <cstdint>

#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;

class Gain : public PlugIn {
public:
    explicit Gain(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    float mPreviousGain = 1.0f;
};

enum FadeType : uint8_t {
    FADETYPE_LINEARAMPLITUDE = 0,
    FADETYPE_LINEARPOWER = 1,
    FADETYPE_SINAMPLITUDE = 2,
    FADETYPE_MAX = 3,
};

class GainFader : public PlugIn {
public:
    struct Request {
        double startTime;
        float fadeTime;
        float endGain;
        uint8_t fadeType;
    };
    enum FadeState : uint8_t { FADESTATE_IDLE = 0, FADESTATE_WAITING = 1, FADESTATE_FADING = 2 };

    explicit GainFader(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    // Event 0, start fade: start time (engine seconds, 0 = now), fade seconds, end gain, fade type.
    void EventEvent(uint32_t eventIndex, Param* params) override;

    Request mLastRequest{};
    double mStartTime = 0.0;
    float mFadeTime = 0.0f;
    int32_t mFadeSamplesTotal = 0;
    int32_t mCurrentFadeSample = 0;
    float mStartGain = 1.0f;
    float mEndGain = 1.0f;
    float mLastGain = 1.0f;
    uint8_t mUnservicedRequest = 0;
    uint8_t mFadeState = FADESTATE_IDLE;
    uint8_t mFadeType = FADETYPE_LINEARAMPLITUDE;

private:
    static uint32_t StartFadeHandler(Command* record);
};

}  // namespace zt::audio::core
