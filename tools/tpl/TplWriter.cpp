#include "tools/tpl/TplWriter.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/gx/GX.h"
#include "platform/gx/Texels.h"
#include "platform/tpl/TPL.h"

namespace corvalo::tools::tpl {

namespace {

constexpr std::array<std::pair<std::string_view, uint32_t>, 10> kFormats{{
    {"I4", GX_TF_I4}, {"I8", GX_TF_I8}, {"IA4", GX_TF_IA4}, {"IA8", GX_TF_IA8}, {"RGB565", GX_TF_RGB565},
    {"RGB5A3", GX_TF_RGB5A3}, {"RGBA8", GX_TF_RGBA8}, {"CMPR", GX_TF_CMPR}, {"C4", GX_TF_C4}, {"C8", GX_TF_C8},
}};

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (24 - 8 * i));
}

size_t Align32(size_t v) { return (v + 31) & ~size_t(31); }

uint32_t PaletteEntry(uint32_t p, uint32_t format) {
    uint32_t r = p >> 24, g = (p >> 16) & 255, b = (p >> 8) & 255, a = p & 255;
    if (format == GX_TL_IA8) return a << 8 | ((r * 77 + g * 150 + b * 29 + 128) >> 8);
    if (format == GX_TL_RGB565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (a >= 0xE0) return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    return (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
}

std::string SideLimitText(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + " pixels; a texture is at most " +
           std::to_string(kTPLMaxSide) + "x" + std::to_string(kTPLMaxSide);
}

// Texel bytes and, for colour-indexed formats, the palette's entries.
bool EncodeImage(const Image& image, const ImageOptions& o, std::vector<uint8_t>& texels,
                 std::vector<uint16_t>& palette, std::string& error) {
    if (image.width > kTPLMaxSide || image.height > kTPLMaxSide) {
        error = SideLimitText(image.width, image.height);
        return false;
    }
    uint32_t size = platform::gx::TextureSize(o.format, image.width, image.height);
    if (size == 0 || image.rgba.size() != size_t(image.width) * image.height) {
        error = "the image is empty or its format unknown";
        return false;
    }
    texels.assign(size, 0);
    if (!platform::gx::IsColorIndexed(o.format))
        return platform::gx::EncodeTexture(o.format, image.rgba, image.width, image.height, texels) ||
               (error = "the format cannot be encoded", false);
    uint32_t limit = o.format == GX_TF_C4 ? 16 : 256;
    std::map<uint32_t, uint32_t> index;
    std::vector<uint32_t> indices(image.rgba.size());
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        uint32_t entry = PaletteEntry(image.rgba[i], o.paletteFormat);
        auto [it, added] = index.emplace(entry, uint32_t(palette.size()));
        if (added) {
            if (palette.size() == limit) {
                error = "more distinct colours than the colour-indexed format holds";
                return false;
            }
            palette.push_back(uint16_t(entry));
        }
        indices[i] = it->second;
    }
    platform::gx::TexelLayout l;
    platform::gx::GetTexelLayout(o.format, &l);
    uint32_t n = 0;
    for (uint32_t by = 0; by < image.height; by += l.blockHeight)
        for (uint32_t bx = 0; bx < image.width; bx += l.blockWidth)
            for (uint32_t y = by; y < by + l.blockHeight; ++y)
                for (uint32_t x = bx; x < bx + l.blockWidth; ++x, ++n) {
                    uint32_t v = x < image.width && y < image.height ? indices[size_t(y) * image.width + x] : 0;
                    if (o.format == GX_TF_C8) texels[n] = uint8_t(v);
                    else texels[n / 2] = uint8_t(texels[n / 2] | v << (n & 1 ? 0 : 4));
                }
    return true;
}

}  // namespace

std::optional<uint32_t> ParseFormat(std::string_view name) {
    for (const auto& [n, f] : kFormats)
        if (n == name) return f;
    return std::nullopt;
}

std::vector<uint8_t> WriteTpl(const std::vector<Image>& images, const std::vector<ImageOptions>& options,
                              std::string& error) {
    if (images.empty() || images.size() != options.size()) {
        error = "no images";
        return {};
    }
    size_t count = images.size();
    // Header, table, then per image its header (and palette header), then the data blocks.
    size_t at = sizeof(TPLPalette) + count * sizeof(TPLImageTableEntry);
    std::vector<size_t> headerAt(count), clutAt(count, 0);
    for (size_t i = 0; i < count; ++i) {
        headerAt[i] = at;
        at += sizeof(TPLHeader);
        if (platform::gx::IsColorIndexed(options[i].format)) clutAt[i] = at, at += sizeof(TPLClutHeader);
    }
    std::vector<uint8_t> out(at, 0);
    Put32(out, 0, kTPLMagic);
    Put32(out, 4, uint32_t(count));
    Put32(out, 8, sizeof(TPLPalette));
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> texels;
        std::vector<uint16_t> palette;
        if (!EncodeImage(images[i], options[i], texels, palette, error)) return {};
        const ImageOptions& o = options[i];
        size_t entry = sizeof(TPLPalette) + i * sizeof(TPLImageTableEntry);
        Put32(out, entry, uint32_t(headerAt[i]));
        Put32(out, entry + 4, uint32_t(clutAt[i]));
        size_t dataAt = Align32(out.size());
        out.resize(dataAt + texels.size(), 0);
        std::memcpy(out.data() + dataAt, texels.data(), texels.size());
        size_t h = headerAt[i];
        Put16(out, h, images[i].height);
        Put16(out, h + 2, images[i].width);
        Put32(out, h + 4, o.format);
        Put32(out, h + 8, uint32_t(dataAt));
        Put32(out, h + 12, o.wrapS);
        Put32(out, h + 16, o.wrapT);
        Put32(out, h + 20, o.minFilter);
        Put32(out, h + 24, o.magFilter);
        if (clutAt[i]) {
            size_t paletteAt = Align32(out.size());
            out.resize(paletteAt + palette.size() * 2, 0);
            for (size_t e = 0; e < palette.size(); ++e) Put16(out, paletteAt + e * 2, palette[e]);
            Put16(out, clutAt[i], uint32_t(palette.size()));
            Put32(out, clutAt[i] + 4, o.paletteFormat);
            Put32(out, clutAt[i] + 8, uint32_t(paletteAt));
        }
    }
    out.resize(Align32(out.size()), 0);
    return out;
}

bool ReadPng(const std::string& path, Image& image, std::string& error, uint32_t maxSide) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    // The header alone gives the size: refuse before the pixels are allocated.
    if (png.width > maxSide || png.height > maxSide) {
        error = path + ": " + SideLimitText(png.width, png.height);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(size_t(png.width) * png.height);
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = platform::gx::PackRgba(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]);
    return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    std::vector<uint8_t> bytes(image.rgba.size() * 4);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        uint32_t p = image.rgba[i];
        bytes[i * 4] = uint8_t(p >> 24), bytes[i * 4 + 1] = uint8_t(p >> 16);
        bytes[i * 4 + 2] = uint8_t(p >> 8), bytes[i * 4 + 3] = uint8_t(p);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

}  // namespace corvalo::tools::tpl
