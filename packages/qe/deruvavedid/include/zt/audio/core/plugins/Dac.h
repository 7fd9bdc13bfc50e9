#pragma once
// The output plug-in, last of the mastering voice and the engine's only link to the sound
// hardware. It starts the output thread "DERuvavEdid Dac", which runs the commands and one mix
// pass per 256-sample frame; its Process folds the mastering voice's four channels for Pro Logic
// II, clips them and writes them as 16-bit samples into four 512-sample rings, which the
// auxiliary-B callback plays 96 samples an audio frame. In offline mode the game asks for each
// frame (event 6) and the rings only hold the last one.

#include <atomic>
#include <cstdint>

#include "platform/os/OSSync.h"
#include "platform/os/OSThread.h"
#include "thread/Thread.h"
#include "zt/audio/core/CpuLoadBalancer.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

struct WiiDacInfo {
    OSThreadQueue threadQueue;  // the output thread sleeps here
    uint32_t numSamplesMixed;   // in the rings and not yet played; interrupts disabled
};

class Dac : public PlugIn {
public:
    enum ProcessingMode : uint8_t {
        PROCESSINGMODE_STOPPED = 0,
        PROCESSINGMODE_REALTIME = 1,
        PROCESSINGMODE_OFFLINE = 2,
        PROCESSINGMODE_MAX = 3,
    };
    enum Mode : uint8_t { MODE_MONO, MODE_STEREO, MODE_QUAD, MODE_5POINT1, MODE_7POINT1, MODE_PROLOGIC2, MODE_MAX };
    enum StartMode : uint8_t { STARTMODE_REALTIME = 0, STARTMODE_OFFLINE = 1, STARTMODE_MAX = 2 };

    static constexpr uint32_t kRingSamples = 512;
    static constexpr uint32_t kChannels = 4;
    static constexpr uint32_t kAxFrame = 96;

    explicit Dac(const PlugIn& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static bool CreateInstance(void* memory, const Param* constructorParams);  // false: the creator releases it
    void ReleaseEvent() override;
    void EventEvent(uint32_t eventIndex, Param* params) override;
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);

    static void WiiAuxACallback(int32_t* block, void* context);
    static void WiiAuxBCallback(int32_t* block, void* context);

    static ProcessingMode GetProcessingMode() { return sProcessingMode.load(); }
    uint32_t NumSamplesMixed() const;
    const int16_t* Ring(uint32_t channel) const { return mpWiiDownMixBuf[channel]; }
    uint16_t ReadIndex() const { return mWiiDownMixBufReadIndex; }
    uint16_t WriteIndex() const { return mWiiDownMixBufWriteIndex; }

    Mixer* mpMixer = nullptr;
    uint16_t mWiiDownMixBufReadIndex = 0;   // aux-B callback
    uint16_t mWiiDownMixBufWriteIndex = 0;  // output thread
    WiiDacInfo* mWiiDacInfo = nullptr;
    void* mpWiiBuffers = nullptr;
    int16_t* mpWiiDownMixBuf[kChannels] = {};
    Qe::Thread::Thread mThread;
    // Signalled once the thread is about to sleep for the first time: at priority 15 it would run
    // before its creator goes on, so creation waits for it and no early frame's wake-up is lost.
    OSSemaphore mThreadReady{};
    uint8_t mCreationSteps = 0;  // kStep* flags of what creation did, so a release undoes only that

    static constexpr uint8_t kStepOwner = 1, kStepMixer = 2, kStepBuffers = 4, kStepHardware = 8, kStepThread = 16,
                             kStepCallbacks = 32;

private:
    static int32_t WiiThreadFunc(void* context);
    void WiiThread();
    void Mix();
    void WiiDownMix();
    void StartImmediate(uint8_t startMode);
    void StopImmediate();
    void RestartImmediate();
    void OfflineModeMixFrame();
    void ResetRings();

    static uint32_t SetModeHandler(Command* record);
    static uint32_t SetSampleRateHandler(Command* record);
    static uint32_t StartHandler(Command* record);
    static uint32_t Start2Handler(Command* record);
    static uint32_t StopHandler(Command* record);
    bool Queue(uint32_t (*handler)(Command*), const float* value);

    static std::atomic<ProcessingMode> sProcessingMode;  // written on the output thread's side
    static std::atomic<ProcessingMode> sOldProcessingMode;
    static std::atomic<bool> gWiiThreadActive;
    // Counts creations: a thread still finishing after its release must not take a newer
    // output's active flag for its own.
    static std::atomic<uint32_t> sThreadGeneration;
    static Dac* spInstance;  // one at a time
    static CpuLoadBalancer sCpuLoadBalancer;
    static MixerExecuteParams gMixerExecuteParams;
};

}  // namespace zt::audio::core
