#pragma once
// The packet player (PPl0): the input plug-in through which a producer outside the engine plays
// PCM it decodes itself. The producer starts it with a sample format (0: 16-bit little-endian,
// 1: host floats), a rate and a channel count, submits packets one by one and asks which ones
// the player is done with so it can reuse their memory.

#include <cstdint>

#include "zt/audio/core/PlugIn.h"
#include "zt/audio/core/Timer.h"

namespace zt::audio::core {

class Decoder;

// Owned by the producer; the player links it into its queue while it holds it.
struct Packet {
    uint32_t mNumSamples = 0;  // per channel
    void* mUserContext = nullptr;
    const void* mpData = nullptr;
    Packet* mNext = nullptr;
};

struct PacketQueue {
    Packet* pQueueHead = nullptr;
    Packet* pQueueTail = nullptr;
    void Enqueue(Packet* packet);
    Packet* Dequeue();  // null when empty
    bool Contains(const Packet* packet) const;
};

class PacketPlayer : public PlugIn {
public:
    static constexpr int32_t kFeedSlots = 20;
    static constexpr int32_t kDeclickSamples = 16;
    static constexpr uint8_t kStateIdle = 0, kStateStarting = 1, kStatePlaying = 2, kStateStopped = 4;

    struct PlayRequestInfo {
        Decoder* pDecoder;
        float sampleRate;
        uint16_t decoderInstanceSize;
        uint8_t state;
        uint8_t numChannels;
        uint8_t sampleFormat;
    };
    struct PlayFeedDesc {
        Packet* pPacket;
        int32_t packetSamplesPlayed;
        uint8_t decoderRequestHandle;
        uint8_t feedState;  // 0 free, 1 fed, 2 fully decoded
    };
    struct RequestExternal {
        int32_t numSamplesFed;
        uint8_t codec;
        uint8_t feedSlotLatest;
    };

    explicit PacketPlayer(const PlugIn& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static bool CreateInstance(void* memory, const Param* constructorParams);
    void ReleaseEvent() override;
    // 0 play (format, rate, channels), 1 stop, 2 submit (packet), 3 packet done (packet; out done).
    void EventEvent(uint32_t eventIndex, Param* params) override;
    uint32_t GetPpuTicksEvent() const override { return mTimerHandle.mCpuTicks; }
    static int32_t PreProcess(PlugIn* plugIn, Mixer* mixer, bool discontinuity, int32_t numSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity);
    bool IsPlaying() const { return mPlayRequestInfo.state == kStateStarting || mPlayRequestInfo.state == kStatePlaying; }

    TimerHandle mTimerHandle;
    RequestExternal* mpRequestExternal = nullptr;
    PlayFeedDesc mFeedDesc[kFeedSlots] = {};
    Decoder* mpLoadedDecoder = nullptr;
    PacketQueue mSubmittedPackets;
    PlayRequestInfo mPlayRequestInfo{};
    int32_t mCurrentSamplesPlayed = 0;
    float mPreviousSampleRate = 0.0f;
    uint16_t mSamplesRequested = 0;
    uint16_t mDeclickOffset = 0;  // one float per output channel, in the plug-in's memory
    uint8_t mMaxChannels = 0;
    uint8_t mDcOffsetsGathered = 0;
    uint8_t mNumDeclickSamples = 0;
    uint8_t mNextFeedSlotToFill = 0;
    uint8_t mNextFeedSlotToFree = 0;
    uint8_t mTimerAdded = 0;
    uint8_t mPreviousChannels = 0;

private:
    float* Declick() { return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(this) + mDeclickOffset); }
    static void ZtacTimerClient(void* context, float period);
    static uint32_t PlayHandler(Command* record);
    static uint32_t StopHandler(Command* record);
    static uint32_t SubmitHandler(Command* record);
    bool SubmitNextPacket(bool reset);
    bool StartPlaying();
    void FeedCleanup();
    PlayFeedDesc* GetFeedSlot();
    void ReleaseDecoder();
};

}  // namespace zt::audio::core
