#include "platform/gx/GpBlend.h"

#include <emmintrin.h>

namespace platform::gx::raster {

namespace {

// Blend factors as eight-lane vectors: a factor is an alpha, its complement or a constant.
inline __m128i FactorLanes(uint32_t f, __m128i srcA, __m128i dstA) {
    const __m128i k255 = _mm_set1_epi16(255);
    switch (f) {
    case GX_BL_ZERO: return _mm_setzero_si128();
    case GX_BL_SRCALPHA: return srcA;
    case GX_BL_INVSRCALPHA: return _mm_sub_epi16(k255, srcA);
    case GX_BL_DSTALPHA: return dstA;
    case GX_BL_INVDSTALPHA: return _mm_sub_epi16(k255, dstA);
    default: return k255;  // GX_BL_ONE
    }
}

}  // namespace

// Whether BlendRun8 does what BlendPixel does: no blending, or blend factors that are alphas or
// constants summing to at most 255, so that s f + d g + 127 stays below 2^16.
bool EightAtATime(const DrawSetup& d) {
    if (d.subtract && d.blend) return false;
    if (!d.blend) return !d.logic;
    auto alphaOrConst = [](uint32_t f) { return f != GX_BL_SRCCLR && f != GX_BL_INVSRCCLR; };
    if (!alphaOrConst(d.srcFactor) || !alphaOrConst(d.dstFactor)) return false;
    auto complement = [](uint32_t a, uint32_t b) {
        return (a == GX_BL_ZERO && b == GX_BL_ONE) || (a == GX_BL_SRCALPHA && b == GX_BL_INVSRCALPHA) ||
               (a == GX_BL_DSTALPHA && b == GX_BL_INVDSTALPHA);
    };
    return d.srcFactor == GX_BL_ZERO || d.dstFactor == GX_BL_ZERO || complement(d.srcFactor, d.dstFactor) ||
           complement(d.dstFactor, d.srcFactor);
}

// BlendPixel and the frame-buffer write for eight pixels: `src` the four source components,
// `old` the pixels there; `out` receives what is to be written.
void BlendRun8(const DrawSetup& d, const int16_t* const src[4], const uint32_t* old, uint32_t* out) {
    const __m128i k255 = _mm_set1_epi16(255);
    __m128i s[4], dst[4];
    for (int k = 0; k < 4; ++k) s[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[k]));
    __m128i o0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old));
    __m128i o1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + 4));
    auto channel = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(o0, shift), _mm_set1_epi32(255)),
                               _mm_and_si128(_mm_srli_epi32(o1, shift), _mm_set1_epi32(255)));
    };
    dst[0] = channel(24), dst[1] = channel(16), dst[2] = channel(8), dst[3] = d.hasAlpha ? channel(0) : k255;
    __m128i o[4];
    if (d.blend) {
        __m128i fs = FactorLanes(d.srcFactor, s[3], dst[3]), fd = FactorLanes(d.dstFactor, s[3], dst[3]);
        for (int k = 0; k < 4; ++k) {
            // x / 255 as (x + 1 + (x >> 8)) >> 8, exact below 2^16.
            __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s[k], fs), _mm_mullo_epi16(dst[k], fd)), _mm_set1_epi16(127));
            o[k] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
        }
    } else {
        for (int k = 0; k < 4; ++k) o[k] = s[k];
    }
    if (d.constAlpha) o[3] = _mm_set1_epi16(int16_t(d.constAlphaValue));
    if (d.pixelFmt == GX_PF_RGBA6_Z24) {
        for (int k = 0; k < 4; ++k) o[k] = _mm_or_si128(_mm_and_si128(o[k], _mm_set1_epi16(0xFC)), _mm_srli_epi16(o[k], 6));
    } else if (d.pixelFmt == GX_PF_RGB565_Z16) {
        o[0] = _mm_or_si128(_mm_and_si128(o[0], _mm_set1_epi16(0xF8)), _mm_srli_epi16(o[0], 5));
        o[1] = _mm_or_si128(_mm_and_si128(o[1], _mm_set1_epi16(0xFC)), _mm_srli_epi16(o[1], 6));
        o[2] = _mm_or_si128(_mm_and_si128(o[2], _mm_set1_epi16(0xF8)), _mm_srli_epi16(o[2], 5));
    }
    // 0xRRGGBBAA: bytes A, B, G, R in memory.
    __m128i ab = _mm_unpacklo_epi8(_mm_packus_epi16(o[3], o[3]), _mm_packus_epi16(o[2], o[2]));
    __m128i gr = _mm_unpacklo_epi8(_mm_packus_epi16(o[1], o[1]), _mm_packus_epi16(o[0], o[0]));
    const uint32_t write = (d.colorUpdate ? 0xFFFFFF00u : 0u) | (d.alphaUpdate && d.hasAlpha ? 0xFFu : 0u);
    const __m128i keep = _mm_set1_epi32(int32_t(~write)), put = _mm_set1_epi32(int32_t(write));
    const __m128i force = _mm_set1_epi32(d.hasAlpha ? 0 : 0xFF);  // no alpha plane: alpha reads 255
    __m128i p0 = _mm_or_si128(_mm_or_si128(_mm_and_si128(o0, keep), _mm_and_si128(_mm_unpacklo_epi16(ab, gr), put)), force);
    __m128i p1 = _mm_or_si128(_mm_or_si128(_mm_and_si128(o1, keep), _mm_and_si128(_mm_unpackhi_epi16(ab, gr), put)), force);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), p1);
}

}  // namespace platform::gx::raster
