#pragma once
// The mix pass: every active voice's chain once per pass, 256 samples per voice, through three
// shared sample buffers. The input section of a voice is pulled until exactly 256 samples are
// assembled; a dry voice gets silence while its effect tails decay.

#include <cstdint>

#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

struct VoiceListNode;

inline constexpr uint32_t kMixBlockSamples = 256;
inline constexpr uint32_t kMixBufferChannels = 64;

// Planar floats: channel c starts at mpStorage + c * mMaxSamples.
struct SampleBuffer {
    System* mpSystem;
    float* mpStorage;
    float* mpTempStore;
    uint16_t mNumSamples;
    uint16_t mMaxSamples;
    uint8_t mNumChannels;

    static SampleBuffer* CreateInstance(uint8_t channels, uint32_t ignored, uint16_t maxSamples, void* record,
                                        float* storage, System* system);
    static uint32_t GetSize(uint32_t* alignment);
    float* Channel(uint32_t c) const { return mpStorage + c * mMaxSamples; }
};

struct StackMemoryHandle {
    void* pMem;
    uint8_t* pLastTop;
};

// Scratch memory for plug-ins during a pass, growing down from the upper limit in 128-byte steps.
class StackAllocator {
public:
    void Init(void* lower, void* upper, System* system);
    // Null (and the handle's pMem null, the top unchanged) when the request passes the lower limit.
    void* Alloc(StackMemoryHandle* handle, uint32_t bytes);
    void Free(const StackMemoryHandle& handle) { mpTop = handle.pLastTop; }

    System* mpSystem = nullptr;
    uint8_t* mpUpperLimit = nullptr;
    uint8_t* mpLowerLimit = nullptr;
    uint8_t* mpTop = nullptr;
};

inline constexpr uint32_t kMixerScratchBytes = 0x7800;

struct MixerExecuteParams {
    double systemTime;
    VoiceListNode* pVoiceListNodes;
    float outputSampleRate;
    uint16_t numVoices;
    uint8_t numPlugInsRegistered;
    uint8_t verifyFloats;
};

class Mixer {
public:
    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    BufferStatus Execute(const MixerExecuteParams* params);  // the status of the last voice
    void SwapBuffers();
    static void LoadPlugIn(const PlugInLocationDesc* location, PlugIn* plugIn, ProcessFn* process,
                           PreProcessFn* preProcess);

    alignas(16) float mBuffer[3][kMixBufferChannels * kMixBlockSamples];
    double mCurrentMixTime = 0.0;  // engine time of the samples being produced
    System* mpSystem = nullptr;
    SampleBuffer* mpSampleBuffer[3] = {};  // [0] working, [1] output before a swap, [2] input assembly
    const MixerExecuteParams* mpMixerExecuteParams = nullptr;
    uint32_t mMixerCpuCycles = 0;
    int32_t mSrcNumSamples = 0;
    float mSrcSampleRate = 0.0f;
    float mTotalPitch = 1.0f;
    uint8_t mSrcNumChannels = 0;

private:
    BufferStatus ProcessInputPlugIns(Voice* voice);
    BufferStatus HandleBufferStatusUnavailable(Voice* voice, uint32_t plugIn, int32_t numSamples);

    SampleBuffer mSampleBufferRecords[3] = {};
};

}  // namespace zt::audio::core
