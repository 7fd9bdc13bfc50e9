#pragma once
// The game's frequency shifter, two engine plug-ins used in a chain: `Hilbert` (Hil0) turns one
// channel into two 90 degrees apart, and `ComplexRingMod` (CRM0) multiplies that pair by a
// quadrature oscillator, moving every frequency by the shift (up on its first output, down on
// its second). Given one channel, `ComplexRingMod` is a plain ring modulator.

#include <cstdint>

#include "zt/audio/core/Filters.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;

class ComplexRingMod : public PlugIn {
public:
    static constexpr uint32_t kTableSize = 16;

    explicit ComplexRingMod(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    float mTheta = 0.0f;  // oscillator phase, radians, kept within -2π to 2π

    // cos and sin of i π/8 and the steps to the next entry; filled by the first instance.
    static float mCosineTable[kTableSize];
    static float mSineTable[kTableSize];
    static float mCosineGradientTable[kTableSize];
    static float mSineGradientTable[kTableSize];
    static bool sTablesFilled;
};

// One all-pass section of the Hilbert transformer (b0 = a2, b1 = a1, b2 = 1).
class MyIir2 : public Iir2 {
public:
    void Filter(float* out, const float* in, const FilterCoefficients& c) { Iir2::Filter(out, in, c, 256); }
};

class Hilbert : public PlugIn {
public:
    static constexpr float kDecaySamples = 450.0f;

    explicit Hilbert(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    static const FilterCoefficients sLeftPhaseShiftCoefficients0;
    static const FilterCoefficients sLeftPhaseShiftCoefficients1;
    static const FilterCoefficients sRightPhaseShiftCoefficients0;
    static const FilterCoefficients sRightPhaseShiftCoefficients1;

    MyIir2 mIir2PhaseShiftL0;
    MyIir2 mIir2PhaseShiftL1;
    MyIir2 mIir2PhaseShiftR0;
    MyIir2 mIir2PhaseShiftR1;
    float theta = 0.0f;
};

}  // namespace zt::audio::core
