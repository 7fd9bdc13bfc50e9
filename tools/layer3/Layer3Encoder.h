#pragma once
// Our own simple layer-3 encoder: the polyphase analysis filter bank, the 36-point MDCT with long
// blocks only (and the alias butterflies undone), no scale factors, and one global gain per
// granule chosen so the Huffman-coded lines fit the bit rate's share of the frame. Enough to make
// real streams of any length for fixtures and sample files; not a psychoacoustic encoder.

#include <cstdint>
#include <vector>

#include "tools/layer3/Layer3Writer.h"

namespace corvalo::tools::layer3 {

struct EncoderConfig {
    int32_t sampleRate = 44100;  // one of the nine layer-3 rates
    int32_t channels = 2;        // 1 or 2 (two: left and right coded apart)
    int32_t kbps = 128;          // sets the bit budget of each granule
};

class Layer3Encoder {
public:
    explicit Layer3Encoder(const EncoderConfig& config);
    bool Valid() const { return mValid; }

    // Granules for interleaved samples of full scale 1.0; the input is padded with silence to a
    // whole number of granules (of frames for MPEG-1, so granule 1 always follows granule 0).
    std::vector<Granule> EncodeGranules(const std::vector<float>& interleaved);
    // The same as standard frames without reservoir.
    std::vector<uint8_t> EncodeFrames(const std::vector<float>& interleaved);

    const GranuleFormat& Format() const { return mFormat; }

private:
    Granule EncodeGranule(const float* const in[2], int32_t index);

    EncoderConfig mConfig;
    GranuleFormat mFormat;
    bool mValid = false;
    uint32_t mGranuleBudget = 0;
    float mFifo[2][512] = {};
    float mPrevious[2][32][18] = {};
};

}  // namespace corvalo::tools::layer3
