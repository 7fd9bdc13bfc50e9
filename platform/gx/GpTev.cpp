#include "platform/gx/GpTev.h"

#include <algorithm>

#include <emmintrin.h>

#include "platform/gx/GX.h"

namespace platform::gx::raster {

namespace {

// Compares of the compare-mode stages: a and b as 8, 16 or 24-bit values (red first as the low byte).
uint32_t Packed(const Rgba& v, int bytes) {
    uint32_t r = uint32_t(v.c[0]) & 255, g = uint32_t(v.c[1]) & 255, b = uint32_t(v.c[2]) & 255;
    if (bytes == 1) return r;
    if (bytes == 2) return g << 8 | r;
    return b << 16 | g << 8 | r;
}

// Every byte value over a run's lanes.
struct ByteLanes {
    alignas(16) int16_t v[256][kRun];
    constexpr ByteLanes() : v{} {
        for (int b = 0; b < 256; ++b)
            for (int16_t& e : v[b]) e = int16_t(b);
    }
};
constexpr ByteLanes kByteLanes;

// Lanes known to hold 0 or 255 in every pixel: the constants, and the byte constants filled once.
inline bool ZeroLanes(const int16_t* p) { return p == kZero.v || p == kByteLanes.v[0]; }
inline bool FullLanes(const int16_t* p) { return p == kOne.v || p == kByteLanes.v[255]; }

// How a combiner's lerp comes out over the run: in full, or, where c is 0 or 255 in every pixel
// or a and b are the same lanes, as a or b alone (the products then give exactly a or b), as b's
// share alone where a is 0 in every pixel (a modulation), or 0.
enum class LerpForm { kFull, kA, kB, kBShare, kZero };

// The combiner over n pixels (a multiple of 8), per component:
//   v = d +- lerp(a & 255, b & 255, c & 255) + bias, lerp(a, b, c) = (a (256 - c') + b c') >> 8
//   with c' = c + (c >> 7); then v * 2, v * 4 or v / 2 (rounding towards zero) as scaled, and
//   clamped to 0-255 or to the signed 11 bits of the registers.
// Lerp's sum never passes 65280, and every other step stays within 16 bits, so 16-bit lanes hold
// it all exactly.
template <LerpForm form>
void CombineRunAs(const int16_t* a, const int16_t* b, const int16_t* c, const int16_t* d, const Combiner& op, int n,
                  int16_t* out) {
    const __m128i k255 = _mm_set1_epi16(255), k256 = _mm_set1_epi16(256), bias = _mm_set1_epi16(int16_t(op.bias));
    const __m128i lo = _mm_set1_epi16(int16_t(op.clamp ? 0 : -1024)), hi = _mm_set1_epi16(int16_t(op.clamp ? 255 : 1023));
    const __m128i shift = _mm_cvtsi32_si128(op.scale == GX_CS_SCALE_2 ? 1 : op.scale == GX_CS_SCALE_4 ? 2 : 0);
    const bool halve = op.scale == GX_CS_DIVIDE_2;
    auto load = [](const int16_t* p, int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)); };
    for (int j = 0; j < n; j += 8) {
        __m128i lerp;
        if constexpr (form == LerpForm::kFull) {
            __m128i av = _mm_and_si128(load(a, j), k255), bv = _mm_and_si128(load(b, j), k255);
            __m128i cv = _mm_and_si128(load(c, j), k255);
            __m128i cc = _mm_add_epi16(cv, _mm_srli_epi16(cv, 7));  // 255 reaches the full 256
            lerp = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(av, _mm_sub_epi16(k256, cc)), _mm_mullo_epi16(bv, cc)), 8);
        } else if constexpr (form == LerpForm::kBShare) {
            __m128i bv = _mm_and_si128(load(b, j), k255), cv = _mm_and_si128(load(c, j), k255);
            lerp = _mm_srli_epi16(_mm_mullo_epi16(bv, _mm_add_epi16(cv, _mm_srli_epi16(cv, 7))), 8);
        } else if constexpr (form == LerpForm::kA) {
            lerp = _mm_and_si128(load(a, j), k255);
        } else if constexpr (form == LerpForm::kB) {
            lerp = _mm_and_si128(load(b, j), k255);
        } else {
            lerp = _mm_setzero_si128();
        }
        __m128i dv = load(d, j);
        __m128i v = op.subtract ? _mm_sub_epi16(dv, lerp) : _mm_add_epi16(dv, lerp);
        v = _mm_sll_epi16(_mm_add_epi16(v, bias), shift);
        if (halve) v = _mm_srai_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 15)), 1);  // rounding towards zero
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_min_epi16(_mm_max_epi16(v, lo), hi));
    }
}

// Inlined into its callers: most runs are a few groups of eight, of which a call costs a good part.
[[gnu::always_inline]] inline void CombineRun(const int16_t* a, const int16_t* b, const int16_t* c, const int16_t* d,
                                              const Combiner& op, int n, int16_t* out) {
    // c 0: a (256 - 0) >> 8 is a; c 255 (c' 256): b 256 >> 8 is b; a and b alike: a 256 >> 8.
    if (ZeroLanes(c) || a == b)
        return ZeroLanes(a) ? CombineRunAs<LerpForm::kZero>(a, b, c, d, op, n, out)
                            : CombineRunAs<LerpForm::kA>(a, b, c, d, op, n, out);
    if (FullLanes(c))
        return ZeroLanes(b) ? CombineRunAs<LerpForm::kZero>(a, b, c, d, op, n, out)
                            : CombineRunAs<LerpForm::kB>(a, b, c, d, op, n, out);
    if (ZeroLanes(a)) return CombineRunAs<LerpForm::kBShare>(a, b, c, d, op, n, out);
    CombineRunAs<LerpForm::kFull>(a, b, c, d, op, n, out);
}

}  // namespace

// One stage over the run of n pixels (a multiple of 8), writing its destination registers.
// `texel` and `bump` hold the stage's texels (null: black) and bump alphas; `ras` the run's
// colour channels.
// Inputs the stage does not read are left alone.
void RunStage(const StageSetup& st, TevRun& run, int n, const uint32_t* texel, const int16_t* bump,
              const int16_t (*ras)[4][kRun]) {
    const int16_t* (*args)[4] = run.args;
    if (st.readsGroup[4]) {
        int16_t (*tex)[kRun] = run.lanes[4];
        if (st.fetch == StageSetup::Fetch::kWhite) {
            for (int k = 0; k < 4; ++k) args[4][k] = kOne.v;
        } else if (!texel) {
            for (int k = 0; k < 4; ++k) args[4][k] = kZero.v;  // black: no texture to read
        } else {
            for (int k = 0; k < 4; ++k) args[4][k] = tex[k];
            const __m128i byte = _mm_set1_epi32(255);
            for (int k = 0; k < 4; ++k) {
                if (!st.readsTexel[k]) continue;  // no argument reads it
                const __m128i shift = _mm_cvtsi32_si128(24 - 8 * st.texSwap[k]);
                auto channel = [&](int j) {
                    return _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + j)), shift), byte);
                };
                for (int j = 0; j < n; j += 8)
                    _mm_store_si128(reinterpret_cast<__m128i*>(tex[k] + j), _mm_packs_epi32(channel(j), channel(j + 4)));
            }
        }
    }
    if (st.readsGroup[5]) {
        for (int k = 0; k < 4; ++k) {
            if (st.chan == 0 || st.chan == 1) args[5][k] = ras[st.chan][st.rasSwap[k]];
            else if (st.chan == 5) args[5][k] = bump;
            else if (st.chan == 6) args[5][k] = run.lanes[5][0];
            else args[5][k] = kZero.v;
        }
        if (st.chan == 6)
            for (int j = 0; j < n; ++j) run.lanes[5][0][j] = int16_t(bump[j] | bump[j] >> 5);
    }
    if (st.readsGroup[6]) {
        // Constants of a byte are read from lanes filled once; others are filled here.
        const int32_t konst[4] = {st.kc0, st.kc1, st.kc2, st.kaValue};
        for (int k = 0; k < 4; ++k) {
            if (konst[k] >= 0 && konst[k] <= 255) {
                args[6][k] = kByteLanes.v[konst[k]];
            } else {
                std::fill(run.lanes[6][k], run.lanes[6][k] + n, int16_t(konst[k]));
                args[6][k] = run.lanes[6][k];
            }
        }
    }
    auto arg = [&](int offset) { return args[offset >> 2][offset & 3]; };
    auto carg = [&](int a, int k) { return arg(st.colorOff[a] + k * st.colorStep[a]); };
    const int16_t *aa = arg(st.alphaOff[0]), *ab = arg(st.alphaOff[1]), *ac = arg(st.alphaOff[2]), *ad = arg(st.alphaOff[3]);
    int16_t (*cdest)[kRun] = run.lanes[st.color.dest];
    // The alpha's wide compares look at the colour arguments a and b: keep them from the colour
    // result.
    alignas(16) int16_t cmpColor[2][3][kRun];
    const bool wideAlphaCompare = st.alphaLive && st.alpha.compare && st.alpha.scale != 3;
    if (wideAlphaCompare)
        for (int a = 0; a < 2; ++a)
            for (int k = 0; k < 3; ++k) std::copy(carg(a, k), carg(a, k) + n, cmpColor[a][k]);
    // A component of the result depends only on the same component of its arguments (or on
    // alphas, written after the colour), so the combiners may write over their inputs. A result
    // written again before anything reads it is not worked out.
    if (st.colorLive && st.color.compare) {
        // Compare mode: d + (a op b ? c : 0), op and width chosen by op and scale.
        uint32_t mode = st.color.scale;
        bool eq = st.color.subtract;
        for (int j = 0; j < n; ++j) {
            Rgba ca{}, cb{}, cc{}, cd{};
            for (int k = 0; k < 3; ++k) ca.c[k] = carg(0, k)[j], cb.c[k] = carg(1, k)[j], cc.c[k] = carg(2, k)[j], cd.c[k] = carg(3, k)[j];
            for (int k = 0; k < 3; ++k) {
                bool pass;
                if (mode == 3) pass = eq ? (ca.c[k] & 255) == (cb.c[k] & 255) : (ca.c[k] & 255) > (cb.c[k] & 255);
                else {
                    uint32_t pa = Packed(ca, int(mode) + 1), pb = Packed(cb, int(mode) + 1);
                    pass = eq ? pa == pb : pa > pb;
                }
                cdest[k][j] = int16_t(ClampResult(cd.c[k] + (pass ? (cc.c[k] & 255) : 0), st.color.clamp));
            }
        }
    } else if (st.colorLive) {
        for (int k = 0; k < 3; ++k) CombineRun(carg(0, k), carg(1, k), carg(2, k), carg(3, k), st.color, n, cdest[k]);
    }
    int16_t* adest = run.lanes[st.alpha.dest][3];
    if (st.alphaLive && st.alpha.compare) {
        // The wider compares look at the colour arguments, as the combiner shares them.
        uint32_t mode = st.alpha.scale;
        bool eq = st.alpha.subtract;
        for (int j = 0; j < n; ++j) {
            bool pass;
            if (mode == 3) pass = eq ? (aa[j] & 255) == (ab[j] & 255) : (aa[j] & 255) > (ab[j] & 255);
            else {
                Rgba ca{}, cb{};
                for (int k = 0; k < 3; ++k) ca.c[k] = cmpColor[0][k][j], cb.c[k] = cmpColor[1][k][j];
                uint32_t pa = Packed(ca, int(mode) + 1), pb = Packed(cb, int(mode) + 1);
                pass = eq ? pa == pb : pa > pb;
            }
            adest[j] = int16_t(ClampResult(ad[j] + (pass ? (ac[j] & 255) : 0), st.alpha.clamp));
        }
    } else if (st.alphaLive) {
        CombineRun(aa, ab, ac, ad, st.alpha, n, adest);
    }
}

}  // namespace platform::gx::raster
