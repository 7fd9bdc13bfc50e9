#include "platform/gx/Texels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <emmintrin.h>

#include "platform/gx/GX.h"

namespace platform::gx {

namespace {

uint32_t R(uint32_t p) { return p >> 24; }
uint32_t G(uint32_t p) { return (p >> 16) & 255; }
uint32_t B(uint32_t p) { return (p >> 8) & 255; }
uint32_t A(uint32_t p) { return p & 255; }
uint32_t Gray(uint32_t p) { return (R(p) * 77 + G(p) * 150 + B(p) * 29 + 128) >> 8; }
uint32_t X5(uint32_t v) { return v << 3 | v >> 2; }
uint32_t X6(uint32_t v) { return v << 2 | v >> 4; }
uint32_t X4(uint32_t v) { return v << 4 | v; }
uint32_t X3(uint32_t v) { return v << 5 | v << 2 | v >> 1; }

uint32_t From565(uint32_t v) { return PackRgba(X5(v >> 11), X6((v >> 5) & 63), X5(v & 31), 255); }
uint32_t From5A3(uint32_t v) {
    if (v & 0x8000) return PackRgba(X5((v >> 10) & 31), X5((v >> 5) & 31), X5(v & 31), 255);
    return PackRgba(X4((v >> 8) & 15), X4((v >> 4) & 15), X4(v & 15), X3((v >> 12) & 7));
}
uint32_t FromIA8(uint32_t v) { return PackRgba(v & 255, v & 255, v & 255, v >> 8); }  // alpha byte first

uint32_t To565(uint32_t p) { return (R(p) >> 3) << 11 | (G(p) >> 2) << 5 | B(p) >> 3; }
uint32_t To5A3(uint32_t p) {
    if (A(p) >= 0xE0) return 0x8000 | (R(p) >> 3) << 10 | (G(p) >> 3) << 5 | B(p) >> 3;
    return (A(p) >> 5) << 12 | (R(p) >> 4) << 8 | (G(p) >> 4) << 4 | B(p) >> 4;
}

uint32_t PaletteEntry(std::span<const uint8_t> palette, uint32_t format, uint32_t index) {
    if (size_t(index) * 2 + 2 > palette.size()) return 0;
    uint32_t v = uint32_t(palette[index * 2]) << 8 | palette[index * 2 + 1];
    if (format == GX_TL_IA8) return FromIA8(v);
    if (format == GX_TL_RGB565) return From565(v);
    return From5A3(v);
}

// Visits every texel position in stream order: blocks left to right, top to bottom, then the
// texels of a block row by row. Positions past the image's edge are visited too (padding).
template <typename Fn>
void ForEachTexel(const TexelLayout& l, uint32_t width, uint32_t height, Fn fn) {
    uint32_t index = 0;
    for (uint32_t by = 0; by < height; by += l.blockHeight)
        for (uint32_t bx = 0; bx < width; bx += l.blockWidth)
            for (uint32_t y = 0; y < l.blockHeight; ++y)
                for (uint32_t x = 0; x < l.blockWidth; ++x) fn(bx + x, by + y, index++);
}

std::array<uint32_t, 4> CmprPalette(uint32_t c0, uint32_t c1) {
    std::array<uint32_t, 4> pal;
    pal[0] = From565(c0);
    pal[1] = From565(c1);
    auto mix = [](uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d) {
        return PackRgba((R(a) * wa + R(b) * wb) / d, (G(a) * wa + G(b) * wb) / d, (B(a) * wa + B(b) * wb) / d, 255);
    };
    if (c0 > c1) {
        pal[2] = mix(pal[0], pal[1], 2, 1, 3);
        pal[3] = mix(pal[0], pal[1], 1, 2, 3);
    } else {
        pal[2] = mix(pal[0], pal[1], 1, 1, 2);
        pal[3] = 0;  // transparent black
    }
    return pal;
}

void DecodeCmpr(std::span<const uint8_t> data, uint32_t width, uint32_t height, std::span<uint32_t> out) {
    size_t at = 0;
    for (uint32_t by = 0; by < height; by += 8)
        for (uint32_t bx = 0; bx < width; bx += 8)
            for (uint32_t sub = 0; sub < 4; ++sub, at += 8) {
                const uint8_t* s = data.data() + at;
                uint32_t c0 = uint32_t(s[0]) << 8 | s[1], c1 = uint32_t(s[2]) << 8 | s[3];
                std::array<uint32_t, 4> pal = CmprPalette(c0, c1);
                uint32_t ox = bx + (sub & 1) * 4, oy = by + (sub >> 1) * 4;
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t sel = (s[4 + y] >> (6 - 2 * x)) & 3;
                        if (ox + x < width && oy + y < height) out[(oy + y) * width + ox + x] = pal[sel];
                    }
            }
}

void EncodeCmpr(const uint32_t* rgba, size_t stride, uint32_t width, uint32_t height, std::span<uint8_t> out) {
    size_t at = 0;
    for (uint32_t by = 0; by < height; by += 8)
        for (uint32_t bx = 0; bx < width; bx += 8)
            for (uint32_t sub = 0; sub < 4; ++sub, at += 8) {
                uint32_t ox = bx + (sub & 1) * 4, oy = by + (sub >> 1) * 4;
                std::array<uint32_t, 16> px;
                bool transparent = false;
                uint32_t lo = 0xFFFF, hi = 0;
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t x = std::min(ox + i % 4, width - 1), y = std::min(oy + i / 4, height - 1);
                    px[i] = rgba[y * stride + x];
                    if (A(px[i]) < 128) transparent = true;
                    else lo = std::min(lo, To565(px[i])), hi = std::max(hi, To565(px[i]));
                }
                if (hi < lo) lo = hi = 0;
                // Opaque blocks need c0 > c1 for the four-colour mode; transparent ones the reverse.
                uint32_t c0 = transparent ? lo : hi, c1 = transparent ? hi : lo;
                if (!transparent && c0 == c1) {
                    if (c1 > 0) --c1;
                    else ++c0;
                }
                uint8_t* d = out.data() + at;
                d[0] = uint8_t(c0 >> 8), d[1] = uint8_t(c0), d[2] = uint8_t(c1 >> 8), d[3] = uint8_t(c1);
                std::array<uint32_t, 4> pal = CmprPalette(c0, c1);
                uint32_t choices = c0 > c1 ? 4 : 3;
                for (uint32_t y = 0; y < 4; ++y) {
                    uint8_t row = 0;
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t p = px[y * 4 + x], best = 3, bestErr = ~0u;
                        if (!transparent || A(p) >= 128) {
                            for (uint32_t c = 0; c < choices; ++c) {
                                int dr = int(R(p)) - int(R(pal[c])), dg = int(G(p)) - int(G(pal[c])),
                                    db = int(B(p)) - int(B(pal[c]));
                                uint32_t err = uint32_t(dr * dr + dg * dg + db * db);
                                if (err < bestErr) bestErr = err, best = c;
                            }
                        }
                        row = uint8_t(row | best << (6 - 2 * x));
                    }
                    d[4 + y] = row;
                }
            }
}

// Texel `t` (its place in the block, row by row) of a direct-colour block.
template <uint32_t kFormat>
inline uint32_t GetTexel(const uint8_t* block, uint32_t t) {
    if constexpr (kFormat == GX_TF_I4) {
        uint32_t v = X4((block[t / 2] >> (t & 1 ? 0 : 4)) & 15);
        return PackRgba(v, v, v, v);
    } else if constexpr (kFormat == GX_TF_I8) {
        return PackRgba(block[t], block[t], block[t], block[t]);
    } else if constexpr (kFormat == GX_TF_IA4) {
        uint32_t v = X4(block[t] & 15);
        return PackRgba(v, v, v, X4(block[t] >> 4));
    } else if constexpr (kFormat == GX_TF_IA8) {
        return FromIA8(uint32_t(block[t * 2]) << 8 | block[t * 2 + 1]);
    } else if constexpr (kFormat == GX_TF_RGB565) {
        return From565(uint32_t(block[t * 2]) << 8 | block[t * 2 + 1]);
    } else if constexpr (kFormat == GX_TF_RGB5A3) {
        return From5A3(uint32_t(block[t * 2]) << 8 | block[t * 2 + 1]);
    } else {  // RGBA8: alpha-red pairs, then green-blue pairs
        return PackRgba(block[t * 2 + 1], block[32 + t * 2], block[32 + t * 2 + 1], block[t * 2]);
    }
}

// Blocks in stream order, the layout fixed at compile time; texels past the image's edge are
// skipped.
template <uint32_t kFormat, uint32_t kBlockWidth, uint32_t kBlockHeight, uint32_t kBlockBytes>
void DecodeBlocks(const uint8_t* data, uint32_t width, uint32_t height, uint32_t* out) {
    for (uint32_t by = 0; by < height; by += kBlockHeight)
        for (uint32_t bx = 0; bx < width; bx += kBlockWidth, data += kBlockBytes) {
            const uint32_t rows = std::min(kBlockHeight, height - by), columns = std::min(kBlockWidth, width - bx);
            for (uint32_t y = 0; y < rows; ++y) {
                uint32_t* row = out + size_t(by + y) * width + bx;
                if (columns == kBlockWidth) {
                    for (uint32_t x = 0; x < kBlockWidth; ++x) row[x] = GetTexel<kFormat>(data, y * kBlockWidth + x);
                } else {
                    for (uint32_t x = 0; x < columns; ++x) row[x] = GetTexel<kFormat>(data, y * kBlockWidth + x);
                }
            }
        }
}

// One direct-colour texel `t` (its place in the block, row by row) of the block at `block`.
// Every texel writes whole bytes, so nothing needs clearing first; I4 writes its byte with the
// second texel of the pair.
template <uint32_t kFormat>
inline void PutTexel(uint8_t* block, uint32_t t, uint32_t p, uint32_t pairFirst) {
    if constexpr (kFormat == GX_TF_I4) {
        if (t & 1) block[t / 2] = uint8_t((Gray(pairFirst) >> 4) << 4 | Gray(p) >> 4);
    } else if constexpr (kFormat == GX_TF_I8) {
        block[t] = uint8_t(Gray(p));
    } else if constexpr (kFormat == GX_TF_IA4) {
        block[t] = uint8_t((A(p) >> 4) << 4 | Gray(p) >> 4);
    } else if constexpr (kFormat == GX_TF_IA8) {
        block[t * 2] = uint8_t(A(p)), block[t * 2 + 1] = uint8_t(Gray(p));
    } else if constexpr (kFormat == GX_TF_RGB565) {
        uint32_t v = To565(p);
        block[t * 2] = uint8_t(v >> 8), block[t * 2 + 1] = uint8_t(v);
    } else if constexpr (kFormat == GX_TF_RGB5A3) {
        uint32_t v = To5A3(p);
        block[t * 2] = uint8_t(v >> 8), block[t * 2 + 1] = uint8_t(v);
    } else {  // RGBA8: 32 bytes of alpha-red pairs, then 32 of green-blue pairs
        block[t * 2] = uint8_t(A(p)), block[t * 2 + 1] = uint8_t(R(p));
        block[32 + t * 2] = uint8_t(G(p)), block[32 + t * 2 + 1] = uint8_t(B(p));
    }
}

// Gray of four pixels in SSE2 lanes, the same sum as Gray: pixel bytes are alpha, blue, green, red
// in memory, so each 16-bit multiply-add gives 29 b and 150 g + 77 r of one pixel.
inline __m128i Gray4(__m128i pixels) {
    const __m128i zero = _mm_setzero_si128(), weights = _mm_setr_epi16(0, 29, 150, 77, 0, 29, 150, 77);
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights));
    const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights));
    const __m128i sums = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                                       _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
    return _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi32(128)), 8);
}

// The low 16 bits of each of four lanes, in order, as 8 bytes at `to`.
inline void StoreLowHalves(uint8_t* to, __m128i v) {
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 2, 0)), _MM_SHUFFLE(3, 3, 2, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 2, 0)));
}

// One row of a whole block in lanes, for the formats most copies take; false: texel by texel.
template <uint32_t kFormat>
inline bool PutBlockRow(uint8_t* block, uint32_t y, const uint32_t* row) {
    if constexpr (kFormat == GX_TF_I8) {  // eight texels, a byte each
        const __m128i a = Gray4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
        const __m128i b = Gray4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4)));
        const __m128i words = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(block + y * 8), _mm_packus_epi16(words, words));
        return true;
    } else if constexpr (kFormat == GX_TF_I4) {  // eight texels, a nibble each, the first one high
        const __m128i a = Gray4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
        const __m128i b = Gray4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4)));
        // Each 32-bit lane of the packed greys holds a pair: the first in its low half.
        const __m128i pairs = _mm_packs_epi32(a, b);
        const __m128i v = _mm_or_si128(_mm_and_si128(pairs, _mm_set1_epi32(0xF0)),
                                       _mm_and_si128(_mm_srli_epi32(pairs, 20), _mm_set1_epi32(0x0F)));
        const __m128i words = _mm_packs_epi32(v, v);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(block + y * 4, &bytes, 4);
        return true;
    } else if constexpr (kFormat == GX_TF_IA8) {  // four texels, alpha then grey
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        StoreLowHalves(block + y * 8, _mm_or_si128(_mm_and_si128(p, _mm_set1_epi32(255)), _mm_slli_epi32(Gray4(p), 8)));
        return true;
    } else if constexpr (kFormat == GX_TF_RGB565) {  // four texels, two bytes each, high byte first
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), _mm_set1_epi32(0xF800)),
                                                    _mm_and_si128(_mm_srli_epi32(p, 13), _mm_set1_epi32(0x07E0))),
                                       _mm_and_si128(_mm_srli_epi32(p, 11), _mm_set1_epi32(0x001F)));
        StoreLowHalves(block + y * 8, _mm_or_si128(_mm_srli_epi32(v, 8), _mm_and_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(0xFF00))));
        return true;
    } else if constexpr (kFormat == GX_TF_RGBA8) {  // four texels: alpha-red pairs, green-blue pairs 32 bytes on
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i low = _mm_set1_epi32(0x00FF), high = _mm_set1_epi32(0xFF00);
        const __m128i ar = _mm_or_si128(_mm_and_si128(p, low), _mm_and_si128(_mm_srli_epi32(p, 16), high));
        const __m128i gb = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), low), _mm_and_si128(p, high));
        StoreLowHalves(block + y * 8, ar);
        StoreLowHalves(block + 32 + y * 8, gb);
        return true;
    } else {
        (void)block, (void)y, (void)row;
        return false;
    }
}

// Blocks left to right, top to bottom, with the format's layout fixed at compile time. Texels
// past the image's edge repeat the nearest edge texel, so filtering at the edge stays clean.
template <uint32_t kFormat, uint32_t kBlockWidth, uint32_t kBlockHeight, uint32_t kBlockBytes>
void EncodeBlocks(const uint32_t* rgba, size_t stride, uint32_t width, uint32_t height, uint8_t* out) {
    for (uint32_t by = 0; by < height; by += kBlockHeight) {
        const uint32_t* rows[kBlockHeight];
        for (uint32_t y = 0; y < kBlockHeight; ++y) rows[y] = rgba + size_t(std::min(by + y, height - 1)) * stride;
        for (uint32_t bx = 0; bx < width; bx += kBlockWidth, out += kBlockBytes) {
            if (bx + kBlockWidth <= width) {
                for (uint32_t y = 0; y < kBlockHeight; ++y) {
                    const uint32_t* row = rows[y] + bx;
                    if (PutBlockRow<kFormat>(out, y, row)) continue;
                    for (uint32_t x = 0; x < kBlockWidth; ++x)
                        PutTexel<kFormat>(out, y * kBlockWidth + x, row[x], x ? row[x - 1] : 0);
                }
            } else {
                for (uint32_t y = 0; y < kBlockHeight; ++y)
                    for (uint32_t x = 0; x < kBlockWidth; ++x) {
                        const uint32_t* row = rows[y];
                        uint32_t p = row[std::min(bx + x, width - 1)];
                        uint32_t before = x ? row[std::min(bx + x - 1, width - 1)] : 0;
                        PutTexel<kFormat>(out, y * kBlockWidth + x, p, before);
                    }
            }
        }
    }
}

}  // namespace

bool GetTexelLayout(uint32_t format, TexelLayout* layout) {
    switch (format) {
    case GX_TF_I4: case GX_TF_C4: *layout = {8, 8, 4}; return true;
    case GX_TF_I8: case GX_TF_Z8: case GX_TF_IA4: case GX_TF_C8: *layout = {8, 4, 8}; return true;
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: case GX_TF_C14X2: *layout = {4, 4, 16}; return true;
    case GX_TF_RGBA8: *layout = {4, 4, 32}; return true;
    case GX_TF_CMPR: *layout = {8, 8, 4}; return true;
    default: return false;
    }
}

bool IsColorIndexed(uint32_t format) { return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2; }

uint32_t TextureSize(uint32_t format, uint32_t width, uint32_t height) {
    TexelLayout l;
    if (!GetTexelLayout(format, &l) || width == 0 || height == 0) return 0;
    uint64_t w = (uint64_t(width) + l.blockWidth - 1) / l.blockWidth * l.blockWidth;
    uint64_t h = (uint64_t(height) + l.blockHeight - 1) / l.blockHeight * l.blockHeight;
    uint64_t bytes = w * h * l.bitsPerTexel / 8;
    return bytes > 0xFFFFFFFFu ? 0 : uint32_t(bytes);
}

bool DecodeTexture(uint32_t format, std::span<const uint8_t> data, uint32_t width, uint32_t height,
                   std::span<const uint8_t> palette, uint32_t paletteFormat, std::span<uint32_t> out) {
    uint32_t size = TextureSize(format, width, height);
    if (size == 0 || data.size() < size || out.size() < size_t(width) * height) return false;
    if (format == GX_TF_CMPR) {
        DecodeCmpr(data, width, height, out);
        return true;
    }
    const uint8_t* d = data.data();
    switch (format) {
    case GX_TF_I4: DecodeBlocks<GX_TF_I4, 8, 8, 32>(d, width, height, out.data()); return true;
    case GX_TF_I8: case GX_TF_Z8: DecodeBlocks<GX_TF_I8, 8, 4, 32>(d, width, height, out.data()); return true;
    case GX_TF_IA4: DecodeBlocks<GX_TF_IA4, 8, 4, 32>(d, width, height, out.data()); return true;
    case GX_TF_IA8: DecodeBlocks<GX_TF_IA8, 4, 4, 32>(d, width, height, out.data()); return true;
    case GX_TF_RGB565: DecodeBlocks<GX_TF_RGB565, 4, 4, 32>(d, width, height, out.data()); return true;
    case GX_TF_RGB5A3: DecodeBlocks<GX_TF_RGB5A3, 4, 4, 32>(d, width, height, out.data()); return true;
    case GX_TF_RGBA8: DecodeBlocks<GX_TF_RGBA8, 4, 4, 64>(d, width, height, out.data()); return true;
    default: break;
    }
    // The colour-indexed formats, through their palette.
    TexelLayout l{};
    GetTexelLayout(format, &l);
    ForEachTexel(l, width, height, [&](uint32_t x, uint32_t y, uint32_t i) {
        uint32_t p = 0;
        switch (format) {
        case GX_TF_C4: p = PaletteEntry(palette, paletteFormat, (d[i / 2] >> (i & 1 ? 0 : 4)) & 15); break;
        case GX_TF_C8: p = PaletteEntry(palette, paletteFormat, d[i]); break;
        default: p = PaletteEntry(palette, paletteFormat, (uint32_t(d[i * 2]) << 8 | d[i * 2 + 1]) & 0x3FFF); break;
        }
        if (x < width && y < height) out[y * width + x] = p;
    });
    return true;
}

bool EncodeTexture(uint32_t format, std::span<const uint32_t> rgba, uint32_t width, uint32_t height,
                   std::span<uint8_t> out) {
    if (rgba.size() < size_t(width) * height) return false;
    return EncodeTextureRows(format, rgba.data(), width, width, height, out);
}

bool EncodeTextureRows(uint32_t format, const uint32_t* rgba, size_t stride, uint32_t width, uint32_t height,
                       std::span<uint8_t> out) {
    uint32_t size = TextureSize(format, width, height);
    if (size == 0 || IsColorIndexed(format) || out.size() < size || stride < width) return false;
    uint8_t* d = out.data();
    switch (format) {
    case GX_TF_CMPR: std::fill(out.begin(), out.begin() + size, uint8_t(0)); EncodeCmpr(rgba, stride, width, height, out); break;
    case GX_TF_I4: EncodeBlocks<GX_TF_I4, 8, 8, 32>(rgba, stride, width, height, d); break;
    case GX_TF_I8: EncodeBlocks<GX_TF_I8, 8, 4, 32>(rgba, stride, width, height, d); break;
    case GX_TF_IA4: EncodeBlocks<GX_TF_IA4, 8, 4, 32>(rgba, stride, width, height, d); break;
    case GX_TF_IA8: EncodeBlocks<GX_TF_IA8, 4, 4, 32>(rgba, stride, width, height, d); break;
    case GX_TF_RGB565: EncodeBlocks<GX_TF_RGB565, 4, 4, 32>(rgba, stride, width, height, d); break;
    case GX_TF_RGB5A3: EncodeBlocks<GX_TF_RGB5A3, 4, 4, 32>(rgba, stride, width, height, d); break;
    case GX_TF_RGBA8: EncodeBlocks<GX_TF_RGBA8, 4, 4, 64>(rgba, stride, width, height, d); break;
    default: return false;  // Z8 has a layout only to decode what a depth copy wrote as I8
    }
    return true;
}

}  // namespace platform::gx
