#include "zt/audio/core/plugins/ReverbPlugIns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

constexpr float kSpeedOfSound = 344.8f;  // metres a second
constexpr uint32_t kScratchBytes = 3072;
constexpr uint32_t kScratchFloats = kScratchBytes / sizeof(float);
enum Attribute : int32_t { kReverbTime, kSpaceSize, kBrightness };

constexpr std::array<float, ReverbModel1::kNumPrimes> MakePrimes() {
    std::array<float, ReverbModel1::kNumPrimes> primes{};
    int32_t found = 0;
    for (int32_t n = 2; n < 14000 && found < ReverbModel1::kNumPrimes; ++n) {
        bool prime = true;
        for (int32_t d = 2; d * d <= n && prime; ++d) prime = n % d != 0;
        if (prime) primes[size_t(found++)] = float(n);
    }
    return primes;
}

ParameterDescRunTime gReverbParams[4] = {
    {0, PARAMETERTYPE_FLOAT32, Param::Double(2), 2, 80, nullptr},     // largest space size first sized for
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 100, nullptr},    // reverb time
    {1, PARAMETERTYPE_FLOAT32, Param::Double(15), 2, 80, nullptr},    // space size, metres
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), 0, 100, nullptr},    // brightness
};
const ChannelMapPair kReverbMaps[] = {{1, -3}, {-1, -1}};
PlugInDescRunTime gReverbDesc = detail::MakePlugInDesc({"ReverbModel1", "RM10", 4, &ReverbModel1::GetSize,
                                                        &ReverbModel1::CreateInstance, nullptr, &ReverbModel1::Process,
                                                        kReverbMaps, gReverbParams, nullptr, 1, 3, 0});

ParameterDescRunTime gFxReturnParams[1] = {{0, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 7, nullptr}};
const ChannelMapPair kFxReturnMaps[] = {{0, 1}, {-1, -1}};
PlugInDescRunTime gFxReturnDesc =
    detail::MakePlugInDesc({"HwFxReturn", "HFx0", 0, &HwFxReturn::GetSize, &HwFxReturn::CreateInstance,
                            &HwFxReturn::PreProcess, &HwFxReturn::Process, kFxReturnMaps, gFxReturnParams, nullptr, 1, 0, 0});

// Attributes come from patch data: out-of-range values are brought into range, NaN to `fallback`.
float Bounded(float v, float low, float high, float fallback) { return std::isnan(v) ? fallback : std::clamp(v, low, high); }

void Silence(Mixer* mixer, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c)
        std::memset(mixer->mpSampleBuffer[0]->Channel(c), 0, sizeof(float) * kMixBlockSamples);
}

}  // namespace

const std::array<float, ReverbModel1::kNumPrimes> ReverbModel1::mPrimesTo14000 = MakePrimes();
static_assert(MakePrimes()[ReverbModel1::kNumPrimes - 1] == 13999.0f, "the table ends at the last prime below 14000");

const float ReverbModel1::G1_SAMPLERATES[3] = {10000.0f, 25000.0f, 50000.0f};
const float ReverbModel1::mG1Values[3][9] = {
    {0.0f, 0.03f, 0.07f, 0.11f, 0.14f, 0.16f, 0.18f, 0.22f, 0.24f},
    {0.0f, 0.12f, 0.23f, 0.3f, 0.35f, 0.4f, 0.43f, 0.46f, 0.5f},
    {0.0f, 0.31f, 0.45f, 0.53f, 0.57f, 0.61f, 0.64f, 0.67f, 0.7f},
};

PlugInDescRunTime* ReverbModel1::GetPlugInDescRunTime() { return &gReverbDesc; }
uint32_t ReverbModel1::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<ReverbModel1>() + 3 * sizeof(Param));
}

int32_t ReverbModel1::CalculateNumAllPasses(uint32_t outputChannels) {
    if (outputChannels == 1) return 1;
    if (outputChannels == 2 || outputChannels == 4) return 2;
    return 3;
}

float ReverbModel1::CalculateCombDistances(float spaceSize, float* d) {
    float s = Bounded(spaceSize, 2.0f, 83.3f, 2.0f);
    d[0] = s / 1.25f;
    d[5] = 1.5f * d[0];
    if (d[5] > 100.0f) {
        d[0] = 66.666664f;
        d[5] = 100.0f;
        s = 1.25f * d[0];
    }
    for (int32_t k = 1; k < 5; ++k) d[k] = d[0] + float(k) * (d[5] - d[0]) / 5.0f;
    return s;
}

void ReverbModel1::CalculateCombDelays(const float* distances, float sampleRate, int32_t* delays) {
    const float searchRate = std::min(sampleRate, 48000.0f);
    const float scale = sampleRate > 48000.0f ? sampleRate / 48000.0f : 1.0f;
    int32_t cursor = 0;
    for (int32_t i = 0; i < kCombs; ++i) {
        const float target = distances[i] / kSpeedOfSound * searchRate;
        int32_t at = cursor;
        while (at < kNumPrimes && !(mPrimesTo14000[size_t(at)] > target)) ++at;
        if (at == kNumPrimes) continue;  // off the table: the comb keeps its delay
        delays[i] = int32_t(mPrimesTo14000[size_t(at)]);
        if (scale > 1.0f) delays[i] = int32_t(float(delays[i]) * scale);
        cursor = at + 1;
    }
}

void ReverbModel1::CalculateG1Values(float sampleRate, float brightness) {
    const float r = std::clamp(sampleRate, G1_SAMPLERATES[0], G1_SAMPLERATES[2]);
    const int32_t lower = r <= G1_SAMPLERATES[1] ? 0 : 1;
    const float weight = (G1_SAMPLERATES[lower + 1] - r) / (G1_SAMPLERATES[lower + 1] - G1_SAMPLERATES[lower]);
    float row[9];
    for (int32_t k = 0; k < 9; ++k) row[k] = weight * mG1Values[lower][k] + (1.0f - weight) * mG1Values[lower + 1][k];
    for (int32_t i = 0; i < kCombs; ++i) {
        int32_t k = 1;
        while (k < 8 && 12.5f * float(k) < mCombDistances[i]) ++k;
        const float t = (mCombDistances[i] - 12.5f * float(k - 1)) / 12.5f;
        mCombG1Values[i] = row[k - 1] + t * (row[k] - row[k - 1]);
    }
    // Brighter rooms damp less; the largest damping stays below 1.
    const float divisor = std::max(brightness, mCombG1Values[5] + 0.001f);
    for (float& g1 : mCombG1Values) g1 /= divisor;
    if (brightness != mLastBrightness) {
        for (int32_t i = 0; i < kCombs; ++i) {
            CombFilter::CombFilterResetFunc(&mCombFilter[i]);
            const uint32_t delay = uint32_t(mCombDelays[i]) + 1;
            if (mCombDelayLine[i].mpBuffer && !mCombDelayLine[i].ResizeNeeded(delay + 2)) mCombDelayLine[i].Reset(delay);
        }
    }
}

void ReverbModel1::CalculateG2Values(float reverbTime) {
    for (int32_t i = 0; i < kCombs; ++i)
        mCombG2Values[i] = (1.0f - 0.366f / std::max(reverbTime, 0.366f)) * (1.0f - mCombG1Values[i]);
}

float ReverbModel1::ReverbTime() const { return Bounded(mpAttribute[kReverbTime].GetFloat(), 0.0f, 100.0f, 0.0f); }
float ReverbModel1::SpaceSize() const { return Bounded(mpAttribute[kSpaceSize].GetFloat(), 2.0f, 83.3f, 2.0f); }
float ReverbModel1::Brightness() const { return Bounded(mpAttribute[kBrightness].GetFloat(), 0.0f, 100.0f, 1.0f); }

bool ReverbModel1::CreateInstance(void* memory, const Param* constructorParams) {
    ReverbModel1* self = PlugIn::Initialize<ReverbModel1>(memory, detail::AttributeOffset<ReverbModel1>());
    System* system = self->mpSystemUseGetSystemAccessor;
    self->mPrimeArray = mPrimesTo14000.data();
    self->mCurrentSampleRate = system->mSampleRate;
    self->mNumAllpasses = uint8_t(CalculateNumAllPasses(self->mOutputChannels));
    if (self->mOutputChannels == 0 || self->mOutputChannels > 6) return false;  // the channel table's counts
    for (int32_t i = 0; i < kCombs; ++i) {
        // Lines without a buffer still know how to make one when the timer first sizes them.
        DelayLine& line = self->mCombDelayLine[i];
        line.mpSystem = system, line.mChannels = 1, line.mMaxReadSize = self->mCombFilter[i].mReadLength;
    }
    for (int32_t i = 0; i < kMaxAllPasses; ++i) {
        DelayLine& line = self->mAllPassDelayLines[i];
        line.mpSystem = system, line.mChannels = 1, line.mMaxReadSize = self->mAllPassFilters[i].mReadLength;
    }
    if (constructorParams) {
        float distances[kCombs];
        int32_t delays[kCombs] = {};
        CalculateCombDistances(constructorParams[0].GetFloat(), distances);
        CalculateCombDelays(distances, self->mCurrentSampleRate, delays);
        for (int32_t i = 0; i < kCombs; ++i)
            if (!self->mCombDelayLine[i].Init(system, 1, uint32_t(delays[i]) + 3, self->mCombFilter[i].mReadLength))
                return false;
    }
    if (system->mTimerManager.AddTimer(&self->mTimerHandle, &ZtacTimerClient, self, "ReverbModel1",
                                       TIMERSTAGE_BEFOREMIXER, TIMERVISIBILITY_HIDDEN) != 0)
        return false;
    self->mTimerAdded = 1;
    return true;
}

void ReverbModel1::ReleaseEvent() {
    if (mTimerAdded) mpSystemUseGetSystemAccessor->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = 0;
    for (DelayLine& line : mCombDelayLine) line.Release();
    for (DelayLine& line : mAllPassDelayLines) line.Release();
}

bool ReverbModel1::LinesReady() const {
    if (!mAllpassesInitialized) return false;
    for (int32_t i = 0; i < kCombs; ++i) {
        const DelayLine& line = mCombDelayLine[i];
        if (!line.mpBuffer || line.mCurrDelaySamples == 0 || line.mSize < line.mCurrDelaySamples + line.mMaxReadSize) return false;
    }
    for (int32_t i = 0; i < mNumAllpasses; ++i) {
        const DelayLine& line = mAllPassDelayLines[i];
        if (!line.mpBuffer || line.mSize < line.mCurrDelaySamples + line.mMaxReadSize) return false;
    }
    return true;
}

void ReverbModel1::UpdateLastParameters() {
    mLastReverbTime = ReverbTime();
    mLastSpaceSize = SpaceSize();
    mLastBrightness = Brightness();
    mLastSampleRate = mCurrentSampleRate;
}

void ReverbModel1::ConfigModelProcSide() {
    if (mSetupState != SETUPSTATE_CONFIGMODEL_PROCSIDE) return;
    const float rate = mCurrentSampleRate, brightness = Brightness();
    const bool spaceChanged = SpaceSize() != mLastSpaceSize;
    if (spaceChanged) {
        mpAttribute[kSpaceSize].SetFloat(CalculateCombDistances(mpAttribute[kSpaceSize].GetFloat(), mCombDistances));
        CalculateCombDelays(mCombDistances, rate, mCombDelays);
        CalculateG1Values(rate, brightness);
    } else if (rate != mLastSampleRate) {
        CalculateCombDelays(mCombDistances, rate, mCombDelays);
        CalculateG1Values(rate, brightness);
        mAllpassesInitialized = 0;
    } else if (brightness != mLastBrightness) {
        CalculateG1Values(rate, brightness);
    }
    CalculateG2Values(ReverbTime());
    if (!mAllpassesInitialized) {
        static constexpr float kGains[3][3] = {{0.7f, 0, 0}, {0.63f, 0.7777778f, 0}, {0.63f, 0.7f, 0.7777778f}};
        static constexpr float kDelays[3][3] = {{0.006f, 0, 0}, {0.0066667f, 0.0054f, 0}, {0.0066667f, 0.006f, 0.0054f}};
        const int32_t row = mNumAllpasses - 1;
        for (int32_t i = 0; i < mNumAllpasses; ++i) {
            mAllPassGains[i] = std::min(kGains[row][i], 0.99f);
            mAllPassDelays[i] = int32_t(std::lround(kDelays[row][i] * rate));
        }
        mPerAllPassScaleFactor = mOutputChannels > 4 ? 2.0f / float(mOutputChannels - 1) : 2.0f / float(mOutputChannels);
    } else if (spaceChanged) {
        for (int32_t i = 0; i < mNumAllpasses; ++i) mAllPassDelayLines[i].Reset(uint32_t(mAllPassDelays[i]));
    }
    mSetupState = SETUPSTATE_CONFIGMODEL_TIMERSIDE;
    UpdateLastParameters();
}

bool ReverbModel1::ConfigureModel() {
    for (int32_t i = 0; i < kCombs; ++i) {
        mCombFilter[i].SetGains(-mCombG1Values[i], -mCombG2Values[i], -mCombG1Values[i], 1.0f / 6.0f);
        if (mCombDelays[i] == mMaxCombDelays[i] && mCombDelayLine[i].mpBuffer) continue;
        DelayLine& line = mCombDelayLine[i];
        const uint32_t delay = uint32_t(mCombDelays[i]);
        if (!line.mpBuffer || line.ResizeNeeded(delay + 3))
            if (!line.Resize(delay + 3)) return false;
        line.Reset(delay + 1);
        mMaxCombDelays[i] = mCombDelays[i];
    }
    if (!mAllpassesInitialized) {
        for (int32_t i = 0; i < mNumAllpasses; ++i) {
            mAllPassFilters[i].SetGains(mAllPassGains[i], mPerAllPassScaleFactor);
            DelayLine& line = mAllPassDelayLines[i];
            const uint32_t delay = uint32_t(std::max(mAllPassDelays[i], 0));
            if (!line.mpBuffer || line.ResizeNeeded(delay + 2))
                if (!line.Resize(delay + 2)) return false;
            line.Reset(delay);
        }
        mAllpassesInitialized = 1;
    }
    return true;
}

void ReverbModel1::UpdateLatencyAndDecay() {
    // Samples each part needs to fall by 200 dB. With the attributes in range the first comb's
    // feedback stays below 1, so the logarithm is negative and the decay finite.
    const double g = double(mCombG2Values[0]);
    int32_t longest = 0;
    float largest = 0.0f;
    for (int32_t i = 0; i < mNumAllpasses; ++i) {
        longest = std::max(longest, mAllPassDelays[i]);
        largest = std::max(largest, mAllPassGains[i]);
    }
    const double combPart = double(mCombDelays[5]) * (1.0 - 10.0 / std::log10(g));
    const double allPassPart = double(longest) * (1.0 - 10.0 / std::log10(double(largest)));
    double decay = combPart + allPassPart;
    if (!std::isfinite(decay) || decay < 0.0) decay = 0.0;
    SetDecay(float(std::min(decay, 1e9)));
}

BufferStatus ReverbModel1::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<ReverbModel1*>(plugIn);
    const uint32_t outputs = self->mOutputChannels;
    mixer->mSrcNumChannels = uint8_t(outputs);
    if (self->mSetupState == SETUPSTATE_UPDATE_DECAY) {
        self->UpdateLatencyAndDecay();
        self->mSetupState = SETUPSTATE_COMPLETE;
    }
    if (self->ReverbTime() <= 0.0f) {
        Silence(mixer, outputs);
        self->mSetupState = SETUPSTATE_INITIALIZE;
        return BUFFERSTATUS_AVAILABLE;
    }
    if (self->ReverbTime() != self->mLastReverbTime || self->SpaceSize() != self->mLastSpaceSize ||
        self->Brightness() != self->mLastBrightness || self->mCurrentSampleRate != self->mLastSampleRate) {
        if (self->mSetupState == SETUPSTATE_INITIALIZE) {
            Silence(mixer, outputs);
            self->mSetupState = SETUPSTATE_CONFIGMODEL_PROCSIDE;
            self->ConfigModelProcSide();
            return BUFFERSTATUS_AVAILABLE;
        }
        self->mSetupState = SETUPSTATE_CONFIGMODEL_PROCSIDE;
    }
    StackAllocator* stack = self->mpSystemUseGetSystemAccessor->mpStackAllocator;
    StackMemoryHandle handle{};
    auto* scratch = static_cast<float*>(stack->Alloc(&handle, kScratchBytes));
    // Until the timer has given every line its buffer and delay there is nothing to filter through.
    if (!scratch || !self->LinesReady()) {
        if (scratch) stack->Free(handle);
        Silence(mixer, outputs);
        self->ConfigModelProcSide();
        return BUFFERSTATUS_AVAILABLE;
    }
    for (int32_t i = 0; i < kCombs; ++i) {
        self->mCombDelayLine[i].SetFilter(&self->mCombFilter[i]);
        self->mCombDelayLine[i].SetLocalBuffer(scratch, kScratchFloats);
    }
    for (int32_t i = 0; i < self->mNumAllpasses; ++i) {
        self->mAllPassDelayLines[i].SetFilter(&self->mAllPassFilters[i]);
        self->mAllPassDelayLines[i].SetLocalBuffer(scratch, kScratchFloats);
    }
    const float* input = mixer->mpSampleBuffer[0]->Channel(0);
    float* sum = mixer->mpSampleBuffer[1]->Channel(0);
    for (int32_t i = 0; i < kCombs; ++i)
        self->mCombDelayLine[i].ApplyFilter(kMixBlockSamples, input, sum, kMixBlockSamples, i == 0 ? OVERWRITE : ADD);
    mixer->SwapBuffers();

    // Which all-pass serves each output channel (-1: silent), by channel count.
    static constexpr int8_t kOne[6] = {0, -1, -1, -1, -1, -1}, kTwo[6] = {0, 1, -1, -1, -1, -1},
                            kFour[6] = {0, 1, 0, 1, -1, -1}, kOther[6] = {0, 1, 2, 0, 2, -1};
    const int8_t* serve = outputs == 1 ? kOne : outputs == 2 ? kTwo : outputs == 4 ? kFour : kOther;
    const float* combs = mixer->mpSampleBuffer[0]->Channel(0);
    const SampleBuffer* out = mixer->mpSampleBuffer[1];
    for (int32_t a = 0; a < self->mNumAllpasses; ++a) {
        int32_t first = -1;
        for (uint32_t c = 0; c < outputs; ++c) {
            if (serve[c] != a) continue;
            if (first < 0) {
                self->mAllPassDelayLines[a].ApplyFilter(kMixBlockSamples, combs, out->Channel(c), kMixBlockSamples, OVERWRITE);
                first = int32_t(c);
            } else {
                std::memcpy(out->Channel(c), out->Channel(uint32_t(first)), sizeof(float) * kMixBlockSamples);
            }
        }
    }
    for (uint32_t c = 0; c < outputs; ++c)
        if (serve[c] < 0) std::memset(out->Channel(c), 0, sizeof(float) * kMixBlockSamples);
    mixer->SwapBuffers();
    stack->Free(handle);
    self->ConfigModelProcSide();
    return BUFFERSTATUS_AVAILABLE;
}

void ReverbModel1::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<ReverbModel1*>(context);
    self->mCurrentSampleRate = self->mpSystemUseGetSystemAccessor->mSampleRate;
    if (self->ReverbTime() <= 0.0f) {
        if (self->mLastReverbTime > 0.0f) {
            for (int32_t i = 0; i < kCombs; ++i) {
                self->mCombDelayLine[i].Reset(uint32_t(self->mCombDelays[i]) + 1);
                CombFilter::CombFilterResetFunc(&self->mCombFilter[i]);
            }
            for (int32_t i = 0; i < self->mNumAllpasses; ++i)
                self->mAllPassDelayLines[i].Reset(uint32_t(self->mAllPassDelays[i]));
            // Once cleared, the lines wait for the reverb to come back through a full setup.
            self->mLastReverbTime = 0.0f;
        }
    } else if (self->mSetupState == SETUPSTATE_CONFIGMODEL_TIMERSIDE) {
        // A failed resize leaves the state here, so the next frame tries again.
        if (self->ConfigureModel()) self->mSetupState = SETUPSTATE_UPDATE_DECAY;
    }
}

// HwFxReturn

PlugInDescRunTime* HwFxReturn::GetPlugInDescRunTime() { return &gFxReturnDesc; }
uint32_t HwFxReturn::GetSize(const PlugInConfig1*) { return uint32_t(sizeof(HwFxReturn)); }

bool HwFxReturn::CreateInstance(void* memory, const Param* constructorParams) {
    HwFxReturn* self = PlugIn::Initialize<HwFxReturn>(memory, -1);
    const float bus = constructorParams ? constructorParams[0].GetFloat() : 0.0f;
    // The bus comes from data: it must name one of the eight rings.
    self->mFxBus = uint8_t(std::lround(Bounded(bus, 0.0f, 7.0f, 0.0f)));
    return true;
}

int32_t HwFxReturn::PreProcess(PlugIn* plugIn, Mixer*, bool, int32_t numSamples) {
    static_cast<HwFxReturn*>(plugIn)->mOutputSamplesRequested = uint16_t(std::clamp<int32_t>(numSamples, 0, kMixBlockSamples));
    return 0;
}

BufferStatus HwFxReturn::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<HwFxReturn*>(plugIn);
    WiiHal* hal = WiiHal::GetInstance();
    if (!hal || !hal->mpWiiFxBuffer) return BUFFERSTATUS_UNAVAILABLE;
    mixer->mSrcNumSamples = self->mOutputSamplesRequested;
    mixer->mSrcNumChannels = self->mOutputChannels;
    mixer->mSrcSampleRate = mixer->mpMixerExecuteParams->outputSampleRate;
    if (!hal->mpWiiFxBuffer->Read(mixer->mpSampleBuffer[1]->Channel(0), self->mFxBus, self->mOutputSamplesRequested))
        return BUFFERSTATUS_UNAVAILABLE;
    mixer->SwapBuffers();
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace zt::audio::core
