#include "zt/audio/core/Mixer.h"

#include <algorithm>
#include <cstring>

#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"

namespace zt::audio::core {

namespace {
alignas(128) uint8_t sScratch[kMixerScratchBytes];
}

SampleBuffer* SampleBuffer::CreateInstance(uint8_t channels, uint32_t, uint16_t maxSamples, void* record,
                                           float* storage, System* system) {
    return new (record) SampleBuffer{system, storage, nullptr, 0, maxSamples, channels};
}

uint32_t SampleBuffer::GetSize(uint32_t* alignment) {
    if (alignment) *alignment = 16;
    return (uint32_t(sizeof(SampleBuffer)) + 15) & ~15u;
}

void StackAllocator::Init(void* lower, void* upper, System* system) {
    mpSystem = system;
    mpUpperLimit = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(upper) & ~uintptr_t(127));
    mpLowerLimit = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(lower) + 127) & ~uintptr_t(127));
    mpTop = mpUpperLimit;
}

void* StackAllocator::Alloc(StackMemoryHandle* handle, uint32_t bytes) {
    handle->pLastTop = mpTop;
    const uintptr_t rounded = (uintptr_t(bytes) + 127) & ~uintptr_t(127);
    if (rounded > uintptr_t(mpTop - mpLowerLimit)) {
        handle->pMem = nullptr;
        return nullptr;
    }
    mpTop -= rounded;
    handle->pMem = mpTop;
    return mpTop;
}

Mixer::Mixer() {
    if (System* system = System::spInstance) {
        mpSystem = system;
        system->mpStackAllocator->Init(sScratch, sScratch + sizeof sScratch, system);
    }
}

void Mixer::SwapBuffers() { std::swap(mpSampleBuffer[0], mpSampleBuffer[1]); }

void Mixer::LoadPlugIn(const PlugInLocationDesc* location, PlugIn*, ProcessFn* process, PreProcessFn* preProcess) {
    if (process) *process = location->pProcess;
    if (preProcess) *preProcess = location->pPreProcess;
}

BufferStatus Mixer::HandleBufferStatusUnavailable(Voice* voice, uint32_t plugIn, int32_t numSamples) {
    if (voice->mExpelAfterDecaySamples < voice->mDecaySamples) voice->mExpelAfterDecaySamples = voice->mDecaySamples;
    if (voice->mDecayEatenSamples >= voice->mExpelAfterDecaySamples) {
        voice->mDiscontinuityPlugIn = 0;
        return BUFFERSTATUS_UNAVAILABLE;
    }
    const int32_t n = std::clamp<int32_t>(numSamples, 0, kMixBlockSamples);
    voice->mDecayEatenSamples += float(n);
    const SampleBuffer* working = mpSampleBuffer[0];
    const uint32_t channels = std::min<uint32_t>(voice->mpPlugIns[plugIn]->mOutputChannels, kMixBufferChannels);
    for (uint32_t c = 0; c < channels; ++c) std::memset(working->Channel(c), 0, sizeof(float) * uint32_t(n));
    // The silence has the plug-in's channels: a count left from an earlier step or voice would
    // have the rest of the chain read channels nobody cleared.
    mSrcNumChannels = uint8_t(channels);
    mSrcNumSamples = n;
    return BUFFERSTATUS_AVAILABLE;
}

BufferStatus Mixer::ProcessInputPlugIns(Voice* voice) {
    const uint32_t last = voice->mInputPlugInStartPoint;
    const float outputRate = mpMixerExecuteParams->outputSampleRate;
    uint32_t produced = 0;
    bool inPlace = false;
    bool firstStep = true;
    uint8_t keptChannels = 0;
    float keptRate = 0.0f;
    BufferStatus status = BUFFERSTATUS_AVAILABLE;
    while (produced < kMixBlockSamples) {
        mTotalPitch = 1.0f;
        int32_t request = int32_t(kMixBlockSamples - produced);
        for (uint32_t i = last + 1; i-- > 0;) {
            PlugIn* plugIn = voice->mpPlugIns[i];
            const PreProcessFn preProcess = voice->mpPlugInLocationDescs[i].pPreProcess;
            const uint32_t start = System::CostTicks();
            if (preProcess)
                request = std::clamp<int32_t>(preProcess(plugIn, this, i > voice->mDiscontinuityPlugIn, request), 0,
                                              kMixBlockSamples);
            const uint32_t ticks = System::CostTicks() - start;
            plugIn->mCpuTicks = firstStep ? ticks : plugIn->mCpuTicks + ticks;
        }
        const int32_t sourceRequest = request;

        BufferStatus step = BUFFERSTATUS_AVAILABLE;
        for (uint32_t i = 0; i <= last; ++i) {
            PlugIn* plugIn = voice->mpPlugIns[i];
            const uint32_t start = System::CostTicks();
            step = voice->mpPlugInLocationDescs[i].pProcess(plugIn, this, i > voice->mDiscontinuityPlugIn);
            if (step == BUFFERSTATUS_UNAVAILABLE) {
                step = HandleBufferStatusUnavailable(voice, i, sourceRequest);
                if (step == BUFFERSTATUS_UNAVAILABLE) break;
            } else if (i == 0) {
                voice->mDecayEatenSamples = 0.0f;
            }
            plugIn->mCpuTicks += System::CostTicks() - start;
        }

        // A step that yields nothing ends the section as a dry source does; one that yields more
        // than asked is cut to the request, so the assembly never passes buffer [2].
        const int32_t wanted = int32_t(kMixBlockSamples - produced);
        const int32_t got = step == BUFFERSTATUS_AVAILABLE ? std::min(mSrcNumSamples, wanted) : 0;
        if (got > 0) {
            const uint32_t channels = std::min<uint32_t>(mSrcNumChannels, kMixBufferChannels);
            if (firstStep && got == int32_t(kMixBlockSamples)) {
                inPlace = true;
            } else {
                for (uint32_t c = 0; c < channels; ++c)
                    std::memcpy(mpSampleBuffer[2]->Channel(c) + produced, mpSampleBuffer[0]->Channel(c),
                                sizeof(float) * uint32_t(got));
            }
            mCurrentMixTime += double(got) / double(outputRate);
            produced += uint32_t(got);
            keptChannels = mSrcNumChannels;
            keptRate = mSrcSampleRate;
            firstStep = false;
            continue;
        }
        if (produced > 0) {
            const uint32_t channels = std::min<uint32_t>(keptChannels, kMixBufferChannels);
            for (uint32_t c = 0; c < channels; ++c)
                std::memset(mpSampleBuffer[2]->Channel(c) + produced, 0, sizeof(float) * (kMixBlockSamples - produced));
            mSrcNumChannels = keptChannels;
            mSrcSampleRate = keptRate;
            status = BUFFERSTATUS_AVAILABLE;
        } else {
            status = BUFFERSTATUS_UNAVAILABLE;
        }
        produced = kMixBlockSamples;
    }
    if (status == BUFFERSTATUS_AVAILABLE && !inPlace) {
        const uint32_t channels = std::min<uint32_t>(mSrcNumChannels, kMixBufferChannels);
        for (uint32_t c = 0; c < channels; ++c)
            std::memcpy(mpSampleBuffer[1]->Channel(c), mpSampleBuffer[2]->Channel(c), sizeof(float) * kMixBlockSamples);
        SwapBuffers();
    }
    mSrcNumSamples = kMixBlockSamples;
    return status;
}

BufferStatus Mixer::Execute(const MixerExecuteParams* params) {
    const uint32_t passStart = System::CostTicks();
    mpMixerExecuteParams = params;
    for (uint32_t b = 0; b < 3; ++b)
        mpSampleBuffer[b] = SampleBuffer::CreateInstance(kMixBufferChannels, 0, kMixBlockSamples,
                                                         &mSampleBufferRecords[b], mBuffer[b], mpSystem);

    BufferStatus status = BUFFERSTATUS_AVAILABLE;
    for (uint32_t v = 0; v < params->numVoices; ++v) {
        Voice* voice = params->pVoiceListNodes[v].pVoice;
        const uint32_t voiceStart = System::CostTicks();
        mTotalPitch = 1.0f;
        uint32_t first = 0;
        status = BUFFERSTATUS_AVAILABLE;
        if (voice->mInputPlugInStartPoint != kNoInputSection) {
            mCurrentMixTime = params->systemTime;
            status = ProcessInputPlugIns(voice);
            first = voice->mInputPlugInStartPoint + 1u;
        }
        mCurrentMixTime = params->systemTime;
        if (status == BUFFERSTATUS_AVAILABLE) {
            for (uint32_t i = first; i < voice->mNumPlugIns; ++i) {
                PlugIn* plugIn = voice->mpPlugIns[i];
                const uint32_t start = System::CostTicks();
                status = voice->mpPlugInLocationDescs[i].pProcess(plugIn, this, i > voice->mDiscontinuityPlugIn);
                if (status == BUFFERSTATUS_UNAVAILABLE) {
                    status = HandleBufferStatusUnavailable(voice, i, kMixBlockSamples);
                    if (status == BUFFERSTATUS_UNAVAILABLE) break;
                } else if (i == 0) {
                    voice->mDecayEatenSamples = 0.0f;
                }
                plugIn->mCpuTicks = System::CostTicks() - start;
            }
            if (status == BUFFERSTATUS_AVAILABLE) voice->mDiscontinuityPlugIn = voice->mNumPlugIns;
        }
        voice->mCpuTicks = System::CostTicks() - voiceStart;
        voice->mCpuCycleAverager.Average(voice->mCpuTicks);
    }
    mMixerCpuCycles = System::CostTicks() - passStart;
    return status;
}

}  // namespace zt::audio::core
