#include "platform/gx/GpEfb.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"

namespace platform::gx {

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// The copy-texture formats map onto the texel formats that hold them.
uint32_t TexelFormatOfCopy(uint32_t format) {
    switch (format) {
    case GX_CTF_R8: case GX_CTF_A8: case GX_TF_Z8: case GX_CTF_Z8M: case GX_CTF_Z8L: return GX_TF_I8;
    case GX_TF_Z16: case GX_CTF_Z16L: return GX_TF_IA8;
    case GX_TF_Z24X8: return GX_TF_RGBA8;
    default: return format;
    }
}

// A depth copy's texel for 24-bit depth `z`, as the pixel the texel encoder takes: one byte as
// grey, two bytes as grey (low) and alpha (high), or all three bytes.
bool DepthTexel(uint32_t format, uint32_t z, uint32_t* pixel) {
    auto grey = [](uint32_t v) { return PackRgba(v, v, v, 255); };
    switch (format) {
    case GX_TF_Z8: *pixel = grey(z >> 16); return true;
    case GX_CTF_Z8M: *pixel = grey((z >> 8) & 255); return true;
    case GX_CTF_Z8L: *pixel = grey(z & 255); return true;
    case GX_TF_Z16: *pixel = PackRgba((z >> 8) & 255, (z >> 8) & 255, (z >> 8) & 255, z >> 16); return true;
    case GX_CTF_Z16L: *pixel = PackRgba(z & 255, z & 255, z & 255, (z >> 8) & 255); return true;
    case GX_TF_Z24X8: *pixel = PackRgba(z >> 16, (z >> 8) & 255, z & 255, 255); return true;
    default: return false;
    }
}

// The reference conversion, in doubles. The integer forms below give its bytes for every input;
// it is still what decides the few inputs that lie exactly half-way between two results.
uint8_t ReferenceLuma(uint32_t p) {
    return Clamp8(16.0 + (65.738 * (p >> 24) + 129.057 * ((p >> 16) & 255) + 25.064 * ((p >> 8) & 255)) / 256.0);
}

uint8_t ReferenceChroma(uint32_t sumR, uint32_t sumG, uint32_t sumB, bool blue) {
    double r = sumR / 2.0, g = sumG / 2.0, b = sumB / 2.0;
    return blue ? Clamp8(128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0)
                : Clamp8(128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0);
}

// Luma in thousandths of the coefficients: (65738 r + 129057 g + 25064 b) / 256000 + 16, rounded.
// The value lies in 16..235, so no clamp is needed.
inline uint8_t Luma(uint32_t p) {
    uint32_t m = 65738 * (p >> 24) + 129057 * ((p >> 16) & 255) + 25064 * ((p >> 8) & 255) + 4224000;
    uint32_t q = m / 256000;
    return m == q * 256000 ? ReferenceLuma(p) : uint8_t(q);
}

// Chroma from the two pixels' channel sums, over 512000; the value lies in 16..240.
inline uint8_t ChromaBlue(uint32_t r, uint32_t g, uint32_t b) {
    uint32_t m = 65792000 - 37945 * r - 74494 * g + 112439 * b;
    uint32_t q = m / 512000;
    return m == q * 512000 ? ReferenceChroma(r, g, b, true) : uint8_t(q);
}

inline uint8_t ChromaRed(uint32_t r, uint32_t g, uint32_t b) {
    uint32_t m = 65792000 + 112439 * r - 94154 * g - 18285 * b;
    uint32_t q = m / 512000;
    return m == q * 512000 ? ReferenceChroma(r, g, b, false) : uint8_t(q);
}

inline void PairToYCbCr(uint32_t left, uint32_t right, uint8_t out[4]) {
    uint32_t r = (left >> 24) + (right >> 24), g = ((left >> 16) & 255) + ((right >> 16) & 255),
             b = ((left >> 8) & 255) + ((right >> 8) & 255);
    out[0] = Luma(left);
    out[1] = ChromaBlue(r, g, b);
    out[2] = Luma(right);
    out[3] = ChromaRed(r, g, b);
}

// Four pairs (eight pixels) at a time in SSE2 lanes, with the integer sums above. The products
// go through _mm_madd_epi16, so every coefficient is split into 32768 h + l with l in 0..32767;
// the quotient by 256000 (or 512000) is that of m >> 8 (>> 9) by 1000, taken in floats as
// trunc((x + 0.5) / 1000): x + 0.5 lies at least 0.0005 from a multiple of 1000 in thousandths,
// and the float steps are off by less than 0.0002, so the truncation is the integer division's.
// A group where some sum lies exactly half-way goes through PairToYCbCr and its double form.
void PairsToYCbCr(const uint32_t* pixels, uint32_t pairs, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    // Lanes of an unpacked pixel: alpha, blue, green, red.
    const __m128i lumaLo = _mm_setr_epi16(0, 25064, 30753, 202, 0, 25064, 30753, 202);
    const __m128i lumaHi = _mm_setr_epi16(0, 0, 3, 2, 0, 0, 3, 2);
    const __m128i blueLo = _mm_setr_epi16(0, 14135, 23810, 27591, 0, 14135, 23810, 27591);
    const __m128i blueHi = _mm_setr_epi16(0, 3, -3, -2, 0, 3, -3, -2);
    const __m128i redLo = _mm_setr_epi16(0, 14483, 4150, 14135, 0, 14483, 4150, 14135);
    const __m128i redHi = _mm_setr_epi16(0, -1, -3, 3, 0, -1, -3, 3);
    const __m128i lumaBias = _mm_set1_epi32(4224000), chromaBias = _mm_set1_epi32(65792000);
    const __m128 half = _mm_set1_ps(0.5f), thousandth = _mm_set1_ps(1.0f / 1000.0f);
    // Per 32-bit lane pair (2k, 2k + 1) of a and of b: their sum, a's pairs first.
    auto pairSums = [](__m128i a, __m128i b) {
        __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
        return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                             _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
    };
    auto sums = [&](__m128i a, __m128i b, __m128i lo, __m128i hi) {
        return pairSums(_mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(a, hi), 15), _mm_madd_epi16(a, lo)),
                        _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(b, hi), 15), _mm_madd_epi16(b, lo)));
    };
    // m / (1000 << shift), and whether it divides exactly.
    auto divide = [&](__m128i m, int shift, float unit, __m128i* exact) {
        __m128 x = _mm_cvtepi32_ps(_mm_srli_epi32(m, shift));
        __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(x, half), thousandth));
        *exact = _mm_or_si128(*exact, _mm_cmpeq_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(unit))), m));
        return q;
    };
    uint32_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 2 * k));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 2 * k + 4));
        const __m128i p01 = _mm_unpacklo_epi8(v0, zero), p23 = _mm_unpackhi_epi8(v0, zero);
        const __m128i p45 = _mm_unpacklo_epi8(v1, zero), p67 = _mm_unpackhi_epi8(v1, zero);
        __m128i exact = zero;
        const __m128i y03 = divide(_mm_add_epi32(sums(p01, p23, lumaLo, lumaHi), lumaBias), 8, 256000.0f, &exact);
        const __m128i y47 = divide(_mm_add_epi32(sums(p45, p67, lumaLo, lumaHi), lumaBias), 8, 256000.0f, &exact);
        // Each pair's channel sums in the low half of a register of two pixels.
        auto pairOf = [](__m128i p) { return _mm_add_epi16(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 3, 2))); };
        const __m128i s01 = _mm_unpacklo_epi64(pairOf(p01), pairOf(p23));
        const __m128i s23 = _mm_unpacklo_epi64(pairOf(p45), pairOf(p67));
        const __m128i cb = divide(_mm_add_epi32(sums(s01, s23, blueLo, blueHi), chromaBias), 9, 512000.0f, &exact);
        const __m128i cr = divide(_mm_add_epi32(sums(s01, s23, redLo, redHi), chromaBias), 9, 512000.0f, &exact);
        if (_mm_movemask_epi8(exact)) {
            for (uint32_t i = k; i < k + 4; ++i) PairToYCbCr(pixels[2 * i], pixels[2 * i + 1], out + 4 * i);
            continue;
        }
        // Bytes Y0 Cb0 Y1 Cr0 Y2 Cb1 ...: lumas in the even bytes, chromas alternating in the odd.
        const __m128i luma = _mm_packs_epi32(y03, y47);
        const __m128i chroma = _mm_packs_epi32(_mm_unpacklo_epi32(cb, cr), _mm_unpackhi_epi32(cb, cr));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_or_si128(luma, _mm_slli_epi16(chroma, 8)));
    }
    for (; k < pairs; ++k) PairToYCbCr(pixels[2 * k], pixels[2 * k + 1], out + 4 * k);
}

// The gamma curves, each worked out once.
const uint8_t* GammaCurve(uint32_t index, bool* identity) {
    struct Curves {
        uint8_t table[3][256];
        bool identity[3];
        Curves() {
            static const double kGammas[3] = {1.0, 1.7, 2.2};
            for (int g = 0; g < 3; ++g) {
                identity[g] = true;
                for (int i = 0; i < 256; ++i) {
                    table[g][i] = Clamp8(255.0 * std::pow(i / 255.0, 1.0 / kGammas[g]));
                    identity[g] = identity[g] && table[g][i] == i;
                }
            }
        }
    };
    static const Curves curves;
    int g = index == 1 || index == 2 ? int(index) : 0;
    *identity = curves.identity[g];
    return curves.table[g];
}

// A display copy's lines, split over the workers.
struct DisplayCopy {
    const uint32_t* efb;
    uint8_t* dest;
    uint64_t stride;
    uint32_t sx, sy, w, h, lines, scaleReg, clamp;
    uint32_t wAbove, wLine, wBelow;
    const uint8_t* curve;
    bool identity;

    static constexpr uint32_t kLinesPerTask = 8;

    // The filter over one line: (above wA + line wL + below wB + 32) >> 6 per channel, clamped
    // to 255. Alpha is filtered too but never read.
    void FilterLine(const uint32_t* rowA, const uint32_t* row, const uint32_t* rowB, uint32_t* out) const {
        uint32_t x = 0;
        if (wAbove + wLine + wBelow <= 256) {  // no 16-bit lane can pass 255 * 256 + 32
            const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(32);
            const __m128i a = _mm_set1_epi16(int16_t(wAbove)), l = _mm_set1_epi16(int16_t(wLine)),
                          b = _mm_set1_epi16(int16_t(wBelow));
            auto half = [&](__m128i pa, __m128i pl, __m128i pb) {
                __m128i v = _mm_add_epi16(_mm_mullo_epi16(pa, a), _mm_mullo_epi16(pl, l));
                v = _mm_add_epi16(v, _mm_mullo_epi16(pb, b));
                return _mm_srli_epi16(_mm_add_epi16(v, round), 6);
            };
            for (; x + 4 <= w; x += 4) {
                __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + x));
                __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + x));
                __m128i lo = half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vl, zero), _mm_unpacklo_epi8(vb, zero));
                __m128i hi = half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vl, zero), _mm_unpackhi_epi8(vb, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
            }
        }
        for (; x < w; ++x) {
            uint32_t p = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                uint32_t v = ((rowA[x] >> sh & 255) * wAbove + (row[x] >> sh & 255) * wLine +
                              (rowB[x] >> sh & 255) * wBelow + 32) >> 6;
                p |= std::min(v, 255u) << sh;
            }
            out[x] = p;
        }
    }

    void Lines(uint32_t j0, uint32_t j1) const {
        uint32_t line[kEfbWidth + 1];
        for (uint32_t j = j0; j < j1; ++j) {
            uint32_t srcY = sy + std::min(h - 1, j * scaleReg / 256);
            uint32_t above = srcY == 0 || ((clamp & GX_CLAMP_TOP) && srcY == sy) ? srcY : srcY - 1;
            uint32_t below = srcY + 1 >= kEfbHeight || ((clamp & GX_CLAMP_BOTTOM) && srcY + 1 >= sy + h) ? srcY : srcY + 1;
            FilterLine(efb + size_t(above) * kEfbWidth + sx, efb + size_t(srcY) * kEfbWidth + sx,
                       efb + size_t(below) * kEfbWidth + sx, line);
            if (!identity) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t p = line[x];
                    line[x] = uint32_t(curve[p >> 24]) << 24 | uint32_t(curve[(p >> 16) & 255]) << 16 |
                              uint32_t(curve[(p >> 8) & 255]) << 8;
                }
            }
            line[w] = line[w - 1];  // an odd width pairs its last pixel with itself
            uint8_t* out = dest + stride * j;
            PairsToYCbCr(line, (w + 1) / 2, out);
        }
    }

    static void Task(void* self, int index) {
        auto* c = static_cast<const DisplayCopy*>(self);
        uint32_t j0 = uint32_t(index) * kLinesPerTask;
        c->Lines(j0, std::min(c->lines, j0 + kLinesPerTask));
    }
};

// A texture copy in strips of whole block rows, split over the workers: a strip's texels take
// their own stretch of the texture, so each strip gathers, halves and encodes its rows alone.
struct TextureCopy {
    const Efb* efb;
    uint8_t* dest;
    uint32_t format, copyFormat;
    uint32_t sx, sy, w, h, ow, oh;
    bool half;
    uint32_t stripRows;
    mutable std::atomic<bool> failed{false};

    static constexpr uint32_t kRowsPerTask = 16;

    uint32_t Source(uint32_t x, uint32_t y) const {
        size_t at = size_t(sy + y) * kEfbWidth + sx + x;
        uint32_t p = 0;
        if (!DepthTexel(copyFormat, efb->depth[at] & 0xFFFFFF, &p)) p = efb->color[at];
        // Single-channel copies keep their channel, handed to the I8 encoder as grey.
        if (copyFormat == GX_CTF_A8) p = PackRgba(p & 255, p & 255, p & 255, 255);
        if (copyFormat == GX_CTF_R8) p = PackRgba(p >> 24, p >> 24, p >> 24, 255);
        return p;
    }

    // Rows [y0, y0 + rows) of the rectangle as the encoder takes them, each texel from its depth
    // and colour by `texel`, which the caller fixes for the whole strip.
    template <typename Texel>
    void GatherRows(uint32_t y0, uint32_t rows, uint32_t* out, Texel texel) const {
        for (uint32_t y = 0; y < rows; ++y) {
            const size_t at = size_t(sy + y0 + y) * kEfbWidth + sx;
            const uint32_t* depth = efb->depth.data() + at;
            const uint32_t* color = efb->color.data() + at;
            uint32_t* row = out + size_t(y) * ow;
            for (uint32_t x = 0; x < ow; ++x) row[x] = texel(depth[x] & 0xFFFFFF, color[x]);
        }
    }

    // A copy at full size: colour formats encode straight from the frame buffer's rows, the others
    // from rows gathered once with their conversion chosen outside the pixel loop.
    bool FullSizeStrip(uint32_t y0, uint32_t y1, std::span<uint8_t> out) const {
        const uint32_t rows = y1 - y0;
        auto gathered = [&](auto texel) {
            thread_local std::vector<uint32_t> pixels;
            pixels.resize(size_t(ow) * rows);
            GatherRows(y0, rows, pixels.data(), texel);
            return EncodeTextureRows(format, pixels.data(), ow, ow, rows, out);
        };
        auto depth = [&](auto kFormat) {
            return gathered([](uint32_t z, uint32_t) {
                uint32_t p = 0;
                DepthTexel(decltype(kFormat)::value, z, &p);
                return p;
            });
        };
        switch (copyFormat) {
        case GX_TF_Z8: return depth(std::integral_constant<uint32_t, GX_TF_Z8>{});
        case GX_CTF_Z8M: return depth(std::integral_constant<uint32_t, GX_CTF_Z8M>{});
        case GX_CTF_Z8L: return depth(std::integral_constant<uint32_t, GX_CTF_Z8L>{});
        case GX_TF_Z16: return depth(std::integral_constant<uint32_t, GX_TF_Z16>{});
        case GX_CTF_Z16L: return depth(std::integral_constant<uint32_t, GX_CTF_Z16L>{});
        case GX_TF_Z24X8: return depth(std::integral_constant<uint32_t, GX_TF_Z24X8>{});
        case GX_CTF_A8: return gathered([](uint32_t, uint32_t c) { return PackRgba(c & 255, c & 255, c & 255, 255); });
        case GX_CTF_R8: return gathered([](uint32_t, uint32_t c) { return PackRgba(c >> 24, c >> 24, c >> 24, 255); });
        default:
            return EncodeTextureRows(format, efb->color.data() + size_t(sy + y0) * kEfbWidth + sx, kEfbWidth, ow, rows, out);
        }
    }

    // Output rows [y0, y1): y0 a multiple of the block height, y1 one too or the last row's end.
    void Strip(uint32_t y0, uint32_t y1) const {
        uint32_t before = y0 ? TextureSize(format, ow, y0) : 0;
        uint32_t size = TextureSize(format, ow, y1 - y0);
        if (!half) {
            if (!FullSizeStrip(y0, y1, std::span<uint8_t>(dest + before, size))) failed = true;
            return;
        }
        // A mipmap copy halves the rectangle with a 2 x 2 box filter.
        std::vector<uint32_t> pixels(size_t(ow) * (y1 - y0));
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < ow; ++x) {
                uint32_t x1 = std::min(2 * x + 1, w - 1), y1s = std::min(2 * y + 1, h - 1);
                const uint32_t q[4] = {Source(2 * x, 2 * y), Source(x1, 2 * y), Source(2 * x, y1s), Source(x1, y1s)};
                uint32_t out = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    out |= (((q[0] >> sh & 255) + (q[1] >> sh & 255) + (q[2] >> sh & 255) + (q[3] >> sh & 255) + 2) / 4) << sh;
                pixels[size_t(y - y0) * ow + x] = out;
            }
        if (!EncodeTexture(format, pixels, ow, y1 - y0, std::span<uint8_t>(dest + before, size))) failed = true;
    }

    static void Task(void* self, int index) {
        auto* c = static_cast<TextureCopy*>(self);
        uint32_t y0 = uint32_t(index) * c->stripRows;
        c->Strip(y0, std::min(c->oh, y0 + c->stripRows));
    }
};

// A copy's clear of the source rectangle, rows split over the workers.
struct ClearRows {
    Efb* efb;
    uint32_t sx, sy, w, h, color, z;
    static constexpr uint32_t kRows = 32;
    static void Task(void* self, int index) {
        auto* c = static_cast<const ClearRows*>(self);
        uint32_t y0 = c->sy + uint32_t(index) * kRows, y1 = std::min(c->sy + c->h, y0 + kRows);
        for (uint32_t y = y0; y < y1; ++y) {
            std::fill_n(c->efb->color.begin() + size_t(y) * kEfbWidth + c->sx, c->w, c->color);
            std::fill_n(c->efb->depth.begin() + size_t(y) * kEfbWidth + c->sx, c->w, c->z);
        }
    }
};

// A copy or clear of fewer pixels than this takes less time on the processor's thread alone than
// waking the workers for it (the game's small texture copies and their clears are a few dozen
// microseconds); larger ones are split. Which thread runs a strip changes none of its bytes.
constexpr uint64_t kSpreadPixels = 1 << 15;

void RunCopyJob(uint64_t pixels, int count, detail::Workers::Task fn, void* ctx) {
    detail::Workers& workers = detail::Workers::Instance();
    if (pixels >= kSpreadPixels) return workers.Run(count, fn, ctx);
    // The rasteriser's standing job may still be on, but its bands are all done (the copy's
    // barrier came first): its workers only wait for the next batch, so it is left on.
    for (int i = 0; i < count; ++i) fn(ctx, i);
}

}  // namespace

void RgbPairToYCbCr(uint32_t left, uint32_t right, uint8_t out[4]) { PairToYCbCr(left, right, out); }

void RgbPairsToYCbCr(const uint32_t* pixels, uint32_t pairs, uint8_t* out) { PairsToYCbCr(pixels, pairs, out); }

void CopyDestination(const GpState& state, uint32_t value, uint64_t* offset, uint64_t* length) {
    uint32_t sx = bp::kCopyX.Get(state.bp[bp::kCopySrcTL]), sy = bp::kCopyY.Get(state.bp[bp::kCopySrcTL]);
    uint32_t w = std::min(bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbWidth - std::min(sx, kEfbWidth));
    uint32_t h = std::min(bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbHeight - std::min(sy, kEfbHeight));
    *offset = uint64_t(state.bp[bp::kCopyDstAddr]) << 5;
    if (bp::kCopyToXfb.Get(value)) {
        uint32_t scaleReg = bp::kCopyYScaleOn.Get(value) ? std::max<uint32_t>(1, state.bp[bp::kCopyYScale] & 0x1FF) : 256;
        *length = (uint64_t(state.bp[bp::kCopyDstStride]) << 5) * (h * 256 / scaleReg);
    } else {
        bool half = bp::kCopyMip.Get(value);
        *length = TextureSize(TexelFormatOfCopy(bp::kCopyTexFmt.Get(value)), half ? std::max(1u, w / 2) : w,
                              half ? std::max(1u, h / 2) : h);
    }
}

bool ExecuteCopy(const GpState& state, uint32_t value, Efb& efb) { return ExecuteCopy(state, value, efb, nullptr); }

bool ExecuteCopy(const GpState& state, uint32_t value, Efb& efb, IGpBackend* clearer) {
    uint32_t sx = bp::kCopyX.Get(state.bp[bp::kCopySrcTL]), sy = bp::kCopyY.Get(state.bp[bp::kCopySrcTL]);
    uint32_t w = bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH]) + 1;
    uint32_t h = bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 1;
    w = std::min(w, kEfbWidth - std::min(sx, kEfbWidth));
    h = std::min(h, kEfbHeight - std::min(sy, kEfbHeight));
    uint64_t dest = uint64_t(state.bp[bp::kCopyDstAddr]) << 5;
    uint64_t stride = uint64_t(state.bp[bp::kCopyDstStride]) << 5;
    uint8_t* memory = platform::os::MemoryBase();
    uint64_t memorySize = platform::os::MemorySize();
    bool ok = true;
    if (bp::kCopyToXfb.Get(value)) {
        uint32_t scaleReg = bp::kCopyYScaleOn.Get(value) ? std::max<uint32_t>(1, state.bp[bp::kCopyYScale] & 0x1FF) : 256;
        uint32_t lines = h * 256 / scaleReg;
        if (dest == 0 || dest + stride * lines > memorySize || stride < uint64_t(w) * 2) {
            ok = false;
        } else {
            // The vertical filter weighs the line above, the line itself and the line below
            // (coefficients 0-1, 2-4 and 5-6, in 64ths); the clamp bits keep it inside the
            // rectangle at the top and bottom, the frame buffer's edges always do.
            uint32_t f0 = state.bp[bp::kCopyFilter0], f1 = state.bp[bp::kCopyFilter1];
            auto coef = [](uint32_t reg, int i) { return (reg >> (6 * i)) & 63; };
            DisplayCopy c{};
            c.efb = efb.color.data(), c.dest = memory + dest, c.stride = stride;
            c.sx = sx, c.sy = sy, c.w = w, c.h = h, c.lines = lines, c.scaleReg = scaleReg;
            c.clamp = bp::kCopyClamp.Get(value);
            c.wAbove = coef(f0, 0) + coef(f0, 1), c.wLine = coef(f0, 2) + coef(f0, 3) + coef(f1, 0),
            c.wBelow = coef(f1, 1) + coef(f1, 2);
            if (c.wAbove + c.wLine + c.wBelow == 0) c.wLine = 64;  // never set: the line as it is
            // Gamma 1.0, 1.7 or 2.2 on each channel after filtering.
            c.curve = GammaCurve(bp::kCopyGamma.Get(value), &c.identity);
            if (w > 0 && lines > 0)
                detail::Workers::Instance().Run(int((lines + DisplayCopy::kLinesPerTask - 1) / DisplayCopy::kLinesPerTask),
                                                DisplayCopy::Task, &c);
        }
    } else {
        uint32_t format = TexelFormatOfCopy(bp::kCopyTexFmt.Get(value));
        // A mipmap copy halves the rectangle with a 2 x 2 box filter.
        bool half = bp::kCopyMip.Get(value);
        uint32_t ow = half ? std::max(1u, w / 2) : w, oh = half ? std::max(1u, h / 2) : h;
        uint32_t size = TextureSize(format, ow, oh);
        if (dest == 0 || size == 0 || dest + size > memorySize) {
            ok = false;
        } else {
            TextureCopy c{};
            c.efb = &efb, c.dest = memory + dest, c.format = format, c.copyFormat = bp::kCopyTexFmt.Get(value);
            c.sx = sx, c.sy = sy, c.w = w, c.h = h, c.ow = ow, c.oh = oh, c.half = half;
            TexelLayout layout{};
            GetTexelLayout(format, &layout);
            c.stripRows = (TextureCopy::kRowsPerTask + layout.blockHeight - 1) / layout.blockHeight * layout.blockHeight;
            RunCopyJob(uint64_t(w) * h, int((oh + c.stripRows - 1) / c.stripRows), TextureCopy::Task, &c);
            ok = !c.failed.load();
        }
    }
    if (bp::kCopyClear.Get(value)) {
        uint32_t ar = state.bp[bp::kClearAR], gb = state.bp[bp::kClearGB];
        uint32_t color = PackRgba(bp::kClearLo.Get(ar), bp::kClearHi.Get(gb), bp::kClearLo.Get(gb), bp::kClearHi.Get(ar));
        const uint32_t z = state.bp[bp::kClearZ] & 0xFFFFFF;
        // The rasteriser clears band by band in order with the triangles it queues after the copy,
        // so the processor goes on with the next commands; else rows split over the workers (a
        // full clear writes 2.7 MB).
        if (clearer && clearer->QueueClear(efb.color, efb.depth, sx, sy, w, h, color, z)) return ok;
        ClearRows clear{&efb, sx, sy, w, h, color, z};
        RunCopyJob(uint64_t(w) * h, int((h + ClearRows::kRows - 1) / ClearRows::kRows), ClearRows::Task, &clear);
    }
    return ok;
}

}  // namespace platform::gx
