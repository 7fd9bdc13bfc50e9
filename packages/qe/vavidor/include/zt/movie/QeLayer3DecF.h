#pragma once
// The movies' "QEL3" layer-3 front end for one channel pair: granule records of a lead byte, one
// in-house granule, and an optional PCM block (0xEE, signed 16-bit big-endian V and K, then K
// samples a channel interleaved) that replaces samples 576 - V to 576 - V + K - 1 of the granule
// just decoded. It runs the engine's layer-3 core with the exact 4/3 table and the movie rows
// for the MPEG-2.5 rates, and drops the filter banks' 1105 start-up samples after a reset.

#include <cstdint>

#include "TwMalloc/ICoreAllocator.h"
#include "zt/audio/core/decoders/mpegcommon/Layer3Core.h"

namespace zt::movie::Snd {

inline constexpr int32_t MPEG_AUDIO_LAYER_LATENCY[4] = {0, 481, 481, 1105};
inline constexpr uint8_t kQeLayer3PcmMarker = 0xEE;

zt::audio::core::layer3::CoreOptions MovieLayer3Options();

class CQeLayer3DecF {
public:
    CQeLayer3DecF();
    ~CQeLayer3DecF();
    CQeLayer3DecF(const CQeLayer3DecF&) = delete;
    CQeLayer3DecF& operator=(const CQeLayer3DecF&) = delete;

    // The decoded frame (two planes of 576 floats) from `allocator`; `outChannels` (1 or 2) is how
    // many planes Decode writes. False when the allocation fails: the decoder then delivers nothing.
    bool Init(Qe::Allocator::ICoreAllocator* allocator, int32_t outChannels);
    void Release();

    // -1 while samples of the previous feed remain, -2 below 10 bytes, else 0. maxSamples < 0: no limit.
    int32_t Feed(const void* data, int32_t size, int32_t maxSamples);
    void Reset();
    // Up to n samples into each of the output planes; the count delivered. A granule that does not
    // decode, or a PCM block that runs past the data or has a negative K, ends the feed.
    int32_t Decode(float** channels, int32_t n);

    zt::audio::core::layer3::CMpegLayer3Base mDecoder;
    const uint8_t* mInputData = nullptr;
    int32_t mInputSize = 0;
    int32_t mMaxSamples = 0;
    int32_t mDecodedCount = 0;
    int32_t mDecodedStart = 0;
    int32_t mLatency = 0;
    uint8_t mReset = 1;

private:
    void EndFeed();

    Qe::Allocator::ICoreAllocator* mAllocator = nullptr;
    float* mpDecodedFrame = nullptr;  // plane c at c x 576
    int32_t mOutChannels = 0;
    int32_t mFrameChannels = 1;
};

}  // namespace zt::movie::Snd
