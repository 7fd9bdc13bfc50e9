#include "zt/audio/core/plugins/ChannelRatePlugIns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

using detail::DeliveredChannels;

const ChannelMapPair kPauseMaps[] = {{-2, -4}, {-1, -1}};
const ChannelMapPair kRechannelMaps[] = {{-2, -3}, {-1, -1}};
const ChannelMapPair kResampleMaps[] = {{-2, -4}, {-1, -1}};

ParameterDescRunTime gPauseParams[1] = {{1, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr}};
ParameterDescRunTime gResampleParams[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 32, nullptr}};

PlugInDescRunTime gPauseDesc = detail::MakePlugInDesc({"Pause", "Pau0", 3, &Pause::GetSize, &Pause::CreateInstance,
                                                       &Pause::PreProcess, &Pause::Process, kPauseMaps, gPauseParams,
                                                       nullptr, 0, 1, 0});
PlugInDescRunTime gRechannelDesc = detail::MakePlugInDesc({"Rechannel", "Rch0", 1, &Rechannel::GetSize,
                                                           &Rechannel::CreateInstance, &Rechannel::PreProcess,
                                                           &Rechannel::Process, kRechannelMaps, nullptr, nullptr, 0, 0,
                                                           0, 1});
PlugInDescRunTime gResampleDesc = detail::MakePlugInDesc({"Resample", "Rsp0", 2, &Resample::GetSize,
                                                          &Resample::CreateInstance, &Resample::PreProcess,
                                                          &Resample::Process, kResampleMaps, gResampleParams, nullptr,
                                                          0, 1, 0});

constexpr uint32_t AlignUp16(uint32_t n) { return (n + 15u) & ~15u; }

}  // namespace

// Pause

PlugInDescRunTime* Pause::GetPlugInDescRunTime() { return &gPauseDesc; }
uint32_t Pause::GetSize(const PlugInConfig1*) { return uint32_t(detail::AttributeOffset<Pause>() + sizeof(Param)); }

bool Pause::CreateInstance(void* memory, const Param*) {
    Pause* self = PlugIn::Initialize<Pause>(memory, detail::AttributeOffset<Pause>());
    self->mPauseState = PAUSESTATE_PLAYING;
    self->mGain = 1.0f;
    return true;
}

int32_t Pause::PreProcess(PlugIn* plugIn, Mixer*, bool discontinuity, int32_t numSamples) {
    auto* self = static_cast<Pause*>(plugIn);
    const int32_t n = std::clamp<int32_t>(numSamples, 0, kMixBlockSamples);
    self->mOutputSamplesRequested = uint16_t(n);
    const bool paused = self->mpAttribute[0].GetFloat() != 0.0f;
    if (discontinuity || self->mDiscontinuity) {
        // A new sound starts in the asked state, without a fade.
        self->mDiscontinuity = 1;
        self->mPauseState = paused ? PAUSESTATE_PAUSED : PAUSESTATE_PLAYING;
        self->mGain = paused ? 0.0f : 1.0f;
        self->mSamplesRemainingUntilStateChange = 0;
    }
    if (!paused) {
        if (self->mPauseState == PAUSESTATE_PAUSED || self->mPauseState == PAUSESTATE_FADINGOUT) {
            self->mPauseState = PAUSESTATE_FADINGIN;
            self->mSamplesRemainingUntilStateChange = kFadeSamples;
        }
        return n;
    }
    if (self->mPauseState == PAUSESTATE_PLAYING || self->mPauseState == PAUSESTATE_FADINGIN) {
        self->mPauseState = PAUSESTATE_FADINGOUT;
        self->mSamplesRemainingUntilStateChange = kFadeSamples;
    }
    if (self->mPauseState == PAUSESTATE_PAUSED) return 0;  // the source stands still
    return std::min<int32_t>(n, self->mSamplesRemainingUntilStateChange);
}

BufferStatus Pause::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Pause*>(plugIn);
    self->mDiscontinuity = 0;
    if (self->mPauseState == PAUSESTATE_PAUSED) {
        if (mixer->mSrcNumChannels == 0) mixer->mSrcNumChannels = self->mOutputChannels;
        for (uint32_t c = 0; c < DeliveredChannels(mixer); ++c)
            std::fill_n(mixer->mpSampleBuffer[0]->Channel(c), self->mOutputSamplesRequested, 0.0f);
        mixer->mSrcNumSamples = self->mOutputSamplesRequested;
        return BUFFERSTATUS_AVAILABLE;
    }
    if (self->mPauseState == PAUSESTATE_PLAYING) return BUFFERSTATUS_AVAILABLE;

    const bool out = self->mPauseState == PAUSESTATE_FADINGOUT;
    const float target = out ? 0.0f : 1.0f;
    const int32_t delivered = std::clamp<int32_t>(mixer->mSrcNumSamples, 0, kMixBlockSamples);
    const int32_t left = self->mSamplesRemainingUntilStateChange;
    const int32_t ramped = std::min(left, delivered);
    const float step = left > 0 ? (target - self->mGain) / float(left) : 0.0f;
    for (uint32_t c = 0; c < DeliveredChannels(mixer); ++c) {
        const float* in = mixer->mpSampleBuffer[0]->Channel(c);
        float* dst = mixer->mpSampleBuffer[1]->Channel(c);
        for (int32_t i = 0; i < ramped; ++i) dst[i] = in[i] * (self->mGain + step * float(i + 1));
        std::copy(in + ramped, in + delivered, dst + ramped);
    }
    self->mSamplesRemainingUntilStateChange = uint16_t(left - ramped);
    if (self->mSamplesRemainingUntilStateChange == 0) {
        self->mGain = target;
        self->mPauseState = out ? PAUSESTATE_PAUSED : PAUSESTATE_PLAYING;
    } else {
        self->mGain += step * float(ramped);
    }
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

// Rechannel

PlugInDescRunTime* Rechannel::GetPlugInDescRunTime() { return &gRechannelDesc; }
uint32_t Rechannel::GetSize(const PlugInConfig1*) { return uint32_t(sizeof(Rechannel)); }

bool Rechannel::CreateInstance(void* memory, const Param*) {
    PlugIn::Initialize<Rechannel>(memory, -1);
    return true;
}

int32_t Rechannel::PreProcess(PlugIn*, Mixer*, bool, int32_t numSamples) { return numSamples; }

BufferStatus Rechannel::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Rechannel*>(plugIn);
    if (mixer->mSrcNumSamples <= 0) {
        self->mInputChannels = mixer->mSrcNumChannels;
        return BUFFERSTATUS_AVAILABLE;
    }
    const uint32_t from = std::min<uint32_t>(DeliveredChannels(mixer), detail::kStateChannels);
    const uint32_t to = std::min<uint32_t>(self->mOutputChannels, detail::kStateChannels);
    if (mixer->mSrcNumChannels == self->mOutputChannels || from == 0 || to == 0) return BUFFERSTATUS_AVAILABLE;
    float* dst[detail::kStateChannels];
    const float* src[detail::kStateChannels];
    for (uint32_t c = 0; c < detail::kStateChannels; ++c) {
        dst[c] = mixer->mpSampleBuffer[1]->Channel(c);
        src[c] = mixer->mpSampleBuffer[0]->Channel(c);
    }
    ReChannelGainWrite(dst, src, 1.0f, int32_t(to), int32_t(from),
                       std::min<int32_t>(mixer->mSrcNumSamples, kMixBlockSamples));
    mixer->SwapBuffers();
    mixer->mSrcNumChannels = uint8_t(to);
    return BUFFERSTATUS_AVAILABLE;
}

// Resample

PlugInDescRunTime* Resample::GetPlugInDescRunTime() { return &gResampleDesc; }

uint32_t Resample::GetSize(const PlugInConfig1* config) {
    const uint32_t channels = config ? config->outputChannels : 0;
    return AlignUp16(uint32_t(detail::AttributeOffset<Resample>() + sizeof(Param))) +
           uint32_t(sizeof(float)) * kHistorySamples * channels;
}

bool Resample::CreateInstance(void* memory, const Param*) {
    Resample* self = PlugIn::Initialize<Resample>(memory, detail::AttributeOffset<Resample>());
    self->mHistoryOffset = uint16_t(AlignUp16(uint32_t(detail::AttributeOffset<Resample>() + sizeof(Param))));
    self->mHistoryChannels = self->mOutputChannels;
    std::fill_n(self->History(0), kHistorySamples * self->mHistoryChannels, 0.0f);
    self->mAcc16_16 = self->mIncr16_16 = 0;
    self->mCurrentHistorySamples = 0;
    self->mTargetHistorySamples = 2;
    self->mPreviousSampleRate = self->mpSystemUseGetSystemAccessor->mSampleRate;
    self->mRequestedResampleRatio = -1.0f;
    self->mLatencyInSamples = float(kHistorySamples);
    self->SetDecay(float(kHistorySamples));
    return true;
}

int32_t Resample::PreProcess(PlugIn* plugIn, Mixer* mixer, bool, int32_t numSamples) {
    auto* self = static_cast<Resample*>(plugIn);
    const int32_t n = std::clamp<int32_t>(numSamples, 0, kMixBlockSamples);
    self->mOutputSamplesRequested = uint16_t(n);
    // Clamped first: a negative pitch would become a huge unsigned increment.
    const float pitch = std::clamp(self->mpAttribute[0].GetFloat(), 0.0f, 32.0f);
    const float ratio = self->mPreviousSampleRate * (std::isnan(pitch) ? 1.0f : pitch) /
                        mixer->mpMixerExecuteParams->outputSampleRate;
    if (ratio != self->mRequestedResampleRatio) {
        self->mRequestedResampleRatio = ratio;
        const double increment = std::nearbyint(double(ratio) * 65536.0);
        if (!(increment <= double(kMaxIncrement))) {
            self->mIncr16_16 = kMaxIncrement;
            self->mActualResampleRatio = 4.0f;
        } else {
            self->mIncr16_16 = uint32_t(std::max(increment, 0.0));
            self->mActualResampleRatio = ratio;
        }
    }
    mixer->mTotalPitch *= self->mActualResampleRatio;
    const int64_t need = int64_t((uint64_t(self->mAcc16_16) + uint64_t(n) * self->mIncr16_16) >> 16) +
                         self->mTargetHistorySamples - self->mCurrentHistorySamples;
    return int32_t(std::clamp<int64_t>(need, 0, kMixBlockSamples));
}

BufferStatus Resample::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Resample*>(plugIn);
    const float outputRate = mixer->mpMixerExecuteParams->outputSampleRate;
    if (mixer->mSrcSampleRate != self->mPreviousSampleRate && mixer->mSrcSampleRate > 0.0f) {
        // A new rate: the next pre-process computes the ratio for it.
        self->mPreviousSampleRate = mixer->mSrcSampleRate;
        mixer->mSrcSampleRate = outputRate;
        return BUFFERSTATUS_AVAILABLE;
    }
    const int32_t delivered = std::clamp<int32_t>(mixer->mSrcNumSamples, 0, kMixBlockSamples);
    const int32_t history = self->mCurrentHistorySamples;
    const int32_t available = history + delivered;
    const int32_t target = self->mTargetHistorySamples;
    int64_t obtainable;
    if (available <= target) obtainable = 0;
    else if (self->mIncr16_16 == 0) obtainable = 8192;
    else
        obtainable = (int64_t(available - target) * 65536 - self->mAcc16_16 + 0xFFFF) / self->mIncr16_16;
    const int32_t count = int32_t(std::clamp<int64_t>(obtainable, 0, self->mOutputSamplesRequested));

    StackAllocator* stack = self->mpSystemUseGetSystemAccessor->mpStackAllocator;
    StackMemoryHandle handle{};
    auto* scratch = static_cast<float*>(stack ? stack->Alloc(&handle, uint32_t(sizeof(float)) * uint32_t(delivered + 7)) : nullptr);
    if (!scratch) return BUFFERSTATUS_UNAVAILABLE;

    // Channels beyond the history's are not resampled (they would have no history to start from).
    const uint32_t channels = std::min<uint32_t>(DeliveredChannels(mixer), self->mHistoryChannels);
    uint32_t fraction = self->mAcc16_16 << 16;
    int32_t whole = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        float* h = self->History(c);
        std::copy_n(h, history, scratch);
        std::copy_n(mixer->mpSampleBuffer[0]->Channel(c), delivered, scratch + history);
        scratch[available] = available > 0 ? scratch[available - 1] : 0.0f;  // never weighed: a guard
        fraction = self->mAcc16_16 << 16;
        whole = 0;
        LinearInterpolate(count, mixer->mpSampleBuffer[1]->Channel(c), scratch, &fraction, &whole, self->mIncr16_16);
        const int32_t kept = std::clamp<int32_t>(available - whole, 0, int32_t(kHistorySamples));
        std::copy_n(scratch + std::min(whole, available), kept, h);
    }
    stack->Free(handle);
    if (channels > 0) {
        self->mCurrentHistorySamples = uint8_t(std::clamp<int32_t>(available - whole, 0, int32_t(kHistorySamples)));
        self->mAcc16_16 = fraction >> 16;
    }
    mixer->SwapBuffers();
    mixer->mSrcNumSamples = count;
    mixer->mSrcSampleRate = outputRate;
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
