#pragma once
// Our encoder of the console's 4-bit ADPCM, for fixtures: 8-byte frames of a header byte
// (predictor index in the high nibble, scale shift in the low one) and 14 samples, high nibble
// first; eight predictor pairs in 1/2048 units; each sample is
//   clamp((nibble << shift << 11) + c1 * y[-1] + c2 * y[-2] + 1024) >> 11).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvalo::tools::adpcm {

inline constexpr uint32_t kSamplesPerFrame = 14;
inline constexpr uint32_t kBytesPerFrame = 8;
inline constexpr uint32_t kNibblesPerFrame = 16;

struct Encoded {
    std::array<std::array<int16_t, 2>, 8> coefs{};
    std::vector<uint8_t> data;   // whole frames
    uint32_t sampleCount = 0;
    uint8_t initialPredScale = 0;  // the first frame's header
    // The decoder state at the loop start sample, when one was asked for.
    uint8_t loopPredScale = 0;
    int16_t loopYn1 = 0;
    int16_t loopYn2 = 0;
};

// Nibble offset of sample `index` from the data start (headers skipped).
constexpr uint32_t NibbleOfSample(uint32_t index) {
    return index / kSamplesPerFrame * kNibblesPerFrame + 2 + index % kSamplesPerFrame;
}

// Encodes 16-bit samples. The predictors are fitted to the signal (its best second-order
// predictor among a fixed set); each frame takes the predictor and shift with the least error.
// `loopStart` (a sample index, or -1) fills the loop context.
Encoded Encode(std::span<const int16_t> pcm, int32_t loopStart = -1);

// Decodes what Encode made, as the DSP does, for checking.
std::vector<int16_t> Decode(const Encoded& encoded);

}  // namespace corvalo::tools::adpcm
