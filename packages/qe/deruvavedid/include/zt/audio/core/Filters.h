#pragma once
// Recursive filters for the effect plug-ins: the two-pole `Iir2` (low- and high-pass), a
// multi-channel `DelayLine` that hands a filter its delayed samples as one plain array, and the
// two filters that run on it, `AllPassFilter` and `CombFilter`.

#include <cstdint>

namespace zt::audio::core {

class System;

struct FilterCoefficients {
    float a1, a2, b0, b1, b2;  // already divided by a0
};

class Iir2 {
public:
    struct History {
        float delay1 = 0.0f, delay2 = 0.0f;
    };

    // The cookbook biquads with Q = 1; w = 2π f / rate.
    static void CalculateLowPassFilterCoefficients(FilterCoefficients* c, float w);
    static void CalculateHighPassFilterCoefficients(FilterCoefficients* c, float w);

    // Direct form I with a tiny constant added that keeps the recursion clear of denormals. Eight
    // samples a step when n is a multiple of 8; dst may be src; the histories carry over.
    void Filter(float* dst, const float* src, const FilterCoefficients& c, uint32_t n);
    void FilterNonMultiple8(float* dst, const float* src, const FilterCoefficients& c, uint32_t n);
    void ClearBuffer();

    History mInHistory;
    History mOutHistory;
};

enum FilterOutputMode : uint8_t { OVERWRITE = 0, ADD = 1 };

struct LocationParams {
    const float* pInput;
    const float* pDelayFull;      // delayed samples, oldest first
    const float* pDelayCross;     // unused: no cross-fading delay here
    const float* pCrossFadeCoeff;
    float* pDelayZero;            // what enters the delay line this block
    float* pOutput;
    void Advance(uint32_t n);
};

class IFilter {
public:
    void (*mpApplyFunc)(IFilter* filter, uint32_t n, FilterOutputMode mode, uint32_t channel, LocationParams* at) = nullptr;
    void (*mpResetFunc)(IFilter* filter) = nullptr;
    uint32_t mReadLength = 1;  // delayed samples read beyond the block
    uint32_t mChannels = 1;
};

class AllPassFilter : public IFilter {
public:
    AllPassFilter();
    void SetGains(float g, float scale) { mG = g, mScaleFactor = scale; }
    static void AllPassFilterApplyFunc(IFilter* f, uint32_t n, FilterOutputMode mode, uint32_t channel, LocationParams* at);
    float mG = 0.0f;
    float mScaleFactor = 0.0f;
};

class CombFilter : public IFilter {
public:
    CombFilter();
    void SetGains(float a_1, float a_M, float b_MPlus1, float scale) {
        ma_1 = a_1, ma_M = a_M, mb_MPlus1 = b_MPlus1, mScaleFactor = scale;
    }
    static void CombFilterApplyFunc(IFilter* f, uint32_t n, FilterOutputMode mode, uint32_t channel, LocationParams* at);
    static void CombFilterResetFunc(IFilter* f);
    float ma_1 = 0.0f, ma_M = 0.0f, mb_MPlus1 = 0.0f, mScaleFactor = 0.0f;
    float mPrev = 0.0f;  // the last w written
};

class DelayLine {
public:
    struct ChannelPointers {
        float* pBegin;
        float* pEnd;
        float* pOverflow;
        float* pDelayZero;
    };
    struct Tap {
        uint32_t delay, length, lookup;
        float* pData;
    };

    bool Init(System* system, uint32_t channels, uint32_t maxDelay, uint32_t maxReadSize);  // false: no memory
    bool Resize(uint32_t maxDelay);  // keeps every written sample at its delay; false: no memory
    bool ResizeNeeded(uint32_t maxDelay) const;
    void Reset(uint32_t delay);
    void SetFilter(IFilter* filter) { mpFilter = filter; }
    void SetLocalBuffer(float* buffer, uint32_t size) { mpLocalBuffer = buffer, mLocalBufferSize = size; }
    // Runs the filter over n samples of every channel (channel c at src + c × stride); false when
    // nothing ran (no buffer, no filter, or a local buffer too small for the block).
    bool ApplyFilter(uint32_t n, const float* src, float* dst, uint32_t stride, FilterOutputMode mode);
    // The local buffer one block of n samples needs.
    uint32_t LocalBufferSizeFor(uint32_t n) const;
    void Release();

    System* mpSystem = nullptr;
    float* mpBuffer = nullptr;
    IFilter* mpFilter = nullptr;
    float* mpLocalBuffer = nullptr;
    uint32_t mMaxDelaySamples = 0;
    uint32_t mMaxReadSize = 0;
    uint32_t mSize = 0;
    uint32_t mOverflowSize = 0;
    uint32_t mLocalBufferSize = 0;
    uint32_t mValidSamples = 0;
    uint32_t mWrittenSamples = 0;
    uint32_t mCurrDelaySamples = 0;
    uint32_t mLastDelaySamples = 0;
    uint32_t mChannels = 0;
    uint32_t mZeroIndex = 0;
    uint8_t mIsCrossFade = 0;

private:
    bool Allocate(uint32_t size, float** out) const;
};

}  // namespace zt::audio::core
