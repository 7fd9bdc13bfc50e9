#pragma once
// The hardware layer over the console's voice mixer. For each hardware voice the engine drives it
// keeps a shadow of gain, dry level, pan and sends, and writes them into the voice's parameter
// block as 576-sample ramps from a hardware timer; it owns the hardware timers that run in the
// audio frame callback and the rings that carry the auxiliary buses back into the software mix.

#include <atomic>
#include <cstdint>

#include "zt/audio/core/Timer.h"

struct _AXVPB;

namespace zt::audio::core {

class System;

struct WiiMixVoice {
    _AXVPB* pAxvpb;           // null: record free
    int32_t sampleStartAddr;  // nibble address of the sample start
    uint32_t mode;            // kMode* flags
    float dry, dry1;          // current and target dry level
    uint16_t gain;            // 32767 × gain
    // Current and target levels (32767 × level, toward zero).
    uint16_t vL, vL1, vR, vR1, vS, vS1;
    uint16_t vAL, vAL1, vAR, vAR1, vAS, vAS1;
    uint16_t vBL, vBL1, vBR, vBR1, vBS, vBS1;
    uint16_t vCL, vCL1, vCR, vCR1, vCS, vCS1;

    static constexpr uint32_t kModeGain = 1u << 0;
    static constexpr uint32_t kModeDryChanged = 1u << 28;
    static constexpr uint32_t kModeDryRamp = 1u << 29;
    static constexpr uint32_t kModePanChanged = 1u << 30;
    static constexpr uint32_t kModePanRamp = 1u << 31;
};

// Eight rings of captured auxiliary samples: 0-3 bus A, 4-7 bus B, each 768 samples.
class WiiFxBuffer {
public:
    static constexpr uint32_t kChannels = 8;
    static constexpr uint32_t kBufferSize = 768;
    static constexpr uint32_t kFrame = 96;     // samples an audio frame writes
    static constexpr uint32_t kRelease = 256;  // samples a mix pass reads

    static WiiFxBuffer* CreateInstance(System* system);  // null on failure
    void Release();

    void Write(const int32_t* source, uint32_t bus);  // 96 samples at the write index
    void UpdateWrite();                               // frame written; drops the oldest 256 when full
    void UpdateRead();                                // 256 read, when that many are held
    bool Read(float* destination, uint32_t bus, uint32_t count) const;  // false (nothing read) when short
    int32_t NumSamplesBuffered() const { return mNumSamplesBuffered.load(); }

    System* mpSystem = nullptr;
    int32_t* mpBuffers = nullptr;  // ring c at c × kBufferSize
    uint32_t mBufferSize = kBufferSize;
    uint32_t mReadIndex = 0;       // output thread
    uint32_t mWriteIndex = 0;      // audio frame callback
    std::atomic<int32_t> mNumSamplesBuffered{0};  // changed only with interrupts disabled
};

class WiiHal {
public:
    static constexpr int32_t kNumVoices = 96;
    static constexpr uint32_t kUpdateFrames = 6;  // audio frames between parameter writes
    static constexpr int32_t kRampSamples = 576;

    static WiiHal* CreateInstance(System* system);  // null without a system or on failure
    void Release();
    static WiiHal* GetInstance() { return spInstance; }

    int32_t AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name, uint32_t periods);
    void RemoveTimer(HwTimerHandle* handle);
    void ExecuteTimers();  // the audio frame callback, with interrupts disabled

    // The AX voice's index, or -1 when it is outside 0 to 95, already in use or lost while adding.
    int32_t AddVoice(_AXVPB* voice, const float* balances, float gain, float dry, const float* effects);
    void RemoveVoice(int32_t index);
    void SetPan(int32_t index, const float* balances);  // five balances; the centre is not used
    void SetGain(int32_t index, float gain);
    void SetDry(int32_t index, float dry);
    void SetWet(int32_t index, float level, int32_t bus);
    void SetPitch(int32_t index, float pitch);
    void SetSampleStartAddr(int32_t index, int32_t address);
    int32_t SamplesPlayed(int32_t index, bool* done) const;
    void UpdateProcessHwPlugIns();
    // Whether the hardware plug-ins work this frame: a non-zero phase, every other 8 ms frame at
    // 32 kHz (a phase a rounding of the time moves off zero still counts).
    bool ProcessHwPlugIns() const { return mProcessHwPlugIns != 0; }
    static bool IsIndexValid(int32_t index) { return index >= 0 && index < kNumVoices; }
    const WiiMixVoice* MixVoice(int32_t index) const { return IsIndexValid(index) ? &mpWiiMixVoices[index] : nullptr; }

    System* mpSystem = nullptr;
    WiiMixVoice* mpWiiMixVoices = nullptr;  // 96, after the layer in its block
    WiiFxBuffer* mpWiiFxBuffer = nullptr;
    HwTimerManager mHwTimerManager;
    HwTimerHandle mHwTimerHandle;
    uint8_t mRemoteState[4] = {};
    bool mHwTimerAdded = false;
    uint32_t mProcessHwPlugIns = 0;  // the hardware plug-ins' frame phase

private:
    static void HwTimerClient(void* context, float period);
    void UpdateVoice(int32_t index);
    WiiMixVoice* Record(int32_t index) const;

    static WiiHal* spInstance;
};

}  // namespace zt::audio::core
