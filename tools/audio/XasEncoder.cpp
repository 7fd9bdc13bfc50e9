#include "tools/audio/XasEncoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <limits>

namespace corvalo::tools::audio {

namespace {

constexpr float kPairs[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};
constexpr uint32_t kShifts = 13;

// A start sample as the header holds it: 12 significant bits of a 16-bit value.
int32_t QuantizeStart(float x) {
    const float scaled = std::nearbyint(std::clamp(x, -1.0f, 1.0f) * 2048.0f);
    return std::clamp(int32_t(scaled), -2048, 2047) * 16;
}

struct Trial {
    double error = 0;
    std::array<int8_t, 30> nibbles{};
};

Trial Try(const std::array<float, 32>& x, float y2, float y1, uint32_t filter, uint32_t shift) {
    Trial t;
    const float c0 = kPairs[filter][0], c1 = kPairs[filter][1];
    const float step = std::ldexp(1.0f, int(12 - shift)) / 32768.0f;
    for (uint32_t k = 2; k < 32; ++k) {
        const float prediction = std::fma(c0, y1, c1 * y2);
        const int32_t nibble = std::clamp(int32_t(std::nearbyint((x[k] - prediction) / step)), -8, 7);
        // The decoder's own arithmetic, so the history stays what will be heard.
        const float v = std::fma(c0, y1, std::fma(c1, y2, float(nibble) * step));
        t.error += double(x[k] - v) * double(x[k] - v);
        t.nibbles[k - 2] = int8_t(nibble);
        y2 = y1;
        y1 = v;
    }
    return t;
}

void AppendBlocks(std::vector<uint8_t>& out, const std::vector<float>& interleaved, uint32_t channels,
                  uint32_t frame, uint32_t channel, uint32_t frames) {
    const uint32_t total = uint32_t(interleaved.size() / channels);
    const uint32_t count = frame < total ? std::min(frames, total - frame) : 0;
    const std::vector<uint8_t> block =
        EncodeXasBlock(count ? interleaved.data() + size_t(frame) * channels + channel : nullptr, count, channels);
    out.insert(out.end(), block.begin(), block.end());
}

}  // namespace

std::vector<uint8_t> EncodeXasBlock(const float* samples, uint32_t count, uint32_t stride) {
    std::array<float, 32> x{};
    for (uint32_t k = 0; k < std::min<uint32_t>(count, 32); ++k) x[k] = samples[size_t(k) * stride];
    const int32_t s0 = QuantizeStart(x[0]), s1 = QuantizeStart(x[1]);
    const float y2 = float(s0) / 32768.0f, y1 = float(s1) / 32768.0f;

    uint32_t bestFilter = 0, bestShift = 0;
    Trial best;
    best.error = std::numeric_limits<double>::infinity();
    for (uint32_t filter = 0; filter < 4; ++filter)
        for (uint32_t shift = 0; shift < kShifts; ++shift) {
            Trial t = Try(x, y2, y1, filter, shift);
            if (t.error < best.error) best = t, bestFilter = filter, bestShift = shift;
        }

    std::vector<uint8_t> out(19);
    out[0] = uint8_t((uint32_t(s0) & 0xF0) | bestFilter);
    out[1] = uint8_t(uint32_t(s0) >> 8);
    out[2] = uint8_t((uint32_t(s1) & 0xF0) | bestShift);
    out[3] = uint8_t(uint32_t(s1) >> 8);
    for (uint32_t r = 0; r < 15; ++r)
        out[4 + r] = uint8_t((uint32_t(best.nibbles[2 * r]) & 0xF) << 4 | (uint32_t(best.nibbles[2 * r + 1]) & 0xF));
    return out;
}

std::vector<uint8_t> EncodeXas0(const std::vector<float>& interleaved, uint32_t channels) {
    channels = std::max<uint32_t>(channels, 1);
    const uint32_t total = uint32_t(interleaved.size() / channels);
    std::vector<uint8_t> out;
    for (uint32_t frame = 0; frame < total; frame += kXasBlockSamples) {
        std::vector<uint8_t> plain;
        for (uint32_t c = 0; c < channels; ++c) AppendBlocks(plain, interleaved, channels, frame, c, kXasBlockSamples);
        // Headers x of every channel, then y of every channel, then residual rows across the channels.
        const size_t at = out.size();
        out.resize(at + 19 * size_t(channels));
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* b = plain.data() + 19 * size_t(c);
            out[at + 2 * c] = b[0];
            out[at + 2 * c + 1] = b[1];
            out[at + 2 * channels + 2 * c] = b[2];
            out[at + 2 * channels + 2 * c + 1] = b[3];
            for (uint32_t r = 0; r < 15; ++r) out[at + 4 * channels + r * channels + c] = b[4 + r];
        }
    }
    return out;
}

std::vector<uint8_t> EncodeXas1(const std::vector<float>& interleaved, uint32_t channels) {
    channels = std::max<uint32_t>(channels, 1);
    const uint32_t total = uint32_t(interleaved.size() / channels);
    std::vector<uint8_t> out;
    for (uint32_t frame = 0; frame < total; frame += kXas1RowSamples)
        for (uint32_t c = 0; c < channels; ++c) {
            const size_t at = out.size();
            out.resize(at + 76);
            for (uint32_t s = 0; s < 4; ++s) {
                std::vector<uint8_t> b;
                AppendBlocks(b, interleaved, channels, frame + s * kXasBlockSamples, c, kXasBlockSamples);
                std::copy(b.begin(), b.begin() + 4, out.begin() + std::ptrdiff_t(at + 4 * s));
                for (uint32_t r = 0; r < 15; ++r) out[at + 16 + 4 * r + s] = b[4 + r];
            }
        }
    return out;
}

}  // namespace corvalo::tools::audio
