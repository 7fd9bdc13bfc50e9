#pragma once
// The processor's texel formats: tiled blocks of big-endian texels. Decoding turns them into
// RGBA8 pixels (red first, row by row); encoding does the reverse, for copies and our writers.

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::gx {

struct TexelLayout {
    uint8_t blockWidth, blockHeight;
    uint8_t bitsPerTexel;
};

// False for a format that is not a texel format.
bool GetTexelLayout(uint32_t format, TexelLayout* layout);
// Bytes of one level of a width x height image (whole blocks); 0 for an unknown format.
uint32_t TextureSize(uint32_t format, uint32_t width, uint32_t height);
bool IsColorIndexed(uint32_t format);

// Decodes one level. `palette` holds the entries of a colour-indexed format (big-endian u16 in
// `paletteFormat`); an index beyond them reads as transparent black. Returns false when `data` is
// shorter than the level or the format is unknown.
bool DecodeTexture(uint32_t format, std::span<const uint8_t> data, uint32_t width, uint32_t height,
                   std::span<const uint8_t> palette, uint32_t paletteFormat, std::span<uint32_t> rgbaOut);

// Encodes one level of a direct-colour format (not the colour-indexed ones). Returns false when
// `out` is too small or the format cannot be encoded.
bool EncodeTexture(uint32_t format, std::span<const uint32_t> rgba, uint32_t width, uint32_t height,
                   std::span<uint8_t> out);
// The same from the rectangle of a larger image whose rows lie `stride` pixels apart.
bool EncodeTextureRows(uint32_t format, const uint32_t* rgba, size_t stride, uint32_t width, uint32_t height,
                       std::span<uint8_t> out);

// Pixels are packed as 0xRRGGBBAA.
constexpr uint32_t PackRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 24 | g << 16 | b << 8 | a; }

}  // namespace platform::gx
