#include "platform/gx/GpTextureSampling.h"

#include <algorithm>
#include <bit>

#include <immintrin.h>

#include "platform/gx/GX.h"

namespace platform::gx::raster {

namespace {

// Four texel numbers wrapped into a level, as WrapCoord wraps each.
inline __m128i Wrap4(__m128i v, int size, uint32_t mode) {
    if (mode == GX_REPEAT && (size & (size - 1)) == 0) return _mm_and_si128(v, _mm_set1_epi32(size - 1));
    if (mode == GX_CLAMP || mode > GX_MIRROR) {
        const __m128i last = _mm_set1_epi32(size - 1), over = _mm_cmpgt_epi32(v, last);
        v = _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, last));
        return _mm_andnot_si128(_mm_srai_epi32(v, 31), v);  // below 0: 0
    }
    if (mode == GX_MIRROR && (size & (size - 1)) == 0) {
        // Within the period of two sizes, the second half runs back: period - 1 - v is v with
        // the period's bits flipped.
        const __m128i mask = _mm_set1_epi32(2 * size - 1), m = _mm_and_si128(v, mask);
        return _mm_xor_si128(m, _mm_and_si128(_mm_cmpgt_epi32(m, _mm_set1_epi32(size - 1)), mask));
    }
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), v);
    for (int32_t& e : lane) e = WrapCoord(e, size, mode);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lane));
}

// Bilerp for four pixels at once (weights 0-256), with the same sums: bytes 0 and 2 of every
// texel in the 16-bit lanes of one register, bytes 1 and 3 in another. A row's sum fits 16 bits;
// the vertical step keeps each product as its high and low 16 bits, and the rounding's carries
// out of the low halves are added to the high ones.
inline __m128i Bilerp4(__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i wu, __m128i wv) {
    const __m128i bytes02 = _mm_set1_epi32(0x00FF00FF), k256 = _mm_set1_epi16(256);
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    auto spread = [](__m128i w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); };  // to both lanes of a pixel
    const __m128i u1 = spread(wu), u0 = _mm_sub_epi16(k256, u1), v1 = spread(wv), v0 = _mm_sub_epi16(k256, v1);
    auto filter = [&](__m128i a, __m128i b, __m128i c, __m128i d) {
        const __m128i top = _mm_add_epi16(_mm_mullo_epi16(a, u0), _mm_mullo_epi16(b, u1));
        const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(c, u0), _mm_mullo_epi16(d, u1));
        const __m128i lo0 = _mm_mullo_epi16(top, v0), hi0 = _mm_mulhi_epu16(top, v0);
        const __m128i lo1 = _mm_mullo_epi16(bottom, v1), hi1 = _mm_mulhi_epu16(bottom, v1);
        // (lo0 + lo1 + 2^15) >> 16: the carry of lo0 + lo1 (as a mask, -1), then that of the half.
        const __m128i low = _mm_add_epi16(lo0, lo1);
        const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(lo0, flip), _mm_xor_si128(low, flip));
        return _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(hi0, hi1), _mm_srli_epi16(low, 15)), carry);
    };
    auto even = [&](__m128i p) { return _mm_and_si128(p, bytes02); };
    auto odd = [&](__m128i p) { return _mm_and_si128(_mm_srli_epi32(p, 8), bytes02); };
    const __m128i lo = filter(even(p00), even(p10), even(p01), even(p11));
    const __m128i hi = filter(odd(p00), odd(p10), odd(p01), odd(p11));
    return _mm_or_si128(lo, _mm_slli_epi32(hi, 8));
}

// The same eight pixels at a time, on hosts with 256-bit integer lanes (HasWideLanes): the same
// integer and float steps, so the same texels (the float steps are single operations, rounded
// alike in either width).

[[gnu::target("avx2")]] inline __m256i Wrap8(__m256i v, int size, uint32_t mode) {
    if (mode == GX_REPEAT && (size & (size - 1)) == 0) return _mm256_and_si256(v, _mm256_set1_epi32(size - 1));
    if (mode == GX_CLAMP || mode > GX_MIRROR)
        return _mm256_max_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(size - 1)), _mm256_setzero_si256());
    if (mode == GX_MIRROR && (size & (size - 1)) == 0) {
        const __m256i mask = _mm256_set1_epi32(2 * size - 1), m = _mm256_and_si256(v, mask);
        return _mm256_xor_si256(m, _mm256_and_si256(_mm256_cmpgt_epi32(m, _mm256_set1_epi32(size - 1)), mask));
    }
    alignas(32) int32_t lane[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), v);
    for (int32_t& e : lane) e = WrapCoord(e, size, mode);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
}

[[gnu::target("avx2")]] inline __m256i Filter8(__m256i a, __m256i b, __m256i c, __m256i d, __m256i u0, __m256i u1,
                                               __m256i v0, __m256i v1) {
    const __m256i flip = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(a, u0), _mm256_mullo_epi16(b, u1));
    const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(c, u0), _mm256_mullo_epi16(d, u1));
    const __m256i lo0 = _mm256_mullo_epi16(top, v0), hi0 = _mm256_mulhi_epu16(top, v0);
    const __m256i lo1 = _mm256_mullo_epi16(bottom, v1), hi1 = _mm256_mulhi_epu16(bottom, v1);
    const __m256i low = _mm256_add_epi16(lo0, lo1);
    const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(lo0, flip), _mm256_xor_si256(low, flip));
    return _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(hi0, hi1), _mm256_srli_epi16(low, 15)), carry);
}

// Bilerp4's steps over eight pixels.
[[gnu::target("avx2")]] inline __m256i Bilerp8(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i wu, __m256i wv) {
    const __m256i bytes02 = _mm256_set1_epi32(0x00FF00FF), k256 = _mm256_set1_epi16(256);
    const __m256i u1 = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16)), u0 = _mm256_sub_epi16(k256, u1);
    const __m256i v1 = _mm256_or_si256(wv, _mm256_slli_epi32(wv, 16)), v0 = _mm256_sub_epi16(k256, v1);
    const __m256i e00 = _mm256_and_si256(p00, bytes02), e10 = _mm256_and_si256(p10, bytes02);
    const __m256i e01 = _mm256_and_si256(p01, bytes02), e11 = _mm256_and_si256(p11, bytes02);
    const __m256i o00 = _mm256_and_si256(_mm256_srli_epi32(p00, 8), bytes02), o10 = _mm256_and_si256(_mm256_srli_epi32(p10, 8), bytes02);
    const __m256i o01 = _mm256_and_si256(_mm256_srli_epi32(p01, 8), bytes02), o11 = _mm256_and_si256(_mm256_srli_epi32(p11, 8), bytes02);
    const __m256i lo = Filter8(e00, e10, e01, e11, u0, u1, v0, v1), hi = Filter8(o00, o10, o01, o11, u0, u1, v0, v1);
    return _mm256_or_si256(lo, _mm256_slli_epi32(hi, 8));
}

[[gnu::target("avx2")]] inline __m256i Gather8(const uint32_t* texels, __m256i at) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), at, 4);
}

// Eight pixels' texels at i and i + 1 (the two of a row, side by side): left and right. Each
// pair is one 64-bit load (quicker here than the processor's gathers).
[[gnu::target("avx2")]] inline void Pairs8(const uint32_t* texels, __m256i at, __m256i* left, __m256i* right) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), at);
    auto two = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i[k])); };
    auto pixels = [&](int p, int q) { return _mm_unpacklo_epi64(two(p), two(q)); };
    // Lanes: pixels 0 1 | 4 5 in a, 2 3 | 6 7 in b, so the shuffles leave them in order.
    const __m256 a = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pixels(0, 1)), pixels(4, 5), 1));
    const __m256 b = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(pixels(2, 3)), pixels(6, 7), 1));
    *left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Bilinear lookups of LookupRun for pixels 0..end-1 (a multiple of 8). Eight pixels with a
// coordinate beyond the range its floor takes without saturating go one at a time.
[[gnu::target("avx2")]] void BilinearEight(const LevelView& l, const float* s, const float* t, int end, uint32_t* out) {
    const __m256 fw = _mm256_set1_ps(float(l.w)), fh = _mm256_set1_ps(float(l.h)), half = _mm256_set1_ps(0.5f);
    const __m256 k256 = _mm256_set1_ps(256.0f), limit = _mm256_set1_ps(2.0e9f);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256i one = _mm256_set1_epi32(1);
    const bool pow2 = (l.w & (l.w - 1)) == 0;
    const __m128i rowShift = _mm_cvtsi32_si128(std::countr_zero(uint32_t(l.w)));
    const __m256i width = _mm256_set1_epi32(l.w);
    for (int j = 0; j < end; j += 8) {
        const __m256 u = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(s + j), fw), half);
        const __m256 v = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(t + j), fh), half);
        // |u| and |v| below 2e9 (false for NaN).
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(u, magnitude), limit, _CMP_LT_OS),
                                            _mm256_cmp_ps(_mm256_and_ps(v, magnitude), limit, _CMP_LT_OS));
        if (_mm256_movemask_ps(inside) != 255) {
            for (int k = j; k < j + 8; ++k) out[k] = SampleBilinear(l, s[k], t[k]);
            continue;
        }
        // The floors as floats are exact, so they are the texel numbers' floats.
        const __m256 fx = _mm256_floor_ps(u), fy = _mm256_floor_ps(v);
        const __m256i x = _mm256_cvttps_epi32(fx), y = _mm256_cvttps_epi32(fy);
        const __m256i x0 = Wrap8(x, l.w, l.wrapS), x1 = Wrap8(_mm256_add_epi32(x, one), l.w, l.wrapS);
        const __m256i y0 = Wrap8(y, l.h, l.wrapT), y1 = Wrap8(_mm256_add_epi32(y, one), l.h, l.wrapT);
        const __m256i row0 = pow2 ? _mm256_sll_epi32(y0, rowShift) : _mm256_mullo_epi32(y0, width);
        const __m256i row1 = pow2 ? _mm256_sll_epi32(y1, rowShift) : _mm256_mullo_epi32(y1, width);
        const __m256i wu = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, fx), k256));
        const __m256i wv = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(v, fy), k256));
        const __m256i at00 = _mm256_add_epi32(row0, x0), at01 = _mm256_add_epi32(row1, x0);
        __m256i p00, p10, p01, p11;
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one)))) == 255) {
            Pairs8(l.texels, at00, &p00, &p10);
            Pairs8(l.texels, at01, &p01, &p11);
        } else {
            p00 = Gather8(l.texels, at00), p01 = Gather8(l.texels, at01);
            p10 = Gather8(l.texels, _mm256_add_epi32(row0, x1)), p11 = Gather8(l.texels, _mm256_add_epi32(row1, x1));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), Bilerp8(p00, p10, p01, p11, wu, wv));
    }
}

uint32_t SampleLevel(const MapSetup& m, int level, bool linear, float s, float t) {
    LevelView l = ViewOf(m, level);
    return linear ? SampleBilinear(l, s, t) : SampleNearest(l, s, t);
}

}  // namespace

bool HasWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

LevelChoice ChooseLevels(const MapSetup& m, float lod) {
    lod += m.lodBias;
    bool magnified = lod <= 0.0f;
    if (magnified) return {0, -1, m.magLinear, 0};
    bool linear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
    if (!m.mip || m.minFilter <= GX_LINEAR || m.tex->levels.size() == 1) return {0, -1, linear, 0};
    int last = int(m.tex->levels.size()) - 1;
    lod = std::clamp(lod, m.minLod, std::min(m.maxLod, float(last)));
    if (m.minFilter == GX_NEAR_MIP_NEAR || m.minFilter == GX_LIN_MIP_NEAR)
        return {std::clamp(int(lod + 0.5f), 0, last), -1, linear, 0};
    int l0 = std::clamp(int(lod), 0, last), l1 = std::min(l0 + 1, last);
    return {l0, l1, linear, int((lod - float(l0)) * 256.0f)};
}

bool LodChangesChoice(const MapSetup& m) {
    // ChooseLevels' two answers without mipmaps between levels: level 0 with the magnification
    // filter, or level 0 with the minification filter's.
    bool linear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
    if (!m.mip || m.minFilter <= GX_LINEAR || m.tex->levels.size() == 1) return linear != m.magLinear;
    return true;
}

uint32_t MixLevels(uint32_t a, uint32_t b, int32_t weight) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int v = (int((a >> sh) & 255) * (256 - weight) + int((b >> sh) & 255) * weight + 128) >> 8;
        out |= uint32_t(std::clamp(v, 0, 255)) << sh;
    }
    return out;
}

// Samples with the level of detail given as log2 of texels per pixel.
uint32_t Sample(const MapSetup& m, float s, float t, float lod) {
    if (!m.tex || !m.tex->valid) return 0;
    LevelChoice c = ChooseLevels(m, lod);
    uint32_t a = SampleLevel(m, c.level, c.linear, s, t);
    return c.next < 0 ? a : MixLevels(a, SampleLevel(m, c.next, c.linear, s, t), c.weight);
}

// SampleNearest or SampleBilinear over n coordinates, four pixels at a time: texel positions and
// weights, wrapping, then the reads and the filter. Each step is the scalar one's arithmetic.
void LookupRun(const LevelView& l, bool linear, const float* s, const float* t, int n, uint32_t* out) {
    const float fw = float(l.w), fh = float(l.h), half = linear ? 0.5f : 0.0f;
    const __m128 fw4 = _mm_set1_ps(fw), fh4 = _mm_set1_ps(fh), half4 = _mm_set1_ps(half), k256 = _mm_set1_ps(256.0f);
    const __m128i one = _mm_set1_epi32(1);
    auto floor4 = [](__m128 u) {
        const __m128i i = _mm_cvttps_epi32(u);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), u)));  // minus 1 where truncation rounded up
    };
    // Rows in texels: a shift for widths that are powers of two.
    const bool pow2 = (l.w & (l.w - 1)) == 0;
    const __m128i rowShift = _mm_cvtsi32_si128(std::countr_zero(uint32_t(l.w)));
    auto rowStart = [&](__m128i y) {
        if (pow2) return _mm_sll_epi32(y, rowShift);
        alignas(16) int32_t e[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), y);
        for (int32_t& v : e) v *= l.w;
        return _mm_load_si128(reinterpret_cast<const __m128i*>(e));
    };
    auto gather = [&](__m128i at) {
        alignas(16) int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), at);
        return _mm_setr_epi32(int32_t(l.texels[i[0]]), int32_t(l.texels[i[1]]), int32_t(l.texels[i[2]]), int32_t(l.texels[i[3]]));
    };
    int j = 0;
    if (linear && n >= 8 && HasWideLanes()) {
        j = n & ~7;
        BilinearEight(l, s, t, j, out);
    }
    // FloorToInt without its saturation: four pixels with a coordinate that needs it go one at a
    // time.
    const __m128 limit = _mm_set1_ps(2.0e9f), low = _mm_set1_ps(-2.0e9f);
    for (; j + 4 <= n; j += 4) {
        const __m128 u = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(s + j), fw4), half4);
        const __m128 v = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(t + j), fh4), half4);
        const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(u, low), _mm_cmplt_ps(u, limit)),
                                         _mm_and_ps(_mm_cmpgt_ps(v, low), _mm_cmplt_ps(v, limit)));
        if (_mm_movemask_ps(inside) != 15) {
            for (int k = j; k < j + 4; ++k) out[k] = linear ? SampleBilinear(l, s[k], t[k]) : SampleNearest(l, s[k], t[k]);
            continue;
        }
        const __m128i x = floor4(u), y = floor4(v);
        const __m128i x0 = Wrap4(x, l.w, l.wrapS), row0 = rowStart(Wrap4(y, l.h, l.wrapT));
        if (!linear) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), gather(_mm_add_epi32(row0, x0)));
            continue;
        }
        // The weights: 0-255, as u is within 2e9 (beyond 2^23 it is a whole number).
        const __m128i wu = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(u, _mm_cvtepi32_ps(x)), k256));
        const __m128i wv = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(y)), k256));
        const __m128i x1 = Wrap4(_mm_add_epi32(x, one), l.w, l.wrapS), row1 = rowStart(Wrap4(_mm_add_epi32(y, one), l.h, l.wrapT));
        const __m128i at00 = _mm_add_epi32(row0, x0), at01 = _mm_add_epi32(row1, x0);
        __m128i p00, p10, p01, p11;
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one)))) == 15) {
            // Away from the wrap, each row's two texels lie side by side: one 64-bit read a row.
            alignas(16) int32_t i0[4], i1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(i0), at00);
            _mm_store_si128(reinterpret_cast<__m128i*>(i1), at01);
            auto pairs = [&](const int32_t* i, __m128i* left, __m128i* right) {
                auto two = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l.texels + i[k])); };
                const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(two(0), two(1)));
                const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(two(2), two(3)));
                *left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                *right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            };
            pairs(i0, &p00, &p10);
            pairs(i1, &p01, &p11);
        } else {
            p00 = gather(at00), p01 = gather(at01);
            p10 = gather(_mm_add_epi32(row0, x1)), p11 = gather(_mm_add_epi32(row1, x1));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), Bilerp4(p00, p10, p01, p11, wu, wv));
    }
    for (; j < n; ++j) out[j] = linear ? SampleBilinear(l, s[j], t[j]) : SampleNearest(l, s[j], t[j]);
}

}  // namespace platform::gx::raster
