#pragma once
// The layer-3 decoders. "QL30": counted packets of self-contained granules per channel pair, with
// optional PCM blocks overlaid on the output and a 1105-sample start-up latency. "QL31", "L32P",
// "L32S": one record per channel pair and granule group (a marker byte, or a block header with
// offset modes and PCM-only blocks), seekable through the request's seek data. "MP30": standard
// MPEG-1/2/2.5 Layer III frames with the bit reservoir. All decode with one core
// (`layer3::CMpegLayer3Base`) and scale its 16-bit-range output by 1/32768.

#include <cstdint>

#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/decoders/mpegcommon/Layer3Core.h"
#include "zt/audio/core/decoders/mpegcommon/MpegFrame.h"

namespace zt::audio::core {

// One channel pair of "QL30".
struct QeLayer3DecoderInstance {
    layer3::CMpegLayer3Base mDecoder;
    float mDecodedFrame[2][layer3::kGranuleSamples];
    float* mpRawIntData = nullptr;  // the pending PCM block's room (576 a channel, taken at the first feed)
    int32_t mDecodedCount = 0;
    int32_t mDecodedStart = 0;
    int32_t mLatency = layer3::kLatency;
    int32_t mRawSamples = 0;
    int32_t mRawOffset = 0;
    int32_t mRawSamplesConsumed = 0;
    int32_t mChannels = 2;
    uint8_t mReset = 1;
    uint8_t mRawPending = 0;
};

// The packet front end of "QL30".
struct HELPER_CQeLayer3DecF {
    const uint8_t* mInputData = nullptr;
    const uint8_t* mInputEnd = nullptr;  // reads stop at the request's bytes
    int32_t mMaxSamples = 0;
    int32_t mNumChannels = 0;
    float** mppResidueArrays = nullptr;
    int32_t mResidueArrayInstances = 0;
    QeLayer3DecoderInstance* pDecoderInstanceArray = nullptr;
    int32_t decoderInstanceCount = 0;
    void* mpArrays = nullptr;
    System* mpSystem = nullptr;

    static constexpr int32_t kSlotSamples = 1728;
    static constexpr int32_t kBlockSamples = 1152;

    int32_t Feed(const uint8_t* data, int32_t bytes, int32_t samples, int32_t channels);  // 0 or -1
    int32_t Decode(SampleBuffer* out, int32_t* samples);  // bytes consumed, or -1 (nothing written)
    void Reset();
    void Release();
    int32_t GetNumChannels() const { return mNumChannels; }

private:
    int32_t DecodeGranules(float* out0, float* out1, int32_t pair, int32_t count, int32_t* samples);
};

class QeLayer3Dec : public Decoder {  // "QL30"
public:
    explicit QeLayer3Dec(const Decoder& base) : Decoder(base) {}
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
    static void Reset(QeLayer3Dec* d);

    HELPER_CQeLayer3DecF mFrontEnd;
    const uint8_t* mpEncodedSample = nullptr;
    int32_t mRemainingSamples = 0;
};

// Versions 1 and 2: the header of one block.
enum BlockOffsetMode : int32_t {
    BLOCKOFFSETMODE_IGNORE = 0,
    BLOCKOFFSETMODE_PRESERVE = 1,
    BLOCKOFFSETMODE_MUTE = 2,
    BLOCKOFFSETMODE_MAX = 3,
};

struct QeLayer32Block {
    int32_t mBlockSize = 0;
    int32_t mGranuleOffset = 0;  // 0: no granule
    int32_t mGranuleSize = 0;
    int32_t mPcmDataOffset = 0;
    int32_t mPcmSamples = 0;
    int32_t mNumChannels = 1;
    int32_t mOffsetSamples = 0;
    int32_t mBlockOffsetMode = BLOCKOFFSETMODE_IGNORE;

    // False for a block shorter than its header or its parts, or with offset and PCM past 576.
    bool Read(const uint8_t* data, int32_t bytes, int32_t coreChannels);
    int32_t GetUsableSamples() const;
    static int32_t ReadBlockSize(const uint8_t* data) { return (data[0] << 8 | data[1]) & 0xFFF; }
};

class QeLayer3DecBase : public Decoder {
public:
    explicit QeLayer3DecBase(const Decoder& base) : Decoder(base) {}
    static bool CreateInstance(Decoder* decoder, int8_t version);
    static void Reset(QeLayer3DecBase* d);

    struct Core {
        layer3::CMpegLayer3Base core;
        int32_t channels;
    };
    Core* mppQeLayer3Core = nullptr;  // one per channel pair
    const uint8_t* mpEncodedSample = nullptr;
    const uint8_t* mpEncodedEnd = nullptr;
    int32_t mRemainingSamples = 0;
    int32_t mTotalChannels = 0;
    int32_t mNumQeLayer3CoreInstances = 0;
    int32_t mLatency = layer3::kLatency;
    int32_t mSkipSamples = 0;
    int8_t mVersion = 0;
    uint8_t mNewFeed = 0;
};

class QeLayer31Dec : public QeLayer3DecBase {  // "QL31", version 0
public:
    using QeLayer3DecBase::QeLayer3DecBase;
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
};
class QeLayer32PcmDec : public QeLayer3DecBase {  // "L32P", version 1
public:
    using QeLayer3DecBase::QeLayer3DecBase;
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
};
class QeLayer32SpikeDec : public QeLayer3DecBase {  // "L32S", version 2
public:
    using QeLayer3DecBase::QeLayer3DecBase;
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;
};

class Layer3Dec : public Decoder {  // "MP30"
public:
    explicit Layer3Dec(const Decoder& base) : Decoder(base) {}
    static DecoderDesc* GetDecoderDesc();
    static DecoderDesc sDecoderDesc;

    layer3::FrameDecoder mFrames;
    const uint8_t* mpEncodedSample = nullptr;
    const uint8_t* mpEncodedEnd = nullptr;
    int32_t mRemainingSamples = 0;
    int32_t mLastFrameBytes = 0;
};

}  // namespace zt::audio::core
