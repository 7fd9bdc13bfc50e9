#include "tools/adpcm/AdpcmEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalo::tools::adpcm {

namespace {

int16_t Clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

int16_t DecodeOne(int32_t nibble, uint8_t predScale, const std::array<std::array<int16_t, 2>, 8>& coefs,
                  int16_t yn1, int16_t yn2) {
    const auto& c = coefs[(predScale >> 4) & 7];
    int32_t value = ((nibble * (1 << (predScale & 15))) << 11) + c[0] * yn1 + c[1] * yn2;
    return Clamp16((value + 1024) >> 11);
}

// The best second-order predictor of the whole signal (least squares), in 1/2048 units.
std::array<int16_t, 2> FitPredictor(std::span<const int16_t> pcm) {
    double r11 = 0, r12 = 0, r22 = 0, r01 = 0, r02 = 0;
    for (size_t i = 2; i < pcm.size(); ++i) {
        double x0 = pcm[i], x1 = pcm[i - 1], x2 = pcm[i - 2];
        r11 += x1 * x1;
        r12 += x1 * x2;
        r22 += x2 * x2;
        r01 += x0 * x1;
        r02 += x0 * x2;
    }
    double det = r11 * r22 - r12 * r12;
    if (std::abs(det) < 1e-9) return {2048, 0};
    double a1 = (r01 * r22 - r02 * r12) / det;
    double a2 = (r02 * r11 - r01 * r12) / det;
    auto fixed = [](double a) { return int16_t(std::clamp(std::lround(a * 2048.0), -32768L, 32767L)); };
    return {fixed(a1), fixed(a2)};
}

}  // namespace

Encoded Encode(std::span<const int16_t> pcm, int32_t loopStart) {
    Encoded e;
    e.sampleCount = uint32_t(pcm.size());
    // A fitted predictor first, then the usual fixed ones: none, first order, and three second-order curves.
    e.coefs[0] = FitPredictor(pcm);
    const std::array<int16_t, 2> fixed[7] = {{0, 0}, {2048, 0}, {3840, -1792}, {3584, -1536}, {4096, -2048}, {1024, 1024}, {3072, -1024}};
    for (int i = 0; i < 7; ++i) e.coefs[size_t(i) + 1] = fixed[i];

    uint32_t frames = (e.sampleCount + kSamplesPerFrame - 1) / kSamplesPerFrame;
    e.data.assign(size_t(frames) * kBytesPerFrame, 0);
    int16_t yn1 = 0, yn2 = 0;
    for (uint32_t f = 0; f < frames; ++f) {
        int16_t frame[kSamplesPerFrame] = {};
        for (uint32_t i = 0; i < kSamplesPerFrame; ++i) {
            uint32_t s = f * kSamplesPerFrame + i;
            frame[i] = s < e.sampleCount ? pcm[s] : 0;
        }
        double bestError = std::numeric_limits<double>::max();
        uint8_t bestHeader = 0;
        uint8_t bestNibbles[kSamplesPerFrame] = {};
        int16_t bestY1 = 0, bestY2 = 0;
        for (uint8_t p = 0; p < 8; ++p) {
            for (uint8_t shift = 0; shift <= 12; ++shift) {
                uint8_t header = uint8_t(p << 4 | shift);
                int16_t y1 = yn1, y2 = yn2;
                double error = 0;
                uint8_t nibbles[kSamplesPerFrame];
                for (uint32_t i = 0; i < kSamplesPerFrame; ++i) {
                    const auto& c = e.coefs[p];
                    double predicted = (double(c[0]) * y1 + double(c[1]) * y2) / 2048.0;
                    double n = (double(frame[i]) - predicted) / double(1 << shift);
                    int32_t nibble = int32_t(std::clamp(std::lround(n), -8L, 7L));
                    int16_t y = DecodeOne(nibble, header, e.coefs, y1, y2);
                    error += (double(y) - frame[i]) * (double(y) - frame[i]);
                    nibbles[i] = uint8_t(nibble & 15);
                    y2 = y1;
                    y1 = y;
                }
                if (error < bestError) {
                    bestError = error;
                    bestHeader = header;
                    std::copy(nibbles, nibbles + kSamplesPerFrame, bestNibbles);
                    bestY1 = y1;
                    bestY2 = y2;
                }
            }
        }
        uint8_t* out = e.data.data() + size_t(f) * kBytesPerFrame;
        out[0] = bestHeader;
        for (uint32_t i = 0; i < kSamplesPerFrame; ++i) out[1 + i / 2] |= uint8_t(i % 2 ? bestNibbles[i] : bestNibbles[i] << 4);
        yn1 = bestY1;
        yn2 = bestY2;
    }
    if (!e.data.empty()) e.initialPredScale = e.data[0];
    if (loopStart >= 0 && uint32_t(loopStart) < e.sampleCount) {
        std::vector<int16_t> decoded = Decode(e);
        e.loopPredScale = e.data[size_t(uint32_t(loopStart) / kSamplesPerFrame) * kBytesPerFrame];
        e.loopYn1 = loopStart >= 1 ? decoded[size_t(loopStart) - 1] : 0;
        e.loopYn2 = loopStart >= 2 ? decoded[size_t(loopStart) - 2] : 0;
    }
    return e;
}

std::vector<int16_t> Decode(const Encoded& e) {
    std::vector<int16_t> out;
    out.reserve(e.sampleCount);
    int16_t yn1 = 0, yn2 = 0;
    for (uint32_t s = 0; s < e.sampleCount; ++s) {
        size_t frame = s / kSamplesPerFrame;
        uint32_t i = s % kSamplesPerFrame;
        if (frame * kBytesPerFrame + kBytesPerFrame > e.data.size()) break;
        const uint8_t* f = e.data.data() + frame * kBytesPerFrame;
        int32_t nibble = i % 2 ? (f[1 + i / 2] & 15) : (f[1 + i / 2] >> 4);
        if (nibble >= 8) nibble -= 16;
        int16_t y = DecodeOne(nibble, f[0], e.coefs, yn1, yn2);
        out.push_back(y);
        yn2 = yn1;
        yn1 = y;
    }
    return out;
}

}  // namespace corvalo::tools::adpcm
