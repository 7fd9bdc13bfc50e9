#pragma once
// Our writer of the console's texture container, the reverse of platform/tpl's reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalo::tools::tpl {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA, row by row
};

struct ImageOptions {
    uint32_t format = 0;         // GXTexFmt or GXCITexFmt (C4, C8)
    uint32_t paletteFormat = 2;  // GXTlutFmt for colour-indexed images
    uint32_t wrapS = 0, wrapT = 0;
    uint32_t minFilter = 1, magFilter = 1;
};

// A format's name ("I4", "I8", "IA4", "IA8", "RGB565", "RGB5A3", "RGBA8", "CMPR", "C4", "C8").
std::optional<uint32_t> ParseFormat(std::string_view name);

// Builds a file of the given images. An image is at most kTPLMaxSide on either side, and a
// colour-indexed one needs at most 16 (C4) or 256 (C8) distinct colours; otherwise, or for an
// empty image, `error` says why and the result is empty.
std::vector<uint8_t> WriteTpl(const std::vector<Image>& images, const std::vector<ImageOptions>& options,
                              std::string& error);

// PNG files as RGBA images (libpng); false and a reason on failure. A PNG wider or taller than
// `maxSide` is refused from its header, before its pixels are decoded.
bool ReadPng(const std::string& path, Image& image, std::string& error, uint32_t maxSide = UINT32_MAX);
bool WritePng(const std::string& path, const Image& image, std::string& error);

// `corvalo-tool tpl make IN.png OUT.tpl --format FMT` and `corvalo-tool tpl show IN.tpl OUT.png [--image N]`.
int RunTpl(int argc, const char* const* argv);

}  // namespace corvalo::tools::tpl
