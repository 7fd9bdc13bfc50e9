#include "platform/gx/GpRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"

namespace platform::gx {

namespace {

using Vertex = GpRasteriser::Vertex;

// Matrix rows that stand for the identity whatever the memory holds there: the texture matrix
// GX_IDENTITY and the post-transform identity, which programs use without loading them.
constexpr uint32_t kIdentityRow = 60;
constexpr uint32_t kPostIdentityRow = 61;

float F(const GpState& s, uint32_t addr) { return std::bit_cast<float>(s.Xf(uint16_t(addr))); }

// Rows of a 3x4 matrix at `row` (4 words per row) applied to (x, y, z, w).
void MulRows(const GpState& s, uint32_t base, uint32_t rows, const float in[4], float* out) {
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t a = base + r * 4;
        out[r] = F(s, a) * in[0] + F(s, a + 1) * in[1] + F(s, a + 2) * in[2] + F(s, a + 3) * in[3];
    }
}

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Floor to an integer without a library call (the build targets plain SSE2, which has no
// rounding instruction); values outside the int range saturate.
inline int FloorToInt(float v) {
    if (!(v > -2.0e9f && v < 2.0e9f)) return v > 0 ? 2000000000 : -2000000000;
    int i = int(v);
    return i - (float(i) > v ? 1 : 0);
}

struct Rgba {
    int32_t c[4];  // r, g, b, a; signed 11 bits inside the texture environment
};

// ----- Lighting -----------------------------------------------------------------------------

// One channel (colour or alpha part) of one of the two colour channels.
float LightChannel(const GpState& s, uint32_t ctrl, int comp, float material, float ambient, const float eyePos[3],
                   const float n[3]) {
    if (!xf::kChanEnable.Get(ctrl)) return material;
    uint32_t lights = xf::kChanLightsLo.Get(ctrl) | xf::kChanLightsHi.Get(ctrl) << 4;
    uint32_t diffuseFn = xf::kChanDiffuse.Get(ctrl);
    bool attnOn = xf::kChanAttnOn.Get(ctrl), spot = xf::kChanAttnSpot.Get(ctrl);
    float sum = ambient;
    for (int i = 0; i < 8; ++i) {
        if (!(lights & (1u << i))) continue;
        uint32_t base = xf::kLights + 16 * i;
        float color = float((s.Xf(uint16_t(base + 3)) >> (24 - 8 * comp)) & 255);
        float a0 = F(s, base + 4), a1 = F(s, base + 5), a2 = F(s, base + 6);
        float k0 = F(s, base + 7), k1 = F(s, base + 8), k2 = F(s, base + 9);
        float lp[3] = {F(s, base + 10), F(s, base + 11), F(s, base + 12)};
        float ld[3] = {F(s, base + 13), F(s, base + 14), F(s, base + 15)};
        float l[3] = {lp[0] - eyePos[0], lp[1] - eyePos[1], lp[2] - eyePos[2]};
        float dist2 = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
        float dist = std::sqrt(dist2);
        if (dist > 0) l[0] /= dist, l[1] /= dist, l[2] /= dist;
        float nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
        float diffuse = diffuseFn == GX_DF_NONE ? 1.0f : diffuseFn == GX_DF_SIGN ? nl : std::max(0.0f, nl);
        float attn = 1.0f;
        if (attnOn) {
            float cosine, d;
            if (spot) {
                cosine = std::max(0.0f, l[0] * ld[0] + l[1] * ld[1] + l[2] * ld[2]);
                d = dist;
            } else {
                // Specular: the direction holds the half-angle vector; facing away gives nothing.
                float nh = n[0] * ld[0] + n[1] * ld[1] + n[2] * ld[2];
                cosine = nl > 0 ? std::max(0.0f, nh) : 0.0f;
                d = cosine;
            }
            float num = std::max(0.0f, a0 + a1 * cosine + a2 * cosine * cosine);
            float den = k0 + k1 * d + k2 * d * d;
            attn = den > 0 ? num / den : 0.0f;
        }
        sum += color * diffuse * attn;
    }
    return material * std::clamp(sum, 0.0f, 255.0f) / 255.0f;
}

// ----- Texture environment --------------------------------------------------------------------

constexpr int kKonstFractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};

inline bool Compare(uint32_t fn, int32_t a, int32_t b) {
    switch (fn) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

// Compares of the compare-mode stages: a and b as 8, 16 or 24-bit values (red first as the low byte).
uint32_t Packed(const Rgba& v, int bytes) {
    uint32_t r = uint32_t(v.c[0]) & 255, g = uint32_t(v.c[1]) & 255, b = uint32_t(v.c[2]) & 255;
    if (bytes == 1) return r;
    if (bytes == 2) return g << 8 | r;
    return b << 16 | g << 8 | r;
}

// One combiner (colour or alpha) of a stage, decoded from its register once per draw.
struct Combiner {
    bool compare;      // compare mode: d + (a op b ? c : 0)
    bool subtract;     // d - lerp instead of d + lerp; in compare mode: equal instead of greater
    int32_t bias;      // 0, +128 or -128
    uint32_t scale;    // GX_CS_*; in compare mode the width: 0-2 bytes of rgb, 3 per component
    bool clamp;        // to 0-255, else to the registers' signed 11 bits
    uint32_t dest;     // register written
};

Combiner DecodeCombiner(uint32_t env) {
    Combiner c{};
    uint32_t bias = bp::kEnvBias.Get(env);
    c.compare = bias == 3;
    c.subtract = bp::kEnvOp.Get(env);
    c.bias = bias == GX_TB_ADDHALF ? 128 : bias == GX_TB_SUBHALF ? -128 : 0;
    c.scale = bp::kEnvScale.Get(env);
    c.clamp = bp::kEnvClamp.Get(env);
    c.dest = bp::kEnvDest.Get(env);
    return c;
}

inline int32_t ClampResult(int32_t v, bool clamp) { return clamp ? Clamp255(v) : v < -1024 ? -1024 : v > 1023 ? 1023 : v; }

// ----- Blending ------------------------------------------------------------------------------

inline int32_t Factor(uint32_t f, bool isSrc, const int32_t src[4], const int32_t dst[4], int comp) {
    switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? dst[comp] : src[comp];       // the other side's colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? dst[comp] : src[comp]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return dst[3];
    default: return 255 - dst[3];
    }
}

uint32_t Logic(uint32_t op, uint32_t s, uint32_t d) {
    switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 0xFF;
    }
}

// ----- Per-draw state -----------------------------------------------------------------------

inline int WrapCoord(int v, int size, uint32_t mode) {
    if (mode == GX_CLAMP || mode > GX_MIRROR) return v < 0 ? 0 : v >= size ? size - 1 : v;
    bool pow2 = (size & (size - 1)) == 0;
    if (mode == GX_REPEAT) {
        if (pow2) return v & (size - 1);
        v %= size;
        return v < 0 ? v + size : v;
    }
    int period = 2 * size;
    if (pow2) v &= period - 1;
    else {
        v %= period;
        if (v < 0) v += period;
    }
    return v < size ? v : period - 1 - v;
}

struct MapSetup {
    const GpRasteriser::Texture* tex = nullptr;
    uint32_t wrapS = 0, wrapT = 0;
    bool magLinear = false;
    uint32_t minFilter = 0;
    bool mip = false;
    float lodBias = 0, minLod = 0, maxLod = 0;
};

// One level of a map with its wrap modes, as the per-pixel lookups want it.
struct LevelView {
    const uint32_t* texels;
    int w, h;
    uint32_t wrapS, wrapT;
};

LevelView ViewOf(const MapSetup& m, int level) {
    const GpRasteriser::Texture& tex = *m.tex;
    return {tex.levels[level].data(), int(tex.widths[level]), int(tex.heights[level]), m.wrapS, m.wrapT};
}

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

[[gnu::always_inline]] inline uint32_t SampleBilinear(const LevelView& l, float s, float t) {
    float u = s * float(l.w) - 0.5f, v = t * float(l.h) - 0.5f;
    int x = FloorToInt(u), y = FloorToInt(v);
    int wu = int((u - float(x)) * 256.0f), wv = int((v - float(y)) * 256.0f);
    int x0 = WrapCoord(x, l.w, l.wrapS), x1 = WrapCoord(x + 1, l.w, l.wrapS);
    const uint32_t* row0 = l.texels + size_t(WrapCoord(y, l.h, l.wrapT)) * l.w;
    const uint32_t* row1 = l.texels + size_t(WrapCoord(y + 1, l.h, l.wrapT)) * l.w;
    return Bilerp(row0[x0], row0[x1], row1[x0], row1[x1], wu, wv);
}

uint32_t SampleLevel(const MapSetup& m, int level, bool linear, float s, float t) {
    LevelView l = ViewOf(m, level);
    return linear ? SampleBilinear(l, s, t) : SampleNearest(l, s, t);
}

// Samples with the level of detail given as log2 of texels per pixel.
uint32_t Sample(const MapSetup& m, float s, float t, float lod) {
    if (!m.tex || !m.tex->valid) return 0;
    lod += m.lodBias;
    bool magnified = lod <= 0.0f;
    if (magnified) return SampleLevel(m, 0, m.magLinear, s, t);
    bool linear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
    if (!m.mip || m.minFilter <= GX_LINEAR || m.tex->levels.size() == 1) return SampleLevel(m, 0, linear, s, t);
    int last = int(m.tex->levels.size()) - 1;
    lod = std::clamp(lod, m.minLod, std::min(m.maxLod, float(last)));
    if (m.minFilter == GX_NEAR_MIP_NEAR || m.minFilter == GX_LIN_MIP_NEAR)
        return SampleLevel(m, std::clamp(int(lod + 0.5f), 0, last), linear, s, t);
    int l0 = std::clamp(int(lod), 0, last), l1 = std::min(l0 + 1, last);
    int f = int((lod - float(l0)) * 256.0f);
    uint32_t a = SampleLevel(m, l0, linear, s, t), b = SampleLevel(m, l1, linear, s, t), out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        int v = (int((a >> sh) & 255) * (256 - f) + int((b >> sh) & 255) * f + 128) >> 8;
        out |= uint32_t(std::clamp(v, 0, 255)) << sh;
    }
    return out;
}

// A value that varies over a triangle: value/w is affine in screen space.
struct Plane {
    float c0, cx, cy;
    float At(float x, float y) const { return c0 + cx * x + cy * y; }
    // The same along a row, with cy * y worked out once for the row.
    float AtRow(float x, float rowTerm) const { return c0 + cx * x + rowTerm; }
};

// Everything a stage's arguments can name, as groups of four components (r, g, b, a): the
// registers PREV, REG0, REG1, REG2, then the texel, the rasterised colour, the konstant, and the
// constants 255, 128 and 0. An argument is an offset group * 4 + component, with a step of 1 over
// the colour components, or 0 for an alpha repeated over them.
constexpr int kOffTex = 16, kOffRas = 20, kOffKonst = 24, kOffOne = 28, kOffHalf = 32, kOffZero = 36;

void ColorArgOffset(uint32_t sel, int* off, int* step) {
    static constexpr int kOff[16] = {0, 3, 4, 7, 8, 11, 12, 15, kOffTex, kOffTex + 3, kOffRas, kOffRas + 3,
                                     kOffOne, kOffHalf, kOffKonst, kOffZero};
    static constexpr int kStep[16] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    *off = kOff[sel & 15], *step = kStep[sel & 15];
}

int AlphaArgOffset(uint32_t sel) {
    static constexpr int kOff[8] = {3, 7, 11, 15, kOffTex + 3, kOffRas + 3, kOffKonst + 3, kOffZero};
    return kOff[sel & 7];
}

struct StageSetup {
    uint32_t colorEnv, alphaEnv;
    int colorOff[4], colorStep[4], alphaOff[4];
    int32_t kc0, kc1, kc2, kaValue;  // the constant resolved
    int map, coord, chan;  // map -1: no texture; chan 7: zero
    int kc, ka;  // constant selections
    int rasSwap[4], texSwap[4];
    bool needLod;
    Combiner color, alpha;
    // How the stage's texel is found: a constant, one level, or two levels mixed by a constant
    // weight (mipmaps between levels). Settled per draw, or per triangle when the level of detail
    // comes from the coordinates' derivatives and those are constant over it (lodPerTriangle).
    // Triangles whose level of detail varies, and draws with indirect stages, take the per-pixel
    // path for all their stages.
    enum class Fetch : uint8_t { kWhite, kBlack, kLevel, kTwoLevels } fetch;
    bool linear;      // bilinear within a level
    LevelView level;  // for kLevel
    bool lodPerTriangle;
    bool readsGroup[10];  // argument groups, as the offsets count them
};

struct FogSetup {
    bool on, ortho;
    uint32_t function;  // 2 linear, 4 exp, 5 exp2, 6 reverse exp, 7 reverse exp2
    float a, bm1, c;
    int32_t color[3];
};

struct DrawSetup {
    int numStages;
    StageSetup stages[16];
    MapSetup maps[8];
    int32_t regs[4][4];
    bool regsRead[4][4];  // register components some stage (or the result) reads before a stage writes them
    int32_t konst[4][4];
    uint32_t acRef0, acRef1, acComp0, acComp1, acLogic;
    bool alphaPasses[256];  // the alpha compare's result for every alpha
    bool zEnable, zUpdate, zEarly;
    uint32_t zFunc;
    bool blend, logic, subtract, colorUpdate, alphaUpdate;
    uint32_t srcFactor, dstFactor, logicOp;
    bool blendPerComponent;  // a factor is a colour, not an alpha or a constant
    FogSetup fog;
    bool constAlpha;
    uint32_t constAlphaValue;
    uint32_t pixelFmt;
    int scissor[4];    // x0, y0, x1, y1 inclusive
    int offsetX, offsetY;
    int numColors, numTexGens;
    // Indirect texturing.
    int numInd;
    int indMap[4], indCoord[4], indScaleS[4], indScaleT[4];
    float indMtx[3][2][3];  // with the matrix's power of two applied
    int indExp[3];
    uint32_t indCmd[16];
    // Settled per draw from the above.
    bool hasAlpha;      // the frame buffer keeps alpha
    bool perPixelFetch; // some stage needs the per-pixel texel path
    int rasColors;      // colour channels a stage reads and the vertices light
    int rasRead;        // colour channels a stage reads; those beyond rasColors read zero
    uint32_t zMask;     // depth bits the frame buffer keeps
};

int32_t Signed11(uint32_t v) { return int32_t(v << 21) >> 21; }

DrawSetup MakeSetup(const GpState& s) {
    DrawSetup d{};
    uint32_t gen = s.bp[bp::kGenMode];
    d.numStages = int(bp::kGenNumTevMinus1.Get(gen)) + 1;
    d.numTexGens = int(s.Xf(xf::kNumTexGens) & 15);
    d.numColors = int(s.Xf(xf::kNumColors) & 3);
    for (int r = 0; r < 4; ++r) {
        uint32_t lo = s.bp[bp::kTevRegLo0 + 2 * r], hi = s.bp[bp::kTevRegLo0 + 2 * r + 1];
        d.regs[r][0] = Signed11(bp::kTevRegA.Get(lo));
        d.regs[r][3] = Signed11(bp::kTevRegB.Get(lo));
        d.regs[r][2] = Signed11(bp::kTevRegA.Get(hi));
        d.regs[r][1] = Signed11(bp::kTevRegB.Get(hi));
        uint32_t klo = s.bp[bp::kTevKonstLo0 + 2 * r], khi = s.bp[bp::kTevKonstLo0 + 2 * r + 1];
        d.konst[r][0] = int32_t(bp::kTevRegA.Get(klo) & 255);
        d.konst[r][3] = int32_t(bp::kTevRegB.Get(klo) & 255);
        d.konst[r][2] = int32_t(bp::kTevRegA.Get(khi) & 255);
        d.konst[r][1] = int32_t(bp::kTevRegB.Get(khi) & 255);
    }
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        st.colorEnv = s.bp[bp::kTevColorEnv0 + 2 * i];
        st.alphaEnv = s.bp[bp::kTevColorEnv0 + 2 * i + 1];
        uint32_t order = s.bp[bp::kTevOrder0 + i / 2];
        int side = i & 1;
        st.map = bp::kOrderEnable[side].Get(order) ? int(bp::kOrderMap[side].Get(order)) : -1;
        st.coord = int(bp::kOrderCoord[side].Get(order));
        st.chan = int(bp::kOrderChan[side].Get(order));
        uint32_t ksel = s.bp[bp::kTevKSel0 + i / 2];
        st.kc = int(side ? bp::kKSelKc1.Get(ksel) : bp::kKSelKc0.Get(ksel));
        st.ka = int(side ? bp::kKSelKa1.Get(ksel) : bp::kKSelKa0.Get(ksel));
        auto swapTable = [&](uint32_t t, int out[4]) {
            uint32_t a = s.bp[bp::kTevKSel0 + 2 * t], b = s.bp[bp::kTevKSel0 + 2 * t + 1];
            out[0] = int(bp::kKSelSwapA.Get(a));
            out[1] = int(bp::kKSelSwapB.Get(a));
            out[2] = int(bp::kKSelSwapA.Get(b));
            out[3] = int(bp::kKSelSwapB.Get(b));
        };
        swapTable(bp::kAEnvRasSwap.Get(st.alphaEnv), st.rasSwap);
        swapTable(bp::kAEnvTexSwap.Get(st.alphaEnv), st.texSwap);
        const Field colorArgs[4] = {bp::kEnvA, bp::kEnvB, bp::kEnvC, bp::kEnvD};
        const Field alphaArgs[4] = {bp::kAEnvA, bp::kAEnvB, bp::kAEnvC, bp::kAEnvD};
        for (int k = 0; k < 4; ++k) {
            ColorArgOffset(colorArgs[k].Get(st.colorEnv), &st.colorOff[k], &st.colorStep[k]);
            st.alphaOff[k] = AlphaArgOffset(alphaArgs[k].Get(st.alphaEnv));
        }
        // The stage's constant: a fraction, a constant colour or one of its components.
        if (st.kc < 8) st.kc0 = st.kc1 = st.kc2 = kKonstFractions[st.kc];
        else if (st.kc >= 12 && st.kc <= 15) st.kc0 = d.konst[st.kc - 12][0], st.kc1 = d.konst[st.kc - 12][1], st.kc2 = d.konst[st.kc - 12][2];
        else if (st.kc >= 16) st.kc0 = st.kc1 = st.kc2 = d.konst[(st.kc - 16) % 4][(st.kc - 16) / 4];
        else st.kc0 = st.kc1 = st.kc2 = 0;
        if (st.ka < 8) st.kaValue = kKonstFractions[st.ka];
        else if (st.ka >= 16) st.kaValue = d.konst[(st.ka - 16) % 4][(st.ka - 16) / 4];
        else st.kaValue = 0;
        st.color = DecodeCombiner(st.colorEnv);
        st.alpha = DecodeCombiner(st.alphaEnv);
    }
    // What each stage reads, and which registers need their loaded values.
    bool written[4][4] = {};
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        std::fill(std::begin(st.readsGroup), std::end(st.readsGroup), false);
        auto read = [&](int offset) {
            int group = offset >> 2, comp = offset & 3;
            st.readsGroup[group] = true;
            if (group < 4 && !written[group][comp]) d.regsRead[group][comp] = true;
        };
        for (int a = 0; a < 4; ++a) {
            for (int k = 0; k < 3; ++k) read(st.colorOff[a] + k * st.colorStep[a]);
            read(st.alphaOff[a]);
        }
        for (int k = 0; k < 3; ++k) written[st.color.dest][k] = true;
        written[st.alpha.dest][3] = true;
    }
    for (int k = 0; k < 4; ++k)
        if (!written[0][k]) d.regsRead[0][k] = true;
    d.numInd = int(bp::kGenNumInd.Get(gen));
    if (d.numInd > 4) d.numInd = 4;
    uint32_t ref = s.bp[bp::kIndRef];
    for (int i = 0; i < 4; ++i) {
        d.indMap[i] = int(bp::kIndRefMap[i].Get(ref));
        d.indCoord[i] = int(bp::kIndRefCoord[i].Get(ref));
        uint32_t sc = s.bp[bp::kIndScale0 + i / 2];
        d.indScaleS[i] = int(i & 1 ? bp::kIndScaleS1.Get(sc) : bp::kIndScaleS0.Get(sc));
        d.indScaleT[i] = int(i & 1 ? bp::kIndScaleT1.Get(sc) : bp::kIndScaleT0.Get(sc));
    }
    for (int m = 0; m < 3; ++m) {
        uint32_t e = 0;
        for (int col = 0; col < 3; ++col) {
            uint32_t r = s.bp[bp::kIndMtx0 + 3 * m + col];
            e |= bp::kIndMtxScale.Get(r) << (2 * col);
            d.indMtx[m][0][col] = float(Signed11(bp::kIndMtxA.Get(r))) / 1024.0f;
            d.indMtx[m][1][col] = float(Signed11(bp::kIndMtxB.Get(r))) / 1024.0f;
        }
        d.indExp[m] = int(e) - 17;
        float scale = std::ldexp(1.0f, d.indExp[m]);
        for (auto& row : d.indMtx[m])
            for (float& v : row) v *= scale;
    }
    for (int i = 0; i < 16; ++i) d.indCmd[i] = i < d.numStages ? s.bp[bp::kIndCmd0 + i] : 0;
    uint32_t ac = s.bp[bp::kAlphaCompare];
    d.acRef0 = bp::kAcRef0.Get(ac), d.acRef1 = bp::kAcRef1.Get(ac);
    d.acComp0 = bp::kAcComp0.Get(ac), d.acComp1 = bp::kAcComp1.Get(ac), d.acLogic = bp::kAcLogic.Get(ac);
    for (int32_t a = 0; a < 256; ++a) {
        bool a0 = Compare(d.acComp0, a, int32_t(d.acRef0)), a1 = Compare(d.acComp1, a, int32_t(d.acRef1));
        d.alphaPasses[a] = d.acLogic == GX_AOP_AND  ? (a0 && a1)
                           : d.acLogic == GX_AOP_OR  ? (a0 || a1)
                           : d.acLogic == GX_AOP_XOR ? (a0 != a1)
                                                     : (a0 == a1);
    }
    uint32_t z = s.bp[bp::kZMode];
    d.zEnable = bp::kZEnable.Get(z), d.zUpdate = bp::kZUpdate.Get(z), d.zFunc = bp::kZFunc.Get(z);
    uint32_t pe = s.bp[bp::kPeControl];
    d.zEarly = bp::kPeZCompBeforeTex.Get(pe);
    d.pixelFmt = bp::kPePixelFmt.Get(pe);
    d.hasAlpha = d.pixelFmt == GX_PF_RGBA6_Z24;
    d.zMask = d.pixelFmt == GX_PF_RGB565_Z16 ? 0xFFFF00u : 0xFFFFFFFFu;
    uint32_t bm = s.bp[bp::kBlendMode];
    d.blend = bp::kBlendEnable.Get(bm), d.logic = bp::kBlendLogic.Get(bm), d.subtract = bp::kBlendSubtract.Get(bm);
    d.colorUpdate = bp::kBlendColorUpdate.Get(bm), d.alphaUpdate = bp::kBlendAlphaUpdate.Get(bm);
    d.srcFactor = bp::kBlendSrc.Get(bm), d.dstFactor = bp::kBlendDst.Get(bm), d.logicOp = bp::kBlendLogicOp.Get(bm);
    auto perComponent = [](uint32_t f) { return f == GX_BL_SRCCLR || f == GX_BL_INVSRCCLR; };
    d.blendPerComponent = perComponent(d.srcFactor) || perComponent(d.dstFactor);
    uint32_t fogMode = s.bp[bp::kFogMode], fogColor = s.bp[bp::kFogColor];
    auto float24 = [](uint32_t bits) { return std::bit_cast<float>((bits & 0xFFFFFF) << 8); };
    d.fog.function = bp::kFogFunction.Get(fogMode);
    d.fog.on = d.fog.function == 2 || d.fog.function >= 4;
    d.fog.ortho = bp::kFogOrtho.Get(fogMode);
    d.fog.a = float24(s.bp[bp::kFogA]), d.fog.bm1 = float24(s.bp[bp::kFogBm1]), d.fog.c = float24(s.bp[bp::kFogC]);
    for (int c = 0; c < 3; ++c) d.fog.color[c] = int32_t((fogColor >> (16 - 8 * c)) & 255);
    uint32_t ca = s.bp[bp::kConstAlpha];
    d.constAlpha = bp::kConstAlphaEnable.Get(ca), d.constAlphaValue = bp::kConstAlphaValue.Get(ca);
    uint32_t tl = s.bp[bp::kScissorTL], br = s.bp[bp::kScissorBR];
    d.scissor[0] = int(bp::kScissorX.Get(tl)), d.scissor[1] = int(bp::kScissorY.Get(tl));
    d.scissor[2] = int(bp::kScissorX.Get(br)), d.scissor[3] = int(bp::kScissorY.Get(br));
    uint32_t off = s.bp[bp::kScissorOffset];
    d.offsetX = Signed11(bp::kOffsetX.Get(off) << 1 & 0x7FF) , d.offsetY = Signed11(bp::kOffsetY.Get(off) << 1 & 0x7FF);
    return d;
}

// Builds the texture-coordinate outputs of one vertex.
void TexGen(const GpState& s, const GpVertex& in, const float eye[3], const float eyeN[3], const float col[2][4],
            Vertex& out, int numTexGens) {
    (void)col;
    for (int i = 0; i < 8; ++i) out.tex[i][0] = out.tex[i][1] = 0, out.tex[i][2] = 1;
    for (int i = 0; i < numTexGens; ++i) {
        uint32_t g = s.Xf(uint16_t(xf::kTexGen0 + i));
        uint32_t type = xf::kTgType.Get(g), src = xf::kTgSrc.Get(g);
        float v[4] = {0, 0, 1, 1};
        switch (src) {
        case 0: v[0] = in.pos[0], v[1] = in.pos[1], v[2] = in.pos[2]; break;
        case 1: v[0] = in.nrm[0], v[1] = in.nrm[1], v[2] = in.nrm[2]; break;
        case 2: break;
        case 3: v[0] = in.nrm[3], v[1] = in.nrm[4], v[2] = in.nrm[5]; break;
        case 4: v[0] = in.nrm[6], v[1] = in.nrm[7], v[2] = in.nrm[8]; break;
        default:
            if (src >= 5 && src <= 12) v[0] = in.tex[src - 5][0], v[1] = in.tex[src - 5][1];
            break;
        }
        if (!xf::kTgInputForm.Get(g)) v[2] = 1, v[3] = 1;
        if (type == 2 || type == 3) {
            // Coordinates from a colour channel's red and green.
            const float* c = out.color[type - 2];
            out.tex[i][0] = c[0] / 255.0f, out.tex[i][1] = c[1] / 255.0f, out.tex[i][2] = 1;
            continue;
        }
        if (type == 1) {
            // Emboss: the source coordinate shifted along the light direction in the surface plane.
            uint32_t from = xf::kTgBumpSrc.Get(g), light = xf::kTgBumpLight.Get(g);
            uint32_t base = xf::kLights + 16 * light;
            float l[3] = {F(s, base + 10) - eye[0], F(s, base + 11) - eye[1], F(s, base + 12) - eye[2]};
            float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
            if (len > 0) l[0] /= len, l[1] /= len, l[2] /= len;
            (void)eyeN;
            float b = l[0] * in.nrm[3] + l[1] * in.nrm[4] + l[2] * in.nrm[5];
            float t = l[0] * in.nrm[6] + l[1] * in.nrm[7] + l[2] * in.nrm[8];
            out.tex[i][0] = out.tex[from][0] + t, out.tex[i][1] = out.tex[from][1] + b, out.tex[i][2] = out.tex[from][2];
            continue;
        }
        uint32_t idx = in.present & (1u << (GX_VA_TEX0MTXIDX + i))
                           ? in.texMtx[i]
                           : MatIdxTex(i).Get(s.Xf(i < 4 ? xf::kMatIndexA : xf::kMatIndexB));
        float r[3];
        if (idx == kIdentityRow) {
            r[0] = v[0], r[1] = v[1], r[2] = v[2];
            if (!xf::kTgProj.Get(g)) r[2] = 1;
        } else {
            MulRows(s, idx * 4, xf::kTgProj.Get(g) ? 3 : 2, v, r);
            if (!xf::kTgProj.Get(g)) r[2] = 1;
        }
        uint32_t post = s.Xf(uint16_t(xf::kPostTexGen0 + i));
        if (xf::kPtNormalize.Get(post)) {
            float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (len > 0) r[0] /= len, r[1] /= len, r[2] /= len;
        }
        uint32_t pt = xf::kPtMtx.Get(post);
        if (pt != kPostIdentityRow) {
            float in4[4] = {r[0], r[1], r[2], 1};
            MulRows(s, xf::kPostMatrices + pt * 4, 3, in4, r);
        }
        out.tex[i][0] = r[0], out.tex[i][1] = r[1], out.tex[i][2] = r[2];
    }
}

Vertex TransformVertex(const GpState& s, const GpVertex& in, int numColors, int numTexGens) {
    Vertex out{};
    uint32_t idx = in.present & (1u << GX_VA_PNMTXIDX) ? in.posMtx : kMatIdxPos.Get(s.Xf(xf::kMatIndexA));
    float p4[4] = {in.pos[0], in.pos[1], in.pos[2], 1};
    float eye[3];
    MulRows(s, idx * 4, 3, p4, eye);
    // Normal matrix: 3 words a row.
    float n[3] = {0, 0, 0};
    uint32_t nb = xf::kNrmMatrices + (idx % 32) * 3;
    for (int r = 0; r < 3; ++r)
        n[r] = F(s, nb + r * 3) * in.nrm[0] + F(s, nb + r * 3 + 1) * in.nrm[1] + F(s, nb + r * 3 + 2) * in.nrm[2];
    float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0) n[0] /= nl, n[1] /= nl, n[2] /= nl;

    float p[7];
    for (int i = 0; i < 7; ++i) p[i] = F(s, xf::kProjection + i);
    bool ortho = s.Xf(xf::kProjection + 6) == GX_ORTHOGRAPHIC;
    if (ortho) {
        out.clip[0] = p[0] * eye[0] + p[1];
        out.clip[1] = p[2] * eye[1] + p[3];
        out.clip[2] = p[4] * eye[2] + p[5];
        out.clip[3] = 1;
    } else {
        out.clip[0] = p[0] * eye[0] + p[1] * eye[2];
        out.clip[1] = p[2] * eye[1] + p[3] * eye[2];
        out.clip[2] = p[4] * eye[2] + p[5];
        out.clip[3] = -eye[2];
    }

    for (int c = 0; c < 2; ++c) {
        if (c >= numColors) {
            for (int k = 0; k < 4; ++k) out.color[c][k] = 0;
            continue;
        }
        uint32_t mat = s.Xf(uint16_t(xf::kMaterial0 + c)), amb = s.Xf(uint16_t(xf::kAmbient0 + c));
        uint32_t ctrl[2] = {s.Xf(uint16_t(xf::kChanCtrl0 + c)), s.Xf(uint16_t(xf::kChanCtrl0 + 2 + c))};
        for (int k = 0; k < 4; ++k) {
            uint32_t cc = ctrl[k == 3 ? 1 : 0];
            float m = xf::kChanMatSrc.Get(cc) ? float(in.color[c][k]) : float((mat >> (24 - 8 * k)) & 255);
            float a = xf::kChanAmbSrc.Get(cc) ? float(in.color[c][k]) : float((amb >> (24 - 8 * k)) & 255);
            out.color[c][k] = LightChannel(s, cc, k, m, a, eye, n);
        }
    }
    TexGen(s, in, eye, n, out.color, out, numTexGens);
    return out;
}

}  // namespace

GpRasteriser::GpRasteriser() : GpRasteriser(EfbColor(), EfbDepth()) {}

GpRasteriser::GpRasteriser(std::span<uint32_t> color, std::span<uint32_t> depth) : mColor(color), mDepth(depth) {}

void GpRasteriser::OnBp(uint8_t reg, uint32_t value, const GpState& state) {
    switch (reg) {
    case bp::kTlutLoad: {
        uint32_t slot = bp::kTlutSlot.Get(value), count = bp::kTlutCount.Get(value);
        uint64_t src = uint64_t(state.bp[bp::kTlutSrc] & 0xFFFFFF) << 5;
        uint64_t bytes = uint64_t(count) * 2;
        if (src == 0 || src + bytes > platform::os::MemorySize()) {
            OnError("palette outside console memory", uint32_t(src));
            mTlut[slot].clear();
        } else {
            const uint8_t* p = platform::os::MemoryBase() + src;
            mTlut[slot].assign(p, p + bytes);
        }
        mTextures.clear();
        break;
    }
    case bp::kInvalidateTex:
    case bp::kCopyExecute: mTextures.clear(); break;
    default: break;
    }
}

const GpRasteriser::Texture& GpRasteriser::TextureOf(int map, const GpState& s) {
    uint32_t image0 = s.bp[bp::kTexImage0 + map], image3 = s.bp[bp::kTexImage3 + map];
    uint32_t tlut = s.bp[bp::kTexTlut + map], mode1 = s.bp[bp::kTexMode1 + map];
    auto key = std::make_tuple(image0, image3, tlut, mode1);
    auto found = mTextures.find(key);
    if (found != mTextures.end()) return found->second;
    Texture& t = mTextures[key];
    uint32_t format = bp::kTexFmt.Get(image0);
    uint32_t w = bp::kTexWMinus1.Get(image0) + 1, h = bp::kTexHMinus1.Get(image0) + 1;
    uint64_t address = uint64_t(image3 & 0xFFFFFF) << 5;
    uint64_t memSize = platform::os::MemorySize();
    if (address == 0 || address >= memSize) return t;
    std::span<const uint8_t> data(platform::os::MemoryBase() + address, size_t(memSize - address));
    std::span<const uint8_t> palette;
    uint32_t palFmt = bp::kTexTlutFmt.Get(tlut);
    if (IsColorIndexed(format)) palette = mTlut[bp::kTexTlutSlot.Get(tlut)];
    int levels = 1;
    if (bp::kTexMipOn.Get(tlut)) levels = 1 + int(bp::kTexMaxLod.Get(mode1) + 15) / 16;
    size_t offset = 0;
    for (int l = 0; l < levels && l < 11; ++l) {
        uint32_t size = TextureSize(format, w, h);
        if (size == 0 || offset + size > data.size()) break;
        std::vector<uint32_t> px(size_t(w) * h);
        if (!DecodeTexture(format, data.subspan(offset, size), w, h, palette, palFmt, px)) break;
        t.levels.push_back(std::move(px));
        t.widths.push_back(w);
        t.heights.push_back(h);
        offset += size;
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    t.valid = !t.levels.empty();
    if (!t.valid) OnError("texture outside console memory or of an unknown format", uint32_t(address));
    return t;
}

void GpRasteriser::OnDraw(uint8_t primitive, uint8_t fmt, uint16_t count, std::span<const uint8_t> vertices,
                          const GpState& state) {
    uint32_t size = VertexSize(state, fmt);
    if (size == 0 || count == 0) return;
    mPipelineReady = false;
    int numColors = int(state.Xf(xf::kNumColors) & 3), numTexGens = int(state.Xf(xf::kNumTexGens) & 15);
    std::vector<Vertex> v;
    v.reserve(count);
    for (uint32_t i = 0; i < count && size_t(i + 1) * size <= vertices.size(); ++i)
        v.push_back(TransformVertex(state, DecodeVertex(state, fmt, vertices.subspan(size_t(i) * size, size)), numColors,
                                    std::min(numTexGens, 8)));
    size_t n = v.size();
    auto tri = [&](size_t a, size_t b, size_t c) { ClipAndDraw(v[a], v[b], v[c], state, true); };
    // Lines and points are drawn as thin quads of one pixel, facing the viewer (never culled).
    auto thinQuad = [&](const Vertex& a, const Vertex& b, float dx, float dy) {
        Vertex q[4] = {a, a, b, b};
        float offs[4][2] = {{-dx, -dy}, {dx, dy}, {dx, dy}, {-dx, -dy}};
        for (int k = 0; k < 4; ++k) q[k].clip[0] += offs[k][0] * q[k].clip[3], q[k].clip[1] += offs[k][1] * q[k].clip[3];
        ClipAndDraw(q[0], q[1], q[2], state, false);
        ClipAndDraw(q[0], q[2], q[3], state, false);
    };
    float sx = std::fabs(std::bit_cast<float>(state.Xf(xf::kViewport)));
    float sy = std::fabs(std::bit_cast<float>(state.Xf(xf::kViewport + 1)));
    float px = sx > 0 ? 0.5f / sx : 0, py = sy > 0 ? 0.5f / sy : 0;  // half a pixel in normalised units
    auto line = [&](const Vertex& a, const Vertex& b) {
        float ax = a.clip[0] / a.clip[3], ay = a.clip[1] / a.clip[3], bx = b.clip[0] / b.clip[3], by = b.clip[1] / b.clip[3];
        bool xMajor = std::fabs((bx - ax) * sx) >= std::fabs((by - ay) * sy);
        thinQuad(a, b, xMajor ? 0 : px, xMajor ? py : 0);
    };
    switch (primitive) {
    case GX_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
        break;
    case GX_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (size_t i = 0; i + 2 < n; ++i) i & 1 ? tri(i + 1, i, i + 2) : tri(i, i + 1, i + 2);
        break;
    case GX_TRIANGLEFAN:
        for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
        break;
    case GX_LINES:
        for (size_t i = 0; i + 1 < n; i += 2) line(v[i], v[i + 1]);
        break;
    case GX_LINESTRIP:
        for (size_t i = 0; i + 1 < n; ++i) line(v[i], v[i + 1]);
        break;
    case GX_POINTS:
        for (size_t i = 0; i < n; ++i) {
            Vertex a = v[i], b = v[i];
            a.clip[0] -= px * a.clip[3], b.clip[0] += px * b.clip[3];
            thinQuad(a, b, 0, py);
        }
        break;
    default: OnError("unknown primitive", primitive); break;
    }
}

namespace {

using Vertex = GpRasteriser::Vertex;

Vertex LerpVertex(const Vertex& a, const Vertex& b, float t) {
    Vertex r;
    const float* pa = &a.clip[0];
    const float* pb = &b.clip[0];
    float* pr = &r.clip[0];
    constexpr size_t kFloats = sizeof(Vertex) / sizeof(float);
    for (size_t i = 0; i < kFloats; ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

// Signed distances to the clip volume's planes: -w <= x, y <= w and -w <= z <= 0.
float PlaneDistance(const Vertex& v, int plane) {
    const float* c = v.clip;
    switch (plane) {
    case 0: return c[3] + c[0];
    case 1: return c[3] - c[0];
    case 2: return c[3] + c[1];
    case 3: return c[3] - c[1];
    case 4: return c[3] + c[2];
    default: return -c[2];
    }
}

}  // namespace

void GpRasteriser::ClipAndDraw(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool cull) {
    // Culling looks at the unclipped triangle's winding in screen space.
    if (cull) {
        uint32_t mode = bp::kGenCull.Get(state.bp[bp::kGenMode]);
        if (mode == GX_CULL_ALL) return;
        if (mode != GX_CULL_NONE && a.clip[3] > 0 && b.clip[3] > 0 && c.clip[3] > 0) {
            float ys = std::bit_cast<float>(state.Xf(xf::kViewport + 1)) < 0 ? -1.0f : 1.0f;
            float ax = a.clip[0] / a.clip[3], ay = ys * a.clip[1] / a.clip[3];
            float bx = b.clip[0] / b.clip[3], by = ys * b.clip[1] / b.clip[3];
            float cx = c.clip[0] / c.clip[3], cy = ys * c.clip[1] / c.clip[3];
            // Positive: clockwise on screen (y down), which is the front.
            float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
            bool front = area > 0;
            if ((mode == GX_CULL_FRONT && front) || (mode == GX_CULL_BACK && !front)) return;
        }
    }
    // Clip in homogeneous space (Sutherland-Hodgman) against the volume; x and y get a wide guard
    // band, since the scissor does the rest exactly.
    Vertex poly[2][16];
    int count = 3;
    poly[0][0] = a, poly[0][1] = b, poly[0][2] = c;
    int cur = 0;
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k)
        for (int p = 0; p < 6; ++p) inside = inside && PlaneDistance(poly[0][k], p) >= 0;
    if (!inside) {
        for (int p = 0; p < 6 && count > 0; ++p) {
            int next = 0;
            for (int i = 0; i < count; ++i) {
                const Vertex& u = poly[cur][i];
                const Vertex& w = poly[cur][(i + 1) % count];
                float du = PlaneDistance(u, p), dw = PlaneDistance(w, p);
                if (du >= 0 && next < 16) poly[cur ^ 1][next++] = u;
                if ((du >= 0) != (dw >= 0) && next < 16) poly[cur ^ 1][next++] = LerpVertex(u, w, du / (du - dw));
            }
            cur ^= 1;
            count = next;
        }
    }
    for (int i = 1; i + 1 < count; ++i) DrawTriangle(poly[cur][0], poly[cur][i], poly[cur][i + 1], state, false);
}

void GpRasteriser::DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const GpState& state, bool) {
    const Vertex* v[3] = {&a, &b, &c};
    float vp[6];
    for (int i = 0; i < 6; ++i) vp[i] = std::bit_cast<float>(state.Xf(uint16_t(xf::kViewport + i)));
    float sx[3], sy[3], sz[3], invW[3];
    for (int i = 0; i < 3; ++i) {
        float w = v[i]->clip[3];
        if (!(w > 0)) return;
        invW[i] = 1.0f / w;
        sx[i] = v[i]->clip[0] * invW[i] * vp[0] + vp[3] - kScreenOrigin;
        sy[i] = v[i]->clip[1] * invW[i] * vp[1] + vp[4] - kScreenOrigin;
        sz[i] = v[i]->clip[2] * invW[i] * vp[2] + vp[5];
    }
    RasteriseScreen(v, sx, sy, sz, invW, PipelineFor(state));
}

namespace {

// What a triangle interpolates: the plane equations of z, 1/w and every attribute divided by w,
// and the divisions that the triangle makes constant.
struct TriangleSetup {
    Plane z, w;
    Plane colors[2][4];
    Plane tex[8][3];
    int texGens;
    bool constW;        // orthographic: w is the same everywhere
    float wConst;
    bool constQ[8];     // 2x4 texture matrices: q is the same everywhere
    float iqConst[8];
    // Each stage's lookup over this triangle: the draw's, or settled from a level of detail the
    // same over the triangle.
    struct StageFetch {
        StageSetup::Fetch kind;
        bool linear;
        LevelView level, next;  // kTwoLevels: level mixed with next by weight / 256
        int32_t weight;
    } fetch[16];
    bool perPixelFetch;
};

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

inline float InverseQ(const TriangleSetup& t, int coord, float q) {
    return t.constQ[coord] ? t.iqConst[coord] : q != 0 ? 1.0f / q : 0.0f;
}

// The texels of every stage of one pixel, the reference way: indirect lookups and offsets, and the
// level of detail from the screen derivatives of the coordinates. `bump` receives the bump alpha
// each stage sees.
void FetchTexelsPerPixel(const DrawSetup& d, const TriangleSetup& tri, float px, float py, uint32_t texel[16],
                         int32_t bump[16]) {
    const int texGens = tri.texGens;
    // Indirect lookups: each indirect stage's texel as offsets s, t, u (alpha, blue, green).
    int32_t ind[4][3];
    for (int i = 0; i < d.numInd; ++i) {
        int c = d.indCoord[i];
        ind[i][0] = ind[i][1] = ind[i][2] = 0;
        if (c >= texGens) continue;
        const Plane* tp = tri.tex[c];
        float iq = InverseQ(tri, c, tp[2].At(px, py));
        float ss = tp[0].At(px, py) * iq / float(1 << d.indScaleS[i]);
        float tt = tp[1].At(px, py) * iq / float(1 << d.indScaleT[i]);
        uint32_t t = Sample(d.maps[d.indMap[i]], ss, tt, 0);
        ind[i][0] = int32_t(t & 255), ind[i][1] = int32_t((t >> 8) & 255), ind[i][2] = int32_t((t >> 16) & 255);
    }
    float prevOffset[2] = {0, 0};  // texels, carried to the next stage that adds it
    int32_t bumpAlpha = 0;
    for (int i = 0; i < d.numStages; ++i) {
        const StageSetup& st = d.stages[i];
        uint32_t cmd = d.indCmd[i];
        float offset[2] = {0, 0};
        bool indirect = cmd != 0 && d.numInd > 0;
        uint32_t wrapS = 0, wrapT = 0;
        if (indirect) {
            int stage = int(bp::kIndStage.Get(cmd)) % std::max(1, d.numInd);
            uint32_t fmt = bp::kIndFormat.Get(cmd), bias = bp::kIndBias.Get(cmd), mtx = bp::kIndMtx.Get(cmd);
            static constexpr int kBits[4] = {8, 5, 4, 3};
            int32_t mask = (1 << kBits[fmt]) - 1, v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = ind[stage][k] & mask;
                if (bias & (1u << k)) v[k] += fmt == GX_ITF_8 ? -128 : 1;
            }
            uint32_t alphaSel = bp::kIndAlpha.Get(cmd);
            if (alphaSel) {
                // The bits above the offset's, for the bump alpha channel.
                int32_t a = ind[stage][alphaSel - 1];
                bumpAlpha = fmt == GX_ITF_8 ? (a & 0xF8) : (a & ~mask & 0xF8);
            }
            if (mtx >= 1 && mtx <= 3) {
                const float (*m)[3] = d.indMtx[mtx - 1];
                offset[0] = m[0][0] * float(v[0]) + m[0][1] * float(v[1]) + m[0][2] * float(v[2]);
                offset[1] = m[1][0] * float(v[0]) + m[1][1] * float(v[1]) + m[1][2] * float(v[2]);
            } else if ((mtx >= 5 && mtx <= 7) || (mtx >= 9 && mtx <= 11)) {
                // Dynamic matrices scale the stage's own coordinate by the s or t offset.
                int k = mtx >= 9 ? 1 : 0, which = int(mtx) - (mtx >= 9 ? 9 : 5);
                float scale = std::ldexp(float(v[k]) / 256.0f, d.indExp[which]);
                if (st.coord < texGens && st.map >= 0 && d.maps[st.map].tex && d.maps[st.map].tex->valid) {
                    const Plane* tp = tri.tex[st.coord];
                    float iq = InverseQ(tri, st.coord, tp[2].At(px, py));
                    offset[0] = tp[0].At(px, py) * iq * float(d.maps[st.map].tex->widths[0]) * scale;
                    offset[1] = tp[1].At(px, py) * iq * float(d.maps[st.map].tex->heights[0]) * scale;
                }
            }
            if (bp::kIndAddPrev.Get(cmd)) offset[0] += prevOffset[0], offset[1] += prevOffset[1];
            wrapS = bp::kIndWrapS.Get(cmd), wrapT = bp::kIndWrapT.Get(cmd);
        }
        prevOffset[0] = offset[0], prevOffset[1] = offset[1];
        bump[i] = bumpAlpha;
        texel[i] = 0;
        if (st.map < 0 || st.coord >= texGens) continue;
        const Plane* tp = tri.tex[st.coord];
        float q = tp[2].At(px, py);
        float s = tp[0].At(px, py), t = tp[1].At(px, py);
        float iq = InverseQ(tri, st.coord, q);
        float lod = 0;
        const MapSetup& m = d.maps[st.map];
        float s0 = s, t0 = t, iq0 = iq;  // the level of detail comes from the unmodified coordinate
        if (indirect && m.tex && m.tex->valid) {
            // In texels: the stage's own coordinate, wrapped as asked, plus the offset.
            float w0 = float(m.tex->widths[0]), h0 = float(m.tex->heights[0]);
            auto wrap = [](float c, uint32_t mode) {
                if (mode == GX_ITW_OFF || mode > GX_ITW_0) return c;
                if (mode == GX_ITW_0) return 0.0f;
                float n = float(256 >> (mode - 1));
                return c - n * float(FloorToInt(c / n));
            };
            float us = wrap(s * iq * w0, wrapS) + offset[0], ut = wrap(t * iq * h0, wrapT) + offset[1];
            s = us / w0, t = ut / h0, iq = 1.0f;
        }
        if (st.needLod && m.tex && m.tex->valid) {
            // Derivatives of s/q and t/q along x and y, in texels.
            float dq = tp[2].cx, dsx = (tp[0].cx * q - s0 * dq) * iq0 * iq0, dtx = (tp[1].cx * q - t0 * dq) * iq0 * iq0;
            float dqy = tp[2].cy, dsy = (tp[0].cy * q - s0 * dqy) * iq0 * iq0, dty = (tp[1].cy * q - t0 * dqy) * iq0 * iq0;
            float tw = float(m.tex->widths[0]), th = float(m.tex->heights[0]);
            float rho = std::max(std::hypot(dsx * tw, dtx * th), std::hypot(dsy * tw, dty * th));
            lod = rho > 0 ? std::log2(rho) : -16.0f;
        }
        texel[i] = Sample(m, s * iq, t * iq, lod);
    }
}

// Pixels are shaded in runs of up to this many along a span, one step of the pipeline at a time.
constexpr int kRun = 64;

// The texture environment over a run: every register and input is an array over the run's pixels,
// one per component, grouped as the argument offsets count them, so an offset names its array.
// Every value fits 16 bits (registers are signed 11 bits), so eight pixels go through at once.
struct FilledRun {
    alignas(16) int16_t v[kRun];
    constexpr explicit FilledRun(int16_t x) : v{} {
        for (int16_t& e : v) e = x;
    }
};
constexpr FilledRun kOne{255}, kHalf{128}, kZero{0};

struct TevRun {
    alignas(16) int16_t lanes[7][4][kRun];  // PREV, REG0, REG1, REG2, texture, rasterised colour, konstant
    const int16_t* Arg(int offset) const {
        int group = offset >> 2;
        return group < 7 ? lanes[group][offset & 3] : group == 7 ? kOne.v : group == 8 ? kHalf.v : kZero.v;
    }
};

// The combiner over n pixels (a multiple of 8), per component:
//   v = d +- lerp(a & 255, b & 255, c & 255) + bias, lerp(a, b, c) = (a (256 - c') + b c') >> 8
//   with c' = c + (c >> 7); then v * 2, v * 4 or v / 2 (rounding towards zero) as scaled, and
//   clamped to 0-255 or to the signed 11 bits of the registers.
// Lerp's sum never passes 65280, and every other step stays within 16 bits, so 16-bit lanes hold
// it all exactly.
void CombineRun(const int16_t* a, const int16_t* b, const int16_t* c, const int16_t* d, const Combiner& op, int n,
                int16_t* out) {
    const __m128i k255 = _mm_set1_epi16(255), k256 = _mm_set1_epi16(256), bias = _mm_set1_epi16(int16_t(op.bias));
    const __m128i lo = _mm_set1_epi16(int16_t(op.clamp ? 0 : -1024)), hi = _mm_set1_epi16(int16_t(op.clamp ? 255 : 1023));
    const __m128i shift = _mm_cvtsi32_si128(op.scale == GX_CS_SCALE_2 ? 1 : op.scale == GX_CS_SCALE_4 ? 2 : 0);
    const bool halve = op.scale == GX_CS_DIVIDE_2;
    for (int j = 0; j < n; j += 8) {
        __m128i av = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j)), k255);
        __m128i bv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j)), k255);
        __m128i cv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j)), k255);
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        __m128i cc = _mm_add_epi16(cv, _mm_srli_epi16(cv, 7));  // 255 reaches the full 256
        __m128i lerp = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(av, _mm_sub_epi16(k256, cc)), _mm_mullo_epi16(bv, cc)), 8);
        __m128i v = op.subtract ? _mm_sub_epi16(dv, lerp) : _mm_add_epi16(dv, lerp);
        v = _mm_sll_epi16(_mm_add_epi16(v, bias), shift);
        if (halve) v = _mm_srai_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 15)), 1);  // rounding towards zero
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_min_epi16(_mm_max_epi16(v, lo), hi));
    }
}

// One stage over the run of n pixels (a multiple of 8), writing its destination registers.
// `texel` and `bump` hold the stage's texels and bump alphas; `ras` the run's colour channels.
// Inputs the stage does not read are left alone.
void RunStage(const StageSetup& st, TevRun& run, int n, const uint32_t* texel, const int16_t* bump,
              const int16_t (*ras)[4][kRun]) {
    const int16_t* args[10][4];
    for (int g = 0; g < 7; ++g)
        for (int k = 0; k < 4; ++k) args[g][k] = run.lanes[g][k];
    for (int k = 0; k < 4; ++k) args[7][k] = kOne.v, args[8][k] = kHalf.v, args[9][k] = kZero.v;
    if (st.readsGroup[4]) {
        int16_t (*tex)[kRun] = run.lanes[4];
        if (st.fetch == StageSetup::Fetch::kWhite) {
            for (int k = 0; k < 4; ++k) args[4][k] = kOne.v;
        } else {
            for (int k = 0; k < 4; ++k) {
                int shift = 24 - 8 * st.texSwap[k];
                for (int j = 0; j < n; ++j) tex[k][j] = int16_t((texel[j] >> shift) & 255);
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
        const int32_t konst[4] = {st.kc0, st.kc1, st.kc2, st.kaValue};
        for (int k = 0; k < 4; ++k) std::fill(run.lanes[6][k], run.lanes[6][k] + n, int16_t(konst[k]));
    }
    auto arg = [&](int offset) { return args[offset >> 2][offset & 3]; };
    auto carg = [&](int a, int k) { return arg(st.colorOff[a] + k * st.colorStep[a]); };
    const int16_t *aa = arg(st.alphaOff[0]), *ab = arg(st.alphaOff[1]), *ac = arg(st.alphaOff[2]), *ad = arg(st.alphaOff[3]);
    int16_t (*cdest)[kRun] = run.lanes[st.color.dest];
    // The alpha's wide compares look at the colour arguments a and b: keep them from the colour
    // result.
    alignas(16) int16_t cmpColor[2][3][kRun];
    const bool wideAlphaCompare = st.alpha.compare && st.alpha.scale != 3;
    if (wideAlphaCompare)
        for (int a = 0; a < 2; ++a)
            for (int k = 0; k < 3; ++k) std::copy(carg(a, k), carg(a, k) + n, cmpColor[a][k]);
    // A component of the result depends only on the same component of its arguments (or on
    // alphas, written after the colour), so the combiners may write over their inputs.
    if (st.color.compare) {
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
    } else {
        for (int k = 0; k < 3; ++k) CombineRun(carg(0, k), carg(1, k), carg(2, k), carg(3, k), st.color, n, cdest[k]);
    }
    int16_t* adest = run.lanes[st.alpha.dest][3];
    if (st.alpha.compare) {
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
    } else {
        CombineRun(aa, ab, ac, ad, st.alpha, n, adest);
    }
}

// Mixes the fog colour into the texture environment's result by the pixel's depth.
inline void ApplyFog(const FogSetup& fog, uint32_t z, int32_t src[4]) {
    float zs = float(z) / 16777215.0f;
    float t;
    if (fog.ortho) {
        t = fog.a * zs - fog.c;
    } else {
        float den = (1.0f - zs) + fog.bm1;  // (B - z), kept apart from 1 for precision near the far plane
        t = den > 0 ? fog.a / den - fog.c : 1.0f;
    }
    t = std::clamp(t, 0.0f, 1.0f);  // NaN stays NaN and counts as no fog below
    float f;
    switch (fog.function) {
    case 2: f = t; break;
    case 4: f = 1.0f - std::exp2(-8.0f * t); break;
    case 5: f = 1.0f - std::exp2(-8.0f * t * t); break;
    case 6: f = std::exp2(-8.0f * (1.0f - t)); break;
    default: f = std::exp2(-8.0f * (1.0f - t) * (1.0f - t)); break;
    }
    int32_t k = f > 0 ? int32_t(f * 256.0f + 0.5f) : 0;
    k = std::min(k, 256);
    for (int c = 0; c < 3; ++c) src[c] = (src[c] * (256 - k) + fog.color[c] * k + 128) >> 8;
}

// Blends the source over the destination and quantises to the frame buffer's format.
inline void BlendPixel(const DrawSetup& d, const int32_t src[4], const int32_t dst[4], int32_t out[4]) {
    if (d.blend && d.subtract) {
        for (int k = 0; k < 4; ++k) out[k] = Clamp255(dst[k] - src[k]);
    } else if (d.blend && !d.blendPerComponent) {
        int32_t fs = Factor(d.srcFactor, true, src, dst, 0), fd = Factor(d.dstFactor, false, src, dst, 0);
        for (int k = 0; k < 4; ++k) out[k] = Clamp255((src[k] * fs + dst[k] * fd + 127) / 255);
    } else if (d.blend) {
        for (int k = 0; k < 4; ++k) {
            int32_t fs = Factor(d.srcFactor, true, src, dst, k), fd = Factor(d.dstFactor, false, src, dst, k);
            out[k] = Clamp255((src[k] * fs + dst[k] * fd + 127) / 255);
        }
    } else if (d.logic) {
        for (int k = 0; k < 4; ++k) out[k] = int32_t(Logic(d.logicOp, uint32_t(src[k]), uint32_t(dst[k])) & 255);
    } else {
        std::copy(src, src + 4, out);
    }
    if (d.constAlpha) out[3] = int32_t(d.constAlphaValue);
    if (d.pixelFmt == GX_PF_RGBA6_Z24) {
        for (int k = 0; k < 4; ++k) out[k] = (out[k] >> 2) << 2 | (out[k] >> 6);
    } else if (d.pixelFmt == GX_PF_RGB565_Z16) {
        out[0] = (out[0] >> 3) << 3 | (out[0] >> 5);
        out[1] = (out[1] >> 2) << 2 | (out[1] >> 6);
        out[2] = (out[2] >> 3) << 3 | (out[2] >> 5);
    }
}

// Texel numbers wrapped into a level, n at once; `add` is added first (the bilinear neighbour).
void WrapRun(const int32_t* in, int32_t add, int n, int size, uint32_t mode, int32_t* out) {
    if (mode == GX_REPEAT && (size & (size - 1)) == 0) {
        for (int j = 0; j < n; ++j) out[j] = (in[j] + add) & (size - 1);
    } else if (mode == GX_CLAMP || mode > GX_MIRROR) {
        for (int j = 0; j < n; ++j) {
            int32_t v = in[j] + add;
            out[j] = v < 0 ? 0 : v >= size ? size - 1 : v;
        }
    } else {
        for (int j = 0; j < n; ++j) out[j] = WrapCoord(in[j] + add, size, mode);
    }
}

// SampleNearest or SampleBilinear over n coordinates, in steps simple enough to run several
// pixels at a time: texel positions and weights, wrapping, then the reads and the filter.
void LookupRun(const LevelView& l, bool linear, const float* s, const float* t, int n, uint32_t* out) {
    float u[kRun], v[kRun];
    const float fw = float(l.w), fh = float(l.h), half = linear ? 0.5f : 0.0f;
    for (int j = 0; j < n; ++j) u[j] = s[j] * fw - half, v[j] = t[j] * fh - half;
    // FloorToInt without its saturation, unless some coordinate needs it.
    int inside = 1;
    for (int j = 0; j < n; ++j) inside &= int(u[j] > -2.0e9f) & int(u[j] < 2.0e9f) & int(v[j] > -2.0e9f) & int(v[j] < 2.0e9f);
    if (!inside) {
        for (int j = 0; j < n; ++j) out[j] = linear ? SampleBilinear(l, s[j], t[j]) : SampleNearest(l, s[j], t[j]);
        return;
    }
    int32_t x[kRun] = {}, y[kRun] = {};  // zeroed: the compiler cannot tell that reads stay below n
    for (int j = 0; j < n; ++j) {
        int32_t xi = int32_t(u[j]), yi = int32_t(v[j]);
        x[j] = xi - int32_t(float(xi) > u[j]);
        y[j] = yi - int32_t(float(yi) > v[j]);
    }
    int32_t x0[kRun], y0[kRun];
    WrapRun(x, 0, n, l.w, l.wrapS, x0);
    WrapRun(y, 0, n, l.h, l.wrapT, y0);
    if (!linear) {
        for (int j = 0; j < n; ++j) out[j] = l.texels[size_t(y0[j]) * l.w + x0[j]];
        return;
    }
    int32_t wu[kRun], wv[kRun], x1[kRun], y1[kRun];
    for (int j = 0; j < n; ++j) {
        wu[j] = int32_t((u[j] - float(x[j])) * 256.0f);
        wv[j] = int32_t((v[j] - float(y[j])) * 256.0f);
    }
    WrapRun(x, 1, n, l.w, l.wrapS, x1);
    WrapRun(y, 1, n, l.h, l.wrapT, y1);
    for (int j = 0; j < n; ++j) {
        const uint32_t* row0 = l.texels + size_t(y0[j]) * l.w;
        const uint32_t* row1 = l.texels + size_t(y1[j]) * l.w;
        out[j] = Bilerp(row0[x0[j]], row0[x1[j]], row1[x0[j]], row1[x1[j]], wu[j], wv[j]);
    }
}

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

// A run of covered pixels x0..x0+n-1 of one row, with `color` and `depth` at the frame buffer's
// pixel for x0. Returns the pixels written. Each step works on all the run's pixels, rounded up
// to a multiple of 8; the pixels past n are worked out on the planes' values there and dropped.
uint32_t ShadeRun(const DrawSetup& d, const TriangleSetup& tri, int x0, int n, float py, uint32_t* color,
                  uint32_t* depth) {
    const int n8 = (n + 7) & ~7;
    alignas(16) float px[kRun];
    for (int i = 0; i < n8; ++i) px[i] = float(x0 + i) + 0.5f;

    // Depth, and the test before texturing when asked.
    uint32_t z[kRun], zFull[kRun];  // zFull: before a 16-bit frame buffer drops the low bits, for fog
    const float zRow = tri.z.cy * py;
    for (int i = 0; i < n; ++i) zFull[i] = uint32_t(std::clamp(tri.z.AtRow(px[i], zRow), 0.0f, 16777215.0f));
    for (int i = 0; i < n; ++i) z[i] = zFull[i] & d.zMask;
    bool alive[kRun];
    int count = n;
    std::fill(alive, alive + n, true);
    if (d.zEarly && d.zEnable) {
        count = 0;
        for (int i = 0; i < n; ++i) {
            alive[i] = Compare(d.zFunc, int32_t(z[i]), int32_t(depth[i]));
            if (alive[i] && d.zUpdate) depth[i] = z[i];
            count += alive[i];
        }
        if (count == 0) return 0;
    }

    // Perspective and the colour channels.
    alignas(16) float w[kRun];
    if (tri.constW) {
        std::fill(w, w + n8, tri.wConst);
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
    if (tri.perPixelFetch) {
        for (int i = 0; i < n8; ++i) {
            uint32_t t[16] = {};
            int32_t b[16] = {};
            if (i < n && alive[i]) FetchTexelsPerPixel(d, tri, px[i], py, t, b);
            for (int k = 0; k < d.numStages; ++k) texel[k][i] = t[k], bump[k][i] = int16_t(b[k]);
        }
    } else {
        for (int k = 0; k < d.numStages; ++k) {
            const StageSetup& st = d.stages[k];
            const TriangleSetup::StageFetch& f = tri.fetch[k];
            std::fill(bump[k], bump[k] + n8, int16_t(0));
            if (f.kind == StageSetup::Fetch::kWhite) continue;
            if (f.kind == StageSetup::Fetch::kBlack) {
                std::fill(texel[k], texel[k] + n8, 0u);
                continue;
            }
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
                for (int i = 0; i < n8; ++i) {
                    float q = tp[2].AtRow(px[i], qRow);
                    float iq = q != 0 ? 1.0f / q : 0.0f;
                    s[i] = tp[0].AtRow(px[i], sRow) * iq;
                    t[i] = tp[1].AtRow(px[i], tRow) * iq;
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
            if (d.regsRead[r][k]) std::fill(run.lanes[r][k], run.lanes[r][k] + n8, int16_t(d.regs[r][k]));
    for (int k = 0; k < d.numStages; ++k) RunStage(d.stages[k], run, n8, texel[k], bump[k], ras);
    alignas(16) int16_t src[4][kRun];
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < n8; ++i) src[k][i] = std::clamp(run.lanes[0][k][i], int16_t(0), int16_t(255));

    // Alpha compare, fog, and depth after texturing.
    for (int i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        if (!d.alphaPasses[src[3][i]]) {
            alive[i] = false;
            continue;
        }
        if (d.fog.on) {
            int32_t c[4] = {src[0][i], src[1][i], src[2][i], src[3][i]};
            ApplyFog(d.fog, zFull[i], c);
            for (int k = 0; k < 3; ++k) src[k][i] = int16_t(c[k]);
        }
        if (!d.zEarly && d.zEnable) {
            alive[i] = Compare(d.zFunc, int32_t(z[i]), int32_t(depth[i]));
            if (alive[i] && d.zUpdate) depth[i] = z[i];
        }
    }

    // Blending and the write.
    uint32_t written = 0;
    if (EightAtATime(d)) {
        alignas(16) uint32_t old[kRun] = {}, out[kRun];
        std::copy(color, color + n, old);
        for (int i = 0; i < n8; i += 8) {
            const int16_t* s8[4] = {src[0] + i, src[1] + i, src[2] + i, src[3] + i};
            BlendRun8(d, s8, old + i, out + i);
        }
        for (int i = 0; i < n; ++i)
            if (alive[i]) color[i] = out[i], ++written;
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

// Whether pixel x of a row lies inside an edge: e(x) >= 0, with the top-left rule for ties.
struct Edge {
    float a, b, c;
    bool inclusive;
    bool Covers(int x, float rowTerm) const {
        float val = a * (float(x) + 0.5f) + rowTerm + c;
        return !(val < 0 || (val == 0 && !inclusive));
    }
};

// Narrows [lo, hi] to the pixels of a row inside the edge. Along a row the edge function is
// monotonic, so the inside is an interval: its end is estimated, then settled by the exact test.
// Returns false when no pixel is left.
bool ClipSpan(const Edge& e, float py, int* lo, int* hi) {
    const float rowTerm = e.b * py;
    if (e.a == 0) return e.Covers(*lo, rowTerm);
    float cross = -(rowTerm + e.c) / e.a - 0.5f;  // where the edge crosses the row, in pixel numbers
    float limitLo = float(*lo - 1), limitHi = float(*hi + 1);
    int x = !(cross > limitLo) ? *lo - 1 : !(cross < limitHi) ? *hi + 1 : int(cross);
    if (e.a > 0) {  // inside to the right
        while (x > *lo && e.Covers(x - 1, rowTerm)) --x;
        while (x <= *hi && !e.Covers(x, rowTerm)) ++x;
        *lo = std::max(*lo, x);
    } else {        // inside to the left
        while (x < *hi && e.Covers(x + 1, rowTerm)) ++x;
        while (x >= *lo && !e.Covers(x, rowTerm)) --x;
        *hi = std::min(*hi, x);
    }
    return *lo <= *hi;
}

}  // namespace

struct GpRasteriser::Pipeline {
    DrawSetup d;
};

GpRasteriser::~GpRasteriser() = default;

const GpRasteriser::Pipeline& GpRasteriser::PipelineFor(const GpState& state) {
    if (mPipelineReady) return *mPipeline;
    mPipelineReady = true;
    if (!mPipeline) mPipeline = std::make_unique<Pipeline>();
    DrawSetup& d = mPipeline->d;
    d = MakeSetup(state);
    auto setUpMap = [&](int map) {
        MapSetup& m = d.maps[map];
        if (m.tex) return;
        m.tex = &TextureOf(map, state);
        uint32_t mode0 = state.bp[bp::kTexMode0 + map], mode1 = state.bp[bp::kTexMode1 + map];
        m.wrapS = bp::kTexWrapS.Get(mode0), m.wrapT = bp::kTexWrapT.Get(mode0);
        m.magLinear = bp::kTexMag.Get(mode0);
        m.minFilter = bp::kTexMin.Get(mode0);
        m.mip = bp::kTexMipOn.Get(state.bp[bp::kTexTlut + map]);
        m.lodBias = float(int8_t(bp::kTexLodBias.Get(mode0))) / 32.0f;
        m.minLod = float(bp::kTexMinLod.Get(mode1)) / 16.0f, m.maxLod = float(bp::kTexMaxLod.Get(mode1)) / 16.0f;
    };
    bool anyIndirect = false;
    for (int i = 0; i < d.numStages; ++i) anyIndirect = anyIndirect || d.indCmd[i] != 0;
    if (!anyIndirect) d.numInd = 0;
    for (int i = 0; i < d.numInd; ++i) setUpMap(d.indMap[i]);
    const int texGens = std::min(d.numTexGens, 8);
    d.perPixelFetch = d.numInd > 0;
    d.rasColors = d.rasRead = 0;
    for (int i = 0; i < d.numStages; ++i) {
        StageSetup& st = d.stages[i];
        // Colour channels are interpolated only as far as a stage reads them.
        if (st.chan == 0 || st.chan == 1) d.rasColors = std::max(d.rasColors, st.chan + 1);
        d.rasRead = d.rasColors;
        using Fetch = StageSetup::Fetch;
        st.fetch = st.map < 0 ? Fetch::kWhite : Fetch::kBlack;
        st.lodPerTriangle = false;
        if (st.map < 0) continue;
        MapSetup& m = d.maps[st.map];
        setUpMap(st.map);
        bool anyLinear = m.minFilter == GX_LINEAR || m.minFilter >= GX_LIN_MIP_NEAR;
        st.needLod = m.mip || anyLinear != m.magLinear;
        if (st.coord >= texGens || !m.tex->valid) continue;
        if (st.needLod) {
            st.lodPerTriangle = true;
            continue;
        }
        // No mipmaps: Sample reads level 0, magnifying or minifying as the bias alone decides,
        // the same for every pixel.
        bool minLinear = m.minFilter == GX_LINEAR || m.minFilter == GX_LIN_MIP_NEAR || m.minFilter == GX_LIN_MIP_LIN;
        st.level = ViewOf(m, 0);
        st.fetch = Fetch::kLevel;
        st.linear = m.lodBias <= 0.0f ? m.magLinear : minLinear;
    }
    d.rasColors = std::min(d.rasColors, d.numColors);
    return *mPipeline;
}

void GpRasteriser::RasteriseScreen(const Vertex* v[3], const float sx[3], const float sy[3], const float sz[3],
                                   const float invW[3], const Pipeline& pipeline) {
    const DrawSetup& d = pipeline.d;
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
    if (area == 0 || !std::isfinite(area)) return;

    // Plane equations of z, 1/w and every attribute divided by w.
    TriangleSetup tri;
    float x0 = sx[0], y0 = sy[0];
    float e1x = sx[1] - x0, e1y = sy[1] - y0, e2x = sx[2] - x0, e2y = sy[2] - y0;
    auto plane = [&](float a0, float a1, float a2) {
        float d1 = a1 - a0, d2 = a2 - a0;
        float cx = (d1 * e2y - d2 * e1y) / area, cy = (d2 * e1x - d1 * e2x) / area;
        return Plane{a0 - cx * x0 - cy * y0, cx, cy};
    };
    tri.z = plane(sz[0], sz[1], sz[2]);
    tri.w = plane(invW[0], invW[1], invW[2]);
    for (int c = 0; c < d.rasColors; ++c)
        for (int k = 0; k < 4; ++k)
            tri.colors[c][k] = plane(v[0]->color[c][k] * invW[0], v[1]->color[c][k] * invW[1], v[2]->color[c][k] * invW[2]);
    tri.texGens = std::min(d.numTexGens, 8);
    for (int t = 0; t < tri.texGens; ++t)
        for (int k = 0; k < 3; ++k)
            tri.tex[t][k] = plane(v[0]->tex[t][k] * invW[0], v[1]->tex[t][k] * invW[1], v[2]->tex[t][k] * invW[2]);
    // Orthographic views and 2x4 texture matrices keep w and q the same over the triangle: their
    // divisions are done once here instead of per pixel.
    tri.constW = tri.w.cx == 0 && tri.w.cy == 0;
    tri.wConst = tri.constW ? 1.0f / tri.w.c0 : 0.0f;
    for (int t = 0; t < tri.texGens; ++t) {
        const Plane& q = tri.tex[t][2];
        tri.constQ[t] = q.cx == 0 && q.cy == 0 && q.c0 != 0;
        tri.iqConst[t] = tri.constQ[t] ? 1.0f / q.c0 : 0.0f;
    }
    tri.perPixelFetch = d.perPixelFetch;
    for (int i = 0; i < d.numStages && !tri.perPixelFetch; ++i) {
        const StageSetup& st = d.stages[i];
        tri.fetch[i] = {st.fetch, st.linear, st.level, st.level, 0};
        if (st.lodPerTriangle)
            tri.perPixelFetch = !tri.constQ[st.coord] || !SettleLod(d.maps[st.map], ConstantLod(tri, st.coord, d.maps[st.map]), &tri.fetch[i]);
    }

    // Pixel bounds: the triangle's box within the scissor and the frame buffer.
    int minX = FloorToInt(std::min({sx[0], sx[1], sx[2]}));
    int maxX = FloorToInt(std::max({sx[0], sx[1], sx[2]})) + 1;
    int minY = FloorToInt(std::min({sy[0], sy[1], sy[2]}));
    int maxY = FloorToInt(std::max({sy[0], sy[1], sy[2]})) + 1;
    minX = std::max({minX, d.scissor[0], 0, d.offsetX});
    minY = std::max({minY, d.scissor[1], 0, d.offsetY});
    maxX = std::min({maxX, d.scissor[2], int(kEfbWidth) - 1 + d.offsetX});
    maxY = std::min({maxY, d.scissor[3], int(kEfbHeight) - 1 + d.offsetY});
    if (minX > maxX || minY > maxY) return;

    // Edge functions, oriented so that inside is positive, with the top-left rule for ties.
    float sign = area > 0 ? 1.0f : -1.0f;
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        float ex = sx[j] - sx[i], ey = sy[j] - sy[i];
        // e(x, y) = (x - xi) * ey' - (y - yi) * ex' with the orientation made positive inside.
        Edge& e = edges[i];
        e.a = -ey * sign;
        e.b = ex * sign;
        e.c = -(e.a * sx[i] + e.b * sy[i]);
        e.inclusive = e.a > 0 || (e.a == 0 && e.b < 0);
        if (!std::isfinite(e.a) || !std::isfinite(e.b) || !std::isfinite(e.c)) return;
    }

    const size_t planeSize = std::min(mColor.size(), mDepth.size());
    for (int y = minY; y <= maxY; ++y) {
        size_t rowAt = size_t(y - d.offsetY) * kEfbWidth;
        if (rowAt >= planeSize) break;
        // A short plane given by the owner ends inside this row.
        int rowEnd = std::min(maxX, d.offsetX + int(std::min<size_t>(kEfbWidth, planeSize - rowAt)) - 1);
        float py = float(y) + 0.5f;
        int lo = minX, hi = rowEnd;
        if (lo > hi || !ClipSpan(edges[0], py, &lo, &hi) || !ClipSpan(edges[1], py, &lo, &hi) ||
            !ClipSpan(edges[2], py, &lo, &hi))
            continue;
        for (int x = lo; x <= hi; x += kRun) {
            size_t at = rowAt + size_t(x - d.offsetX);
            int n = std::min(kRun, hi - x + 1);
            mPixelsWritten += ShadeRun(d, tri, x, n, py, mColor.data() + at, mDepth.data() + at);
        }
    }
}

}  // namespace platform::gx
