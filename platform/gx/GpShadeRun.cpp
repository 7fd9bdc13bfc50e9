#include "platform/gx/GpShadeRun.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

#include "platform/gx/GX.h"
#include "platform/gx/GpBlend.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/GpTev.h"
#include "platform/gx/GpTextureSampling.h"

namespace platform::gx::raster {

namespace {

// Sample over n coordinates, each with its own level of detail (null: 0 for all): every pixel's
// choice of levels first, then the lookups grouped by the level and filter they read, one
// LookupRun a group.
void SampleRun(const MapSetup& m, const float* s, const float* t, const float* lod, int n, uint32_t* out) {
    if (!m.tex || !m.tex->valid) {
        std::fill(out, out + n, 0u);
        return;
    }
    alignas(16) uint32_t second[kRun];
    if (!lod) {
        const LevelChoice c = ChooseLevels(m, 0.0f);
        LookupRun(ViewOf(m, c.level), c.linear, s, t, n, out);
        if (c.next < 0) return;
        LookupRun(ViewOf(m, c.next), c.linear, s, t, n, second);
        for (int i = 0; i < n; ++i) out[i] = MixLevels(out[i], second[i], c.weight);
        return;
    }
    LevelChoice choice[kRun];
    bool same = true;  // every pixel reads the same levels with the same filter
    for (int i = 0; i < n; ++i) {
        choice[i] = ChooseLevels(m, lod[i]);
        same = same && choice[i].level == choice[0].level && choice[i].next == choice[0].next &&
               choice[i].linear == choice[0].linear;
    }
    if (same) {
        LookupRun(ViewOf(m, choice[0].level), choice[0].linear, s, t, n, out);
        if (choice[0].next < 0) return;
        LookupRun(ViewOf(m, choice[0].next), choice[0].linear, s, t, n, second);
        for (int i = 0; i < n; ++i) out[i] = MixLevels(out[i], second[i], choice[i].weight);
        return;
    }
    // First each pixel's level, then the second level of those that mix two.
    for (int role = 0; role < 2; ++role) {
        uint32_t* dst = role == 0 ? out : second;
        uint64_t pending = 0;  // pixels of this role not looked up yet
        for (int i = 0; i < n; ++i)
            if (role == 0 || choice[i].next >= 0) pending |= uint64_t(1) << i;
        while (pending) {
            const int first = std::countr_zero(pending);
            const int level = role == 0 ? choice[first].level : choice[first].next;
            const bool linear = choice[first].linear;
            alignas(16) float gs[kRun], gt[kRun];
            int lane[kRun], count = 0;
            for (uint64_t rest = pending; rest; rest &= rest - 1) {
                const int i = std::countr_zero(rest);
                if ((role == 0 ? choice[i].level : choice[i].next) != level || choice[i].linear != linear) continue;
                gs[count] = s[i], gt[count] = t[i], lane[count++] = i;
                pending &= ~(uint64_t(1) << i);
            }
            alignas(16) uint32_t got[kRun];
            LookupRun(ViewOf(m, level), linear, gs, gt, count, got);
            for (int j = 0; j < count; ++j) dst[lane[j]] = got[j];
        }
    }
    for (int i = 0; i < n; ++i)
        if (choice[i].next >= 0) out[i] = MixLevels(out[i], second[i], choice[i].weight);
}

// Whether two maps read texels alike: one texture, filtered and wrapped the same way.
bool SameMap(const MapSetup& a, const MapSetup& b) {
    return a.tex == b.tex && a.wrapS == b.wrapS && a.wrapT == b.wrapT && a.magLinear == b.magLinear &&
           a.minFilter == b.minFilter && a.mip == b.mip && a.lodBias == b.lodBias && a.minLod == b.minLod &&
           a.maxLod == b.maxLod;
}

// An indirect stage's wrap of a coordinate in texels (GX_ITW_*), over n pixels.
void WrapIndirect(float* c, int n, uint32_t mode) {
    if (mode == GX_ITW_OFF || mode > GX_ITW_0) return;
    if (mode == GX_ITW_0) {
        std::fill(c, c + n, 0.0f);
        return;
    }
    const float size = float(256 >> (mode - 1));
    for (int j = 0; j < n; ++j) c[j] = c[j] - size * float(FloorToInt(c[j] / size));
}

// The texels of every stage over n pixels of a row (px their centres): indirect lookups and
// offsets, and the level of detail from the screen derivatives of the coordinates, each pixel with
// the arithmetic a pixel alone would take. `texelOf` receives where each stage's texels are (null:
// black, the stage reads no texture), `bump` the bump alpha each stage sees, and `bumpOf` where
// each stage's bump alphas are (a run of zeros while no stage has set any).
[[gnu::always_inline]] inline void FetchTexelsPerPixel(const DrawSetup& d, const TriangleSetup& tri, const float* px,
                                                       float py, int n, uint32_t (*texel)[kRun],
                                                       const uint32_t** texelOf, int16_t (*bump)[kRun],
                                                       const int16_t** bumpOf) {
    const int texGens = tri.texGens;
    // Each coordinate's q, s and t and 1/q at the pixels, worked out for the first step that
    // reads it.
    struct CoordAt {
        alignas(16) float q[kRun], s[kRun], t[kRun], iq[kRun];
    };
    CoordAt coords[8];
    bool coordDone[8] = {};
    auto coordAt = [&](int c) -> const CoordAt& {
        CoordAt& a = coords[c];
        if (coordDone[c]) return a;
        coordDone[c] = true;
        const Plane* tp = tri.tex[c];
        const float sRow = tp[0].cy * py, tRow = tp[1].cy * py, qRow = tp[2].cy * py;
        for (int j = 0; j < n; ++j) {
            a.q[j] = tp[2].AtRow(px[j], qRow);
            a.s[j] = tp[0].AtRow(px[j], sRow), a.t[j] = tp[1].AtRow(px[j], tRow);
        }
        if (tri.constQ[c]) std::fill(a.iq, a.iq + n, tri.iqConst[c]);
        else
            Reciprocals(a.q, a.iq, n);
        return a;
    };
    // Indirect lookups: each indirect stage's texel as offsets s, t, u (alpha, blue, green).
    alignas(16) int32_t ind[4][3][kRun];
    for (int i = 0; i < d.numInd; ++i) {
        int c = d.indCoord[i];
        if (c >= texGens) {
            for (int k = 0; k < 3; ++k) std::fill(ind[i][k], ind[i][k] + n, 0);
            continue;
        }
        const CoordAt& a = coordAt(c);
        // The scale's division by a power of two, as the exact multiplication by its inverse.
        const float scaleS = 1.0f / float(1 << d.indScaleS[i]), scaleT = 1.0f / float(1 << d.indScaleT[i]);
        alignas(16) float ss[kRun], tt[kRun];
        alignas(16) uint32_t got[kRun];
        for (int j = 0; j < n; ++j) ss[j] = a.s[j] * a.iq[j] * scaleS, tt[j] = a.t[j] * a.iq[j] * scaleT;
        SampleRun(d.maps[d.indMap[i]], ss, tt, nullptr, n, got);
        for (int j = 0; j < n; ++j)
            ind[i][0][j] = int32_t(got[j] & 255), ind[i][1][j] = int32_t((got[j] >> 8) & 255),
            ind[i][2][j] = int32_t((got[j] >> 16) & 255);
    }
    // Stages that read the same coordinate with maps of the same size share its level of detail.
    struct LodOf {
        int coord;
        float tw, th;
        float lod[kRun];
    } lods[4];
    int lodsKept = 0;
    // Offsets in texels, carried to the next stage that adds them, and the bump alpha; each is
    // +0 everywhere until a stage writes it. The offsets' two buffers are taken in turn, so that
    // a stage's offsets are the next stage's previous ones without a copy.
    alignas(16) float offsets[2][2][kRun];
    bool prevZero = true;
    alignas(16) int32_t bumpAlpha[kRun];
    bool bumpZero = true;
    // The coordinates of the first lookups, kept to find a later stage reading the same texture
    // alike at the same coordinates (two maps loaded with one texture, two coordinate sets made
    // alike): it takes the earlier stage's texels. The last entry is where a lookup's
    // coordinates are made once the others are taken.
    struct Looked {
        const MapSetup* m;
        bool lod;   // with a level of detail of its own coordinate
        int coord, stage;
        alignas(16) float s[kRun], t[kRun];
    };
    constexpr int kKept = 4;
    Looked looked[kKept + 1];
    int lookedCount = 0;
    for (int i = 0; i < d.numStages; ++i) {
        const StageSetup& st = d.stages[i];
        uint32_t cmd = d.indCmd[i];
        float (*offset)[kRun] = offsets[i & 1];
        float (*prevOffset)[kRun] = offsets[(i & 1) ^ 1];
        bool offsetZero = true;
        auto zeroOffset = [&] {
            if (!offsetZero) return;
            std::fill(offset[0], offset[0] + n, 0.0f), std::fill(offset[1], offset[1] + n, 0.0f);
            offsetZero = false;
        };
        bool indirect = cmd != 0 && d.numInd > 0;
        uint32_t wrapS = 0, wrapT = 0;
        if (indirect) {
            int stage = int(bp::kIndStage.Get(cmd)) % std::max(1, d.numInd);
            uint32_t fmt = bp::kIndFormat.Get(cmd), bias = bp::kIndBias.Get(cmd), mtx = bp::kIndMtx.Get(cmd);
            static constexpr int kBits[4] = {8, 5, 4, 3};
            int32_t mask = (1 << kBits[fmt]) - 1;
            uint32_t alphaSel = bp::kIndAlpha.Get(cmd);
            bool addPrev = bp::kIndAddPrev.Get(cmd);
            const MapSetup* own = st.coord < texGens && st.map >= 0 && d.maps[st.map].tex && d.maps[st.map].tex->valid
                                      ? &d.maps[st.map] : nullptr;
            const int32_t* in[3] = {ind[stage][0], ind[stage][1], ind[stage][2]};
            int32_t biasAdd[3];
            for (int k = 0; k < 3; ++k) biasAdd[k] = bias & (1u << k) ? (fmt == GX_ITF_8 ? -128 : 1) : 0;
            if (alphaSel) {
                // The bits above the offset's, for the bump alpha channel.
                const int32_t keep = fmt == GX_ITF_8 ? 0xF8 : ~mask & 0xF8;
                for (int j = 0; j < n; ++j) bumpAlpha[j] = in[alphaSel - 1][j] & keep;
                bumpZero = false;
            }
            if (mtx >= 1 && mtx <= 3) {
                const float (*m)[3] = d.indMtx[mtx - 1];
                for (int j = 0; j < n; ++j) {
                    const float v0 = float((in[0][j] & mask) + biasAdd[0]), v1 = float((in[1][j] & mask) + biasAdd[1]);
                    const float v2 = float((in[2][j] & mask) + biasAdd[2]);
                    offset[0][j] = m[0][0] * v0 + m[0][1] * v1 + m[0][2] * v2;
                    offset[1][j] = m[1][0] * v0 + m[1][1] * v1 + m[1][2] * v2;
                }
                offsetZero = false;
            } else if ((mtx >= 5 && mtx <= 7) || (mtx >= 9 && mtx <= 11)) {
                // Dynamic matrices scale the stage's own coordinate by the s or t offset.
                zeroOffset();
                int k = mtx >= 9 ? 1 : 0, which = int(mtx) - (mtx >= 9 ? 9 : 5);
                if (own) {
                    const CoordAt& c = coordAt(st.coord);
                    const float w0 = float(own->tex->widths[0]), h0 = float(own->tex->heights[0]);
                    for (int j = 0; j < n; ++j) {
                        float scale = std::ldexp(float((in[k][j] & mask) + biasAdd[k]) / 256.0f, d.indExp[which]);
                        offset[0][j] = c.s[j] * c.iq[j] * w0 * scale;
                        offset[1][j] = c.t[j] * c.iq[j] * h0 * scale;
                    }
                }
            }
            if (addPrev) {
                zeroOffset();
                if (prevZero) std::fill(prevOffset[0], prevOffset[0] + n, 0.0f), std::fill(prevOffset[1], prevOffset[1] + n, 0.0f);
                for (int j = 0; j < n; ++j) offset[0][j] += prevOffset[0][j], offset[1][j] += prevOffset[1][j];
            }
            wrapS = bp::kIndWrapS.Get(cmd), wrapT = bp::kIndWrapT.Get(cmd);
        }
        prevZero = offsetZero;
        bumpOf[i] = bumpZero ? kZero.v : bump[i];
        if (!bumpZero)
            for (int j = 0; j < n; ++j) bump[i][j] = int16_t(bumpAlpha[j]);
        const MapSetup& m = d.maps[st.map < 0 ? 0 : st.map];
        texelOf[i] = nullptr;
        // Texels nothing reads are not looked up: the stage never runs, or reads no texel.
        if (!st.live || !st.readsGroup[4]) continue;
        if (st.map < 0 || st.coord >= texGens || !m.tex || !m.tex->valid) continue;
        texelOf[i] = texel[i];
        const Plane* tp = tri.tex[st.coord];
        const CoordAt& c = coordAt(st.coord);
        Looked& here = looked[lookedCount];
        float* sf = here.s;
        float* tf = here.t;
        const float* lod = nullptr;
        if (st.needLod) {
            const float tw = float(m.tex->widths[0]), th = float(m.tex->heights[0]);
            const LodOf* kept = nullptr;
            for (int k = 0; k < lodsKept && !kept; ++k)
                if (lods[k].coord == st.coord && lods[k].tw == tw && lods[k].th == th) kept = &lods[k];
            if (!kept) {
                LodOf& l = lods[lodsKept < 4 ? lodsKept++ : 3];
                l.coord = st.coord, l.tw = tw, l.th = th;
                for (int j = 0; j < n; ++j) {
                    const float q = c.q[j], s0 = c.s[j], t0 = c.t[j], iq0 = c.iq[j];
                    // Derivatives of s/q and t/q along x and y, in texels, from the unmodified coordinate.
                    float dq = tp[2].cx, dsx = (tp[0].cx * q - s0 * dq) * iq0 * iq0, dtx = (tp[1].cx * q - t0 * dq) * iq0 * iq0;
                    float dqy = tp[2].cy, dsy = (tp[0].cy * q - s0 * dqy) * iq0 * iq0, dty = (tp[1].cy * q - t0 * dqy) * iq0 * iq0;
                    float rho = std::max(std::hypot(dsx * tw, dtx * th), std::hypot(dsy * tw, dty * th));
                    l.lod[j] = rho > 0 ? std::log2(rho) : -16.0f;
                }
                kept = &l;
            }
            lod = kept->lod;
        }
        if (indirect) {
            // In texels: the stage's own coordinate, wrapped as asked, plus the offset.
            const float w0 = float(m.tex->widths[0]), h0 = float(m.tex->heights[0]);
            zeroOffset();
            for (int j = 0; j < n; ++j) sf[j] = c.s[j] * c.iq[j] * w0, tf[j] = c.t[j] * c.iq[j] * h0;
            WrapIndirect(sf, n, wrapS);
            WrapIndirect(tf, n, wrapT);
            // Back to 0-1 coordinates: the division by a size that is a power of two is the
            // exact multiplication by its inverse.
            const bool pow2 = std::has_single_bit(m.tex->widths[0]) && std::has_single_bit(m.tex->heights[0]);
            if (pow2) {
                const float iw = 1.0f / w0, ih = 1.0f / h0;
                for (int j = 0; j < n; ++j) sf[j] = (sf[j] + offset[0][j]) * iw, tf[j] = (tf[j] + offset[1][j]) * ih;
            } else {
                for (int j = 0; j < n; ++j) sf[j] = (sf[j] + offset[0][j]) / w0, tf[j] = (tf[j] + offset[1][j]) / h0;
            }
        } else {
            for (int j = 0; j < n; ++j) sf[j] = c.s[j] * c.iq[j], tf[j] = c.t[j] * c.iq[j];
        }
        // With levels of detail, the same coordinate set and texture give the same ones.
        const size_t bytes = size_t(n) * sizeof(float);
        int same = -1;
        for (int k = 0; k < lookedCount && same < 0; ++k) {
            const Looked& e = looked[k];
            if (SameMap(*e.m, m) && e.lod == (lod != nullptr) && (!lod || e.coord == st.coord) &&
                std::memcmp(e.s, sf, bytes) == 0 && std::memcmp(e.t, tf, bytes) == 0)
                same = e.stage;
        }
        if (same >= 0) {
            texelOf[i] = texelOf[same];
            continue;
        }
        here.m = &m, here.lod = lod != nullptr, here.coord = st.coord, here.stage = i;
        if (lookedCount < kKept) ++lookedCount;
        SampleRun(m, sf, tf, lod, n, texel[i]);
    }
}

}  // namespace

void Reciprocals(const float* q, float* iq, int n) {
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    for (int j = 0; j < n; j += 4) {
        const __m128 v = _mm_loadu_ps(q + j);
        // NaN != 0 holds, so NaN stays NaN, as in the scalar form.
        _mm_storeu_ps(iq + j, _mm_and_ps(_mm_cmpneq_ps(v, zero), _mm_div_ps(one, v)));
    }
}

// The level of detail FetchTexelsPerPixel works out, for a coordinate whose q is constant over
// the triangle: the derivatives of s/q and t/q are then the same at every pixel.
float ConstantLod(const TriangleSetup& tri, int coord, const MapSetup& m) {
    const Plane* tp = tri.tex[coord];
    // q at every pixel is c0 (cx and cy are 0), and the s0 dq and t0 dq terms vanish.
    float q = tp[2].c0, iq0 = tri.iqConst[coord];
    float dsx = tp[0].cx * q * iq0 * iq0, dtx = tp[1].cx * q * iq0 * iq0;
    float dsy = tp[0].cy * q * iq0 * iq0, dty = tp[1].cy * q * iq0 * iq0;
    float tw = float(m.tex->widths[0]), th = float(m.tex->heights[0]);
    float rho = std::max(std::hypot(dsx * tw, dtx * th), std::hypot(dsy * tw, dty * th));
    return rho > 0 ? std::log2(rho) : -16.0f;
}

// Sample's choice of levels and filter for a level of detail the same over the triangle.
// Returns false for a level of detail that is not a number.
bool SettleLod(const MapSetup& m, float lod, TriangleSetup::StageFetch* f) {
    using Fetch = StageSetup::Fetch;
    lod += m.lodBias;
    if (std::isnan(lod)) return false;
    f->kind = Fetch::kLevel;
    f->weight = 0;
    if (lod <= 0.0f) {
        f->linear = m.magLinear, f->level = ViewOf(m, 0);
        return true;
    }
    f->linear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
    if (!m.mip || m.minFilter <= GX_LINEAR || m.tex->levels.size() == 1) {
        f->level = ViewOf(m, 0);
        return true;
    }
    int last = int(m.tex->levels.size()) - 1;
    lod = std::clamp(lod, m.minLod, std::min(m.maxLod, float(last)));
    if (m.minFilter == GX_NEAR_MIP_NEAR || m.minFilter == GX_LIN_MIP_NEAR) {
        f->level = ViewOf(m, std::clamp(int(lod + 0.5f), 0, last));
        return true;
    }
    int l0 = std::clamp(int(lod), 0, last), l1 = std::min(l0 + 1, last);
    f->kind = Fetch::kTwoLevels;
    f->level = ViewOf(m, l0), f->next = ViewOf(m, l1);
    f->weight = int32_t((lod - float(l0)) * 256.0f);
    return true;
}

namespace {

// A run's lanes set to one value, eight at a time: n8 is a multiple of 8 and every run array is
// 16-byte aligned (the loop a plain fill became wrote one lane at a time).
inline void FillLanes(int16_t* lanes, int n8, int16_t v) {
    const __m128i w = _mm_set1_epi16(v);
    for (int i = 0; i < n8; i += 8) _mm_store_si128(reinterpret_cast<__m128i*>(lanes + i), w);
}
inline void FillLanes(float* lanes, int n8, float v) {
    const __m128 w = _mm_set1_ps(v);
    for (int i = 0; i < n8; i += 4) _mm_store_ps(lanes + i, w);
}

// Lanes set in a four-lane mask's sign bits (the build has no population count instruction).
inline int Lanes4(__m128i mask) {
    static constexpr int8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kBits[_mm_movemask_ps(_mm_castsi128_ps(mask))];
}

// Four alive flags (bools, 0 or 1) as lane masks, and back.
inline __m128i AliveMask4(const bool* alive) {
    int32_t bytes;
    std::memcpy(&bytes, alive, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    return _mm_cmpgt_epi32(m, zero);
}
inline void StoreAlive4(bool* alive, __m128i mask) {
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(mask, mask), mask);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_and_si128(packed, _mm_set1_epi8(1)));
    std::memcpy(alive, &bytes, 4);
}

// The depth test of the pixels still alive, and the depth write of those that pass when asked;
// returns how many pass. The compare is chosen once for the run; `pass4` is `pass` over four
// pixels' lanes (signed, as `pass` compares).
template <typename Pass4, typename Pass>
int DepthTestWith(Pass4 pass4, Pass pass, bool update, const uint32_t* z, uint32_t* depth, bool* alive, int n) {
    int count = 0, i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i zv = _mm_load_si128(reinterpret_cast<const __m128i*>(z + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
        const __m128i p = _mm_and_si128(AliveMask4(alive + i), pass4(zv, dv));
        StoreAlive4(alive + i, p);
        if (update)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), _mm_or_si128(_mm_and_si128(p, zv), _mm_andnot_si128(p, dv)));
        count += Lanes4(p);
    }
    for (; i < n; ++i) {
        const bool p = alive[i] && pass(int32_t(z[i]), int32_t(depth[i]));
        alive[i] = p;
        if (update) depth[i] = p ? z[i] : depth[i];
        count += p;
    }
    return count;
}

int DepthTest(const DrawSetup& d, const uint32_t* z, uint32_t* depth, bool* alive, int n) {
    const bool u = d.zUpdate;
    const __m128i all = _mm_set1_epi32(-1);
    switch (d.zFunc) {
    case GX_NEVER:
        return DepthTestWith([](__m128i, __m128i) { return _mm_setzero_si128(); }, [](int32_t, int32_t) { return false; },
                             u, z, depth, alive, n);
    case GX_LESS:
        return DepthTestWith([](__m128i a, __m128i b) { return _mm_cmpgt_epi32(b, a); },
                             [](int32_t a, int32_t b) { return a < b; }, u, z, depth, alive, n);
    case GX_EQUAL:
        return DepthTestWith([](__m128i a, __m128i b) { return _mm_cmpeq_epi32(a, b); },
                             [](int32_t a, int32_t b) { return a == b; }, u, z, depth, alive, n);
    case GX_LEQUAL:
        return DepthTestWith([&](__m128i a, __m128i b) { return _mm_xor_si128(_mm_cmpgt_epi32(a, b), all); },
                             [](int32_t a, int32_t b) { return a <= b; }, u, z, depth, alive, n);
    case GX_GREATER:
        return DepthTestWith([](__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); },
                             [](int32_t a, int32_t b) { return a > b; }, u, z, depth, alive, n);
    case GX_NEQUAL:
        return DepthTestWith([&](__m128i a, __m128i b) { return _mm_xor_si128(_mm_cmpeq_epi32(a, b), all); },
                             [](int32_t a, int32_t b) { return a != b; }, u, z, depth, alive, n);
    case GX_GEQUAL:
        return DepthTestWith([&](__m128i a, __m128i b) { return _mm_xor_si128(_mm_cmpgt_epi32(b, a), all); },
                             [](int32_t a, int32_t b) { return a >= b; }, u, z, depth, alive, n);
    default:
        return DepthTestWith([&](__m128i, __m128i) { return all; }, [](int32_t, int32_t) { return true; }, u, z, depth,
                             alive, n);
    }
}

}  // namespace

namespace {

// The depths of four pixels from x on, before and after the frame buffer's mask. A non-finite
// depth (NaN from vertex data; the clamp keeps infinities) reads as far. The clamped value
// converts to the same integer through int32.
struct Depths4 {
    __m128 zRow, zc0, zcx;
    __m128i zMask;
    Depths4(const DrawSetup& d, const TriangleSetup& tri, float py)
        : zRow(_mm_set1_ps(tri.z.cy * py)), zc0(_mm_set1_ps(tri.z.c0)), zcx(_mm_set1_ps(tri.z.cx)),
          zMask(_mm_set1_epi32(int32_t(d.zMask))) {}
    __m128i Full(int x) const {
        // The pixels' centres, float(x) + 0.5 as ShadeRun's own.
        const __m128 px =
            _mm_add_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_set1_epi32(x)), _mm_set_ps(3, 2, 1, 0)), _mm_set1_ps(0.5f));
        const __m128 zv = _mm_add_ps(_mm_add_ps(zc0, _mm_mul_ps(zcx, px)), zRow);
        const __m128i number = _mm_castps_si128(_mm_cmpord_ps(zv, zv));
        const __m128i clamped = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(zv, _mm_setzero_ps()), _mm_set1_ps(16777215.0f)));
        return _mm_or_si128(_mm_and_si128(number, clamped), _mm_andnot_si128(number, _mm_set1_epi32(16777215)));
    }
    __m128i Kept(__m128i full) const { return _mm_and_si128(full, zMask); }
};

}  // namespace

void RunDepths(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* z, uint32_t* zFull) {
    const Depths4 depths(d, tri, py);
    for (int i = 0; i < n; i += 4) {
        const __m128i full = depths.Full(x0 + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(zFull + i), full);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), depths.Kept(full));
    }
}

namespace {

// DepthTest's compares over four pixels' lanes.
inline __m128i DepthPasses4(uint32_t zFunc, __m128i a, __m128i b) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (zFunc) {
    case GX_NEVER: return _mm_setzero_si128();
    case GX_LESS: return _mm_cmpgt_epi32(b, a);
    case GX_EQUAL: return _mm_cmpeq_epi32(a, b);
    case GX_LEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(a, b), all);
    case GX_GREATER: return _mm_cmpgt_epi32(a, b);
    case GX_NEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(a, b), all);
    case GX_GEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(b, a), all);
    default: return all;
    }
}

// One pixel's step of the walk with its depth z: the test where the depth is known, then what
// passing does; `alphaPasses` whether the pixel passes the alpha compare, where that is known.
inline void FollowOne(const DrawSetup& d, uint32_t z, uint32_t* depth, uint8_t* known, uint8_t* replacedBy, uint8_t self,
                      bool write, bool unsure, bool replaces, bool alphaPasses) {
    if (!*known || !Compare(d.zFunc, int32_t(z), int32_t(*depth))) return;
    if (write && (alphaPasses || d.zEarly)) *depth = z;
    if (unsure) *known = 0;
    if (replaces && alphaPasses) *replacedBy = self;
}

// Four pixels' alpha results (bytes, 1: passes) as lanes: all ones where the pixel passes.
inline __m128i AlphaLanes4(const uint8_t* alphas) {
    uint32_t four;
    std::memcpy(&four, alphas, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero), zero);
    return _mm_cmpgt_epi32(words, zero);
}

// The lanes that are all ones as the bytes of a word: 0xFF for each.
inline uint32_t LaneBytes4(__m128i lanes) {
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    return uint32_t(_mm_cvtsi128_si32(_mm_packs_epi16(words, words)));
}

// Where a step's passing pixels leave their marks: `known` cleared where the depth may or may
// not have been written, `replacedBy` set where the pixel is surely replaced, from the passing
// lanes as bytes (0xFF each).
template <typename Word>
inline void MarkPassed(uint8_t* known, uint8_t* replacedBy, uint8_t self, Word passed, Word replaced, bool unsure,
                       bool replaces) {
    if (unsure) {
        Word k;
        std::memcpy(&k, known, sizeof k);
        k &= ~passed;
        std::memcpy(known, &k, sizeof k);
    }
    if (replaces) {
        Word r;
        std::memcpy(&r, replacedBy, sizeof r);
        r = (r & ~replaced) | (replaced & (Word(self) * Word(0x0101010101010101ull)));
        std::memcpy(replacedBy, &r, sizeof r);
    }
}

// The eight-pixel forms of the depth-only steps, on hosts with 256-bit lanes (HasWideLanes):
// Depths4's and DepthPasses4's steps in wider lanes (each float step a single operation, rounded
// alike in either width), so the same depths and the same answers.
[[gnu::target("avx2")]] inline __m256i DepthPasses8(uint32_t zFunc, __m256i a, __m256i b) {
    const __m256i all = _mm256_set1_epi32(-1);
    switch (zFunc) {
    case GX_NEVER: return _mm256_setzero_si256();
    case GX_LESS: return _mm256_cmpgt_epi32(b, a);
    case GX_EQUAL: return _mm256_cmpeq_epi32(a, b);
    case GX_LEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), all);
    case GX_GREATER: return _mm256_cmpgt_epi32(a, b);
    case GX_NEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), all);
    case GX_GEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), all);
    default: return all;
    }
}

// The frame buffer's depths of eight pixels from x on.
[[gnu::target("avx2")]] inline __m256i KeptDepths8(const DrawSetup& d, const TriangleSetup& tri, float py, int x) {
    const __m256 step = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 px = _mm256_add_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_set1_epi32(x)), step), _mm256_set1_ps(0.5f));
    const __m256 zf = _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(tri.z.c0), _mm256_mul_ps(_mm256_set1_ps(tri.z.cx), px)),
                                    _mm256_set1_ps(tri.z.cy * py));
    const __m256i number = _mm256_castps_si256(_mm256_cmp_ps(zf, zf, _CMP_ORD_Q));
    const __m256 zMax = _mm256_set1_ps(16777215.0f);
    const __m256i clamped = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(zf, _mm256_setzero_ps()), zMax));
    const __m256i full =
        _mm256_or_si256(_mm256_and_si256(number, clamped), _mm256_andnot_si256(number, _mm256_set1_epi32(16777215)));
    return _mm256_and_si256(full, _mm256_set1_epi32(int32_t(d.zMask)));
}

[[gnu::target("avx2")]] inline __m256i AlphaLanes8(const uint8_t* alphas) {
    const __m256i words = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alphas)));
    return _mm256_cmpgt_epi32(words, _mm256_setzero_si256());
}

// The packs work within each half, whose first four bytes are then its four lanes.
[[gnu::target("avx2")]] inline uint64_t LaneBytes8(__m256i lanes) {
    const __m256i words = _mm256_packs_epi32(lanes, lanes), bytes = _mm256_packs_epi16(words, words);
    return uint64_t(uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)))) |
           uint64_t(uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)))) << 32;
}

// DepthRun's pass over its run's first pixels, eight at a time. Returns the pixels written;
// `*done` the pixels taken (a multiple of 8).
[[gnu::target("avx2")]] uint32_t DepthRunEight(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py,
                                              uint32_t* depth, const uint8_t* alphas, int* done) {
    uint32_t written = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i zv = KeptDepths8(d, tri, py, x0 + i);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + i));
        const __m256i pass = DepthPasses8(d.zFunc, zv, dv);
        const __m256i counted = alphas ? _mm256_and_si256(pass, AlphaLanes8(alphas + i)) : pass;
        if (d.zUpdate)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + i), _mm256_blendv_epi8(dv, zv, d.zEarly ? pass : counted));
        written += uint32_t(std::popcount(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(counted)))));
    }
    *done = i;
    return written;
}

// FollowDepths over its pixels' first groups of eight; a group whose depths are not all known
// goes one pixel at a time. Returns the pixels taken (a multiple of 8).
[[gnu::target("avx2")]] int FollowDepthsEight(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py,
                                             uint32_t* depth, uint8_t* known, uint8_t* replacedBy, uint8_t self,
                                             const uint8_t* alphas, bool write, bool unsure, bool replaces) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i zv = KeptDepths8(d, tri, py, x0 + j);
        uint64_t allKnown;
        std::memcpy(&allKnown, known + j, 8);
        if (allKnown != 0x0101010101010101ull) {
            alignas(32) uint32_t z[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(z), zv);
            for (int k = 0; k < 8; ++k)
                FollowOne(d, z[k], depth + j + k, known + j + k, replacedBy + j + k, self, write, unsure, replaces,
                          !alphas || alphas[j + k]);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + j));
        const __m256i pass = DepthPasses8(d.zFunc, zv, dv);
        if (_mm256_testz_si256(pass, pass)) continue;
        const __m256i passing = alphas ? _mm256_and_si256(pass, AlphaLanes8(alphas + j)) : pass;
        if (write)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + j), _mm256_blendv_epi8(dv, zv, d.zEarly ? pass : passing));
        if (unsure || replaces)
            MarkPassed(known + j, replacedBy + j, self, LaneBytes8(pass), LaneBytes8(passing), unsure, replaces);
    }
    return j;
}

}  // namespace

void FollowDepths(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* depth, uint8_t* known,
                  uint8_t* replacedBy, uint8_t self, const uint8_t* alphas) {
    // Passing the depth test is passing where every alpha passes or each pixel's alpha is known.
    const bool sure = d.alphaAlways || alphas;
    const bool replaces = sure && d.replacesPixel;  // and then the pixel is surely replaced
    if (!d.zEnable) {
        if (replaces)
            for (int j = 0; j < n; ++j)
                if (!alphas || alphas[j]) replacedBy[j] = self;
        return;
    }
    // Where the test passes, the depth is written before the alpha compare or after a sure pass;
    // after an alpha compare that may fail, it may or may not be.
    const bool write = d.zUpdate && (sure || d.zEarly), unsure = d.zUpdate && !write;
    // The depths as DepthRun and ShadeRun work them out, four pixels at a time.
    const Depths4 depths(d, tri, py);
    // Pixels j.. up to four, one at a time: where a depth is not known, and the tail.
    auto each = [&](int j, __m128i zv, int count) {
        alignas(16) uint32_t z[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(z), zv);
        for (int k = 0; k < count; ++k)
            FollowOne(d, z[k], depth + j + k, known + j + k, replacedBy + j + k, self, write, unsure, replaces,
                      !alphas || alphas[j + k]);
    };
    int j = 0;
    if (n >= 8 && HasWideLanes())
        j = FollowDepthsEight(d, tri, x0, n, py, depth, known, replacedBy, self, alphas, write, unsure, replaces);
    for (; j + 4 <= n; j += 4) {
        const __m128i zv = depths.Kept(depths.Full(x0 + j));
        uint32_t allKnown;
        std::memcpy(&allKnown, known + j, 4);
        if (allKnown != 0x01010101u) {
            each(j, zv, 4);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + j));
        const __m128i pass = DepthPasses4(d.zFunc, zv, dv);
        if (!_mm_movemask_ps(_mm_castsi128_ps(pass))) continue;
        const __m128i passing = alphas ? _mm_and_si128(pass, AlphaLanes4(alphas + j)) : pass;
        if (write) {
            const __m128i kept = d.zEarly ? pass : passing;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + j), _mm_or_si128(_mm_and_si128(kept, zv), _mm_andnot_si128(kept, dv)));
        }
        if (unsure || replaces)
            MarkPassed(known + j, replacedBy + j, self, LaneBytes4(pass), LaneBytes4(passing), unsure, replaces);
    }
    if (j < n) each(j, depths.Kept(depths.Full(x0 + j)), n - j);
}

uint32_t DepthRun(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* depth,
                  const uint8_t* alphas) {
    if (!d.zEnable) {
        if (!alphas) return uint32_t(n);
        uint32_t passed = 0;
        for (int i = 0; i < n; ++i) passed += alphas[i] != 0;
        return passed;
    }
    // The depths, the test and the write in one pass, four pixels at a time (eight where the
    // host has the lanes): nothing else of the pixel is worked out, so no run of flags or depths
    // is kept. With the alphas, a pixel that fails the compare is written only by a test before it.
    const Depths4 depths(d, tri, py);
    const bool update = d.zUpdate;
    uint32_t written = 0;
    int i = 0;
    if (n >= 8 && HasWideLanes()) written = DepthRunEight(d, tri, x0, n, py, depth, alphas, &i);
    for (; i + 4 <= n; i += 4) {
        const __m128i zv = depths.Kept(depths.Full(x0 + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
        const __m128i pass = DepthPasses4(d.zFunc, zv, dv);
        const __m128i counted = alphas ? _mm_and_si128(pass, AlphaLanes4(alphas + i)) : pass;
        if (update) {
            const __m128i w = d.zEarly ? pass : counted;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), _mm_or_si128(_mm_and_si128(w, zv), _mm_andnot_si128(w, dv)));
        }
        written += uint32_t(Lanes4(counted));
    }
    if (i < n) {
        alignas(16) uint32_t z[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(z), depths.Kept(depths.Full(x0 + i)));
        for (int k = 0; i + k < n; ++k) {
            const bool p = Compare(d.zFunc, int32_t(z[k]), int32_t(depth[i + k]));
            const bool a = !alphas || alphas[i + k];
            if (update && p && (a || d.zEarly)) depth[i + k] = z[k];
            written += p && a;
        }
    }
    return written;
}

namespace {

// The texture environment's result over n8 pixels of a row from x0 on (n8 a multiple of 8): from
// component `first` on (0: colour and alpha, 3: the alpha alone), clamped to a byte.
[[gnu::always_inline]] inline void SourceRun(const DrawSetup& d, const TriangleSetup& tri, int x0, float py, int n8, int first,
                                             int16_t (*src)[kRun]) {
    alignas(16) float px[kRun];
    for (int i = 0; i < n8; ++i) px[i] = float(x0 + i) + 0.5f;

    // Perspective and the colour channels.
    alignas(16) float w[kRun];
    if (tri.constW) {
        FillLanes(w, n8, tri.wConst);
    } else {
        const float wRow = tri.w.cy * py;
        for (int i = 0; i < n8; ++i) w[i] = 1.0f / tri.w.AtRow(px[i], wRow);
    }
    alignas(16) int16_t ras[2][4][kRun];
    for (int c = 0; c < d.rasColors; ++c)
        for (int k = 0; k < 4; ++k) {
            const Plane& p = tri.colors[c][k];
            const float row = p.cy * py;
            for (int i = 0; i < n8; ++i) ras[c][k][i] = int16_t(Clamp255(int32_t(p.AtRow(px[i], row) * w[i] + 0.5f)));
        }
    for (int c = d.rasColors; c < d.rasRead; ++c)
        for (int k = 0; k < 4; ++k) std::fill(ras[c][k], ras[c][k] + n8, int16_t(0));

    // Texels, stage by stage.
    alignas(16) uint32_t texel[16][kRun];
    alignas(16) int16_t bump[16][kRun];
    const int16_t* bumpOf[16];
    const uint32_t* texelOf[16];  // null: black
    if (tri.perPixelFetch) {
        FetchTexelsPerPixel(d, tri, px, py, n8, texel, texelOf, bump, bumpOf);
    } else {
        for (int k = 0; k < d.numStages; ++k) {
            const StageSetup& st = d.stages[k];
            const TriangleSetup::StageFetch& f = tri.fetch[k];
            bumpOf[k] = kZero.v;
            texelOf[k] = f.kind == StageSetup::Fetch::kBlack ? nullptr : texel[k];
            if (f.kind == StageSetup::Fetch::kWhite || f.kind == StageSetup::Fetch::kBlack) continue;
            if (!st.live || !st.readsGroup[4]) continue;  // texels nothing reads
            const Plane* tp = tri.tex[st.coord];
            const float sRow = tp[0].cy * py, tRow = tp[1].cy * py, qRow = tp[2].cy * py;
            alignas(16) float s[kRun], t[kRun];
            if (tri.constQ[st.coord]) {
                const float iq = tri.iqConst[st.coord];
                for (int i = 0; i < n8; ++i) {
                    s[i] = tp[0].AtRow(px[i], sRow) * iq;
                    t[i] = tp[1].AtRow(px[i], tRow) * iq;
                }
            } else {
                alignas(16) float iq[kRun];
                for (int i = 0; i < n8; ++i) iq[i] = tp[2].AtRow(px[i], qRow);
                Reciprocals(iq, iq, n8);
                for (int i = 0; i < n8; ++i) {
                    s[i] = tp[0].AtRow(px[i], sRow) * iq[i];
                    t[i] = tp[1].AtRow(px[i], tRow) * iq[i];
                }
            }
            LookupRun(f.level, f.linear, s, t, n8, texel[k]);
            if (f.kind == StageSetup::Fetch::kTwoLevels) {
                // Sample's mix of the two levels: (a (256 - w) + b w + 128) >> 8 a channel.
                alignas(16) uint32_t next[kRun];
                LookupRun(f.next, f.linear, s, t, n8, next);
                for (int i = 0; i < n8; ++i) {
                    uint32_t a = texel[k][i], b = next[i], out = 0;
                    for (int sh = 0; sh < 32; sh += 8) {
                        int v = (int((a >> sh) & 255) * (256 - f.weight) + int((b >> sh) & 255) * f.weight + 128) >> 8;
                        out |= uint32_t(std::clamp(v, 0, 255)) << sh;
                    }
                    texel[k][i] = out;
                }
            }
        }
    }

    // The texture environment.
    TevRun run;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            if (d.regsRead[r][k]) FillLanes(run.lanes[r][k], n8, int16_t(d.regs[r][k]));
    for (int k = 0; k < d.numStages; ++k)
        if (d.stages[k].live) RunStage(d.stages[k], run, n8, texelOf[k], bumpOf[k], ras);
    for (int k = first; k < 4; ++k)
        for (int i = 0; i < n8; ++i) src[k][i] = std::clamp(run.lanes[0][k][i], int16_t(0), int16_t(255));
}

}  // namespace

void AlphaRun(const DrawSetup& a, const TriangleSetup& tri, int x0, int n, float py, uint8_t* passes) {
    alignas(16) int16_t src[4][kRun];
    SourceRun(a, tri, x0, py, (n + 7) & ~7, 3, src);
    for (int i = 0; i < n; ++i) passes[i] = a.alphaPasses[src[3][i]];
}

// A run of covered pixels x0..x0+n-1 of one row, with `color` and `depth` at the frame buffer's
// pixel for x0. Returns the pixels written. Each step works on all the run's pixels, rounded up
// to a multiple of 8; the pixels past n are worked out on the planes' values there and dropped.
// With SourceRun inlined the compiler no longer sees that RunDepths writes every depth a test reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
uint32_t ShadeRun(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* color,
                  uint32_t* depth) {
    const int n8 = (n + 7) & ~7;

    // Depth, and the test before texturing when asked; without a test only fog reads the depths.
    alignas(16) uint32_t z[kRun], zFull[kRun];  // zFull: before a 16-bit frame buffer drops the low bits, for fog
    if (d.zEnable || d.fog.on) RunDepths(d, tri, x0, n8, py, z, zFull);
    bool alive[kRun];
    std::fill(alive, alive + n, true);
    if (d.zEarly && d.zEnable && DepthTest(d, z, depth, alive, n) == 0) return 0;

    alignas(16) int16_t src[4][kRun];
    SourceRun(d, tri, x0, py, n8, 0, src);

    // Alpha compare, fog, and depth after texturing; each pixel on its own, so one step at a time.
    if (!d.alphaAlways)
        for (int i = 0; i < n; ++i) alive[i] = alive[i] && d.alphaPasses[src[3][i]];
    if (d.fog.on)
        for (int i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            int32_t c[4] = {src[0][i], src[1][i], src[2][i], src[3][i]};
            ApplyFog(d.fog, zFull[i], c);
            for (int k = 0; k < 3; ++k) src[k][i] = int16_t(c[k]);
        }
    if (!d.zEarly && d.zEnable) DepthTest(d, z, depth, alive, n);

    // Blending and the write.
    uint32_t written = 0;
    if (EightAtATime(d)) {
        alignas(16) uint32_t old[kRun], out[kRun];
        std::copy(color, color + n, old);
        std::fill(old + n, old + n8, 0u);
        for (int i = 0; i < n8; i += 8) {
            const int16_t* s8[4] = {src[0] + i, src[1] + i, src[2] + i, src[3] + i};
            BlendRun8(d, s8, old + i, out + i);
        }
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128i m = AliveMask4(alive + i);
            const __m128i o = _mm_load_si128(reinterpret_cast<const __m128i*>(out + i));
            const __m128i was = _mm_load_si128(reinterpret_cast<const __m128i*>(old + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(color + i), _mm_or_si128(_mm_and_si128(m, o), _mm_andnot_si128(m, was)));
            written += uint32_t(Lanes4(m));
        }
        for (; i < n; ++i) {
            color[i] = alive[i] ? out[i] : old[i];
            written += alive[i];
        }
        return written;
    }
    for (int i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        uint32_t old = color[i];
        int32_t in[4] = {src[0][i], src[1][i], src[2][i], src[3][i]};
        int32_t dst[4] = {int32_t(old >> 24), int32_t((old >> 16) & 255), int32_t((old >> 8) & 255),
                          d.hasAlpha ? int32_t(old & 255) : 255};
        int32_t out[4];
        BlendPixel(d, in, dst, out);
        uint32_t rgb = uint32_t(out[0]) << 24 | uint32_t(out[1]) << 16 | uint32_t(out[2]) << 8;
        uint32_t value = old;
        if (d.colorUpdate) value = (value & 0xFF) | rgb;
        if (d.alphaUpdate && d.hasAlpha) value = (value & ~0xFFu) | uint32_t(out[3]);
        else if (!d.hasAlpha) value = (value & ~0xFFu) | 0xFF;
        color[i] = value;
        ++written;
    }
    return written;
}

#pragma GCC diagnostic pop

}  // namespace platform::gx::raster
