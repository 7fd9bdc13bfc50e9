#pragma once
// Layer-3 fixtures from our own writer, and running a decoder over whole requests.

#include <cmath>
#include <random>
#include <vector>

#include "AudioTestSupport.h"
#include "tools/layer3/Layer3Writer.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"

namespace zt::audio::core::test {

namespace l3w = corvalo::tools::layer3;

// A granule of random quantised lines (magnitudes up to `maxMagnitude` below line `width`),
// MPEG-1 at 44100 Hz unless `format` says otherwise.
inline l3w::Granule RandomGranule(uint32_t seed, int32_t channels, int32_t index = 0, int32_t maxMagnitude = 20,
                                  int32_t width = 300, layer3::GranuleFormat format = {}) {
    std::mt19937 rng(seed);
    format.channels = uint8_t(channels);
    if (channels == 1) format.mode = 3;
    else if (format.mode == 3) format.mode = 0;
    layer3::ChannelSideInfo side[2];
    l3w::QuantisedChannel q[2];
    for (int32_t c = 0; c < channels; ++c) {
        side[c].globalGain = 170;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t m = int32_t(rng() % uint32_t(2 * maxMagnitude + 1)) - maxMagnitude;
            q[c].lines[i] = (rng() % 3 == 0) ? m : m / 4;
        }
        for (int32_t b = 0; b < 21; ++b) q[c].longScale[b] = uint8_t(rng() % 4);
    }
    l3w::Granule g;
    EXPECT_TRUE(l3w::CodeGranule(format, index, side, q, &g));
    return g;
}

// Granules decoded one after another by one core, planar, at full scale 1.0; false (with a test
// failure) when one does not decode.
inline std::vector<std::vector<float>> DecodeGranules(layer3::CMpegLayer3Base& core,
                                                      const std::vector<l3w::Granule>& granules, int32_t channels) {
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    for (const auto& g : granules) {
        const auto bytes = l3w::WriteQeGranule(g);
        float a[576], b[576];
        float* planes[2] = {a, b};
        layer3::GranuleFormat f;
        uint32_t size = 0;
        EXPECT_TRUE(core.DecodeQeGranule(bytes.data(), uint32_t(bytes.size()), planes, &f, &size));
        for (int32_t c = 0; c < channels; ++c)
            for (float v : (c ? b : a)) out[size_t(c)].push_back(v / 32768.0f);
    }
    return out;
}

// Every sample a decoder delivers for the requests fed so far, planar, `chunk` at a time.
inline std::vector<std::vector<float>> DecodeAll(Decoder* d, uint32_t channels, int32_t chunk = 256) {
    std::vector<float> storage(size_t(channels) * 2048);
    SampleBuffer buffer{nullptr, storage.data(), nullptr, 0, 2048, uint8_t(channels)};
    std::vector<std::vector<float>> out(channels);
    for (;;) {
        const int32_t n = d->Decode(&buffer, chunk);
        if (n <= 0) break;
        for (uint32_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), buffer.Channel(c), buffer.Channel(c) + n);
    }
    return out;
}

// SNR in dB of `got` against `want` over [from, from + n).
inline double Snr(const std::vector<float>& got, size_t gotFrom, const std::vector<float>& want, size_t wantFrom,
                  size_t n) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = want[wantFrom + i], e = got[gotFrom + i] - w;
        signal += w * w;
        noise += e * e;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

}  // namespace zt::audio::core::test
