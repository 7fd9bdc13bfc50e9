#include "zt/audio/core/plugins/Iir2PlugIns.h"

#include <algorithm>
#include <numbers>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

const ChannelMapPair kMaps[] = {{-3, -4}, {-1, -1}};
ParameterDescRunTime gHighParams[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 96000, nullptr}};
ParameterDescRunTime gLowParams[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Double(96000), 0, 96000, nullptr}};

PlugInDescRunTime gHighDesc =
    detail::MakePlugInDesc({"HighPassIir2", "HI20", 4, &HighPassIir2::GetSize, &HighPassIir2::CreateInstance, nullptr,
                            &HighPassIir2::Process, kMaps, gHighParams, nullptr, 0, 1, 0});
PlugInDescRunTime gLowDesc =
    detail::MakePlugInDesc({"LowPassIir2", "LI20", 4, &LowPassIir2::GetSize, &LowPassIir2::CreateInstance, nullptr,
                            &LowPassIir2::Process, kMaps, gLowParams, nullptr, 0, 1, 0});

template <class T>
bool Create(void* memory) {
    T* self = PlugIn::Initialize<T>(memory, detail::AttributeOffset<T>());
    if (self->mInputChannels > Iir2PlugIn::kChannels) return false;  // more channels than histories
    self->SetDecay(Iir2PlugIn::kDecaySamples);
    self->mLastNormalizedFrequency = self->mpAttribute[0].GetFloat();
    return true;
}

// Filters the channels it has histories for into the output; any further ones are handed on.
BufferStatus Filter(Iir2PlugIn* self, Mixer* mixer) {
    const uint32_t channels = detail::DeliveredChannels(mixer);
    for (uint32_t c = 0; c < channels; ++c) {
        if (c < Iir2PlugIn::kChannels)
            self->mIir2[c].Filter(mixer->mpSampleBuffer[1]->Channel(c), mixer->mpSampleBuffer[0]->Channel(c),
                                  self->mCoefficients, kMixBlockSamples);
        else
            detail::CopyChannel(mixer, c);
    }
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

void ClearHistories(Iir2PlugIn* self) {
    for (Iir2& f : self->mIir2) f.ClearBuffer();
}

float NormalizedFrequency(const Iir2PlugIn* self, const Mixer* mixer) {
    return 2.0f * std::numbers::pi_v<float> * self->mpAttribute[0].GetFloat() / mixer->mpMixerExecuteParams->outputSampleRate;
}

}  // namespace

PlugInDescRunTime* HighPassIir2::GetPlugInDescRunTime() { return &gHighDesc; }
PlugInDescRunTime* LowPassIir2::GetPlugInDescRunTime() { return &gLowDesc; }
uint32_t HighPassIir2::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<HighPassIir2>() + sizeof(Param));
}
uint32_t LowPassIir2::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<LowPassIir2>() + sizeof(Param));
}
bool HighPassIir2::CreateInstance(void* memory, const Param*) { return Create<HighPassIir2>(memory); }
bool LowPassIir2::CreateInstance(void* memory, const Param*) { return Create<LowPassIir2>(memory); }

BufferStatus HighPassIir2::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<HighPassIir2*>(plugIn);
    float w = NormalizedFrequency(self, mixer);
    const float last = self->mLastNormalizedFrequency;
    if (w <= kLowestW) {
        if (last > kLowestW) ClearHistories(self);
        self->mLastNormalizedFrequency = w;
        return BUFFERSTATUS_AVAILABLE;
    }
    w = std::min(w, kHighestW);
    if (w != last) Iir2::CalculateHighPassFilterCoefficients(&self->mCoefficients, w);
    self->mLastNormalizedFrequency = w;
    return Filter(self, mixer);
}

BufferStatus LowPassIir2::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<LowPassIir2*>(plugIn);
    float w = NormalizedFrequency(self, mixer);
    const float last = self->mLastNormalizedFrequency;
    if (w >= kHighestW) {
        if (last < kHighestW) ClearHistories(self);
        self->mLastNormalizedFrequency = w;
        return BUFFERSTATUS_AVAILABLE;
    }
    w = std::max(w, kLowestW);
    if (w != last) Iir2::CalculateLowPassFilterCoefficients(&self->mCoefficients, w);
    self->mLastNormalizedFrequency = w;
    return Filter(self, mixer);
}

}  // namespace zt::audio::core
