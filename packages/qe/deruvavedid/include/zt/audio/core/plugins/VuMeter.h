#pragma once
// Level metering (`VuMeter`, VuM0): RMS and peak over blocks of 10 ms and the largest peak since
// the last reset, by speaker slot in 18 output attributes.

#include <cstdint>

#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/Timer.h"

namespace zt::audio::core {

class Mixer;

class VuMeter : public PlugIn {
public:
    static constexpr uint32_t kChannels = 6;  // voices with more input channels are refused
    static constexpr uint32_t kAttributes = 18;

    explicit VuMeter(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    void EventEvent(uint32_t eventIndex, Param* params) override;  // 0: reset
    void ReleaseEvent() override;
    uint32_t GetPpuTicksEvent() const override { return mTimerHandle.mCpuTicks; }
    static uint32_t SlotOf(uint32_t channel, uint32_t channels);  // speaker slot 0..5

    TimerHandle mTimerHandle;
    float mRMSCollected[kChannels] = {};
    float mRMSLevel[kChannels] = {};
    float mPeakCollected[kChannels] = {};
    float mPeakLevel[kChannels] = {};
    float mMaxPeakLevel[kChannels] = {};
    uint16_t mBlockSamples = 0;  // 0 until the output has a rate: metering waits for it
    uint16_t mCurBlockSamples = 0;
    uint8_t mUpdateAvailable = 0;
    uint8_t mTimerAdded = 0;
    uint8_t mMeteredChannels = 0;

private:
    static void ZtacTimerClient(void* context, float period);
    static uint32_t ResetHandler(Command* record);
    void ComputeBlockLength();
    void Reset();
};

}  // namespace zt::audio::core
