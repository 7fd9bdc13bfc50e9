#pragma once
// The hardware player (HPl0): the input plug-in of a hardware voice. It plays memory samples of
// the console's ADPCM (codec 8) on the audio DSP's own voices, one per channel, placed in the
// Pro Logic II field; it forwards pitch, gain, dry, wet and pause changes to the hardware layer,
// watches for the end of the sample and leaves the software chain silent.
//
// After the sample header comes the data block: an 8-byte chunk header, the byte offset from the
// block's offset 8 to channel 0's data, the loop start and the end in nibbles from a channel's
// data start, the byte distance between channels, then one 40-byte record per channel
// (coefficients, predictor and scale, loop context). All of it is big-endian.

#include <cstdint>

#include "ztcore/Endian.h"
#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/Timer.h"

struct _AXVPB;

namespace zt::audio::core {

class Mixer;

struct tGcAdpcmChannelRecord {
    zt::core::be<int16_t> mCoefs[16];  // eight predictor pairs
    zt::core::be<uint16_t> mPredScale;
    zt::core::be<uint16_t> mLoopPredScale;
    zt::core::be<int16_t> mLoopYn1;
    zt::core::be<int16_t> mLoopYn2;
};
static_assert(sizeof(tGcAdpcmChannelRecord) == 40);

struct tGcAdpcmDataBlock {
    zt::core::be<uint32_t> mChunkHeader[2];
    zt::core::be<uint32_t> mDataOffset;       // from offset 8 of the block to channel 0's data
    zt::core::be<uint32_t> mLoopStartNibble;  // from a channel's data start
    zt::core::be<uint32_t> mEndNibble;        // the last nibble played
    zt::core::be<uint32_t> mChannelDistance;  // bytes between consecutive channels' data
};
static_assert(sizeof(tGcAdpcmDataBlock) == 24);

struct GcAdpcmLayout {
    uint32_t dataOffset, loopStartNibble, endNibble, channelDistance;
};

// Reads the data block of a `channels`-channel sample from the `size` bytes after its header.
// False when the records, any channel's data up to its end nibble, or the loop start would lie
// outside those bytes, or when the loop start or end is a frame header's nibble or the loop
// starts after the end.
bool ReadGcAdpcmLayout(const uint8_t* data, uint32_t size, uint32_t channels, bool loop, GcAdpcmLayout* out);

class HwPlayer : public PlugIn {
public:
    static constexpr int32_t kMaxHwVoices = 6;
    static constexpr int32_t kNumAttributes = 18;
    static constexpr float kMaxHandle = 4194304.0f;
    static const float sDolbyPL2BalancesLeft[5];
    static const float sDolbyPL2BalancesCentre[5];
    static const float sDolbyPL2BalancesRight[5];
    static const float sDolbyPL2BalancesRearLeft[5];
    static const float sDolbyPL2BalancesRearRight[5];

    enum State : uint8_t { kFree = 0, kPending = 1, kSetUp = 2, kPlaying = 3, kDone = 4, kVoiceDropped = 5 };
    struct Request {
        float requestHandle;
        float sampleRate;
        uint32_t numSamples;
        int32_t loopStart;  // -1: none
        uint8_t state;
        uint8_t numChannels;
        uint8_t codec;
        uint8_t expelMode;
        const uint8_t* pData;  // after the header
    };

    explicit HwPlayer(const PlugIn& base) : PlugIn(base) {}
    static PlugInDescRunTime* GetPlugInDescRunTime();
    static uint32_t GetSize(const PlugInConfig1* config);
    static bool CreateInstance(void* memory, const Param* constructorParams);  // fails without a hardware layer
    void ReleaseEvent() override;
    // 0 play (header, expel mode, out handle), 1 stop, 2 request over (handle, out over).
    void EventEvent(uint32_t eventIndex, Param* params) override;
    uint32_t GetPpuTicksEvent() const override { return mTimerHandle.mCpuTicks; }
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    // AX took one of the voices away (interrupts disabled, on whichever thread acquired).
    static void WiiDropVoiceCallback(void* vpb);
    // The AX priority for an engine voice's priority: 31 from 100 up, else p × 30 / 100 rounded, at least 1.
    static uint32_t AxPriority(float voicePriority);
    // The 16.16 source ratio of a sample rate at a pitch against the engine's rate.
    static uint32_t SrcRatio(float pitch, float sampleRate, float engineRate);

    TimerHandle mTimerHandle;
    Request* mpRequest = nullptr;  // ring of mMaxRequests in the plug-in's memory
    _AXVPB* mpHwVoices[kMaxHwVoices] = {};  // cleared by the drop callback with interrupts disabled
    int32_t mHwId[kMaxHwVoices] = {-1, -1, -1, -1, -1, -1};
    uint8_t mMaxChannels = 0;
    uint8_t mNextFreeRequest = 0;
    uint8_t mCurrentRequest = 0;
    uint8_t mMaxRequests = 1;
    uint8_t mPauseState = 1;  // 1 running, 0 paused
    uint8_t mTimerAdded = 0;
    float mRequestHandle = 0.0f;  // last issued (events, system lock)
    float mLastRequestHandleProcessed = 0.0f;
    float mLastRequestHandleSuccessfullyProcessed = 0.0f;
    float mCurrentRequestHandle = 0.0f;
    float mCurrentRequestSampleRate = 0.0f;
    // The values last sent to the hardware.
    float mCurrentRequestPitch = 1.0f, mCurrentRequestGain = 1.0f, mCurrentRequestDry = 1.0f;
    float mCurrentRequestWetMono[8] = {};
    uint32_t mCurrentRequestSamplesPlayed = 0;
    uint32_t mCurrentRequestNumSamples = 0;

private:
    static void ZtacTimerClient(void* context, float period);
    static uint32_t PlayHandler(Command* record);
    static uint32_t StopHandler(Command* record);
    bool SetupRequest(Request& r);
    void StartRequest(Request& r);
    void Pause(const Request& r);
    void SendChanges(const Request& r, float outputRate);
    void RemoveRequest(Request& r);
    void HwVoicesCleanup();
    void TakeAttributesAsSent();
};

}  // namespace zt::audio::core
