#pragma once
// Our XAS ADPCM encoder: every 32-sample block gets the predictor pair and shift that decode
// closest to the input (least squared error), searched over all 4 × 13 choices while running the
// decoder's own single-precision recursion, so the encoder's history is what a player will hear.

#include <cstdint>
#include <vector>

namespace corvalo::tools::audio {

inline constexpr uint32_t kXasBlockSamples = 32;
inline constexpr uint32_t kXas1RowSamples = 128;

// One block in its plain order: x0 x1 y0 y1, then 15 residual bytes (19 bytes). `samples` holds
// 32 values of full scale 1.0, `stride` apart; missing ones past `count` are taken as 0.
std::vector<uint8_t> EncodeXasBlock(const float* samples, uint32_t count, uint32_t stride);

// Interleaved input of `channels` channels. "Xas0": one 19 × n byte block per 32 frames, channels
// interleaved within it. "Xas1": per 128 frames, one 76-byte block for each channel in turn. The
// last block is padded with silence.
std::vector<uint8_t> EncodeXas0(const std::vector<float>& interleaved, uint32_t channels);
std::vector<uint8_t> EncodeXas1(const std::vector<float>& interleaved, uint32_t channels);

}  // namespace corvalo::tools::audio
