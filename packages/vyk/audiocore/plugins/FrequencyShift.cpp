#include "audiocore/plugins/FrequencyShift.h"

#include <algorithm>
#include <cmath>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kEighthPi = 0.39269909f;

const ChannelMapPair kRingModMaps[] = {{1, 1}, {2, 1}, {2, 2}, {-1, -1}};
const ChannelMapPair kHilbertMaps[] = {{1, 2}, {-1, -1}};
ParameterDescRunTime gRingModParams[1] = {{1, PARAMETERTYPE_FLOAT32, Param::Double(0), -96000, 96000, nullptr}};

PlugInDescRunTime gRingModDesc =
    detail::MakePlugInDesc({"ComplexRingMod", "CRM0", 4, &ComplexRingMod::GetSize, &ComplexRingMod::CreateInstance, nullptr,
                            &ComplexRingMod::Process, kRingModMaps, gRingModParams, nullptr, 0, 1, 0});
PlugInDescRunTime gHilbertDesc = detail::MakePlugInDesc({"Hilbert", "Hil0", 4, &Hilbert::GetSize, &Hilbert::CreateInstance,
                                                         nullptr, &Hilbert::Process, kHilbertMaps, nullptr, nullptr, 0, 0, 0});

}  // namespace

float ComplexRingMod::mCosineTable[kTableSize];
float ComplexRingMod::mSineTable[kTableSize];
float ComplexRingMod::mCosineGradientTable[kTableSize];
float ComplexRingMod::mSineGradientTable[kTableSize];
bool ComplexRingMod::sTablesFilled = false;

PlugInDescRunTime* ComplexRingMod::GetPlugInDescRunTime() { return &gRingModDesc; }
uint32_t ComplexRingMod::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<ComplexRingMod>() + sizeof(Param));
}

bool ComplexRingMod::CreateInstance(void* memory, const Param*) {
    ComplexRingMod* self = PlugIn::Initialize<ComplexRingMod>(memory, detail::AttributeOffset<ComplexRingMod>());
    self->mpAttribute[0].SetFloat(0.0f);
    self->mTheta = 0.0f;
    if (!sTablesFilled) {
        for (uint32_t i = 0; i < kTableSize; ++i) {
            mCosineTable[i] = float(std::cos(double(float(i) * kEighthPi)));
            mSineTable[i] = float(std::sin(double(float(i) * kEighthPi)));
        }
        for (uint32_t i = 0; i < kTableSize; ++i) {
            mCosineGradientTable[i] = mCosineTable[(i + 1) % kTableSize] - mCosineTable[i];
            mSineGradientTable[i] = mSineTable[(i + 1) % kTableSize] - mSineTable[i];
        }
        sTablesFilled = true;
    }
    return true;
}

BufferStatus ComplexRingMod::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<ComplexRingMod*>(plugIn);
    const float f = self->mpAttribute[0].GetFloat();
    const float rate = mixer->mpMixerExecuteParams->outputSampleRate;
    const float d = f == 0.0f ? 0.0f : 2.0f * kPi * f / rate;
    const float* in0 = mixer->mpSampleBuffer[0]->Channel(0);
    float* out0 = mixer->mpSampleBuffer[1]->Channel(0);
    if (self->mInputChannels == 2 && detail::DeliveredChannels(mixer) >= 2) {
        const float* in1 = mixer->mpSampleBuffer[0]->Channel(1);
        float* out1 = mixer->mpSampleBuffer[1]->Channel(1);
        const bool second = self->mOutputChannels >= 2;
        float p = std::fmod(float(kTableSize) * self->mTheta / kTwoPi, float(kTableSize));
        const float s = float(kTableSize) * d / kTwoPi;
        for (uint32_t n = 0; n < kMixBlockSamples; ++n) {
            if (p < 0.0f) p += float(kTableSize);
            if (p >= float(kTableSize)) p -= float(kTableSize);
            // Rounding can leave p at exactly 16 after adding 16 to a tiny negative value.
            const uint32_t k = std::min<uint32_t>(uint32_t(p), kTableSize - 1);
            const float u = p - float(k);
            const float c = mCosineTable[k] + u * mCosineGradientTable[k];
            const float sn = mSineTable[k] + u * mSineGradientTable[k];
            const float x0 = in0[n], x1 = in1[n];
            out0[n] = x0 * sn + x1 * c;
            if (second) out1[n] = x0 * sn - x1 * c;
            p += s;
        }
        self->mTheta += float(kMixBlockSamples) * d;
        mixer->mSrcNumChannels = second ? 2 : 1;
    } else {
        for (uint32_t n = 0; n < kMixBlockSamples; ++n) {
            out0[n] = float(std::sin(double(self->mTheta))) * in0[n];
            self->mTheta += d;
        }
        mixer->mSrcNumChannels = 1;
    }
    while (self->mTheta > kTwoPi) self->mTheta -= kTwoPi;
    while (self->mTheta < -kTwoPi) self->mTheta += kTwoPi;
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

const FilterCoefficients Hilbert::sLeftPhaseShiftCoefficients0 = {-1.922875047f, 0.923651278f, 0.923651278f, -1.922875047f, 1.0f};
const FilterCoefficients Hilbert::sLeftPhaseShiftCoefficients1 = {-0.40179494f, -0.213148847f, -0.213148847f, -0.40179494f, 1.0f};
const FilterCoefficients Hilbert::sRightPhaseShiftCoefficients0 = {-1.967767358f, 0.967862666f, 0.967862666f, -1.967767358f, 1.0f};
const FilterCoefficients Hilbert::sRightPhaseShiftCoefficients1 = {-1.262757182f, 0.347412139f, 0.347412139f, -1.262757182f, 1.0f};

PlugInDescRunTime* Hilbert::GetPlugInDescRunTime() { return &gHilbertDesc; }
uint32_t Hilbert::GetSize(const PlugInConfig1*) { return uint32_t(sizeof(Hilbert)); }

bool Hilbert::CreateInstance(void* memory, const Param*) {
    Hilbert* self = PlugIn::Initialize<Hilbert>(memory, -1);
    self->SetDecay(kDecaySamples);
    return true;
}

BufferStatus Hilbert::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Hilbert*>(plugIn);
    const float* x = mixer->mpSampleBuffer[0]->Channel(0);
    SampleBuffer* out = mixer->mpSampleBuffer[1];
    float* scratch = out->Channel(2);
    self->mIir2PhaseShiftL0.Filter(scratch, x, sLeftPhaseShiftCoefficients0);
    self->mIir2PhaseShiftL1.Filter(out->Channel(0), scratch, sLeftPhaseShiftCoefficients1);
    self->mIir2PhaseShiftR0.Filter(scratch, x, sRightPhaseShiftCoefficients0);
    self->mIir2PhaseShiftR1.Filter(out->Channel(1), scratch, sRightPhaseShiftCoefficients1);
    mixer->SwapBuffers();
    mixer->mSrcNumChannels = 2;
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
