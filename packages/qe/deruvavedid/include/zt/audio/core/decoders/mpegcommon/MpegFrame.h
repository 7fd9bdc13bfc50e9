#pragma once
// Standard MPEG audio frames: the four-byte header and the layer-3 side information that precedes
// a frame's main data. Shared by the "MP30" decoder and the tools that repack standard frames.

#include <cstdint>

#include "zt/audio/core/decoders/mpegcommon/Layer3Core.h"

namespace zt::audio::core::layer3 {

struct FrameHeader {
    GranuleFormat format;
    uint8_t layer = 3;
    uint8_t crc = 0;          // 1: a 16-bit check word follows the header
    uint8_t padding = 0;
    uint8_t bitRateIndex = 0;
    int32_t bitRate = 0;      // kbit/s
    int32_t sampleRate = 0;
    int32_t frameBytes = 0;   // the whole frame, header included
    int32_t frameSamples = 0; // per channel: 1152, or 576 for MPEG-2 and 2.5
    int32_t sideInfoBytes = 0;
    int32_t granules = 0;
};

// False for a word that is not a frame header this decoder takes: no sync, version bits 01, layer
// bits 00, free format or bit-rate index 15, rate index 3. Layers I and II parse (their length is
// known) but `layer` tells them apart.
bool ParseFrameHeader(uint32_t word, FrameHeader* out);

struct FrameSideInfo {
    uint16_t mainDataBegin = 0;
    uint8_t scfsi[2][4] = {};
    ChannelSideInfo granule[2][2];  // [granule][channel]
};

// The side information right after the header (and check word). False when it is refused.
bool ReadFrameSideInfo(BitReader& bits, const FrameHeader& header, FrameSideInfo* out);

}  // namespace zt::audio::core::layer3

namespace zt::audio::core::layer3 {

// Standard frames with the bit reservoir, one frame a call.
class FrameDecoder {
public:
    explicit FrameDecoder(CoreOptions options = {}) : mCore(options) {}
    void Reset();  // a new stream: reservoir and synthesis emptied (the overlap carries over)

    // Decodes the frame at `data` (at most `bytes` readable). The header must parse and the frame
    // must fit: otherwise false with *header untouched. True otherwise, with *header filled and
    // `frameSamples` per channel written to out[c] for each of the frame's channels; *decoded
    // false when the frame failed (the output is silence then): a Layer I or II frame, refused
    // side information, main data that was never received, or a read past the data.
    bool Decode(const uint8_t* data, int32_t bytes, float* const out[2], FrameHeader* header, bool* decoded);

    static constexpr int32_t kReservoirBytes = 2048;

private:
    CMpegLayer3Base mCore;
    uint8_t mReservoir[kReservoirBytes + 2048] = {};
    int32_t mReservoirBytes = 0;  // bytes of earlier frames' main data kept
};

}  // namespace zt::audio::core::layer3
