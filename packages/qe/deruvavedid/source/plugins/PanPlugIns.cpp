#include "zt/audio/core/plugins/PanPlugIns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

constexpr double kNoBound = 1e30;
constexpr uint32_t kMaxInputs = 6;

const ChannelMapPair kPan2D1Maps[] = {{-3, 2}, {-3, 4}, {-3, 6}, {-1, -1}};
const ChannelMapPair kHwPan2DMaps[] = {{-3, 4}, {-1, -1}};

ParameterDescRunTime gPan2D1Params[12] = {
    {0, PARAMETERTYPE_FLOAT32, Param::Double(45), 1, 89, nullptr},             // speaker front angle
    {0, PARAMETERTYPE_FLOAT32, Param::Double(135), 91, 179, nullptr},          // speaker rear angle
    {0, PARAMETERTYPE_ENUM, Param::Double(2), 0, 2, nullptr},                  // normalisation mode
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), -kNoBound, kNoBound, nullptr},  // angle
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), -kNoBound, kNoBound, nullptr},  // distance
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, kNoBound, nullptr},          // size
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), -kNoBound, kNoBound, nullptr},  // twist
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 1, nullptr},               // centre level
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 1, nullptr},               // main level
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 1, nullptr},               // LFE level
    {1, PARAMETERTYPE_FLOAT32, Param::Double(45), 1, 89, nullptr},             // source front angle
    {1, PARAMETERTYPE_FLOAT32, Param::Double(135), 91, 179, nullptr},          // source rear angle
};
ParameterDescRunTime gHwPan2DParams[9] = {
    {0, PARAMETERTYPE_FLOAT32, Param::Double(45), 1, 89, nullptr},
    {0, PARAMETERTYPE_FLOAT32, Param::Double(135), 91, 179, nullptr},
    {0, PARAMETERTYPE_ENUM, Param::Double(2), 0, 2, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), -kNoBound, kNoBound, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), -kNoBound, kNoBound, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, kNoBound, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), -kNoBound, kNoBound, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(45), 1, 89, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(135), 91, 179, nullptr},
};

PlugInDescRunTime gPan2D1Desc =
    detail::MakePlugInDesc({"Pan2D1", "Pn21", 4, &Pan2D1::GetSize, &Pan2D1::CreateInstance, nullptr, &Pan2D1::Process,
                            kPan2D1Maps, gPan2D1Params, nullptr, 3, 9, 0});
PlugInDescRunTime gHwPan2DDesc =
    detail::MakePlugInDesc({"HwPan2D", "HP20", 1, &HwPan2D::GetSize, &HwPan2D::CreateInstance, &HwPan2D::PreProcess,
                            &HwPan2D::Process, kHwPan2DMaps, gHwPan2DParams, nullptr, 3, 6, 0});

struct SpeakerSetup {
    float front, rear, mode;
};

SpeakerSetup ConstructorSetup(const Param* params) {
    if (!params)
        return {Pan2D1::mDefaultConstructorFrontAngle, Pan2D1::mDefaultConstructorRearAngle,
                Pan2D1::mDefaultConstructorNormMode};
    return {params[0].GetFloat(), params[1].GetFloat(), params[2].GetFloat()};
}

int32_t RoundMode(float mode) { return int32_t(std::lround(std::clamp(mode, 0.0f, 2.0f))); }

// What both panners do first: the source angles take the speakers', and the placement the
// attributes hold becomes the previous one.
template <class T>
void TakePlacement(T* self, const SpeakerSetup& setup) {
    Param* a = self->mpAttribute;
    a[T::kSrcFrontAngle].SetFloat(setup.front);
    a[T::kSrcRearAngle].SetFloat(setup.rear);
    self->mPreviousPanAngle = a[T::kAngle].GetFloat();
    self->mPreviousPanDistance = a[T::kDistance].GetFloat();
    self->mPreviousPanSize = a[T::kSize].GetFloat();
    self->mPreviousPanTwist = a[T::kTwist].GetFloat();
    self->mPreviousSrcFrontAngle = setup.front;
    self->mPreviousSrcRearAngle = setup.rear;
}

}  // namespace

// Pan2D1

PlugInDescRunTime* Pan2D1::GetPlugInDescRunTime() { return &gPan2D1Desc; }
uint32_t Pan2D1::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<Pan2D1>() + kNumAttributes * sizeof(Param));
}

bool Pan2D1::CreateInstance(void* memory, const Param* constructorParams) {
    Pan2D1* self = PlugIn::Initialize<Pan2D1>(memory, detail::AttributeOffset<Pan2D1>());
    const uint32_t inputs = self->mInputChannels, outputs = self->mOutputChannels;
    // The level matrix has five emitter rows (six inputs play as five plus the LFE), and only
    // 2, 4 and 6 outputs have a speaker layout.
    if (inputs == 0 || inputs > kMaxInputs || (outputs != 2 && outputs != 4 && outputs != 6)) return false;
    self->mNumEmitters = inputs == 6 ? 5 : int32_t(inputs);
    self->mNumSpeakers = outputs == 6 ? 5 : int32_t(outputs);
    SpeakerSetup setup = ConstructorSetup(constructorParams);
    if (self->mNumSpeakers == 2) setup.front = 90.0f;
    const int32_t mode = RoundMode(setup.mode);
    self->mNormalizationFactor = mode == 1 ? 1.0f / float(self->mNumEmitters)
                                 : mode == 2 ? 1.0f / std::sqrt(float(self->mNumEmitters))
                                             : 1.0f;
    TakePlacement(self, setup);
    const Param* a = self->mpAttribute;
    self->mPreviousCenterLevel = a[kCentreLevel].GetFloat();
    self->mPreviousMainLevel = a[kMainLevel].GetFloat();
    self->mPreviousLfeLevel = self->mLFELevel = a[kLfeLevel].GetFloat();
    self->mPan2DKernel.SpeakerConfig(self->mNumSpeakers, setup.front, setup.rear);
    self->Recompute();
    return true;
}

void Pan2D1::Recompute() {
    const Param* a = mpAttribute;
    mPan2DKernel.EmitterConfig(mNumEmitters, a[kSrcFrontAngle].GetFloat(), a[kSrcRearAngle].GetFloat(),
                               a[kAngle].GetFloat(), a[kDistance].GetFloat(), a[kSize].GetFloat(), a[kTwist].GetFloat());
    mPan2DKernel.ComputeLevels(a[kMainLevel].GetFloat(), a[kCentreLevel].GetFloat(), mNormalizationFactor, mLevel);
}

void Pan2D1::Output(Mixer* mixer, const PanLevels* from, float fromLfe) const {
    static constexpr int32_t kFourSpeakerColumns[4] = {0, 2, 3, 4};
    const SampleBuffer* in = mixer->mpSampleBuffer[0];
    const SampleBuffer* out = mixer->mpSampleBuffer[1];
    const int32_t n = int32_t(kMixBlockSamples);
    const int32_t emitters = std::min<int32_t>(mNumEmitters, int32_t(detail::DeliveredChannels(mixer)));
    auto mix = [&](float* dst, const float* src, bool first, float oldLevel, float newLevel) {
        if (!from) {
            if (first) CopyWithGain(dst, src, n, newLevel);
            else MixWithGain(dst, src, n, newLevel);
        } else {
            const float step = (newLevel - oldLevel) / 64.0f;
            if (first) CopyWithGainRamp(dst, src, n, oldLevel, step);
            else MixWithGainRamp(dst, src, n, oldLevel, step);
        }
    };
    for (int32_t s = 0; s < mNumSpeakers; ++s) {
        const int32_t column = mNumSpeakers == 4 ? kFourSpeakerColumns[s] : s;
        float* dst = out->Channel(uint32_t(s));
        if (emitters == 0) std::memset(dst, 0, sizeof(float) * kMixBlockSamples);
        for (int32_t e = 0; e < emitters; ++e)
            mix(dst, in->Channel(uint32_t(e)), e == 0, from ? (*from)[e][column] : 0.0f, mLevel[e][column]);
    }
    if (mOutputChannels == 6) {
        float* lfe = out->Channel(5);
        if (mInputChannels == 6 && detail::DeliveredChannels(mixer) >= 6) {
            mix(lfe, in->Channel(5), true, fromLfe, mLFELevel);
        } else {
            if (emitters == 0) std::memset(lfe, 0, sizeof(float) * kMixBlockSamples);
            for (int32_t e = 0; e < emitters; ++e) mix(lfe, in->Channel(uint32_t(e)), e == 0, fromLfe, mLFELevel);
        }
    }
}

BufferStatus Pan2D1::Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity) {
    auto* self = static_cast<Pan2D1*>(plugIn);
    const Param* a = self->mpAttribute;
    const float now[kNumAttributes] = {a[0].GetFloat(), a[1].GetFloat(), a[2].GetFloat(), a[3].GetFloat(), a[4].GetFloat(),
                                       a[5].GetFloat(), a[6].GetFloat(), a[7].GetFloat(), a[8].GetFloat()};
    float* previous[kNumAttributes] = {&self->mPreviousPanAngle,    &self->mPreviousPanDistance, &self->mPreviousPanSize,
                                       &self->mPreviousPanTwist,    &self->mPreviousCenterLevel, &self->mPreviousMainLevel,
                                       &self->mPreviousLfeLevel,    &self->mPreviousSrcFrontAngle,
                                       &self->mPreviousSrcRearAngle};
    bool changed = false;
    for (int32_t i = 0; i < kNumAttributes; ++i) changed = changed || now[i] != *previous[i];
    if (!changed) {
        if (discontinuity) self->Recompute();
        self->Output(mixer, nullptr, self->mLFELevel);
    } else {
        const float oldLfe = self->mLFELevel;
        self->mLFELevel = now[kLfeLevel];
        PanLevels old;
        std::memcpy(old, self->mLevel, sizeof old);
        self->Recompute();
        self->Output(mixer, discontinuity ? nullptr : &old, oldLfe);
        for (int32_t i = 0; i < kNumAttributes; ++i) *previous[i] = now[i];
    }
    mixer->SwapBuffers();
    mixer->mSrcNumChannels = self->mOutputChannels;
    return BUFFERSTATUS_AVAILABLE;
}

// HwPan2D

const float HwPan2D::sHwPan2DInverseEmitter[5] = {1.0f, 0.5f, 0.3333333f, 0.25f, 0.2f};
const float HwPan2D::sHwPan2DInverseSqrtEmitter[5] = {1.0f, 0.7071068f, 0.5773503f, 0.5f, 0.4472136f};

PlugInDescRunTime* HwPan2D::GetPlugInDescRunTime() { return &gHwPan2DDesc; }
uint32_t HwPan2D::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<HwPan2D>() + kNumAttributes * sizeof(Param));
}

bool HwPan2D::CreateInstance(void* memory, const Param* constructorParams) {
    HwPan2D* self = PlugIn::Initialize<HwPan2D>(memory, detail::AttributeOffset<HwPan2D>());
    if (self->mInputChannels > kMaxInputs || (self->mOutputChannels != 4 && self->mOutputChannels != 5)) return false;
    const SpeakerSetup setup = ConstructorSetup(constructorParams);
    self->mNormalizationMode = setup.mode;
    TakePlacement(self, setup);
    self->mPan2DKernel.SpeakerConfig(self->mOutputChannels, setup.front, setup.rear);
    return true;
}

int32_t HwPan2D::PreProcess(PlugIn*, Mixer*, bool, int32_t) { return 0; }

BufferStatus HwPan2D::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<HwPan2D*>(plugIn);
    const int32_t emitters = std::min<int32_t>(mixer->mSrcNumChannels, kPanEmitters);
    WiiHal* hal = WiiHal::GetInstance();
    if (!hal || !hal->ProcessHwPlugIns()) return BUFFERSTATUS_AVAILABLE;
    const Param* a = self->mpAttribute;
    const float now[kNumAttributes] = {a[0].GetFloat(), a[1].GetFloat(), a[2].GetFloat(),
                                       a[3].GetFloat(), a[4].GetFloat(), a[5].GetFloat()};
    float* previous[kNumAttributes] = {&self->mPreviousPanAngle, &self->mPreviousPanDistance,
                                       &self->mPreviousPanSize,  &self->mPreviousPanTwist,
                                       &self->mPreviousSrcFrontAngle, &self->mPreviousSrcRearAngle};
    bool changed = emitters != self->mPreviousNumEmitters;
    for (int32_t i = 0; i < kNumAttributes; ++i) changed = changed || now[i] != *previous[i];
    if (changed && emitters > 0) {
        const int32_t mode = RoundMode(self->mNormalizationMode);
        const float factor = mode == 1   ? sHwPan2DInverseEmitter[emitters - 1]
                             : mode == 2 ? sHwPan2DInverseSqrtEmitter[emitters - 1]
                                         : 1.0f;
        self->mPan2DKernel.EmitterConfig(emitters, now[kSrcFrontAngle], now[kSrcRearAngle], now[kAngle], now[kDistance],
                                         now[kSize], now[kTwist]);
        self->mPan2DKernel.ComputeLevels(1.0f, 0.0f, factor, self->mLevel);
        if (emitters > 2) {
            // The rear emitters in the Pro Logic II field: each surround level spreads over both
            // surround outputs with the matrix's rear balance.
            float* rearLeft = self->mLevel[emitters == 4 ? 2 : 3];
            float* rearRight = self->mLevel[emitters == 4 ? 3 : 4];
            const float l = rearLeft[3], r = rearRight[4];
            rearLeft[3] = 0.87f * l;
            rearLeft[4] += 0.492f * l;
            rearRight[3] += 0.492f * r;
            rearRight[4] = 0.87f * r;
        }
        for (int32_t i = 0; i < kNumAttributes; ++i) *previous[i] = now[i];
        self->mPreviousNumEmitters = emitters;
    }
    if (const auto* ids = static_cast<const int32_t*>(self->mpVoice->mpHwContext))
        for (int32_t e = 0; e < emitters; ++e)
            if (ids[e] >= 0) hal->SetPan(ids[e], self->mLevel[e]);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
