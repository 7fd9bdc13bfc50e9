#pragma once
// The rasteriser's view of a draw: the register file decoded once into stages, texture maps,
// tests and blending, and the small value types the per-pixel steps share.

#include <cstdint>

#include "platform/gx/GX.h"
#include "platform/gx/GpRaster.h"

namespace platform::gx::raster {

using Vertex = GpRasteriser::Vertex;

// Pixels are shaded in runs of up to this many along a span, one step of the pipeline at a time.
constexpr int kRun = 64;

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// A combiner's clamp: to 0-255, or to the registers' signed 11 bits.
inline int32_t ClampResult(int32_t v, bool clamp) { return clamp ? Clamp255(v) : v < -1024 ? -1024 : v > 1023 ? 1023 : v; }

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

// The compare functions of the depth and alpha tests, GX_NEVER to GX_ALWAYS.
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

// A texel number wrapped into 0..size-1 by the map's clamp, repeat or mirror mode.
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

inline LevelView ViewOf(const MapSetup& m, int level) {
    const GpRasteriser::Texture& tex = *m.tex;
    return {tex.levels[level].data(), int(tex.widths[level]), int(tex.heights[level]), m.wrapS, m.wrapT};
}

// A value that varies over a triangle: value/w is affine in screen space.
struct Plane {
    float c0, cx, cy;
    float At(float x, float y) const { return c0 + cx * x + cy * y; }
    // The same along a row, with cy * y worked out once for the row.
    float AtRow(float x, float rowTerm) const { return c0 + cx * x + rowTerm; }
};

// One combiner (colour or alpha) of a stage, decoded from its register once per draw.
struct Combiner {
    bool compare;      // compare mode: d + (a op b ? c : 0)
    bool subtract;     // d - lerp instead of d + lerp; in compare mode: equal instead of greater
    int32_t bias;      // 0, +128 or -128
    uint32_t scale;    // GX_CS_*; in compare mode the width: 0-2 bytes of rgb, 3 per component
    bool clamp;        // to 0-255, else to the registers' signed 11 bits
    uint32_t dest;     // register written
};

// Everything a stage's arguments can name, as groups of four components (r, g, b, a): the
// registers PREV, REG0, REG1, REG2, then the texel, the rasterised colour, the konstant, and the
// constants 255, 128 and 0. An argument is an offset group * 4 + component, with a step of 1 over
// the colour components, or 0 for an alpha repeated over them.
constexpr int kOffTex = 16, kOffRas = 20, kOffKonst = 24, kOffOne = 28, kOffHalf = 32, kOffZero = 36;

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
    bool readsTexel[4];   // components of the texel (after the swap) that some argument reads
    bool live;            // some result of the stage reaches the end of the texture environment
    bool colorLive, alphaLive;  // which of its results do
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
    bool alphaAlways;       // every alpha passes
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
    bool replacesPixel; // writes every bit of a pixel it reaches without reading what was there
    // What a pixel costs to shade, in pixels of a draw with one texture: its live stages that look
    // up a texel (at least one). Only how many workers a batch calls depends on it.
    int pixelWeight;
    // The same draw with only what its alpha needs worked out (no colour result reaches the end),
    // for a draw whose alpha compare may fail: the hidden-colour walk works out its alphas with
    // it. Null where there is none.
    const DrawSetup* alphaOnly;
};

void MakeSetup(const GpState& s, DrawSetup& d);  // everything but the maps' textures, in place
// Sets each stage's live, colorLive, alphaLive, readsGroup and readsTexel from its combiners'
// destinations and arguments: of the end's PREV, its alpha and (with `color`) its colour are read.
void MarkLiveResults(StageSetup* stages, int count, bool color = true);
// The least and greatest alpha the stages can give, as the compare and the blend read it (PREV's,
// clamped to a byte): their inputs' ranges (each map's texture's channels, the constants, the
// registers' loaded values, the rasterised colours as 0-255) followed through the combiners.
// Reads the maps' textures.
struct AlphaRange {
    int32_t lo, hi;
};
AlphaRange StagesAlphaRange(const DrawSetup& d);
// What that range settles once the maps' textures are known: a compare that every alpha in it
// passes is no compare (alphaAlways), and a blend that it leaves taking nothing of the pixel there
// (the destination's factor zero: inverse source alpha at 255, source alpha at 0) replaces it as
// no blend does (replacesPixel).
void SettleByAlphaRange(DrawSetup& d);

}  // namespace platform::gx::raster
