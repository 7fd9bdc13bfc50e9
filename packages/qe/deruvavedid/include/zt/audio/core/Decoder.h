#pragma once
// Decoders: the base every codec instance starts with. It owns the ring of requests through which
// a player feeds compressed data, and turns decoded blocks into exactly the samples asked for.

#include <cstdint>

#include "zt/audio/core/Lists.h"

namespace zt::audio::core {

class System;
class Decoder;
struct SampleBuffer;

struct DecoderDesc {
    uint32_t (*pGetSize)(uint32_t numChannels, uint32_t* alignment);
    bool (*pCreateInstanceEvent)(Decoder* decoder);  // false on failure
    void (*pReleaseEvent)(Decoder* decoder);         // may be null
    int32_t (*pDecodeEvent)(Decoder* decoder, SampleBuffer* out, int32_t numSamples);  // samples produced
    ListNode listNode;
    uint32_t guid;
    uint16_t maxBlockSize;  // samples per channel of the largest block; 0 = not block based
};

struct RequestDesc {
    const void* pSrc;
    const void* pSeekData;
    int32_t decoderSkip;  // decoded but not delivered, at the request's start
    int32_t numSamples;   // skip included; 0 = free slot
    int32_t numBytes;
    uint8_t feedType;     // 0 afresh (the codec resets), 1 continues the previous request
    uint8_t seekDataVersion;
    int32_t seekDataBytes;  // bytes the seek data holds; -1 when the feeder does not know
};

inline constexpr int32_t kFeedRefused = -1;

class Decoder {
public:
    Decoder() = default;
    Decoder(const Decoder&) = default;
    virtual void FeedEvent(uint8_t slot) { (void)slot; }
    virtual ~Decoder() = default;

    // The slot index used, or kFeedRefused when the next slot is busy or the request is not
    // sound (no samples, a negative skip, or a skip that leaves nothing to deliver).
    int32_t Feed(const void* src, int32_t numSamples, uint8_t feedType, int32_t decoderSkip, const void* seekData,
                 uint8_t seekDataVersion, int32_t numBytes, int32_t seekDataBytes = -1);
    int32_t Decode(SampleBuffer* out, int32_t numSamples);  // delivered; short when the requests ran out
    void Release();
    RequestDesc* GetCurrentRequestDesc();  // prepare cursor, advancing; null when free
    RequestDesc* GetDecodingRequestDesc();  // decode cursor; null when free
    RequestDesc* Requests() const;
    SampleBuffer* BlockBuffer() const;

    System* mpSystemUseGetSystemAccessor = nullptr;
    Decoder* mpDecoder = nullptr;
    void (*mpReleaseEvent)(Decoder*) = nullptr;
    float* mSampleBufferStorage = nullptr;
    int32_t (*mpDecodeEvent)(Decoder*, SampleBuffer*, int32_t) = nullptr;
    uint32_t mGuid = 0;
    int32_t mDecodeSlotSamplesDecoded = 0;
    uint32_t mInstanceSize = 0;
    uint32_t mRequestDescOffset = 0;
    uint32_t mSampleBufferOffset = 0;
    uint16_t mDecodedSamplesAvailable = 0;
    uint8_t mNumChannels = 0;
    uint8_t mFeedSlot = 0;
    uint8_t mPrepareSlot = 0;
    uint8_t mDecodeSlot = 0;
    uint8_t mMaxSlots = 0;
    uint8_t mIsBlockBased = 0;

private:
    void AdvanceDecodeState(int32_t n);
    void EndDecodeRequest();
};

class DecoderRegistry {
public:
    static DecoderRegistry* CreateInstance(System* system);
    void Release();

    DecoderDesc* RegisterDecoder(DecoderDesc* desc);  // an id already listed returns the listed one
    DecoderDesc* GetDecoderHandle(uint32_t guid) const;
    static Decoder* DecoderFactory(const DecoderDesc* desc, uint8_t numChannels, uint8_t maxRequests, System* system);
    void RegisterAllDecoders();

    ListQueue mDecoderDescList;
    System* mpSystem = nullptr;
};

}  // namespace zt::audio::core
