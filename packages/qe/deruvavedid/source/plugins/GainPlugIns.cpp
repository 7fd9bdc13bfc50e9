#include "zt/audio/core/plugins/GainPlugIns.h"

#include <algorithm>
#include <cmath>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

using detail::DeliveredChannels;

const ChannelMapPair kMaps[] = {{-3, -4}, {-1, -1}};

ParameterDescRunTime gGainParams[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Double(1), -100000, 100000, nullptr}};
PlugInDescRunTime gGainDesc = detail::MakePlugInDesc({"Gain", "Gai0", 4, &Gain::GetSize, &Gain::CreateInstance, nullptr,
                                                      &Gain::Process, kMaps, gGainParams, nullptr, 0, 1, 0});

ParameterDescRunTime gFaderParams[5] = {
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 100000, nullptr},  // attribute: current gain
    {0, PARAMETERTYPE_FLOAT64, Param::Double(0), 0, 1e300, nullptr},   // event 0: start time
    {0, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 100, nullptr},     // fade seconds
    {0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 100000, nullptr},  // end gain
    {0, PARAMETERTYPE_ENUM, Param::Double(0), 0, 2, nullptr},          // fade type
};
const EventDescRunTime kFaderEvents[1] = {{4, nullptr}};
PlugInDescRunTime gFaderDesc =
    detail::MakePlugInDesc({"GainFader", "GaF0", 4, &GainFader::GetSize, &GainFader::CreateInstance, nullptr,
                            &GainFader::Process, kMaps, gFaderParams, kFaderEvents, 0, 1, 1});

struct StartFadeCommand {
    Command command;
    double startTime;
    float fadeTime;
    float endGain;
    int32_t fadeType;
};

}  // namespace

PlugInDescRunTime* Gain::GetPlugInDescRunTime() { return &gGainDesc; }
uint32_t Gain::GetSize(const PlugInConfig1*) { return uint32_t(detail::AttributeOffset<Gain>() + sizeof(Param)); }

bool Gain::CreateInstance(void* memory, const Param*) {
    Gain* gain = PlugIn::Initialize<Gain>(memory, detail::AttributeOffset<Gain>());
    gain->mPreviousGain = gain->mpAttribute[0].GetFloat();
    return true;
}

BufferStatus Gain::Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity) {
    auto* self = static_cast<Gain*>(plugIn);
    const float gain = self->mpAttribute[0].GetFloat();
    if (discontinuity) self->mPreviousGain = gain;  // a new sound takes the gain at once
    const float step = (gain - self->mPreviousGain) / 64.0f;
    for (uint32_t c = 0; c < DeliveredChannels(mixer); ++c)
        CopyWithGainRamp(mixer->mpSampleBuffer[1]->Channel(c), mixer->mpSampleBuffer[0]->Channel(c), kMixBlockSamples,
                         self->mPreviousGain, step);
    mixer->SwapBuffers();
    self->mPreviousGain = gain;
    return BUFFERSTATUS_AVAILABLE;
}

PlugInDescRunTime* GainFader::GetPlugInDescRunTime() { return &gFaderDesc; }
uint32_t GainFader::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<GainFader>() + sizeof(Param));
}

bool GainFader::CreateInstance(void* memory, const Param*) {
    GainFader* fader = PlugIn::Initialize<GainFader>(memory, detail::AttributeOffset<GainFader>());
    fader->mLastGain = fader->mpAttribute[0].GetFloat();
    return true;
}

void GainFader::EventEvent(uint32_t eventIndex, Param* params) {
    if (eventIndex != 0 || !params) return;
    auto* record = static_cast<StartFadeCommand*>(mpSystemUseGetSystemAccessor->GetCommandSlot(sizeof(StartFadeCommand)));
    if (!record) return;
    *record = StartFadeCommand{{&StartFadeHandler, this}, params[0].GetDouble(), params[1].GetFloat(),
                               params[2].GetFloat(), int32_t(std::lround(params[3].GetFloat()))};
}

uint32_t GainFader::StartFadeHandler(Command* record) {
    auto* command = reinterpret_cast<StartFadeCommand*>(record);
    auto* self = static_cast<GainFader*>(command->command.pObject);
    if (command->startTime == 0.0 && command->fadeTime == 0.0f) {
        self->mLastGain = command->endGain;
        self->mFadeState = FADESTATE_IDLE;
        self->mUnservicedRequest = 0;
    } else {
        const int32_t type = std::clamp<int32_t>(command->fadeType, 0, FADETYPE_MAX - 1);
        self->mLastRequest = Request{command->startTime, command->fadeTime, command->endGain, uint8_t(type)};
        self->mUnservicedRequest = 1;
    }
    return sizeof(StartFadeCommand);
}

BufferStatus GainFader::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<GainFader*>(plugIn);
    const float rate = mixer->mpMixerExecuteParams->outputSampleRate;
    if (self->mUnservicedRequest) {
        const Request& r = self->mLastRequest;
        self->mStartGain = self->mLastGain;
        self->mEndGain = r.endGain;
        self->mFadeType = r.fadeType;
        self->mStartTime = r.startTime;
        self->mFadeTime = r.fadeTime;
        self->mFadeSamplesTotal = std::max<int32_t>(1, int32_t(double(r.fadeTime) * rate));
        self->mFadeState = FADESTATE_WAITING;
        self->mUnservicedRequest = 0;
    }
    if (self->mFadeState == FADESTATE_WAITING) {
        const double until = self->mStartTime == 0.0 ? 0.0 : (self->mStartTime - mixer->mCurrentMixTime) * rate;
        if (until < double(kMixBlockSamples)) {
            const int32_t position = -int32_t(until);
            if (position >= self->mFadeSamplesTotal) {
                self->mFadeState = FADESTATE_IDLE;  // the whole fade lies in the past: dropped
            } else {
                self->mCurrentFadeSample = std::min(position, 0);
                self->mFadeState = FADESTATE_FADING;
            }
        }
    }
    float gains[kMixBlockSamples];
    if (self->mFadeState == FADESTATE_FADING) {
        auto* vector = self->mFadeType == FADETYPE_LINEARPOWER   ? &GainVectorLinearPower
                       : self->mFadeType == FADETYPE_SINAMPLITUDE ? &GainVectorSine
                                                                  : &GainVectorLinearAmplitude;
        vector(gains, kMixBlockSamples, self->mStartGain, self->mEndGain, self->mCurrentFadeSample, self->mFadeSamplesTotal);
        self->mCurrentFadeSample += int32_t(kMixBlockSamples);
        if (self->mCurrentFadeSample >= self->mFadeSamplesTotal) {
            self->mFadeState = FADESTATE_IDLE;
            // A fade whose end falls on a block's end would otherwise stop one step short of its
            // gain (a fade out would never reach silence).
            gains[kMixBlockSamples - 1] = self->mEndGain;
        }
    } else {
        self->mpAttribute[0].SetFloat(self->mLastGain);
        if (self->mLastGain == 1.0f) return BUFFERSTATUS_AVAILABLE;
        std::fill(gains, gains + kMixBlockSamples, self->mLastGain);
    }
    for (uint32_t c = 0; c < DeliveredChannels(mixer); ++c)
        VectorProductInPlace(mixer->mpSampleBuffer[0]->Channel(c), gains, kMixBlockSamples);
    self->mLastGain = gains[kMixBlockSamples - 1];
    self->mpAttribute[0].SetFloat(self->mLastGain);
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
