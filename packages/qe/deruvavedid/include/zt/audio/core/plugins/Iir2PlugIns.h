#pragma once
// Two-pole high- and low-pass filters (`HighPassIir2`, HI20; `LowPassIir2`, LI20). Each bypasses,
// leaving the block bit-identical, at the end of its range: 0 Hz high-pass, 96000 Hz low-pass.

#include <cstdint>

#include "zt/audio/core/Filters.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;

class Iir2PlugIn : public PlugIn {
public:
    static constexpr uint32_t kChannels = 6;  // voices with more input channels are refused
    static constexpr float kDecaySamples = 450.0f;
    static constexpr float kLowestW = 0.0031415930f;
    static constexpr float kHighestW = 3.1384511f;

    explicit Iir2PlugIn(const PlugIn& base) : PlugIn(base) {}

    Iir2 mIir2[kChannels];
    FilterCoefficients mCoefficients{};
    float mLastNormalizedFrequency = 0.0f;
};

class HighPassIir2 : public Iir2PlugIn {
public:
    explicit HighPassIir2(const PlugIn& base) : Iir2PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
};

class LowPassIir2 : public Iir2PlugIn {
public:
    explicit LowPassIir2(const PlugIn& base) : Iir2PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
};

}  // namespace zt::audio::core
