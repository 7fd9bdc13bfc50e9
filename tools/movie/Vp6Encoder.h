#pragma once
// Our encoder of VP6 key frames (the coding in vp6/Vp6Format.h), the pictures the fixtures and
// the demo movie are made of, and the colour conversion both ways.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tpl/TplWriter.h"

namespace corvalo::tools::movie {

// Planes top-down; chroma (width + 1) / 2 by (height + 1) / 2.
struct YuvPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
    uint32_t ChromaWidth() const { return (width + 1) / 2; }
    uint32_t ChromaHeight() const { return (height + 1) / 2; }
};

// BT.601 studio range; chroma is the mean of each 2x2 square.
YuvPicture RgbToYuv(const tpl::Image& image);
tpl::Image YuvToRgb(const YuvPicture& picture);

// Eight vertical bars (white, yellow, cyan, green, magenta, red, blue, black) moved right by
// `shift` pixels; a diagonal grey gradient with a colour ramp, moved by `phase`.
tpl::Image ColourBars(uint32_t width, uint32_t height, uint32_t shift = 0);
tpl::Image Gradient(uint32_t width, uint32_t height, uint32_t phase = 0);
// Frame n of the written movies: the pattern ("bars" or "gradient") moved by 4n pixels.
tpl::Image MoviePicture(const std::string& pattern, uint32_t width, uint32_t height, uint32_t frame);

inline constexpr uint32_t kDefaultQuantiser = 4;
// A key frame; empty for an empty picture, a side above vp6::kMaxSide or a quantiser above 63.
std::vector<uint8_t> EncodeVp6KeyFrame(const YuvPicture& picture, uint32_t quantiser = kDefaultQuantiser);

// Peak signal-to-noise ratio of two byte planes in dB (infinite when equal).
double Psnr(const uint8_t* a, const uint8_t* b, size_t count);

}  // namespace corvalo::tools::movie
