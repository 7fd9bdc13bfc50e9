#pragma once
// The 2D panners. `Pan2D1` (Pn21) mixes a voice's channels (its emitters) onto 2, 4 or 6 output
// channels with the pan kernel's levels, ramped over a block when a parameter changes. `HwPan2D`
// (HP20) follows a hardware player: it computes the same levels, folds the rear emitters into
// the Pro Logic II field and hands each emitter's levels to the hardware voice playing it.

#include <cstdint>

#include "zt/audio/core/Pan2DKernel.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

class Mixer;

class Pan2D1 : public PlugIn {
public:
    enum Attribute : int32_t { kAngle, kDistance, kSize, kTwist, kCentreLevel, kMainLevel, kLfeLevel, kSrcFrontAngle, kSrcRearAngle, kNumAttributes };
    static constexpr float mDefaultConstructorFrontAngle = 45.0f;
    static constexpr float mDefaultConstructorRearAngle = 135.0f;
    static constexpr float mDefaultConstructorNormMode = 2.0f;

    explicit Pan2D1(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    // Fails for more than 6 input channels or an output count other than 2, 4 and 6.
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    Pan2DKernel mPan2DKernel;
    float mPreviousPanAngle = 0.0f, mPreviousPanDistance = 0.0f, mPreviousPanSize = 0.0f, mPreviousPanTwist = 0.0f;
    float mPreviousCenterLevel = 0.0f, mPreviousMainLevel = 0.0f, mPreviousLfeLevel = 0.0f;
    float mPreviousSrcFrontAngle = 0.0f, mPreviousSrcRearAngle = 0.0f;
    float mNormalizationFactor = 1.0f;
    int32_t mNumEmitters = 0;
    int32_t mNumSpeakers = 0;
    PanLevels mLevel = {};
    float mLFELevel = 0.0f;

private:
    void Recompute();
    void Output(Mixer* mixer, const PanLevels* from, float fromLfe) const;  // null: constant levels
};

class HwPan2D : public PlugIn {
public:
    enum Attribute : int32_t { kAngle, kDistance, kSize, kTwist, kSrcFrontAngle, kSrcRearAngle, kNumAttributes };
    // The speaker angles a new hardware panner starts with.
    static constexpr float mDefaultConstructorFrontAngle = 45.0f;
    static constexpr float mDefaultConstructorRearAngle = 135.0f;
    static const float sHwPan2DInverseEmitter[5];
    static const float sHwPan2DInverseSqrtEmitter[5];

    explicit HwPan2D(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    // Fails for more than 6 input channels or an output count other than 4 and 5 (the layouts
    // whose rows carry the surround levels the hardware takes).
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    Pan2DKernel mPan2DKernel;
    float mPreviousPanAngle = 0.0f, mPreviousPanDistance = 0.0f, mPreviousPanSize = 0.0f, mPreviousPanTwist = 0.0f;
    float mPreviousMainLevel = 1.0f;
    float mPreviousSrcFrontAngle = 0.0f, mPreviousSrcRearAngle = 0.0f;
    float mNormalizationMode = 2.0f;
    int32_t mPreviousNumEmitters = 0;
    PanLevels mLevel = {};
};

}  // namespace zt::audio::core
