#pragma once
// Texture lookups: nearest and bilinear filtering within a level, the level of detail's choice
// between levels, and the same over a run of pixels.

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

#include "platform/gx/GpDrawSetup.h"

namespace platform::gx::raster {

[[gnu::always_inline]] inline uint32_t SampleNearest(const LevelView& l, float s, float t) {
    float u = s * float(l.w), v = t * float(l.h);
    return l.texels[size_t(WrapCoord(FloorToInt(v), l.h, l.wrapT)) * l.w + WrapCoord(FloorToInt(u), l.w, l.wrapS)];
}

// The weighted mean of four texels, weights wu and wv in 256ths, rounded; per channel
// ((a (256 - wu) + b wu) (256 - wv) + (c (256 - wu) + d wu) wv + 2^15) >> 16.
[[gnu::always_inline]] inline uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int wu, int wv) {
    if (uint32_t(wu) > 256 || uint32_t(wv) > 256) {  // only from coordinates beyond any texture
        uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            int a = int((p00 >> sh) & 255), b = int((p10 >> sh) & 255), c = int((p01 >> sh) & 255), d = int((p11 >> sh) & 255);
            int top = a * (256 - wu) + b * wu, bottom = c * (256 - wu) + d * wu;
            int value = (top * (256 - wv) + bottom * wv + (1 << 15)) >> 16;
            out |= uint32_t(value > 255 ? 255 : value) << sh;
        }
        return out;
    }
    // The four channels side by side in 16-bit lanes: a row's two products never pass 65280, and
    // the vertical step widens to 32 bits.
    const __m128i zero = _mm_setzero_si128();
    __m128i wRow = _mm_cvtsi32_si128((256 - wu) | wu << 16);  // 256 - wu four times, then wu four times
    wRow = _mm_unpacklo_epi16(wRow, wRow);
    wRow = _mm_unpacklo_epi32(wRow, wRow);
    auto pair = [](uint32_t l, uint32_t r) { return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(l)), _mm_cvtsi32_si128(int32_t(r))); };
    __m128i top = _mm_mullo_epi16(_mm_unpacklo_epi8(pair(p00, p10), zero), wRow);
    __m128i bottom = _mm_mullo_epi16(_mm_unpacklo_epi8(pair(p01, p11), zero), wRow);
    top = _mm_add_epi16(top, _mm_srli_si128(top, 8));
    bottom = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
    const __m128i iv = _mm_set1_epi16(int16_t(256 - wv)), v = _mm_set1_epi16(int16_t(wv));
    __m128i t32 = _mm_unpacklo_epi16(_mm_mullo_epi16(top, iv), _mm_mulhi_epu16(top, iv));
    __m128i b32 = _mm_unpacklo_epi16(_mm_mullo_epi16(bottom, v), _mm_mulhi_epu16(bottom, v));
    __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(t32, b32), _mm_set1_epi32(1 << 15)), 16);
    __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
    return uint32_t(_mm_cvtsi128_si32(bytes));
}

// The filter weight in 256ths of a coordinate past its floor. Past the floor's saturation (or for
// NaN) the difference means nothing and would not fit an int: such coordinates take weight 0 or 256.
[[gnu::always_inline]] inline int Weight256(float u, int floor) {
    const float f = (u - float(floor)) * 256.0f;
    return f > 0.0f ? (f < 256.0f ? int(f) : 256) : 0;
}

[[gnu::always_inline]] inline uint32_t SampleBilinear(const LevelView& l, float s, float t) {
    float u = s * float(l.w) - 0.5f, v = t * float(l.h) - 0.5f;
    int x = FloorToInt(u), y = FloorToInt(v);
    int wu = Weight256(u, x), wv = Weight256(v, y);
    int x0 = WrapCoord(x, l.w, l.wrapS), x1 = WrapCoord(x + 1, l.w, l.wrapS);
    const uint32_t* row0 = l.texels + size_t(WrapCoord(y, l.h, l.wrapT)) * l.w;
    const uint32_t* row1 = l.texels + size_t(WrapCoord(y + 1, l.h, l.wrapT)) * l.w;
    return Bilerp(row0[x0], row0[x1], row1[x0], row1[x1], wu, wv);
}

// The levels and filter Sample reads for a level of detail: level alone, or level and next mixed
// by weight / 256 (next -1: one level).
struct LevelChoice {
    int level, next;
    bool linear;
    int32_t weight;
};
LevelChoice ChooseLevels(const MapSetup& m, float lod);  // m's texture valid
// Whether ChooseLevels can answer differently for two levels of detail (NaN included): false for
// one level read with the same filter magnified and minified, so the level of detail need not be
// worked out at all.
bool LodChangesChoice(const MapSetup& m);  // m's texture valid

// Samples with the level of detail given as log2 of texels per pixel.
uint32_t Sample(const MapSetup& m, float s, float t, float lod);
// The mix of two levels' texels: (a (256 - w) + b w + 128) >> 8 a channel.
uint32_t MixLevels(uint32_t a, uint32_t b, int32_t weight);

// Whether the host's processor has 256-bit integer lanes (AVX2), which the steps that have an
// eight-pixel form then take. Asked once.
bool HasWideLanes();

// SampleNearest or SampleBilinear over n coordinates, in steps simple enough to run several
// pixels at a time: texel positions and weights, wrapping, then the reads and the filter.
void LookupRun(const LevelView& l, bool linear, const float* s, const float* t, int n, uint32_t* out);

}  // namespace platform::gx::raster
