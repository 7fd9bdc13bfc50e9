// Small scenes drawn by the software rasteriser through the GX calls, compared with golden
// pictures (each channel within a stated tolerance) and with pixel values worked out by hand.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cfenv>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include <xmmintrin.h>

#include "platform/gx/GpCore.h"
#include "platform/gx/GpShadeRun.h"
#include "platform/gx/GpTextureSampling.h"
#include "platform/gx/GpWorkers.h"
#include "platform/gx/tests/RasterFixture.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/os/Host.h"

namespace {

using rastertest::A;
using rastertest::B;
using rastertest::G;
using rastertest::R;
using rastertest::RasterTest;
using rastertest::TextureMemory;

// Tolerance of the golden comparisons: rounding may differ by a step or two between compilers'
// float code paths, never more.
constexpr int kTolerance = 3;

constexpr GXColor kWhite{255, 255, 255, 255};

// The test pattern: red grows to the right, green downwards, blue in an 8-texel checker, alpha
// falls along the diagonal.
uint32_t Pattern(uint32_t x, uint32_t y) {
    uint32_t a = 255 - std::min(255u, (x + y) * 4);
    return platform::gx::PackRgba(x * 8, y * 8, ((x / 8 + y / 8) & 1) * 255, a);
}

// Palette entry i as RGB565, big-endian.
uint16_t PaletteEntry(uint32_t i) {
    uint32_t r = (i * 37) & 31, g = (i * 11 + 20) & 63, b = (i * 5 + 7) & 31;
    return uint16_t(r << 11 | g << 5 | b);
}

// Writes indices into the tiled layout of a colour-indexed format.
void TileIndices(uint32_t format, uint32_t w, uint32_t h, uint32_t (*index)(uint32_t, uint32_t), uint8_t* out) {
    platform::gx::TexelLayout l;
    platform::gx::GetTexelLayout(format, &l);
    std::memset(out, 0, platform::gx::TextureSize(format, w, h));
    uint32_t n = 0;  // texel number in stream order
    for (uint32_t by = 0; by < h; by += l.blockHeight)
        for (uint32_t bx = 0; bx < w; bx += l.blockWidth)
            for (uint32_t y = 0; y < l.blockHeight; ++y)
                for (uint32_t x = 0; x < l.blockWidth; ++x, ++n) {
                    uint32_t v = index(bx + x, by + y);
                    if (l.bitsPerTexel == 4) out[n / 2] |= uint8_t((v & 15) << (n & 1 ? 0 : 4));
                    else if (l.bitsPerTexel == 8) out[n] = uint8_t(v);
                    else out[2 * n] = uint8_t(v >> 8), out[2 * n + 1] = uint8_t(v);
                }
}

struct FormatCase {
    const char* name;
    uint32_t format;
};

constexpr FormatCase kFormats[] = {
    {"I4", GX_TF_I4},       {"I8", GX_TF_I8},     {"IA4", GX_TF_IA4},   {"IA8", GX_TF_IA8},
    {"RGB565", GX_TF_RGB565}, {"RGB5A3", GX_TF_RGB5A3}, {"RGBA8", GX_TF_RGBA8}, {"CMPR", GX_TF_CMPR},
    {"C4", GX_TF_C4},       {"C8", GX_TF_C8},     {"C14X2", GX_TF_C14X2},
};

uint32_t IndexC4(uint32_t x, uint32_t y) { return x / 8 + (y / 8) * 4; }
uint32_t IndexC8(uint32_t x, uint32_t y) { return x / 2 + (y / 2) * 16; }
uint32_t IndexC14(uint32_t x, uint32_t y) { return (x + y * 32) * 7 % 1024; }

// A 32 x 32 texture of the pattern in `format`, loaded into map 0.
// Returns the texture's memory.
uint8_t* LoadPatternTexture(uint32_t format, GXTexWrapMode wrap = GX_CLAMP, GXTexFilter filter = GX_NEAR) {
    constexpr uint32_t kSize = 32;
    uint32_t bytes = platform::gx::TextureSize(format, kSize, kSize);
    uint8_t* data = TextureMemory(bytes);
    GXTexObj obj;
    if (platform::gx::IsColorIndexed(format)) {
        uint32_t entries = format == GX_TF_C4 ? 16 : format == GX_TF_C8 ? 256 : 1024;
        uint8_t* pal = TextureMemory(entries * 2);
        for (uint32_t i = 0; i < entries; ++i) pal[2 * i] = uint8_t(PaletteEntry(i) >> 8), pal[2 * i + 1] = uint8_t(PaletteEntry(i));
        TileIndices(format, kSize, kSize, format == GX_TF_C4 ? IndexC4 : format == GX_TF_C8 ? IndexC8 : IndexC14, data);
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, pal, GX_TL_RGB565, uint16_t(entries));
        GXLoadTlut(&tlut, 0);
        GXInitTexObjCI(&obj, data, kSize, kSize, GXCITexFmt(format), wrap, wrap, GX_FALSE, 0);
    } else {
        std::vector<uint32_t> px;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) px.push_back(Pattern(x, y));
        EXPECT_TRUE(platform::gx::EncodeTexture(format, px, kSize, kSize, std::span<uint8_t>(data, bytes)));
        GXInitTexObj(&obj, data, kSize, kSize, GXTexFmt(format), wrap, wrap, GX_FALSE);
    }
    GXInitTexObjLOD(&obj, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    return data;
}

// One stage showing texture map 0 as it is, blended over what is there by its alpha.
void TextureReplace() {
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
}

TEST_F(RasterTest, TexturedQuadPerFormat) {
    Fill(platform::gx::PackRgba(64, 64, 64, 255));
    Ortho(0, 0, 128, 96);
    Formats();
    TextureReplace();
    for (size_t i = 0; i <= std::size(kFormats); ++i) {
        float x = float(i % 4) * 32, y = float(i / 4) * 32;
        if (i < std::size(kFormats)) {
            LoadPatternTexture(kFormats[i].format);
            Rect(x, y, x + 32, y + 32, 0, kWhite);
        } else {
            // The last tile: mirrored and repeated twice each way, filtered.
            LoadPatternTexture(GX_TF_RGBA8, GX_MIRROR, GX_LINEAR);
            Rect(x, y, x + 32, y + 32, 0, kWhite, 2, 2);
        }
    }
    ExpectGolden("formats", Capture(128, 96), kTolerance);

    // RGB565 (tile 4 at 0, 32), texel (9, 17): red 72 and green 136 lose their low bits and
    // repeat their top ones, blue is the checker's 255, alpha is opaque.
    uint32_t p = Pixel(0 + 9, 32 + 17);
    EXPECT_EQ(R(p), 74);
    EXPECT_EQ(G(p), 138);
    EXPECT_EQ(B(p), 255);
    // RGBA8 (tile 6 at 64, 32), texel (3, 2): alpha 255 - 20 = 235 over grey 64:
    // red (24*235 + 64*20 + 127) / 255 = 27, green (16*235 + 64*20 + 127) / 255 = 20.
    p = Pixel(64 + 3, 32 + 2);
    EXPECT_EQ(R(p), 27);
    EXPECT_EQ(G(p), 20);
    EXPECT_EQ(B(p), 5);  // blue 0 in this checker square: (64*20 + 127) / 255
    // C8 (tile 9 at 32, 64), texel (5, 6): index 5/2 + 3*16 = 50, an opaque palette colour.
    uint16_t e = PaletteEntry(50);
    p = Pixel(32 + 5, 64 + 6);
    EXPECT_EQ(R(p), ((e >> 11) << 3) | (e >> 13));
    EXPECT_EQ(G(p), (((e >> 5) & 63) << 2) | ((e >> 9) & 3));
    EXPECT_EQ(B(p), ((e & 31) << 3) | ((e >> 2) & 7));
}


// ----- The texture environment --------------------------------------------------------------

struct TevCase {
    const char* name;
    void (*setup)();
    int r, g, b;  // the colour worked out by hand for a flat vertex colour of (100, 150, 200, 255)
};

void SetRegs() {
    GXSetTevColor(GX_TEVREG0, GXColor{200, 100, 50, 255});
    GXSetTevColor(GX_TEVREG1, GXColor{40, 80, 160, 128});
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 0, 128, 64});
}

void Stage0(GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d, GXTevOp op = GX_TEV_ADD,
            GXTevBias bias = GX_TB_ZERO, GXTevScale scale = GX_CS_SCALE_1, GXBool clamp = GX_TRUE) {
    GXSetTevColorIn(GX_TEVSTAGE0, a, b, c, d);
    GXSetTevColorOp(GX_TEVSTAGE0, op, bias, scale, clamp, GX_TEVPREV);
}

// A stage after the first that reads no texture and no colour channel: d + lerp(a, b, c) + bias into
// dest.
void LaterStage(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                GXTevRegID dest = GX_TEVPREV, GXTevBias bias = GX_TB_ZERO) {
    GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(stage, a, b, c, d);
    GXSetTevColorOp(stage, GX_TEV_ADD, bias, GX_CS_SCALE_1, GX_TRUE, dest);
}

// Shows the alpha of stage 0 as grey through a second stage.
void ShowAlpha(GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d, GXTevOp op = GX_TEV_ADD,
               GXTevBias bias = GX_TB_ZERO, GXTevScale scale = GX_CS_SCALE_1) {
    GXSetTevAlphaIn(GX_TEVSTAGE0, a, b, c, d);
    GXSetTevAlphaOp(GX_TEVSTAGE0, op, bias, scale, GX_TRUE, GX_TEVPREV);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_APREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// Hand arithmetic: lerp(a, b, c) = (a * (256 - c') + b * c') >> 8 with c' = c + (c >> 7).
const TevCase kTevCases[] = {
    {"pass", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC); }, 100, 150, 200},
    {"register", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0); }, 200, 100, 50},
    // (200*156 + 40*100) >> 8 = 137, (100*105 + 80*151) >> 8 = 88, (50*55 + 160*201) >> 8 = 136
    {"lerp", [] { Stage0(GX_CC_C0, GX_CC_C1, GX_CC_RASC, GX_CC_ZERO); }, 137, 88, 136},
    // modulate C0 by RASC, then + C1: 200*101>>8 = 78 + 40, 100*151>>8 = 58 + 80, 50*201>>8 = 39 + 160
    {"modulate_add", [] { Stage0(GX_CC_ZERO, GX_CC_C0, GX_CC_RASC, GX_CC_C1); }, 118, 138, 199},
    {"subtract", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0); Stage0(GX_CC_RASC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_TEV_SUB); },
     200 - 100, 0, 0},
    {"add_half", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_ADDHALF); }, 228, 255, 255},
    {"sub_half", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_SUBHALF); }, 0, 22, 72},
    {"scale2", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2); }, 200, 255, 255},
    {"scale4", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4); }, 160, 255, 255},
    {"divide2", [] { Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2); }, 50, 75, 100},
    {"half_one", [] { Stage0(GX_CC_ZERO, GX_CC_ONE, GX_CC_HALF, GX_CC_ZERO); }, 128, 128, 128},
    {"konst_3_8", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_3_8); Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST); }, 96, 96, 96},
    {"konst_k0", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0); Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST); }, 255, 0, 128},
    {"konst_k0_b", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_B); Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST); }, 128, 128, 128},
    {"konst_k0_a", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_A); Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST); }, 64, 64, 64},
    {"ras_swap", [] {
         GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN, GX_CH_ALPHA);
         GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP0);
         Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC); }, 200, 100, 150},
    // Compares: d + (a > b or a == b ? c : 0), a = RASC, b = C0, c = C1.
    {"cmp_r8_gt", [] { Stage0(GX_CC_RASC, GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(0)); }, 0, 0, 0},
    {"cmp_r8_eq_miss", [] { Stage0(GX_CC_C0, GX_CC_RASC, GX_CC_C1, GX_CC_ZERO, GX_TEV_SUB, GXTevBias(3), GXTevScale(0)); }, 0, 0, 0},
    {"cmp_r8_lt_c0", [] { Stage0(GX_CC_C0, GX_CC_RASC, GX_CC_C1, GX_CC_RASC, GX_TEV_ADD, GXTevBias(3), GXTevScale(0)); }, 140, 230, 255},
    // 16 bits: green then red; 150:100 > 100:200.
    {"cmp_gr16_gt", [] { Stage0(GX_CC_RASC, GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(1)); }, 40, 80, 160},
    // 24 bits: blue first; 200 > 50.
    {"cmp_bgr24_gt", [] { Stage0(GX_CC_RASC, GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(2)); }, 40, 80, 160},
    // Per channel: red 100 > 200 no, green 150 > 100 yes, blue 200 > 50 yes.
    {"cmp_rgb8_gt", [] { Stage0(GX_CC_RASC, GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(3)); }, 0, 80, 160},
    {"cmp_rgb8_eq", [] { Stage0(GX_CC_C0, GX_CC_C0, GX_CC_C1, GX_CC_RASC, GX_TEV_SUB, GXTevBias(3), GXTevScale(3)); }, 140, 230, 255},
    // Signed results carry to the next stage unclamped: (100 - 200) then + 255 * 1.
    {"unclamped", [] {
         Stage0(GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE);
         GXSetNumTevStages(2);
         LaterStage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEVPREV, GX_TB_ADDHALF);
     }, 28, 178, 255},
    // Stage 0 writes register 2, stage 1 reads it back.
    {"dest_register", [] {
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVREG2);
         GXSetNumTevStages(2);
         LaterStage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2);
     }, 50, 75, 100},
    // Alpha: 255 - A1 (128); then scaled A0 * A1: 255*129 >> 8 = 128.
    {"alpha_sub", [] { ShowAlpha(GX_CA_A1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_TEV_SUB); }, 127, 127, 127},
    {"alpha_mul", [] { ShowAlpha(GX_CA_ZERO, GX_CA_A0, GX_CA_A1, GX_CA_ZERO); }, 128, 128, 128},
    {"alpha_konst", [] { GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_R); ShowAlpha(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST); }, 255, 255, 255},
    {"alpha_cmp_gt", [] {
         // a8 compare: A0 (255) > A1 (128), so d + c = 0 + RASA.
         GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A0, GX_CA_A1, GX_CA_RASA, GX_CA_ZERO);
         GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GXTevBias(3), GXTevScale(3), GX_TRUE, GX_TEVPREV);
         ShowAlpha(GX_CA_A0, GX_CA_A1, GX_CA_RASA, GX_CA_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(3)); }, 255, 255, 255},
    {"alpha_cmp_gr16_reads_colour_inputs", [] {
         // The 16-bit compare looks at the colour arguments C0 (100:200) > C1 (80:40), as they were
         // before the stage's colour result replaced C1.
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG1);
         ShowAlpha(GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_CA_ZERO, GX_TEV_ADD, GXTevBias(3), GXTevScale(1)); }, 255, 255, 255},
};

class TevOperation : public RasterTest, public testing::WithParamInterface<TevCase> {};

TEST_P(TevOperation, GivesTheHandWorkedColour) {
    Fill(0);
    Ortho(0, 0, 16, 16);
    Formats();
    FlatColor();
    SetRegs();
    GetParam().setup();
    Rect(0, 0, 16, 16, 0, GXColor{100, 150, 200, 255});
    uint32_t p = Pixel(8, 8);
    EXPECT_EQ(R(p), GetParam().r);
    EXPECT_EQ(G(p), GetParam().g);
    EXPECT_EQ(B(p), GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(Cases, TevOperation, testing::ValuesIn(kTevCases),
                         [](const testing::TestParamInfo<TevCase>& info) { return std::string(info.param.name); });

// Combiners whose lerp comes out as a, b or 0 alone (c 0 or 255 in every pixel, a and b the same
// input), which the combiner works out without the products; the black texel of a map that holds
// no texture as such a c.
const TevCase kTevShortCases[] = {
    {"c_one_gives_b", [] { Stage0(GX_CC_C0, GX_CC_C1, GX_CC_ONE, GX_CC_ZERO); }, 40, 80, 160},
    // C1 + RASC: 40 + 100, 80 + 150, 160 + 200 clamped.
    {"c_zero_gives_a", [] { Stage0(GX_CC_C1, GX_CC_C0, GX_CC_ZERO, GX_CC_RASC); }, 140, 230, 255},
    {"same_a_and_b", [] { Stage0(GX_CC_C1, GX_CC_C1, GX_CC_RASC, GX_CC_ZERO); }, 40, 80, 160},
    {"konst_zero_c", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_G); Stage0(GX_CC_C0, GX_CC_C1, GX_CC_KONST, GX_CC_ZERO); }, 200, 100, 50},
    {"konst_full_c", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_R); Stage0(GX_CC_C0, GX_CC_C1, GX_CC_KONST, GX_CC_ZERO); }, 40, 80, 160},
    {"konst_full_c_b_zero", [] { GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_1); Stage0(GX_CC_C0, GX_CC_ZERO, GX_CC_KONST, GX_CC_RASC); }, 100, 150, 200},
    // (C0 - 0) * 2, clamped.
    {"zero_lerp_sub_scale2", [] { Stage0(GX_CC_ZERO, GX_CC_C1, GX_CC_ZERO, GX_CC_C0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_2); }, 255, 200, 100},
    // C0 - C1 + 128: 288 clamped, 148, 18.
    {"c_one_sub_half", [] { Stage0(GX_CC_ZERO, GX_CC_C1, GX_CC_ONE, GX_CC_C0, GX_TEV_SUB, GX_TB_ADDHALF); }, 255, 148, 18},
    // (C1 + 0) / 2, rounding towards zero.
    {"c_zero_divide2", [] { Stage0(GX_CC_C1, GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2); }, 20, 40, 80},
    {"black_texel_as_c", [] {
         GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP5, GX_COLOR0A0);
         Stage0(GX_CC_C0, GX_CC_C1, GX_CC_TEXC, GX_CC_ZERO); }, 200, 100, 50},
    {"alpha_c_zero_gives_a", [] { ShowAlpha(GX_CA_A1, GX_CA_A0, GX_CA_ZERO, GX_CA_ZERO); }, 128, 128, 128},
    {"alpha_konst_full_c_gives_b", [] { GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1); ShowAlpha(GX_CA_A0, GX_CA_A1, GX_CA_KONST, GX_CA_ZERO); }, 128, 128, 128},
    // Stages whose results nothing reads are not run: stage 0's colour goes nowhere, but its
    // alpha (64) reaches register 1, which stage 1 reads as a colour.
    {"alpha_to_register_read_as_colour", [] {
         GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG2);
         GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
         GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG1);
         GXSetNumTevStages(2);
         LaterStage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_A1);
     }, 64, 64, 64},
    // Stage 0's PREV passes a stage that writes register 0 to the stage that reads both:
    // C1 + RASC = 40 + 100, 80 + 150, 160 + 200 clamped.
    {"result_read_two_stages_on", [] {
         Stage0(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetNumTevStages(3);
         LaterStage(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1, GX_TEVREG0);
         LaterStage(GX_TEVSTAGE2, GX_CC_CPREV, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
     }, 140, 230, 255},
};

INSTANTIATE_TEST_SUITE_P(ShortForms, TevOperation, testing::ValuesIn(kTevShortCases),
                         [](const testing::TestParamInfo<TevCase>& info) { return std::string(info.param.name); });

// Every operation again over a gradient of vertex colours, one 16 x 16 tile each.
TEST_F(RasterTest, TevOperationsOverGradients) {
    Fill(0);
    Formats();
    const GXColor corners[4] = {{0, 0, 0, 0}, {255, 0, 64, 128}, {255, 255, 255, 255}, {0, 255, 192, 128}};
    for (size_t i = 0; i < std::size(kTevCases); ++i) {
        float x = float(i % 8) * 16, y = float(i / 8) * 16;
        Ortho(x, y, 16, 16);
        FlatColor();
        SetRegs();
        kTevCases[i].setup();
        Rect(0, 0, 16, 16, 0, corners);
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_1);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    }
    ExpectGolden("tev", Capture(128, 64), kTolerance);
}

// A texture's channels through the texture swap table, and a texture modulated by a second stage.
TEST_F(RasterTest, TextureSwapAndTwoStages) {
    Fill(0);
    Ortho(0, 0, 64, 32);
    Formats();
    LoadPatternTexture(GX_TF_RGBA8);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP2);
    Rect(0, 0, 32, 32, 0, kWhite);
    // Texel (9, 17): red 72, green 136, blue 255 comes out as green, blue, red.
    uint32_t p = Pixel(9, 17);
    EXPECT_EQ(R(p), 136);
    EXPECT_EQ(G(p), 255);
    EXPECT_EQ(B(p), 72);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    Rect(32, 0, 64, 32, 0, GXColor{255, 128, 0, 255});
    // Texel (9, 17) modulated by (255, 128, 0): 72, 136 * 129 >> 8 = 68, 0.
    p = Pixel(32 + 9, 17);
    EXPECT_EQ(R(p), 72);
    EXPECT_EQ(G(p), 68);
    EXPECT_EQ(B(p), 0);
}


// ----- Lighting -----------------------------------------------------------------------------

// A unit sphere of latitude bands (triangle strips) with position and normal, format 2.
void Sphere() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    constexpr int kBands = 16, kSlices = 24;
    const double pi = std::acos(-1.0);
    for (int b = 0; b < kBands; ++b) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT2, uint16_t(2 * (kSlices + 1)));
        for (int sl = 0; sl <= kSlices; ++sl) {
            for (int k = 0; k < 2; ++k) {
                double lat = pi * (double(b + k) / kBands - 0.5), lon = 2 * pi * sl / kSlices;
                float x = float(std::cos(lat) * std::sin(lon)), y = float(std::sin(lat)), z = float(std::cos(lat) * std::cos(lon));
                GXPosition3f32(x, y, z);
                GXNormal3f32(x, y, z);
            }
        }
        GXEnd();
    }
}

// A camera at the origin looking down -z with a 30-degree field of view; the sphere 4 units away.
void SphereView(float x, float y) {
    GXSetViewport(x, y, 64, 64, 0, 1);
    GXSetScissor(uint32_t(x), uint32_t(y), 64, 64);
    float n = 1, f = 10, cot = float(1 / std::tan(15.0 * std::acos(-1.0) / 180));
    float m[4][4] = {{cot, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, -n / (f - n), -f * n / (f - n)}, {0, 0, -1, 0}};
    GXSetProjection(m, GX_PERSPECTIVE);
    float mv[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -4}};
    GXLoadPosMtxImm(mv, GX_PNMTX0);
    GXLoadNrmMtxImm(mv, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumTexGens(0);
    GXSetCullMode(GX_CULL_BACK);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

void OneStageFromChannel0() {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

TEST_F(RasterTest, LitSpheres) {
    Fill(platform::gx::PackRgba(0, 0, 40, 255));
    GXLightObj light;

    // A diffuse point light up and to the right, a dim ambient and a red material.
    SphereView(0, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{32, 32, 32, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 64, 32, 255});
    GXInitLightPos(&light, 5, 5, 0);
    GXInitLightColor(&light, kWhite);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    OneStageFromChannel0();
    Sphere();

    // A spot light with distance attenuation: a bright disc where the cone meets the sphere.
    SphereView(64, 0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{16, 16, 16, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{64, 255, 64, 255});
    GXInitLightPos(&light, 1, 1, -1);
    GXInitLightDir(&light, -1 / std::sqrt(11.0f), -1 / std::sqrt(11.0f), -3 / std::sqrt(11.0f));
    GXInitLightAttn(&light, -19, 20, 0, 0.2f, 0.3f, 0);  // lit where the cosine passes 0.95
    GXLoadLightObjImm(&light, GX_LIGHT1);
    Sphere();

    // Diffuse from channel 0 plus a specular highlight from channel 1 in a second stage.
    SphereView(128, 0);
    GXSetNumChans(2);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 48, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{64, 64, 255, 255});
    GXInitLightPos(&light, -5, 5, 0);
    GXInitLightColor(&light, GXColor{200, 200, 200, 255});
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR1A1, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT2, GX_DF_NONE, GX_AF_SPEC);
    GXSetChanAmbColor(GX_COLOR1A1, GXColor{0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR1A1, kWhite);
    GXInitSpecularDir(&light, 0.5f, -0.5f, -0.7071f);
    GXInitLightAttn(&light, -3, 0, 4, 1, 0, 0);  // 4 cos^2 - 3: a highlight where the cosine passes 0.87
    GXInitLightColor(&light, kWhite);
    GXLoadLightObjImm(&light, GX_LIGHT2);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_RASC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    Sphere();

    ExpectGolden("spheres", Capture(192, 64), kTolerance);
    // Outside the spheres the background stays.
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(0, 0, 40, 255));
    // The first sphere's nearest point (0, 0, -3) faces the light at (5, 5, 0) with
    // n.l = 3 / sqrt(59) = 0.39: red 255 * (32 + 255 * 0.39) / 255 = 131, green a quarter of it.
    uint32_t p = Pixel(32, 32);
    EXPECT_NEAR(R(p), 131, 4);
    EXPECT_NEAR(G(p), 33, 3);
    // The dark side sees only the ambient: 255 * 32 / 255 red.
    p = Pixel(8, 40);
    EXPECT_NEAR(R(p), 32, 3);
    EXPECT_NEAR(G(p), 8, 2);
}

// ----- Blending and the pixel engine ----------------------------------------------------------

struct BlendCase {
    GXBlendMode mode;
    GXBlendFactor src, dst;
    GXLogicOp op;
};

constexpr BlendCase kBlends[] = {
    {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCCLR, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_LO_CLEAR},
    {GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_SRCCLR, GX_LO_CLEAR},
    {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_OR},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INV},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOR},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INVCOPY},
    {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_SET},
};

// The background of each tile: colour across, alpha down.
void BlendBackground(float x, float y) {
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    const GXColor bg[4] = {{0, 64, 255, 255}, {255, 255, 0, 255}, {255, 255, 0, 0}, {0, 64, 255, 0}};
    RasterTest::Ortho(x, y, 16, 16);
    RasterTest::Rect(0, 0, 16, 16, 0, bg);
}

TEST_F(RasterTest, BlendModes) {
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    Fill(0);
    Formats();
    FlatColor();
    // The source: orange with alpha across (0 to 255 left to right, the other way in the lower half).
    const GXColor src[4] = {{200, 100, 30, 0}, {200, 100, 30, 255}, {200, 100, 30, 255}, {200, 100, 30, 0}};
    for (size_t i = 0; i < std::size(kBlends); ++i) {
        float x = float(i % 8) * 16, y = float(i / 8) * 16;
        BlendBackground(x, y);
        GXSetBlendMode(kBlends[i].mode, kBlends[i].src, kBlends[i].dst, kBlends[i].op);
        Rect(2, 2, 14, 14, 0, src);
    }
    ExpectGolden("blend", Capture(128, 32), kTolerance);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}

TEST_F(RasterTest, PixelEngineByHand) {
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    Ortho(0, 0, 16, 16);
    Formats();
    FlatColor();
    auto draw = [](GXColor c, float z) { Rect(0, 0, 4, 4, z, c); };
    const GXColor dst{100, 100, 100, 255};

    // Subtract: destination minus source, clamped at 0.
    Fill(platform::gx::PackRgba(100, 100, 100, 255));
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    draw(GXColor{30, 150, 0, 255}, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(70, 0, 100, 255));
    // Source alpha 64 over 100: (200*64 + 100*191 + 127) / 255 = 125.
    Fill(platform::gx::PackRgba(100, 100, 100, 255));
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    draw(GXColor{200, 0, 100, 64}, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(125, 75, 100, 255));
    // Colour update off leaves the colour.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetColorUpdate(GX_FALSE);
    draw(dst, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(125, 75, 100, 255));
    GXSetColorUpdate(GX_TRUE);

    // Depth: a nearer quad wins under LEQUAL, a farther one does not.
    Fill(0, 0xFFFFFF);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    draw(GXColor{255, 0, 0, 255}, -0.5f);
    draw(GXColor{0, 255, 0, 255}, -0.75f);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(255, 0, 0, 255));
    // z = -0.5 maps half way through the 24-bit range.
    EXPECT_NEAR(double(platform::gx::EfbDepth()[1 * platform::gx::kEfbWidth + 1]), 0.5 * 16777215, 2);
    draw(GXColor{0, 0, 255, 255}, -0.25f);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(0, 0, 255, 255));
    // Update off: the next farther-but-GREATER quad draws but leaves the depth.
    GXSetZMode(GX_TRUE, GX_GREATER, GX_FALSE);
    draw(GXColor{0, 255, 0, 255}, -0.9f);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(0, 255, 0, 255));
    EXPECT_NEAR(double(platform::gx::EfbDepth()[1 * platform::gx::kEfbWidth + 1]), 0.25 * 16777215, 2);

    // Alpha compare: alpha 100 fails GREATER 128; where the depth test runs matters.
    Fill(0, 0xFFFFFF);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(GX_FALSE);
    draw(GXColor{255, 255, 255, 100}, -0.5f);
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_EQ(platform::gx::EfbDepth()[1 * platform::gx::kEfbWidth + 1], 0xFFFFFFu);
    GXSetZCompLoc(GX_TRUE);  // before texturing: the depth is written although the pixel fails later
    draw(GXColor{255, 255, 255, 100}, -0.5f);
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_LT(platform::gx::EfbDepth()[1 * platform::gx::kEfbWidth + 1], 0xFFFFFFu);
    // Two compares joined with OR and XOR.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_OR, GX_LESS, 120);
    draw(GXColor{1, 2, 3, 100}, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(1, 2, 3, 255));
    GXSetAlphaCompare(GX_LESS, 200, GX_AOP_XOR, GX_LESS, 120);
    draw(GXColor{9, 9, 9, 100}, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(1, 2, 3, 255));
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(GX_TRUE);

    // RGBA6 keeps 6 bits a channel and repeats the top ones; constant alpha replaces the written alpha.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetDstAlpha(GX_TRUE, 0x40);
    draw(GXColor{0x87, 0xFF, 0x01, 0x33}, 0);
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(0x86, 0xFF, 0x00, 0x41));
    GXSetDstAlpha(GX_FALSE, 0);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}

// Every depth compare, with the depth written and not, before and after texturing, over a row
// whose depths lie below, at and above the quad's (runs of four pixels and a tail): each pixel
// passes as its own compare says.
TEST_F(RasterTest, EveryDepthCompareOverARowOfDepths) {
    constexpr int kWidth = 30;
    Formats();
    FlatColor();
    Ortho(0, 0, kWidth, 2);
    Fill(0, 0xFFFFFF);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    Rect(0, 0, kWidth, 2, -0.5f, GXColor{255, 0, 0, 255});
    const uint32_t drawn = Pixel(0, 0), zq = platform::gx::EfbDepth()[0];
    ASSERT_NE(drawn, 0u);
    auto depthAt = [&](int x) { return zq + uint32_t(x % 3) - 1; };
    for (int fn = GX_NEVER; fn <= GX_ALWAYS; ++fn)
        for (GXBool update : {GX_FALSE, GX_TRUE})
            for (GXBool early : {GX_FALSE, GX_TRUE}) {
                Fill(0, 0xFFFFFF);
                for (int x = 0; x < kWidth; ++x) platform::gx::EfbDepth()[x] = depthAt(x);
                GXSetZCompLoc(early);
                GXSetZMode(GX_TRUE, GXCompare(fn), update);
                Rect(0, 0, kWidth, 1, -0.5f, GXColor{255, 0, 0, 255});
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t old = depthAt(x);
                    const bool pass = fn == GX_NEVER ? false : fn == GX_LESS ? zq < old : fn == GX_EQUAL ? zq == old
                                    : fn == GX_LEQUAL ? zq <= old : fn == GX_GREATER ? zq > old
                                    : fn == GX_NEQUAL ? zq != old : fn == GX_GEQUAL ? zq >= old : true;
                    EXPECT_EQ(Pixel(uint32_t(x), 0), pass ? drawn : 0u) << "compare " << fn << ", pixel " << x;
                    EXPECT_EQ(platform::gx::EfbDepth()[size_t(x)], pass && update ? zq : old)
                        << "compare " << fn << ", update " << int(update) << ", pixel " << x;
                }
            }
    GXSetZCompLoc(GX_TRUE);
}

TEST_F(RasterTest, CullingAndClipping) {
    Fill(0, 0xFFFFFF);
    Ortho(0, 0, 16, 16);
    Formats();
    FlatColor();
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    auto tri = [](float x0, float y0, float x1, float y1, float x2, float y2, float z) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(x0, y0, z), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
        GXPosition3f32(x1, y1, z), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
        GXPosition3f32(x2, y2, z), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
        GXEnd();
    };
    // Clockwise on screen is the front: culling the back keeps it, culling the front drops it.
    GXSetCullMode(GX_CULL_BACK);
    tri(0, 0, 8, 0, 0, 8, 0);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
    tri(8, 8, 8, 16, 16, 8, 0);  // counter-clockwise
    EXPECT_EQ(Pixel(9, 9), 0u);
    GXSetCullMode(GX_CULL_FRONT);
    tri(8, 8, 8, 16, 16, 8, 0);
    EXPECT_EQ(Pixel(9, 9), 0xFFFFFFFFu);
    GXSetCullMode(GX_CULL_ALL);
    tri(0, 8, 8, 8, 0, 16, 0);
    EXPECT_EQ(Pixel(1, 9), 0u);
    GXSetCullMode(GX_CULL_NONE);
    // Far outside the view on every side and behind the far plane: clipped, nothing drawn, no fault.
    Fill(0, 0xFFFFFF);
    tri(-1e6f, -1e6f, 3e6f, -1e6f, -1e6f, 3e6f, 0);
    EXPECT_EQ(Pixel(15, 0), 0xFFFFFFFFu);
    Fill(0, 0xFFFFFF);
    tri(0, 0, 16, 0, 0, 16, -2);
    EXPECT_EQ(Pixel(1, 1), 0u);
    // Half of it beyond the far plane: the near part stays.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, 0), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(16, 0, -2), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(0, 16, 0), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
    GXEnd();
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(14, 1), 0u);
    // The scissor bounds what is drawn.
    Fill(0, 0xFFFFFF);
    GXSetScissor(4, 4, 4, 4);
    tri(0, 0, 32, 0, 0, 32, 0);
    EXPECT_EQ(Pixel(3, 4), 0u);
    EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(8, 7), 0u);
    // A fan and a strip over the same square, added: shared edges draw each pixel once.
    Fill(0, 0xFFFFFF);
    GXSetScissor(0, 0, 16, 16);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    auto v = [](float x, float y) { GXPosition3f32(x, y, 0), GXColor4u8(60, 0, 0, 255), GXTexCoord2f32(0, 0); };
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 6);
    v(4, 4), v(0, 0), v(8, 0), v(8, 8), v(0, 8), v(0, 0);
    GXEnd();
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    v(0, 0), v(8, 0), v(0, 8), v(8, 8);
    GXEnd();
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(R(Pixel(x, y)), 120) << x << "," << y;
    EXPECT_EQ(R(Pixel(8, 8)), 0);
    // A horizontal line covers one row of pixels; a point one pixel.
    Fill(0, 0xFFFFFF);
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    v(2, 10.5f), v(12, 10.5f);
    GXEnd();
    EXPECT_EQ(R(Pixel(5, 10)), 60);
    EXPECT_EQ(R(Pixel(5, 9)), 0);
    EXPECT_EQ(R(Pixel(5, 11)), 0);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    v(14.5f, 2.5f);
    GXEnd();
    EXPECT_EQ(R(Pixel(14, 2)), 60);
    EXPECT_EQ(R(Pixel(13, 2)) + R(Pixel(15, 2)) + R(Pixel(14, 1)) + R(Pixel(14, 3)), 0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

// ----- A copy of the frame buffer used as a texture -------------------------------------------

TEST_F(RasterTest, FrameBufferCopyUsedAsTexture) {
    Fill(0, 0xFFFFFF);
    Ortho(0, 0, 32, 32);
    Formats();
    FlatColor();
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_NONE);
    // A shaded triangle over a flat square.
    Rect(0, 0, 32, 32, 0, GXColor{0, 0, 80, 255});
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(4, 4, 0), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(28, 8, 0), GXColor4u8(255, 0, 0, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(10, 28, 0), GXColor4u8(0, 255, 0, 255), GXTexCoord2f32(0, 0);
    GXEnd();
    // Copy it into an RGB565 texture, clearing the source to dark grey.
    uint8_t* tex = TextureMemory(platform::gx::TextureSize(GX_TF_RGB565, 32, 32));
    GXSetCopyClear(GXColor{40, 40, 40, 255}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, 32, 32);
    GXSetTexCopyDst(32, 32, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(tex, GX_TRUE);
    GXDrawDone();
    EXPECT_EQ(Pixel(1, 1), platform::gx::PackRgba(40, 40, 40, 255));
    // Draw it twice as large, filtered, and once more at a quarter of the size mirrored.
    GXTexObj obj;
    GXInitTexObj(&obj, tex, 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    Ortho(0, 0, 96, 64);
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    Rect(0, 0, 64, 64, 0, kWhite);
    Rect(80, 16, 64, 32, 0, kWhite);  // mirrored in x
    ExpectGolden("copy", Capture(96, 64), kTolerance);
    // The flat square's blue 80 becomes 82 in RGB565 (80 >> 3 = 10, 10 << 3 | 10 >> 2).
    EXPECT_EQ(Pixel(62, 2), platform::gx::PackRgba(0, 0, 82, 255));
    EXPECT_EQ(Pixel(1, 62), platform::gx::PackRgba(0, 0, 82, 255));
    // The copy's first vertex, white, is at texel (4, 4): pixel (9, 9) after doubling.
    uint32_t p = Pixel(9, 9);
    EXPECT_GT(R(p), 200);
    EXPECT_GT(G(p), 200);
    EXPECT_GT(B(p), 200);
}

// A cleared frame buffer seen 16 x 16, and draws that put their texels there as they are: no
// blending, no depth test, no culling.
void TexelsAsTheyAre() {
    RasterTest::Fill(0, 0xFFFFFF);
    RasterTest::Ortho(0, 0, 16, 16);
    RasterTest::Formats();
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
}

// Decoded textures are kept while their bytes stay the same, and never past a change: texels the
// CPU rewrites under the same registers, a palette loaded again with new colours, and a texture
// copy into the texels (seen at the next draw without an invalidation).
TEST_F(RasterTest, KeptTexturesFollowTheirTexelsAndPalettes) {
    TexelsAsTheyAre();
    constexpr uint32_t kSize = 8;
    const uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, kSize, kSize);
    uint8_t* texels = TextureMemory(bytes);
    auto paint = [&](uint32_t color) {
        std::vector<uint32_t> px(kSize * kSize, color);
        ASSERT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, kSize, kSize, std::span<uint8_t>(texels, bytes)));
    };
    GXTexObj obj;
    GXInitTexObj(&obj, texels, kSize, kSize, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    auto draw = [&] {
        GXLoadTexObj(&obj, GX_TEXMAP0);
        Rect(0, 0, 8, 8, 0, kWhite);
        return Pixel(3, 3);
    };
    const uint32_t red = platform::gx::PackRgba(255, 0, 0, 255), green = platform::gx::PackRgba(0, 255, 0, 255);
    paint(red);
    GXInvalidateTexAll();
    EXPECT_EQ(draw(), red);
    uint64_t decoded = raster.TexturesDecoded();
    GXInvalidateTexAll();
    EXPECT_EQ(draw(), red);
    EXPECT_EQ(raster.TexturesDecoded(), decoded) << "unchanged texels are not decoded again";
    paint(green);
    GXInvalidateTexAll();
    EXPECT_EQ(draw(), green) << "texels rewritten under the same registers";
    EXPECT_EQ(raster.TexturesDecoded(), decoded + 1);

    // A colour-indexed texture whose palette is loaded again, same registers, new colours.
    uint8_t* indices = TextureMemory(platform::gx::TextureSize(GX_TF_C8, kSize, kSize));
    std::fill_n(indices, platform::gx::TextureSize(GX_TF_C8, kSize, kSize), uint8_t(1));
    uint8_t* palette = TextureMemory(256 * 2);
    auto palettePaint = [&](uint16_t rgb565) {
        for (int i = 0; i < 256; ++i) palette[2 * i] = uint8_t(rgb565 >> 8), palette[2 * i + 1] = uint8_t(rgb565);
        GXTlutObj tlut;
        GXInitTlutObj(&tlut, palette, GX_TL_RGB565, 256);
        GXLoadTlut(&tlut, 0);
    };
    GXInitTexObjCI(&obj, indices, kSize, kSize, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    palettePaint(0x001F);
    GXInvalidateTexAll();
    EXPECT_EQ(draw(), platform::gx::PackRgba(0, 0, 255, 255));
    palettePaint(0xF800);
    EXPECT_EQ(draw(), red) << "a palette loaded again";

    // A texture copy over the RGBA8 texels: the next draw shows it, with no invalidation between.
    GXInitTexObj(&obj, texels, kSize, kSize, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    EXPECT_EQ(draw(), green);
    GXSetNumTevStages(1);
    Fill(platform::gx::PackRgba(10, 20, 30, 255));
    GXSetTexCopySrc(8, 8, kSize, kSize);
    GXSetTexCopyDst(kSize, kSize, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(texels, GX_FALSE);
    EXPECT_EQ(draw(), platform::gx::PackRgba(10, 20, 30, 255)) << "a texture copy into the texels";
}

// A texture copy skipped while nothing is drawn leaves its texels as they were; a draw once the
// pictures are back that reads them is counted once for that copy, and not after a drawn copy
// has written them again. A draw of texels no skipped copy touched is never counted.
TEST_F(RasterTest, ADrawReadingASkippedCopysTexelsIsCountedOnceUntilADrawnCopyWritesThem) {
    TexelsAsTheyAre();
    constexpr uint32_t kSize = 8;
    const uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, kSize, kSize);
    const uint32_t red = platform::gx::PackRgba(255, 0, 0, 255), grey = platform::gx::PackRgba(10, 20, 30, 255);
    struct Texels {
        uint8_t* memory;
        GXTexObj obj;
    };
    Texels copied{TextureMemory(bytes), {}}, painted{TextureMemory(bytes), {}};
    for (Texels* t : {&copied, &painted}) {
        std::vector<uint32_t> px(kSize * kSize, red);
        ASSERT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, kSize, kSize, std::span<uint8_t>(t->memory, bytes)));
        GXInitTexObj(&t->obj, t->memory, kSize, kSize, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&t->obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    auto draw = [&](Texels& t) {
        GXLoadTexObj(&t.obj, GX_TEXMAP0);
        GXInvalidateTexAll();
        Rect(0, 0, 8, 8, 0, kWhite);
        return Pixel(3, 3);
    };
    auto copyInto = [&](Texels& t) {
        GXSetTexCopySrc(8, 8, kSize, kSize);
        GXSetTexCopyDst(kSize, kSize, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(t.memory, GX_FALSE);
        GXDrawDone();
    };
    Fill(grey);
    platform::gx::SetDrawing(false);
    copyInto(copied);
    platform::gx::SetDrawing(true);
    EXPECT_EQ(raster.SkippedCopiesRead(), 0u) << "nothing read yet";
    EXPECT_EQ(draw(painted), red);
    EXPECT_EQ(raster.SkippedCopiesRead(), 0u) << "texels no copy touched";
    EXPECT_EQ(draw(copied), red) << "the skipped copy left the texels as they were";
    EXPECT_EQ(raster.SkippedCopiesRead(), 1u);
    EXPECT_EQ(draw(copied), red);
    EXPECT_EQ(raster.SkippedCopiesRead(), 1u) << "counted once for its copy";
    Fill(grey);
    copyInto(copied);
    EXPECT_EQ(draw(copied), grey) << "the drawn copy";
    EXPECT_EQ(raster.SkippedCopiesRead(), 1u) << "texels written again by a drawn copy";
    // Skipped again: counted again.
    platform::gx::SetDrawing(false);
    copyInto(copied);
    platform::gx::SetDrawing(true);
    draw(copied);
    EXPECT_EQ(raster.SkippedCopiesRead(), 2u);
}

// A palette load waits for no queued triangle: the draw after it decodes the texture under the same
// registers again, while the triangles of the draw before, still queued, read the texels they were
// set up with. Two palettes in turn into one slot, a draw after each, at one thread and several.
TEST_F(RasterTest, APaletteLoadedBetweenDrawsLeavesTheEarlierDrawItsTexels) {
    constexpr uint32_t kSize = 8;
    const uint32_t indexBytes = platform::gx::TextureSize(GX_TF_C8, kSize, kSize);
    uint8_t* indices = TextureMemory(indexBytes);
    std::fill_n(indices, indexBytes, uint8_t(3));
    const uint16_t colours[3] = {0x001F, 0xF800, 0x07E0};  // blue, red, green in RGB565
    uint8_t* palettes[3];
    for (int p = 0; p < 3; ++p) {
        palettes[p] = TextureMemory(256 * 2);
        for (int i = 0; i < 256; ++i) palettes[p][2 * i] = uint8_t(colours[p] >> 8), palettes[p][2 * i + 1] = uint8_t(colours[p]);
    }
    const uint32_t want[3] = {platform::gx::PackRgba(0, 0, 255, 255), platform::gx::PackRgba(255, 0, 0, 255),
                              platform::gx::PackRgba(0, 255, 0, 255)};
    for (uint32_t threads : {1u, 3u, 8u}) {
        platform::gx::SetRasterThreads(threads);
        Fill(0, 0xFFFFFF);
        Ortho(0, 0, 48, 16);
        Formats();
        TextureReplace();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetCullMode(GX_CULL_NONE);
        GXTexObj obj;
        GXInitTexObjCI(&obj, indices, kSize, kSize, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        const uint64_t decoded = raster.TexturesDecoded();
        for (int p = 0; p < 3; ++p) {
            GXTlutObj tlut;
            GXInitTlutObj(&tlut, palettes[p], GX_TL_RGB565, 256);
            GXLoadTlut(&tlut, 0);
            GXLoadTexObj(&obj, GX_TEXMAP0);
            Rect(float(16 * p), 0, float(16 * p + 16), 16, 0, kWhite);
        }
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Pixel(uint32_t(16 * p + 5), 7), want[p]) << threads << " threads, draw " << p;
        EXPECT_EQ(raster.TexturesDecoded(), decoded + 3) << threads << " threads";
    }
    platform::gx::SetRasterThreads(0);
}

// A token does not wait for the triangles before it: the processor passes it with them still
// queued, and a reader of the frame buffer after it sees every one of them.
TEST_F(RasterTest, TheFrameBufferReadAfterATokenHoldsTheDrawsBeforeIt) {
    for (uint32_t threads : {1u, 4u}) {
        platform::gx::SetRasterThreads(threads);
        Fill(0, 0xFFFFFF);
        Ortho(0, 0, 64, 64);
        Formats();
        FlatColor();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetCullMode(GX_CULL_NONE);
        for (int i = 0; i < 16; ++i) Rect(float(4 * i), 0, float(4 * i + 4), 64, 0, GXColor{uint8_t(10 * i), 50, 90, 255});
        const uint16_t token = uint16_t(0x4400 + threads);
        GXSetDrawSync(token);
        GXFlush();
        while (platform::gx::detail::TokenWritten() != token) OSYieldThread();
        std::span<uint32_t> efb = platform::gx::EfbColor();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(efb[63 * platform::gx::kEfbWidth + size_t(4 * i + 2)], platform::gx::PackRgba(uint8_t(10 * i), 50, 90, 255))
                << threads << " threads, rectangle " << i;
    }
    platform::gx::SetRasterThreads(0);
}

// A copy's clear is queued with the triangles: it lands after every draw before the copy and
// under every draw after it, on exactly its rectangle (here across band edges, on no band's
// boundary), colour and depth, at one thread and several.
TEST_F(RasterTest, ACopysClearLandsBetweenTheDrawsBeforeAndAfterIt) {
    const uint32_t before = platform::gx::PackRgba(30, 60, 90, 255), after = platform::gx::PackRgba(200, 100, 0, 255);
    const GXColor clearColour{1, 2, 3, 4};
    const uint32_t cleared = platform::gx::PackRgba(1, 2, 3, 4), clearZ = 0x123456;
    constexpr uint32_t kLeft = 3, kTop = 5, kWidth = 38, kHeight = 13;  // columns 3-40, rows 5-17
    uint8_t* texels = TextureMemory(platform::gx::TextureSize(GX_TF_RGBA8, kWidth, kHeight));
    for (uint32_t threads : {1u, 3u, 8u}) {
        platform::gx::SetRasterThreads(threads);
        Fill(0, 0xFFFFFF);
        Ortho(0, 0, 64, 32);
        Formats();
        FlatColor();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetCullMode(GX_CULL_NONE);
        Rect(0, 0, 64, 32, 0, GXColor{30, 60, 90, 255});
        GXSetCopyClear(clearColour, clearZ);
        GXSetTexCopySrc(kLeft, kTop, kWidth, kHeight);
        GXSetTexCopyDst(kWidth, kHeight, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(texels, GX_TRUE);
        Rect(24, 0, 32, 32, 0, GXColor{200, 100, 0, 255});
        GXDrawDone();
        std::span<uint32_t> color = platform::gx::EfbColor(), depth = platform::gx::EfbDepth();
        int wrong = 0;
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool inClear = x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
                const uint32_t want = x >= 24 && x < 32 ? after : inClear ? cleared : before;
                const uint32_t wantZ = inClear ? clearZ : 0xFFFFFF;
                const size_t at = size_t(y) * platform::gx::kEfbWidth + x;
                if ((color[at] != want || depth[at] != wantZ) && wrong++ < 4)
                    ADD_FAILURE() << threads << " threads: pixel (" << x << ", " << y << ") " << std::hex << color[at]
                                  << " depth " << depth[at] << ", want " << want << " depth " << wantZ;
            }
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    platform::gx::SetRasterThreads(0);
}

// Draws that follow each other with no barrier between share one set-up only while nothing it reads
// changed: a TEV register written between two draws, and texels changed under the same registers
// after a draw that set up but queued nothing (a rectangle of no width), show in the next draw.
TEST_F(RasterTest, DrawsWithoutABarrierBetweenSetUpAgainWhenWhatTheyReadChanged) {
    Fill(0, 0xFFFFFF);
    Ortho(0, 0, 16, 16);
    Formats();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetNumChans(0);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    const GXColor colours[3] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}};
    for (int i = 0; i < 3; ++i) {
        GXSetTevColor(GX_TEVREG0, colours[i]);
        Rect(float(4 * i), 0, float(4 * i + 4), 4, 0, kWhite);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Pixel(uint32_t(4 * i + 1), 1),
                  platform::gx::PackRgba(colours[i].r, colours[i].g, colours[i].b, colours[i].a))
            << "draw " << i;

    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    constexpr uint32_t kSize = 8;
    const uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, kSize, kSize);
    uint8_t* texels = TextureMemory(bytes);
    auto paint = [&](uint32_t color) {
        std::vector<uint32_t> px(kSize * kSize, color);
        ASSERT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, kSize, kSize, std::span<uint8_t>(texels, bytes)));
    };
    GXTexObj obj;
    GXInitTexObj(&obj, texels, kSize, kSize, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    const uint32_t red = platform::gx::PackRgba(255, 0, 0, 255), green = platform::gx::PackRgba(0, 255, 0, 255);
    paint(red);
    GXInvalidateTexAll();
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Rect(0, 8, 0, 16, 0, kWhite);  // no width: set up, nothing queued
    GXDrawDone();  // the processor has read the texels before they change; nothing to finish
    paint(green);
    GXInvalidateTexAll();
    Rect(0, 8, 8, 16, 0, kWhite);
    EXPECT_EQ(Pixel(3, 11), green) << "texels rewritten after a draw that queued nothing";
}

// Small triangles that overlap each other and the bands' edges, blended over each other and
// depth tested: the order in which each band sees them is the draw order, so every thread count
// leaves the same colours and depths.
TEST_F(RasterTest, OverlappingTrianglesAcrossBandsAreTheSameAtEveryThreadCount) {
    std::vector<uint32_t> want;
    for (uint32_t threads = 1; threads <= 8; ++threads) {
        platform::gx::SetRasterThreads(threads);
        Fill(platform::gx::PackRgba(20, 40, 60, 255), 0xFFFFFF);
        Ortho(0, 0, 96, 80);
        Formats();
        FlatColor();
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetCullMode(GX_CULL_NONE);
        std::mt19937 rng(7);
        auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000) / 10000.0f; };
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 600);
        for (int i = 0; i < 600; ++i) {
            float cx = uniform(0, 96), cy = float(8 * int(rng() % 10)) + uniform(-3, 3);  // near a band edge
            for (int k = 0; k < 3; ++k)
                GXPosition3f32(cx + uniform(-7, 7), cy + uniform(-7, 7), uniform(-1, 0)),
                    GXColor4u8(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 200 + 40)), GXTexCoord2f32(0, 0);
        }
        GXEnd();
        GXDrawDone();
        std::vector<uint32_t> got;
        for (uint32_t y = 0; y < 80; ++y)
            for (uint32_t x = 0; x < 96; ++x) {
                got.push_back(platform::gx::EfbColor()[y * platform::gx::kEfbWidth + x]);
                got.push_back(platform::gx::EfbDepth()[y * platform::gx::kEfbWidth + x]);
            }
        if (threads == 1) want = got;
        size_t diff = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
        EXPECT_EQ(diff, want.size()) << threads << " threads: pixel (" << diff / 2 % 96 << ", " << diff / 2 / 96 << ") differs";
    }
    platform::gx::SetRasterThreads(0);
    size_t touched = 0;
    for (size_t i = 0; i < want.size(); i += 2) touched += want[i] != platform::gx::PackRgba(20, 40, 60, 255);
    EXPECT_GT(touched, want.size() / 4) << "the triangles cover the area";
}

// A band works out from depths alone which pixels a later triangle of the batch surely
// replaces, and does not shade the earlier triangles there whose draw passes every alpha. Draws of
// many kinds (replacing, alpha-compared with the depth test before or after texturing, blended, a
// logic operation, no depth test, alpha not written, depth compares that pass and fail) are drawn
// together, so that batches mix them, and again with a barrier after each (one draw a batch,
// nothing hidden): the colours, depths and pixel counts must be the same, at one thread and
// several. The scenes: every pair of kinds at every order of depths over a replacing rectangle,
// each in a tile of its own across a band edge; random triangles over each other, flat at a few
// depths, and wider ones whose depth slopes.
TEST_F(RasterTest, HiddenColoursComeOutAsIfEveryTriangleWereShaded) {
    struct Kind {
        GXBlendMode blend;
        GXLogicOp logic;
        GXBool zEnable;
        GXCompare zFunc;
        GXBool zUpdate, zBeforeTex;
        GXCompare alpha;  // against 100; GX_ALWAYS: every alpha passes
        GXBool alphaUpdate;
    };
    static constexpr Kind kKinds[] = {
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_ALWAYS, GX_TRUE},  // replaces
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_LESS, GX_TRUE, GX_TRUE, GX_ALWAYS, GX_TRUE},    // replaces, test first
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_GREATER, GX_TRUE},  // depth unknown after
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_TRUE, GX_GREATER, GX_TRUE},   // depth known, colour not
        {GX_BM_BLEND, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_FALSE, GX_TRUE, GX_ALWAYS, GX_TRUE},  // reads the colour
        {GX_BM_LOGIC, GX_LO_XOR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_ALWAYS, GX_TRUE},    // reads the colour
        {GX_BM_NONE, GX_LO_CLEAR, GX_FALSE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_ALWAYS, GX_TRUE},  // no depth test
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_ALWAYS, GX_FALSE},  // keeps the alpha
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_GREATER, GX_TRUE, GX_FALSE, GX_ALWAYS, GX_TRUE},  // passes behind
        {GX_BM_NONE, GX_LO_CLEAR, GX_TRUE, GX_EQUAL, GX_FALSE, GX_FALSE, GX_ALWAYS, GX_TRUE},   // the same depth only
        {GX_BM_NONE, GX_LO_CLEAR, GX_FALSE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_GREATER, GX_TRUE}, // compared, no depth test
        {GX_BM_BLEND, GX_LO_CLEAR, GX_TRUE, GX_LEQUAL, GX_TRUE, GX_FALSE, GX_GREATER, GX_TRUE}, // compared, then blended
    };
    constexpr int kCount = int(std::size(kKinds));
    auto setKind = [](const Kind& k) {
        GXSetBlendMode(k.blend, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, k.logic);
        GXSetZMode(k.zEnable, k.zFunc, k.zUpdate);
        GXSetZCompLoc(k.zBeforeTex);
        GXSetAlphaCompare(k.alpha, 100, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetAlphaUpdate(k.alphaUpdate);
    };
    // A rectangle whose alpha rises from 0 at the top to 255 at the bottom.
    auto rect = [](float x0, float y0, float x1, float y1, float z, GXColor c) {
        GXColor top = c, bottom = c;
        top.a = 0, bottom.a = 255;
        const GXColor corners[4] = {top, top, bottom, bottom};
        Rect(x0, y0, x1, y1, z, corners);
    };
    // Each tile: the replacing kind at the middle depth over all of it, then kind a over its left
    // three quarters and kind b over its right three quarters, each nearer, as near or farther.
    auto tiles = [&](bool alone) {
        const float depths[3] = {-0.25f, -0.5f, -0.75f};
        int tile = 0;
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b)
                for (int da = 0; da < 3; ++da)
                    for (int db = 0; db < 3; ++db, ++tile) {
                        const float x = float(tile % 80 * 8), y = float(tile / 80 * 8 + 2);
                        setKind(kKinds[0]);
                        rect(x, y, x + 8, y + 8, -0.5f, {200, 30, 30, 0});
                        if (alone) GXDrawDone();
                        setKind(kKinds[a]);
                        rect(x, y, x + 6, y + 8, depths[da], {30, 200, 30, 0});
                        if (alone) GXDrawDone();
                        setKind(kKinds[b]);
                        rect(x + 2, y, x + 8, y + 8, depths[db], {30, 30, 200, 0});
                        if (alone) GXDrawDone();
                    }
    };
    // Each tile: the replacing kind at the middle depth, then an alpha-compared kind in front (the
    // depth after it unknown, or known), then kinds a and b at depths from the front to the middle.
    auto afterAlpha = [&](bool alone) {
        const float depths[2] = {-0.25f, -0.5f};
        int tile = 0;
        for (int u = 2; u <= 3; ++u)
            for (int a = 0; a < kCount; ++a)
                for (int b = 0; b < kCount; ++b)
                    for (int da = 0; da < 2; ++da)
                        for (int db = 0; db < 2; ++db, ++tile) {
                            const float x = float(tile % 80 * 8), y = float(tile / 80 * 8 + 2);
                            const Kind* kinds[4] = {&kKinds[0], &kKinds[u], &kKinds[a], &kKinds[b]};
                            const float z[4] = {-0.5f, -0.25f, depths[da], depths[db]};
                            const float x0[4] = {x, x, x, x + 2}, x1[4] = {x + 8, x + 6, x + 6, x + 8};
                            const GXColor c[4] = {{200, 30, 30, 0}, {30, 200, 30, 0}, {30, 30, 200, 0}, {200, 200, 30, 0}};
                            for (int k = 0; k < 4; ++k) {
                                setKind(*kinds[k]);
                                rect(x0[k], y, x1[k], y + 8, z[k], c[k]);
                                if (alone) GXDrawDone();
                            }
                        }
    };
    auto triangles = [&](bool alone) {
        std::mt19937 rng(11);
        auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000) / 10000.0f; };
        for (int i = 0; i < 900; ++i) {
            setKind(kKinds[rng() % kCount]);
            // A few depths only, so that equal depths meet.
            const float cx = uniform(0, 96), cy = float(4 * int(rng() % 20)) + uniform(-2, 2), z = -float(rng() % 3) / 4.0f;
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (int v = 0; v < 3; ++v)
                GXPosition3f32(cx + uniform(-12, 12), cy + uniform(-9, 9), z),
                    GXColor4u8(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())), GXTexCoord2f32(0, 0);
            GXEnd();
            if (alone) GXDrawDone();
        }
    };
    auto draw = [&](auto scene, bool alone) {
        Fill(platform::gx::PackRgba(20, 40, 60, 200), 0xFFFFFF);
        Ortho(0, 0, 640, 480);
        Formats();
        FlatColor();
        GXSetCullMode(GX_CULL_NONE);
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);  // an alpha plane, which some kinds keep
        scene(alone);
        GXDrawDone();
        std::vector<uint32_t> planes(platform::gx::EfbColor().begin(), platform::gx::EfbColor().end());
        planes.insert(planes.end(), platform::gx::EfbDepth().begin(), platform::gx::EfbDepth().end());
        return planes;
    };
    auto compare = [&](auto scene, const char* name) {
        for (uint32_t threads : {1u, 3u, 8u}) {
            platform::gx::SetRasterThreads(threads);
            const uint64_t written0 = raster.PixelsWritten(), hidden0 = raster.ColoursHidden();
            const std::vector<uint32_t> want = draw(scene, true);
            const uint64_t written1 = raster.PixelsWritten(), hidden1 = raster.ColoursHidden();
            EXPECT_EQ(hidden1, hidden0) << name << ", " << threads << " threads: one draw a batch hides nothing";
            const std::vector<uint32_t> got = draw(scene, false);
            EXPECT_GT(raster.ColoursHidden(), hidden1) << name << ", " << threads << " threads: some colours are hidden";
            EXPECT_EQ(raster.PixelsWritten() - written1, written1 - written0) << name << ", " << threads << " threads";
            const size_t diff = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
            const size_t plane = platform::gx::EfbColor().size(), at = diff % plane;
            EXPECT_EQ(diff, want.size()) << name << ", " << threads << " threads: the " << (diff < plane ? "colour" : "depth")
                                         << " of pixel (" << at % platform::gx::kEfbWidth << ", "
                                         << at / platform::gx::kEfbWidth << ") differs";
        }
        platform::gx::SetRasterThreads(0);
    };
    // Wider triangles whose depth slopes across them: the depth-only runs work out each pixel's
    // own depth, eight or four at a time, as shading does.
    auto sloped = [&](bool alone) {
        std::mt19937 rng(12);
        auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000) / 10000.0f; };
        for (int i = 0; i < 600; ++i) {
            setKind(kKinds[rng() % kCount]);
            const float cx = uniform(0, 96), cy = float(4 * int(rng() % 20)) + uniform(-2, 2);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
            for (int v = 0; v < 3; ++v)
                GXPosition3f32(cx + uniform(-30, 30), cy + uniform(-9, 9), -uniform(0, 1)),
                    GXColor4u8(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())), GXTexCoord2f32(0, 0);
            GXEnd();
            if (alone) GXDrawDone();
        }
    };
    // Rectangles stacked over nearly the same pixels, each corner with an alpha of its own, so
    // that the compare passes and fails in patches: many cover each pixel, so the batches work
    // out the alphas of the compared kinds and follow them as they do the others.
    auto stacked = [&](const std::vector<int>& kinds) {
        return [&kinds, &setKind](bool alone) {
            std::mt19937 rng(13);
            for (int i = 0; i < 400; ++i) {
                setKind(kKinds[kinds[rng() % kinds.size()]]);
                const float x = float(rng() % 6), y = float(rng() % 6), z = -float(rng() % 3) / 4.0f;
                GXColor c[4];
                for (GXColor& corner : c) corner = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
                Rect(x, y, x + 50, y + 42, z, c);
                if (alone) GXDrawDone();
            }
        };
    };
    std::vector<int> every(kCount), compared;
    for (int k = 0; k < kCount; ++k) {
        every[size_t(k)] = k;
        if (kKinds[k].alpha != GX_ALWAYS) compared.push_back(k);
    }
    compare(tiles, "tiles");
    compare(afterAlpha, "tiles after an alpha compare");
    compare(triangles, "triangles");
    compare(sloped, "sloped triangles");
    compare(stacked(every), "stacked rectangles");
    // Only draws whose compare may fail: nothing is hidden unless their alphas are worked out.
    compare(stacked(compared), "stacked alpha-compared rectangles");
}

// A draw whose texture's alphas all pass its alpha compare, or all leave its blend taking nothing
// of the pixel (an opaque format under source alpha), surely replaces what it covers, as a draw
// without either does: batched with the blended draws under it, their colours are not worked out,
// and the planes come out as with a barrier after each draw. A texture whose alphas fall below
// the reference, or below 255, hides nothing; unless the tiles are stacked over the same pixels,
// where the alphas the compare sees are worked out before anything is shaded.
TEST_F(RasterTest, ADrawItsTexelsLeaveReplacingHidesWhatIsUnder) {
    struct Case {
        const char* name;
        uint32_t format;
        bool blended;  // else alpha compared
        bool hides;
        bool stacked = false;
    };
    const Case cases[] = {{"compared, opaque texels", GX_TF_RGB565, false, true},
                          {"compared, texels with low alphas", GX_TF_RGBA8, false, false},
                          {"blended, opaque texels", GX_TF_RGB565, true, true},
                          {"blended, texels with low alphas", GX_TF_RGBA8, true, false},
                          {"compared, texels with low alphas, stacked", GX_TF_RGBA8, false, true, true},
                          {"blended, texels with low alphas, stacked", GX_TF_RGBA8, true, false, true}};
    for (const Case& c : cases) {
        auto draw = [&](bool alone) {
            Fill(platform::gx::PackRgba(20, 40, 60, 255), 0xFFFFFF);
            Ortho(0, 0, 640, 480);
            Formats();
            GXSetCullMode(GX_CULL_NONE);
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            GXSetZCompLoc(GX_FALSE);  // the depth after texturing, as the compare decides
            LoadPatternTexture(c.format, GX_REPEAT, GX_LINEAR);
            for (int tile = 0; tile < 12; ++tile) {
                const float x = c.stacked ? float(tile % 3) : float(tile * 40);
                const float y = c.stacked ? float(tile % 2) : float(tile % 3 * 9);
                FlatColor();
                GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
                GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
                Rect(x, y, x + 36, y + 30, -0.5f, {200, 60, 30, 128});
                if (alone) GXDrawDone();
                TextureReplace();  // blended by the texel's alpha
                if (!c.blended) {
                    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
                    GXSetAlphaCompare(GX_GEQUAL, 100, GX_AOP_AND, GX_ALWAYS, 0);
                }
                Rect(x + 4, y + 2, x + 32, y + 28, -0.5f, kWhite, 1.5f, 1.5f);
                if (alone) GXDrawDone();
            }
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXDrawDone();
            std::vector<uint32_t> planes(platform::gx::EfbColor().begin(), platform::gx::EfbColor().end());
            planes.insert(planes.end(), platform::gx::EfbDepth().begin(), platform::gx::EfbDepth().end());
            return planes;
        };
        for (uint32_t threads : {1u, 4u}) {
            platform::gx::SetRasterThreads(threads);
            const uint64_t written0 = raster.PixelsWritten();
            const std::vector<uint32_t> want = draw(true);
            const uint64_t written1 = raster.PixelsWritten(), hidden1 = raster.ColoursHidden();
            const std::vector<uint32_t> got = draw(false);
            EXPECT_EQ(raster.ColoursHidden() > hidden1, c.hides) << c.name << ", " << threads << " threads";
            EXPECT_EQ(raster.PixelsWritten() - written1, written1 - written0) << c.name << ", " << threads << " threads";
            const size_t diff = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
            EXPECT_EQ(diff, want.size()) << c.name << ", " << threads << " threads: the planes differ at " << diff;
        }
        platform::gx::SetRasterThreads(0);
    }
}

// The workers run with the rounding mode and flush-to-zero of the thread that hands them a job.
TEST(GxWorkers, TakeTheFloatingPointStateOfTheThreadThatStartsTheJob) {
    platform::gx::SetRasterThreads(8);
    struct Seen {
        int rounding[64];
        unsigned ftz[64];
    } seen{};
    const int oldRounding = std::fegetround();
    const unsigned oldCsr = _mm_getcsr();
    std::fesetround(FE_UPWARD);
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush to zero, denormals are zero
    platform::gx::detail::Workers::Instance().Run(64, [](void* ctx, int i) {
        auto* s = static_cast<Seen*>(ctx);
        volatile float spin = 0;
        for (int k = 0; k < 20000; ++k) spin = spin + 1.0f;  // long enough for every worker to join in
        s->rounding[i] = std::fegetround();
        s->ftz[i] = _mm_getcsr() & 0x8040;
    }, &seen);
    std::fesetround(oldRounding);
    _mm_setcsr(oldCsr);
    platform::gx::SetRasterThreads(0);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(seen.rounding[i], FE_UPWARD) << i;
        EXPECT_EQ(seen.ftz[i], 0x8040u) << i;
    }
}

// A standing job (indices that run until told to end) is ended through its stop function by
// whatever job comes next, so a copy after the rasteriser's queue never waits for ever; every one
// of its indices has returned before the next job runs.
TEST(GxWorkers, AStandingJobEndsWhenTheNextJobStarts) {
    platform::gx::SetRasterThreads(4);
    struct Standing {
        std::atomic<bool> stop{false};
        std::atomic<int> running{0}, stops{0}, left{0};
    } standing;
    auto& workers = platform::gx::detail::Workers::Instance();
    workers.Start(
        4,
        [](void* ctx, int) {
            auto* s = static_cast<Standing*>(ctx);
            s->running.fetch_add(1);
            while (!s->stop.load()) std::this_thread::yield();
            s->running.fetch_sub(1);
            s->left.fetch_add(1);
        },
        &standing,
        [](void* ctx, int) {
            auto* s = static_cast<Standing*>(ctx);
            s->stops.fetch_add(1);
            s->stop.store(true);
        });
    int ran[8] = {};
    workers.Run(8, [](void* ctx, int i) { static_cast<int*>(ctx)[i] = 1; }, ran);
    EXPECT_EQ(standing.stops.load(), 1);
    EXPECT_EQ(standing.left.load(), 4) << "every index of the standing job returned";
    EXPECT_EQ(standing.running.load(), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ran[i], 1) << i;
    workers.Finish();
    EXPECT_EQ(standing.stops.load(), 1) << "stopped once";
    platform::gx::SetRasterThreads(0);
}

// A job Run while a standing job that can be poked is on goes to that job's workers (through Help)
// and leaves the standing job running: the processor's copies between batches must not make every
// worker leave the band queue and be woken again. The index the caller runs first waits until
// another thread has run one, so the job only ends if the standing job's workers take part. The
// side job carries the caller's rounding, and a worker's own is back after it helped.
TEST(GxWorkers, AJobRunBesideAStandingJobGoesToItsWorkersAndLeavesItRunning) {
    platform::gx::SetRasterThreads(4);
    struct Standing {
        std::atomic<bool> stop{false};
        std::atomic<int> pokes{0}, stops{0}, left{0}, helped{0}, roundingLost{0};
    } standing;
    struct Side {
        std::thread::id caller;
        std::atomic<int> runs[32];
        std::atomic<int> elsewhere{0}, wrongRounding{0}, callerWaited{0};
    } side;
    for (auto& r : side.runs) r.store(0);
    side.caller = std::this_thread::get_id();
    auto& workers = platform::gx::detail::Workers::Instance();
    workers.Start(
        4,
        [](void* ctx, int) {
            auto* s = static_cast<Standing*>(ctx);
            const int rounding = std::fegetround();
            while (!s->stop.load()) {
                if (platform::gx::detail::Workers::Instance().Help()) {
                    s->helped.fetch_add(1);
                    if (std::fegetround() != rounding) s->roundingLost.fetch_add(1);
                    continue;
                }
                std::this_thread::yield();
            }
            s->left.fetch_add(1);
        },
        &standing,
        [](void* ctx, int) {
            auto* s = static_cast<Standing*>(ctx);
            s->stops.fetch_add(1);
            s->stop.store(true);
        },
        [](void* ctx, int) { static_cast<Standing*>(ctx)->pokes.fetch_add(1); });
    const int oldRounding = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    workers.Run(32, [](void* ctx, int i) {
        auto* s = static_cast<Side*>(ctx);
        if (std::fegetround() != FE_DOWNWARD) s->wrongRounding.fetch_add(1);
        if (std::this_thread::get_id() == s->caller) {
            if (s->callerWaited.fetch_add(1) == 0) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (s->elsewhere.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
            }
        } else {
            s->elsewhere.fetch_add(1);
        }
        s->runs[i].fetch_add(1);
    }, &side);
    std::fesetround(oldRounding);
    EXPECT_GT(side.elsewhere.load(), 0) << "the standing job's workers took part";
    for (int i = 0; i < 32; ++i) EXPECT_EQ(side.runs[i].load(), 1) << i;
    EXPECT_EQ(side.wrongRounding.load(), 0);
    EXPECT_GE(standing.pokes.load(), 1);
    EXPECT_EQ(standing.stops.load(), 0) << "still running";
    EXPECT_EQ(standing.left.load(), 0);
    int again[8] = {};
    workers.Run(8, [](void* ctx, int i) { static_cast<int*>(ctx)[i] += 1; }, again);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(again[i], 1) << "a second job beside it, index " << i;
    workers.Finish();
    EXPECT_EQ(standing.stops.load(), 1);
    EXPECT_EQ(standing.left.load(), 4);
    EXPECT_GT(standing.helped.load(), 0);
    EXPECT_EQ(standing.roundingLost.load(), 0) << "a worker's own rounding is back after it helped";
    platform::gx::SetRasterThreads(0);
}

// A thread whose waits outlast its spin stops spinning: every spin that a long sleep followed
// halves the next, down to none, and then it does not spin at all (it looks once and sleeps).
TEST(GxWorkers, SpinsThatLongSleepsFollowShrinkToNone) {
    platform::gx::SetRasterThreads(1);
    bool spins = true;
    std::thread([&spins] {  // a thread of its own, so that no wait before has taught it anything
        namespace d = platform::gx::detail;
        uint32_t budget = d::SpinBudgetMicroseconds();
        if (budget == 0) {
            spins = false;
            return;
        }
        int looks = 0;
        auto never = [&] { ++looks; return false; };
        while (budget > 0) {
            EXPECT_FALSE(d::SpinUntil(never));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            d::WokeAfterSpin();
            EXPECT_EQ(d::SpinBudgetMicroseconds(), budget / 2);
            budget = d::SpinBudgetMicroseconds();
        }
        looks = 0;
        EXPECT_FALSE(d::SpinUntil(never));
        EXPECT_EQ(looks, 1) << "no spin once the budget is gone";
        EXPECT_TRUE(d::SpinUntil([] { return true; }));
    }).join();
    platform::gx::SetRasterThreads(0);
    if (!spins) GTEST_SKIP() << "one core: no thread spins";
}

// ----- The health-and-safety screen -----------------------------------------------------------

// Texture A: a 64 x 48 RGB5A3 notice, a white frame with lines of "text" on opaque dark blue,
// its corners transparent. Texture B: a 32 x 32 IA8 round icon.
uint32_t NoticeTexel(uint32_t x, uint32_t y) {
    bool corner = (x < 2 || x >= 62) && (y < 2 || y >= 46);
    if (corner) return platform::gx::PackRgba(0, 0, 0, 0);
    bool frame = x < 2 || x >= 62 || y < 2 || y >= 46;
    bool text = y >= 8 && y < 40 && (y % 6) < 3 && x >= 6 && x < 58 && ((x / 4) % 5) != 4;
    if (frame || text) return platform::gx::PackRgba(255, 255, 255, 255);
    return platform::gx::PackRgba(0, 0, 128, 255);
}

uint32_t IconTexel(uint32_t x, uint32_t y) {
    int dx = int(x) - 16, dy = int(y) - 16;
    bool inside = dx * dx + dy * dy < 14 * 14;
    uint32_t i = 255 - uint32_t(std::abs(dx) * 4);
    return inside ? platform::gx::PackRgba(i, i, i, 255) : platform::gx::PackRgba(0, 0, 0, 0);
}

GXTexObj MakeTexture(uint32_t format, uint32_t w, uint32_t h, uint32_t (*texel)(uint32_t, uint32_t)) {
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) px.push_back(texel(x, y));
    uint32_t bytes = platform::gx::TextureSize(format, w, h);
    uint8_t* data = TextureMemory(bytes);
    EXPECT_TRUE(platform::gx::EncodeTexture(format, px, w, h, std::span<uint8_t>(data, bytes)));
    GXTexObj obj;
    GXInitTexObj(&obj, data, uint16_t(w), uint16_t(h), GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return obj;
}

// The boot code's display set-up and one frame of the screen, as the boot code issues them, up
// to the display copy.
void DrawWarning(bool homeOn) {
    const GXRenderModeObj& mode = GXNtsc480IntDf;
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetDither(GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetViewport(0, 0, mode.fbWidth, mode.efbHeight, 0, 1);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    gxtest::LoadWarningView();
    GXSetCurrentMtx(GX_PNMTX0);
    gxtest::WarningFrame frame;
    frame.homeOn = homeOn;
    gxtest::DrawWarningQuads(frame);
}

TEST_F(RasterTest, HealthAndSafetyScreen) {
    GXTexObj notice = MakeTexture(GX_TF_RGB5A3, 64, 48, NoticeTexel);
    GXTexObj icon = MakeTexture(GX_TF_IA8, 32, 32, IconTexel);
    GXLoadTexObj(&notice, GX_TEXMAP0);
    GXLoadTexObj(&icon, GX_TEXMAP1);
    Fill(0, 0xFFFFFF);
    uint64_t before = raster.PixelsWritten();
    DrawWarning(true);
    GXDrawDone();
    ExpectGolden("warning", Capture(640, 480, 0, 0, 4), kTolerance);
    // The notice covers x 16..623 and y 12..467; outside it the clear colour stays.
    EXPECT_EQ(Pixel(8, 240), 0u);
    EXPECT_EQ(Pixel(320, 6), 0u);
    EXPECT_EQ(raster.PixelsWritten() - before, 608u * 456 + 64 * 48);
    // Inside, opaque texels at half alpha (255 * 129 >> 8 = 128) over black: colour
    // (c * 128 + 127) / 255, alpha (128 * 128 + 127) / 255 = 64, each kept in 6 bits.
    // Dark blue 128 -> 64 -> 65; white 255 -> 128 -> 130.
    EXPECT_EQ(Pixel(100, 420), platform::gx::PackRgba(0, 0, 65, 65));  // texel (9, 42): background
    EXPECT_EQ(Pixel(18, 240), platform::gx::PackRgba(130, 130, 130, 65));  // texel (0, 24): the frame
    // The icon's quad lands, through the mirrored view, at x 517..580 and y 323..370. At its
    // middle a white texel at alpha 255 * 201 >> 8 = 200 over the dark blue: red about 200,
    // blue 55/255 of the 65 beneath higher.
    uint32_t mid = Pixel(549, 347);
    EXPECT_NEAR(R(mid), 200, 5);
    EXPECT_EQ(R(mid), G(mid));
    EXPECT_NEAR(B(mid) - R(mid), 14, 4);
    EXPECT_EQ(Pixel(514, 347), Pixel(300, 347));  // just beside it, the notice alone
}

// ----- Indirect texturing ---------------------------------------------------------------------

// A 32 x 32 RGBA8 offset map in map 1: alpha (the s offset) from `s`, blue (t) from `t`.
void LoadOffsetMap(uint32_t (*s)(uint32_t, uint32_t), uint32_t (*t)(uint32_t, uint32_t)) {
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) px.push_back(platform::gx::PackRgba(0, 0, t(x, y), s(x, y)));
    uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, 32, 32);
    uint8_t* data = TextureMemory(bytes);
    EXPECT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, 32, 32, std::span<uint8_t>(data, bytes)));
    GXTexObj obj;
    GXInitTexObj(&obj, data, 32, 32, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP1);
    GXInvalidateTexAll();
}

// A cleared frame `width` pixels wide, one stage replacing the colour with map 0's texel, no
// blend, and one indirect stage reading map 1 at coordinate 0.
void IndirectScene(float width) {
    RasterTest::Fill(0);
    RasterTest::Ortho(0, 0, width, 32);
    RasterTest::Formats();
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
}

TEST_F(RasterTest, IndirectTextureOffsets) {
    IndirectScene(64);
    LoadPatternTexture(GX_TF_RGBA8, GX_REPEAT);

    // A constant offset: s = 160 - 128 = 32, times 0.25 and 2^1: 16 texels to the right.
    LoadOffsetMap([](uint32_t, uint32_t) { return 160u; }, [](uint32_t, uint32_t) { return 128u; });
    const float m[2][3] = {{0.25f, 0, 0}, {0, 0.25f, 0}};
    GXSetIndTexMtx(GX_ITM_0, m, 1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    Rect(0, 0, 32, 32, 0, kWhite);
    uint32_t p = Pixel(3, 5);  // texel (19, 5)
    EXPECT_EQ(R(p), 19 * 8);
    EXPECT_EQ(G(p), 5 * 8);
    EXPECT_EQ(B(p), 0);
    p = Pixel(20, 9);  // texel (36, 9) repeats to (4, 9), in the checker's blue square
    EXPECT_EQ(R(p), 4 * 8);
    EXPECT_EQ(B(p), 255);

    // A wave: the s offset follows the row, the t offset the column.
    LoadOffsetMap([](uint32_t, uint32_t y) { return uint32_t(128 + 16 * std::sin(double(y) / 3)); },
                  [](uint32_t x, uint32_t) { return uint32_t(128 + 10 * std::cos(double(x) / 4)); });
    LoadPatternTexture(GX_TF_RGBA8, GX_REPEAT);
    Rect(32, 0, 64, 32, 0, kWhite);
    ExpectGolden("indirect", Capture(64, 32), kTolerance);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
}

// A stage that adds the previous stage's offsets reads where that stage's offsets (its own or
// carried in turn) point, plus its own: two, three and four stages, each replacing the colour
// with its texel, so the pixel shows the last stage's.
TEST_F(RasterTest, IndirectOffsetsCarryToTheStagesThatAddThem) {
    IndirectScene(32);
    LoadPatternTexture(GX_TF_RGBA8, GX_REPEAT);
    // s offset 32: times 0.25 and 2^1 under matrix 0 is 16 texels, times 0.125 under matrix 1 is 8.
    LoadOffsetMap([](uint32_t, uint32_t) { return 160u; }, [](uint32_t, uint32_t) { return 128u; });
    const float sixteen[2][3] = {{0.25f, 0, 0}, {0, 0.25f, 0}}, eight[2][3] = {{0.125f, 0, 0}, {0, 0.125f, 0}};
    GXSetIndTexMtx(GX_ITM_0, sixteen, 1);
    GXSetIndTexMtx(GX_ITM_1, eight, 1);
    const GXTevStageID stages[4] = {GX_TEVSTAGE0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3};
    for (GXTevStageID st : stages) {
        GXSetTevOrder(st, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevOp(st, GX_REPLACE);
    }
    // Stage 0 its own 16; stage 1 none of its own, adding stage 0's; stage 2 its own 8 and stage
    // 1's 16; stage 3 adding stage 2's 24.
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevIndirect(GX_TEVSTAGE1, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_TRUE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevIndirect(GX_TEVSTAGE2, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_1, GX_ITW_OFF, GX_ITW_OFF, GX_TRUE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevIndirect(GX_TEVSTAGE3, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_TRUE,
                     GX_FALSE, GX_ITBA_OFF);
    struct Case {
        uint8_t stages;
        uint32_t shift;  // texels to the right the last stage reads
    };
    for (const Case& c : {Case{1, 16}, Case{2, 16}, Case{3, 24}, Case{4, 24}}) {
        GXSetNumTevStages(c.stages);
        Rect(0, 0, 32, 32, 0, kWhite);
        const uint32_t p = Pixel(3, 5);
        EXPECT_EQ(R(p), (3 + c.shift) % 32 * 8) << int(c.stages) << " stages";
        EXPECT_EQ(G(p), 5 * 8) << int(c.stages) << " stages";
    }
    GXSetNumIndStages(0);
    for (GXTevStageID st : stages) GXSetTevDirect(st);
    GXSetNumTevStages(1);
}

// An indirect stage that looks up no texture of its own still gives the bump alpha it selects:
// here the alpha the compare sees, so only the pixels whose offset map's s is above 100 are drawn.
TEST_F(RasterTest, AnIndirectStageWithoutATextureStillGivesItsBumpAlpha) {
    IndirectScene(32);
    LoadOffsetMap([](uint32_t x, uint32_t) { return x * 8; }, [](uint32_t, uint32_t) { return 128u; });
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP_NULL, GX_ALPHA_BUMP);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_S);
    GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0);
    Rect(0, 0, 32, 32, 0, kWhite);
    for (uint32_t x : {0u, 5u, 12u, 13u, 20u, 31u})
        EXPECT_EQ(R(Pixel(x, 7)), x * 8 > 100 ? 255 : 0) << "column " << x;
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
}

// Two stages reading one texture's memory through two maps: the second stage's texels are the
// first's only where both read alike. Stage 0 (indirect, with zero offsets, so every stage takes
// the per-pixel path) gives the alpha, stage 1 the colour seen; texture coordinates 0..2 over
// 32 pixels, so pixel (20, 5) is at texel (41, 11) of the 32 x 32 pattern.
TEST_F(RasterTest, StagesShareTexelsOnlyWhereTheyReadAlike) {
    Fill(0);
    Ortho(0, 0, 32, 32);
    Formats();
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // Map 0 the pattern, repeated; map 2 the same memory, set up case by case.
    uint8_t* data = LoadPatternTexture(GX_TF_RGBA8, GX_REPEAT);
    auto load = [&](GXTexMapID map, GXTexWrapMode wrap, GXTexFilter filter) {
        GXTexObj obj;
        GXInitTexObj(&obj, data, 32, 32, GX_TF_RGBA8, wrap, wrap, GX_FALSE);
        GXInitTexObjLOD(&obj, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&obj, map);
    };
    LoadOffsetMap([](uint32_t, uint32_t) { return 0u; }, [](uint32_t, uint32_t) { return 0u; });
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    const float half[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    GXSetIndTexMtx(GX_ITM_0, half, 1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    // Coordinate 1: coordinate 0 itself, or moved 8 texels down.
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    struct Case {
        const char* name;
        GXTexWrapMode wrap;
        GXTexFilter filter;
        GXTexCoordID coord;
        float down;  // coordinate 1's move in t
        uint8_t r, g;
    };
    const Case cases[] = {
        {"same map and coordinates", GX_REPEAT, GX_NEAR, GX_TEXCOORD1, 0, 9 * 8, 11 * 8},
        {"clamped", GX_CLAMP, GX_NEAR, GX_TEXCOORD0, 0, 31 * 8, 11 * 8},
        {"filtered", GX_REPEAT, GX_LINEAR, GX_TEXCOORD0, 0, 68, 84},  // texels 8-9 and rows 10-11 halved
        {"t moved", GX_REPEAT, GX_NEAR, GX_TEXCOORD1, 0.25f, 9 * 8, 19 * 8},
    };
    for (const Case& c : cases) {
        const float move[2][4] = {{1, 0, 0, 0}, {0, 1, 0, c.down}};
        GXLoadTexMtxImm(move, GX_TEXMTX0, GX_MTX2x4);
        load(GX_TEXMAP2, c.wrap, c.filter);
        GXInvalidateTexAll();
        GXSetTevOrder(GX_TEVSTAGE1, c.coord, GX_TEXMAP2, GX_COLOR_NULL);
        Rect(0, 0, 32, 32, 0, kWhite, 2, 2);
        const uint32_t p = Pixel(20, 5);
        EXPECT_EQ(R(p), c.r) << c.name;
        EXPECT_EQ(G(p), c.g) << c.name;
    }
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
}

// ----- Depth copies -------------------------------------------------------------------------

TEST_F(RasterTest, DepthCopiesToTexturesAndBack) {
    Fill(0, 0xFFFFFF);
    Ortho(0, 0, 16, 16);
    Formats();
    FlatColor();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // Left half at depth 0.25 of the range, right half at 0.75; the top 8 rows only.
    Rect(0, 0, 8, 8, -0.25f, kWhite);
    Rect(8, 0, 16, 8, -0.75f, kWhite);
    GXDrawDone();
    uint32_t zl = platform::gx::EfbDepth()[0], zr = platform::gx::EfbDepth()[8];
    EXPECT_NEAR(double(zl), 0.25 * 16777215, 2);
    EXPECT_NEAR(double(zr), 0.75 * 16777215, 2);

    GXSetTexCopySrc(0, 0, 16, 8);
    uint8_t* z16 = TextureMemory(platform::gx::TextureSize(GX_TF_IA8, 16, 8));
    GXSetTexCopyDst(16, 8, GX_TF_Z16, GX_FALSE);
    GXCopyTex(z16, GX_FALSE);
    uint8_t* z8 = TextureMemory(platform::gx::TextureSize(GX_TF_I8, 16, 8));
    GXSetTexCopyDst(16, 8, GX_TF_Z8, GX_FALSE);
    GXCopyTex(z8, GX_FALSE);
    uint8_t* z8l = TextureMemory(platform::gx::TextureSize(GX_TF_I8, 16, 8));
    GXSetTexCopyDst(16, 8, GX_CTF_Z8L, GX_FALSE);
    GXCopyTex(z8l, GX_FALSE);
    GXDrawDone();
    // Texel 0 of each: Z16 holds the top two bytes big-endian, Z8 the top byte, Z8L the low one.
    EXPECT_EQ(z16[0], zl >> 16);
    EXPECT_EQ(z16[1], (zl >> 8) & 255);
    EXPECT_EQ(z8[0], zl >> 16);
    EXPECT_EQ(z8l[0], zl & 255);
    // The right half's first texel is in the second block of the I8 layout (8 x 4 blocks).
    EXPECT_EQ(z8[32], zr >> 16);

    // Sampled back as a texture, the Z8 copy reads as intensity.
    GXTexObj obj;
    GXInitTexObj(&obj, z8, 16, 8, GX_TF_Z8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    Rect(0, 8, 16, 16, 0, kWhite);
    EXPECT_EQ(R(Pixel(2, 10)), zl >> 16);
    EXPECT_EQ(R(Pixel(12, 10)), zr >> 16);
}

TEST_F(RasterTest, MipmapCopyHalvesWithABoxFilter) {
    Fill(0);
    auto efb = platform::gx::EfbColor();
    efb[1] = platform::gx::PackRgba(255, 0, 0, 255);
    efb[platform::gx::kEfbWidth] = platform::gx::PackRgba(0, 255, 0, 255);
    efb[platform::gx::kEfbWidth + 1] = platform::gx::PackRgba(0, 0, 255, 255);
    efb[2] = efb[3] = efb[platform::gx::kEfbWidth + 2] = efb[platform::gx::kEfbWidth + 3] = platform::gx::PackRgba(8, 16, 24, 32);
    uint8_t* tex = TextureMemory(platform::gx::TextureSize(GX_TF_RGBA8, 8, 8));
    GXSetTexCopySrc(0, 0, 16, 16);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(tex, GX_FALSE);
    GXDrawDone();
    std::vector<uint32_t> px(64);
    ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_RGBA8, std::span<const uint8_t>(tex, platform::gx::TextureSize(GX_TF_RGBA8, 8, 8)),
                                            8, 8, {}, 0, px));
    // (0 + 255 + 0 + 0 + 2) / 4 = 64 per colour channel; alpha (0 + 255 * 3 + 2) / 4 = 191.
    EXPECT_EQ(px[0], platform::gx::PackRgba(64, 64, 64, 191));
    EXPECT_EQ(px[1], platform::gx::PackRgba(8, 16, 24, 32));
    EXPECT_EQ(px[2], 0u);
}

// The display copy's vertical filter and gamma, read back as the luma of the frame buffer.
TEST_F(RasterTest, DisplayCopyFiltersAndAppliesGamma) {
    static uint8_t* xfb = TextureMemory(640 * 8 * 2);
    auto efb = platform::gx::EfbColor();
    auto luma = [&](uint32_t x, uint32_t y) { return xfb[size_t(y) * 640 * 2 + x * 2]; };
    auto copy = [&](const uint8_t filter[7], GXGamma gamma) {
        GXSetCopyFilter(GX_FALSE, nullptr, filter != nullptr, filter);
        GXSetDispCopyGamma(gamma);
        GXSetDispCopySrc(0, 0, 640, 8);
        GXSetDispCopyDst(640, 8);
        GXSetDispCopyYScale(1.0f);
        GXCopyDisp(xfb, GX_FALSE);
        GXDrawDone();
    };
    // White and black lines: the filter's 8/48/8 weights give (48 * 255 + 32) >> 6 = 191 on white
    // lines, (16 * 255 + 32) >> 6 = 64 on black ones; luma 16 + 219.86 * v / 256.
    Fill(0);
    for (uint32_t y = 0; y < 8; y += 2) std::fill_n(efb.begin() + size_t(y) * platform::gx::kEfbWidth, 640, 0xFFFFFFFFu);
    static const uint8_t kFilter[7] = {0, 8, 16, 16, 16, 8, 0};
    copy(kFilter, GX_GM_1_0);
    EXPECT_EQ(luma(10, 2), 180);
    EXPECT_EQ(luma(10, 3), 71);
    // Without the filter the lines stay as they are.
    copy(nullptr, GX_GM_1_0);
    EXPECT_EQ(luma(10, 2), 235);
    EXPECT_EQ(luma(10, 3), 16);
    // Gamma 2.2 lifts grey 128 to 255 * (128 / 255)^(1 / 2.2) = 186.
    Fill(platform::gx::PackRgba(128, 128, 128, 255));
    copy(nullptr, GX_GM_2_2);
    EXPECT_EQ(luma(10, 4), 176);
    GXSetDispCopyGamma(GX_GM_1_0);
}

// Mipmaps: each level a flat colour, so the level picked shows in the pixel.
TEST_F(RasterTest, MipmapLevelFollowsTheScreenSize) {
    const uint32_t colors[3] = {platform::gx::PackRgba(255, 0, 0, 255), platform::gx::PackRgba(0, 255, 0, 255),
                                platform::gx::PackRgba(0, 0, 255, 255)};
    uint32_t total = 0;
    for (uint32_t l = 0; l < 3; ++l) total += platform::gx::TextureSize(GX_TF_RGBA8, 32 >> l, 32 >> l);
    uint8_t* data = TextureMemory(total);
    uint32_t at = 0;
    for (uint32_t l = 0; l < 3; ++l) {
        uint32_t size = 32 >> l, bytes = platform::gx::TextureSize(GX_TF_RGBA8, size, size);
        std::vector<uint32_t> px(size * size, colors[l]);
        ASSERT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, px, size, size, std::span<uint8_t>(data + at, bytes)));
        at += bytes;
    }
    GXTexObj obj;
    GXInitTexObj(&obj, data, 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_TRUE);
    GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 2, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXInvalidateTexAll();
    Fill(0);
    Ortho(0, 0, 64, 64);
    Formats();
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    Rect(0, 0, 32, 32, 0, kWhite);   // one texel a pixel: level 0
    Rect(32, 0, 48, 16, 0, kWhite);  // two texels a pixel: level 1
    Rect(48, 0, 56, 8, 0, kWhite);   // four: level 2
    Rect(0, 32, 64, 64, 0, kWhite);  // magnified
    EXPECT_EQ(Pixel(10, 10), colors[0]);
    EXPECT_EQ(Pixel(40, 8), colors[1]);
    EXPECT_EQ(Pixel(52, 4), colors[2]);
    EXPECT_EQ(Pixel(10, 40), colors[0]);
    // A bias of +1 moves every minified quad one level down the chain (the last level stays).
    GXInitTexObjLOD(&obj, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 2, 1.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Rect(32, 0, 48, 16, 0, kWhite);
    EXPECT_EQ(Pixel(40, 8), colors[2]);
    // Between levels: 32 texels over 24 pixels is level log2(4 / 3) = 0.415, so levels 0 and 1
    // mix by 106 / 256: red (255 * 150 + 128) >> 8 = 149, green (255 * 106 + 128) >> 8 = 106.
    GXInitTexObjLOD(&obj, GX_LIN_MIP_LIN, GX_LINEAR, 0, 2, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Rect(0, 32, 24, 56, 0, kWhite);
    EXPECT_EQ(Pixel(12, 44), platform::gx::PackRgba(149, 106, 0, 255));
}

// Texture coordinates from the position through a 2x4 texture matrix: s = x / 16, t = y / 16.
TEST_F(RasterTest, TextureCoordinatesFromPosition) {
    Fill(0);
    Ortho(0, 0, 32, 32);
    Formats();
    LoadPatternTexture(GX_TF_RGBA8);
    TextureReplace();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    const float m[3][4] = {{1.0f / 64, 0, 0, 0.25f}, {0, 1.0f / 64, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(m, GX_TEXMTX3, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX3);
    Rect(0, 0, 32, 32, 0, kWhite);
    // Pixel (6, 10) has position (6.5, 10.5): s = 6.5 / 64 + 0.25, t = 10.5 / 64: texel (11, 5).
    uint32_t p = Pixel(6, 10);
    EXPECT_EQ(R(p), 11 * 8);
    EXPECT_EQ(G(p), 5 * 8);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

// Fog over bands whose depth runs from near at the left to far at the right: the object colour
// turns into the fog colour along each function's curve.
constexpr GXColor kFogObject{220, 180, 60, 255}, kFogColor{40, 60, 160, 255};

// A 128 x 8 band at row y. In perspective the eye distance runs 1 to 11 (the projection's planes),
// in orthographic views 0 to 1.
void FogBand(float y, bool perspective) {
    if (!perspective) {
        RasterTest::Ortho(0, y, 128, 8);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(0, 0, 0), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
        GXPosition3f32(128, 0, -1), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
        GXPosition3f32(128, 8, -1), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
        GXPosition3f32(0, 8, 0), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
        GXEnd();
        return;
    }
    GXSetViewport(0, y, 128, 8, 0, 1);
    GXSetScissor(0, uint32_t(y), 128, 8);
    const float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.0f / 10, -11.0f / 10}, {0, 0, -1, 0}};
    GXSetProjection(m, GX_PERSPECTIVE);
    const float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    // Corners at depth 1 on the left and 11 on the right, each on the edge of the view.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(-1, 1, -1), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(11, 11, -11), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(11, -11, -11), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(-1, -1, -1), GXColor4u8(kFogObject.r, kFogObject.g, kFogObject.b, 255), GXTexCoord2f32(0, 0);
    GXEnd();
}

TEST_F(RasterTest, FogFunctionsInPerspectiveAndOrthographicViews) {
    Fill(0);
    Formats();
    FlatColor();
    GXSetCullMode(GX_CULL_NONE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    // Rows of two bands, perspective over orthographic: linear, exp, exp2, reverse exp, reverse exp2.
    constexpr GXFogType kTypes[5][2] = {{GX_FOG_PERSP_LIN, GX_FOG_ORTHO_LIN},
                                        {GX_FOG_PERSP_EXP, GX_FOG_ORTHO_EXP},
                                        {GX_FOG_PERSP_EXP2, GX_FOG_ORTHO_EXP2},
                                        {GX_FOG_PERSP_REVEXP, GX_FOG_ORTHO_REVEXP},
                                        {GX_FOG_PERSP_REVEXP2, GX_FOG_ORTHO_REVEXP2}};
    for (int i = 0; i < 5; ++i) {
        GXSetFog(kTypes[i][0], 2, 9, 1, 11, kFogColor);
        FogBand(float(16 * i), true);
        GXSetFog(kTypes[i][1], 0.2f, 0.8f, 0, 1, kFogColor);
        FogBand(float(16 * i + 8), false);
    }
    ExpectGolden("fog", Capture(128, 80), kTolerance);

    // Linear fog: none before the start, all of it past the end, half way between.
    auto near = [](uint32_t p, GXColor c, int tolerance) {
        return std::abs(R(p) - c.r) <= tolerance && std::abs(G(p) - c.g) <= tolerance && std::abs(B(p) - c.b) <= tolerance;
    };
    for (uint32_t y : {3u, 11u}) {
        EXPECT_TRUE(near(Pixel(0, y), kFogObject, 0)) << y;
        EXPECT_TRUE(near(Pixel(127, y), kFogColor, 0)) << y;
    }
    // Orthographic: eye distance 0.5 at x = 63.5 is half way from 0.2 to 0.8.
    GXColor half{uint8_t((kFogObject.r + kFogColor.r) / 2), uint8_t((kFogObject.g + kFogColor.g) / 2),
                 uint8_t((kFogObject.b + kFogColor.b) / 2), 255};
    EXPECT_TRUE(near(Pixel(63, 11), half, 2)) << std::hex << Pixel(63, 11);
    // Perspective: distance 5.5 (half way from 2 to 9) lies where 1 / d is interpolated half way
    // between 1 and 1 / 11 over the band's 128 pixels: x = 128 (1 - 1 / 5.5) / (1 - 1 / 11) = 115.2.
    EXPECT_TRUE(near(Pixel(115, 3), half, 3)) << std::hex << Pixel(115, 3);
    // Exponential fog is already strong where reverse exponential fog has hardly begun.
    EXPECT_GT(B(Pixel(40, 27)), B(Pixel(40, 59)));

    // No fog, or a range of no depth, leaves the colour as it is.
    for (float end : {9.0f, 2.0f}) {
        GXSetFog(end == 2 ? GX_FOG_PERSP_LIN : GX_FOG_NONE, 2, end, 1, 11, kFogColor);
        Fill(0);
        FogBand(0, true);
        EXPECT_TRUE(near(Pixel(127, 3), kFogObject, 0)) << end;
    }
    GXSetFog(GX_FOG_NONE, 0, 1, 0, 1, kFogColor);
}

// Position matrix 60 is the identity whatever was loaded elsewhere: a square drawn through it
// lands where its positions say, while the same square through a shifting matrix moves.
TEST_F(RasterTest, PositionMatrixSixtyIsTheIdentity) {
    struct Case {
        const char* name;
        uint32_t matrix;
        float shift;  // of the square to the right, in pixels
    } const cases[] = {{"shifting PNMTX0", GX_PNMTX0, 16}, {"identity row", GX_IDENTITY, 0}};
    for (const Case& c : cases) {
        Fill(platform::gx::PackRgba(0, 0, 0, 255));
        Ortho(0, 0, 64, 32);
        const float shifted[3][4] = {{1, 0, 0, 16}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadPosMtxImm(shifted, GX_PNMTX0);
        GXSetCurrentMtx(c.matrix);
        Formats();
        FlatColor();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        Rect(8, 8, 24, 24, 0, kWhite);
        const uint32_t inside = uint32_t(16 + c.shift), outside = uint32_t(c.shift ? 12 : 28);
        EXPECT_EQ(R(Pixel(inside, 16)), 255) << c.name;
        EXPECT_EQ(R(Pixel(outside, 16)), 0) << c.name;
    }
    GXSetCurrentMtx(GX_PNMTX0);
}

}  // namespace

// Texture coordinates far outside any texture (or NaN) still sample a texel of it: the filter
// weights stay within 0..256 instead of overflowing.
TEST(TextureSampling, CoordinatesBeyondAnyTextureGiveAnEdgeTexel) {
    using platform::gx::raster::LevelView;
    using platform::gx::raster::SampleBilinear;
    const uint32_t texels[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};  // 2 x 2
    const LevelView level{texels, 2, 2, GX_CLAMP, GX_CLAMP};
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        float s, t;
        uint32_t texel;
    } cases[] = {
        {1e30f, 0.25f, texels[1]}, {-1e30f, 0.25f, texels[0]}, {nan, 0.25f, texels[0]},
        {inf, 1e30f, texels[3]},   {0.25f, -inf, texels[0]},   {0.25f, 1e30f, texels[2]},
    };
    for (const Case& c : cases) EXPECT_EQ(SampleBilinear(level, c.s, c.t), c.texel) << c.s << ", " << c.t;
}

// A run's lookups, four or eight pixels at a time, give every pixel what its own nearest or
// bilinear sample gives: wide and narrow levels, widths that are and are not powers of two, every
// wrap mode, coordinates inside, astride and far beyond the edges, and every run length to 64.
TEST(TextureSampling, RunLookupsGiveEachPixelsOwnSample) {
    using namespace platform::gx::raster;
    std::mt19937 rng(11);
    struct Size {
        int w, h;
    } sizes[] = {{64, 64}, {8, 4}, {5, 3}, {1, 1}, {2, 7}};
    const uint32_t wraps[] = {GX_CLAMP, GX_REPEAT, GX_MIRROR};
    for (const Size& size : sizes) {
        std::vector<uint32_t> texels(size_t(size.w) * size.h);
        for (uint32_t& t : texels) t = rng();
        // Bytes at the ends of their range, where the filter's sums are largest.
        if (texels.size() > 3) texels[0] = 0xFFFFFFFFu, texels[1] = 0, texels[2] = 0xFF00FF00u;
        for (uint32_t wrapS : wraps)
            for (uint32_t wrapT : wraps)
                for (bool linear : {false, true})
                    for (int n = 1; n <= kRun; ++n) {
                        const LevelView level{texels.data(), size.w, size.h, wrapS, wrapT};
                        alignas(16) float s[kRun], t[kRun];
                        for (int j = 0; j < n; ++j) {
                            // Half of them on the texel grid's lines and centres, the rest anywhere;
                            // a few far beyond any texture (or not numbers), looked up one at a time.
                            const bool grid = rng() & 1;
                            s[j] = grid ? float(int(rng() % 33) - 8) / (2.0f * float(size.w)) : float(int(rng() % 60001) - 30000) / 10000.0f;
                            t[j] = grid ? float(int(rng() % 33) - 8) / (2.0f * float(size.h)) : float(int(rng() % 60001) - 30000) / 10000.0f;
                            const float beyond[4] = {1e30f, -1e30f, std::nanf(""), -INFINITY};
                            if (rng() % 40 == 0) (rng() & 1 ? s : t)[j] = beyond[rng() % 4];
                        }
                        alignas(16) uint32_t got[kRun];
                        LookupRun(level, linear, s, t, n, got);
                        for (int j = 0; j < n; ++j) {
                            const uint32_t want = linear ? SampleBilinear(level, s[j], t[j]) : SampleNearest(level, s[j], t[j]);
                            ASSERT_EQ(got[j], want) << size.w << "x" << size.h << " wraps " << wrapS << "/" << wrapT
                                                    << (linear ? " bilinear" : " nearest") << ", run of " << n << ", pixel " << j
                                                    << " at " << s[j] << ", " << t[j];
                        }
                    }
    }
}

// Which results of the texture environment are worked out: a colour or alpha written again
// before anything reads it is not, a stage with neither is not run, and a texel only such
// results read is not looked up. Registers: 0 PREV, 1-3 REG0-REG2.
TEST(TevLiveness, OnlyResultsSomethingReadsAreWorkedOut) {
    using namespace platform::gx::raster;
    auto colour = [](int reg) { return reg * 4; };      // a register's colour (step 1)
    auto alpha = [](int reg) { return reg * 4 + 3; };   // a register's alpha
    struct StageOf {
        int colorDest, alphaDest;
        int colorArgs[4];  // offsets (an alpha, ending in 3, repeats over the colour)
        int alphaArgs[4];
        bool wideAlphaCompare, alphaComponentCompare;
    };
    struct Case {
        const char* name;
        int stages;
        StageOf of[3];
        bool colorLive[3], alphaLive[3];
        bool readsTexel[3] = {};
        bool colorRead = true;  // the end's colour is read, not its alpha alone
    };
    const int z = kOffZero;
    const Case cases[] = {
        {"one stage into PREV", 1, {{0, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false}}, {true}, {true}},
        {"alpha written again unread", 2,
         {{0, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false},
          {0, 0, {z, z, z, colour(0)}, {z, z, z, kOffKonst + 3}, false, false}},
         {true, true}, {false, true}},
        {"register read by nothing", 2,
         {{2, 3, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false},
          {0, 0, {z, z, z, kOffTex}, {z, z, z, kOffTex + 3}, false, false}},
         {false, true}, {false, true}, {false, true}},
        {"alpha to a register read as a colour", 2,
         {{3, 2, {z, z, z, kOffRas}, {z, z, z, kOffKonst + 3}, false, false},
          {0, 0, {z, z, z, alpha(2)}, {z, z, z, kOffRas + 3}, false, false}},
         {false, true}, {true, true}},
        // Stage 1's colour goes to a register nothing reads, but its alpha's wide compare looks
        // at its colour arguments a and b: stage 0's colour in REG2 is read.
        {"colour read by a wide alpha compare", 3,
         {{3, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false},
          {2, 0, {colour(3), colour(1), z, z}, {z, z, kOffKonst + 3, z}, true, false},
          {0, 1, {z, z, z, alpha(0)}, {z, z, z, z}, false, false}},
         {true, false, true}, {false, true, false}},
        // The compare of alphas alone reads the alpha arguments only.
        {"colour not read by an alpha compare", 3,
         {{3, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false},
          {2, 0, {colour(3), colour(1), z, z}, {z, z, kOffKonst + 3, z}, false, true},
          {0, 1, {z, z, z, alpha(0)}, {z, z, z, z}, false, false}},
         {false, false, true}, {false, true, false}},
        // Stage 0's texel goes to REG1's colour; its alpha is read.
        {"texel read by a dead colour only", 2,
         {{2, 0, {z, z, z, kOffTex}, {z, z, z, kOffRas + 3}, false, false},
          {0, 0, {z, z, z, kOffRas}, {z, z, z, alpha(0)}, false, false}},
         {false, true}, {true, true}, {false, false}},
        {"texel read by a live colour", 2,
         {{2, 0, {z, z, z, kOffTex}, {z, z, z, kOffRas + 3}, false, false},
          {0, 0, {z, z, z, colour(2)}, {z, z, z, alpha(0)}, false, false}},
         {true, true}, {true, true}, {true, false}},
        // Of the end's alpha alone (what the walk works out of a compared draw).
        {"the alpha alone, one stage", 1, {{0, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false}}, {false},
         {true}, {}, false},
        {"the alpha alone, a texel read by the colour only", 1,
         {{0, 0, {z, z, z, kOffTex}, {z, z, z, kOffRas + 3}, false, false}}, {false}, {true}, {false}, false},
        {"the alpha alone, a colour a wide compare reads", 3,
         {{3, 0, {z, z, z, kOffRas}, {z, z, z, kOffRas + 3}, false, false},
          {2, 0, {colour(3), colour(1), z, z}, {z, z, kOffKonst + 3, z}, true, false},
          {0, 1, {z, z, z, alpha(0)}, {z, z, z, z}, false, false}},
         {true, false, false}, {false, true, false}, {}, false},
    };
    for (const Case& c : cases) {
        StageSetup stages[3]{};
        for (int i = 0; i < c.stages; ++i) {
            StageSetup& st = stages[i];
            const StageOf& of = c.of[i];
            st.color.dest = uint32_t(of.colorDest), st.alpha.dest = uint32_t(of.alphaDest);
            for (int a = 0; a < 4; ++a) {
                // A register's or constant group's alpha repeats over the colour; the rest step.
                st.colorOff[a] = of.colorArgs[a], st.colorStep[a] = (of.colorArgs[a] & 3) == 3 ? 0 : 1;
                st.alphaOff[a] = of.alphaArgs[a];
            }
            st.alpha.compare = of.wideAlphaCompare || of.alphaComponentCompare;
            st.alpha.scale = of.alphaComponentCompare ? 3 : 0;
        }
        MarkLiveResults(stages, c.stages, c.colorRead);
        for (int i = 0; i < c.stages; ++i) {
            EXPECT_EQ(stages[i].colorLive, c.colorLive[i]) << c.name << ", stage " << i;
            EXPECT_EQ(stages[i].alphaLive, c.alphaLive[i]) << c.name << ", stage " << i;
            EXPECT_EQ(stages[i].live, c.colorLive[i] || c.alphaLive[i]) << c.name << ", stage " << i;
            EXPECT_EQ(stages[i].readsGroup[kOffTex >> 2], c.readsTexel[i]) << c.name << ", stage " << i;
        }
    }
}

// A draw's alpha compare counts as always passing when every alpha its stages can give passes:
// the texture's channel ranges (after the swap), constants and loaded registers followed through
// each combiner's lerp, subtraction, bias, scale, clamp and compare, against GX_GEQUAL 100 (or
// the case's own compare).
TEST(TevAlphaRange, ACompareEveryReachableAlphaPassesIsNoCompare) {
    using namespace platform::gx::raster;
    const int z = kOffZero, tex = kOffTex + 3, ras = kOffRas + 3, konst = kOffKonst + 3, one = kOffOne + 3;
    struct StageOf {
        int args[4];      // the alpha combiner's a, b, c, d
        int dest = 0;     // register written
        int swap = 3;     // the texel channel the alpha reads: 0 red, 3 alpha
        int32_t ka = 0;   // the konstant alpha
        bool subtract = false, compare = false;
        int32_t bias = 0;
        uint32_t scale = GX_CS_SCALE_1;
        bool clamp = true;
    };
    struct Case {
        const char* name;
        std::vector<StageOf> stages;
        bool passes;
        uint8_t alphaLow = 255, alphaHigh = 255, redLow = 0, redHigh = 255;  // the texture's ranges
        int texGens = 1;
        int32_t reg1Alpha = 0;
        uint32_t fn = GX_GEQUAL, ref = 100;
    };
    const Case cases[] = {
        {"an opaque texture's alpha", {{{z, z, z, tex}}}, true},
        {"a texture whose alpha falls below", {{{z, z, z, tex}}}, false, 50, 255},
        {"its alpha all above", {{{z, z, z, tex}}}, true, 100, 255},
        {"the red channel swapped in, all above", {{{z, z, z, tex}, 0, 0}}, true, 0, 0, 120, 200},
        {"the red channel swapped in, below", {{{z, z, z, tex}, 0, 0}}, false},
        {"no coordinates: black", {{{z, z, z, tex}}}, false, 255, 255, 0, 255, 0},
        {"the rasterised alpha", {{{z, z, z, ras}}}, false},
        {"a constant above", {{{z, z, z, konst}, 0, 3, 200}}, true},
        {"a constant below", {{{z, z, z, konst}, 0, 3, 64}}, false},
        {"a lerp between two passing values", {{{konst, tex, ras, z}, 0, 3, 200}}, true, 150, 255},
        {"a lerp towards a failing value", {{{konst, tex, ras, z}, 0, 3, 20}}, false, 150, 255},
        {"255 less a small texel", {{{tex, z, z, one}, 0, 3, 0, true}}, true, 0, 10},
        {"255 less a large texel", {{{tex, z, z, one}, 0, 3, 0, true}}, false, 0, 200},
        {"half an opaque alpha", {{{z, z, z, tex}, 0, 3, 0, false, false, 0, GX_CS_DIVIDE_2}}, true},
        {"half a texel that may be low", {{{z, z, z, tex}, 0, 3, 0, false, false, 0, GX_CS_DIVIDE_2}}, false, 150, 255},
        {"a constant less a half", {{{z, z, z, konst}, 0, 3, 200, false, false, -128}}, false},
        {"a low constant doubled", {{{z, z, z, konst}, 0, 3, 60, false, false, 0, GX_CS_SCALE_2}}, true},
        {"a compare adding to a passing d", {{{ras, ras, tex, konst}, 0, 3, 120, false, true}}, true, 0, 255},
        {"a compare that may add nothing", {{{konst, konst, ras, z}, 0, 3, 200, false, true}}, false},
        {"a loaded register", {{{z, z, z, 7}}}, true, 255, 255, 0, 255, 1, 150},
        {"a loaded register below", {{{z, z, z, 7}}}, false, 255, 255, 0, 255, 1, 50},
        {"a failing alpha written over", {{{z, z, z, ras}}, {{z, z, z, tex}}}, true},
        {"a failing alpha put in a register nothing reads", {{{z, z, z, tex}}, {{z, z, z, ras}, 2}}, true},
        {"a failing alpha kept in a register and read", {{{z, z, z, ras}, 2}, {{z, z, tex, 11}}}, false},
        {"an opaque alpha against greater than 254", {{{z, z, z, tex}}}, true, 255, 255, 0, 255, 1, 0, GX_GREATER, 254},
        {"254 to 255 against greater than 254", {{{z, z, z, tex}}}, false, 254, 255, 0, 255, 1, 0, GX_GREATER, 254},
    };
    for (const Case& c : cases) {
        platform::gx::GpRasteriser::Texture texture;
        texture.valid = true;
        texture.low[3] = c.alphaLow, texture.high[3] = c.alphaHigh, texture.low[0] = c.redLow, texture.high[0] = c.redHigh;
        DrawSetup d{};
        d.numStages = int(c.stages.size());
        d.numTexGens = c.texGens;
        d.maps[0].tex = &texture;
        d.regs[1][3] = c.reg1Alpha;
        for (int a = 0; a < 256; ++a) d.alphaPasses[a] = Compare(c.fn, a, int32_t(c.ref));
        for (int i = 0; i < d.numStages; ++i) {
            const StageOf& of = c.stages[i];
            StageSetup& st = d.stages[i];
            st.map = 0, st.coord = 0, st.chan = 0;
            for (int a = 0; a < 4; ++a) st.colorOff[a] = z, st.alphaOff[a] = of.args[a], st.texSwap[a] = a;
            st.texSwap[3] = of.swap;
            st.kaValue = of.ka;
            st.color.clamp = true;
            st.alpha = {of.compare, of.subtract, of.bias, of.compare ? 3u : of.scale, of.clamp, uint32_t(of.dest)};
        }
        SettleByAlphaRange(d);
        EXPECT_EQ(d.alphaAlways, c.passes) << c.name;
    }
}

// A blend whose destination factor the stages' alphas leave at zero, and whose source factor
// reads nothing of the pixel, replaces pixels as no blend does.
TEST(TevAlphaRange, ABlendTakingNothingOfThePixelReplacesIt) {
    using namespace platform::gx::raster;
    struct Case {
        const char* name;
        uint32_t src, dst;
        uint8_t alphaLow, alphaHigh;  // the texture's alphas, which the stage gives
        bool replaces;
        bool subtract = false, colorUpdate = true;
    };
    const Case cases[] = {
        {"source alpha over opaque texels", GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 255, 255, true},
        {"source alpha over texels not all opaque", GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 254, 255, false},
        {"inverse source alpha over clear texels", GX_BL_INVSRCALPHA, GX_BL_SRCALPHA, 0, 0, true},
        {"inverse source alpha over texels not all clear", GX_BL_INVSRCALPHA, GX_BL_SRCALPHA, 0, 1, false},
        {"one and zero", GX_BL_ONE, GX_BL_ZERO, 0, 255, true},
        {"added to the pixel", GX_BL_SRCALPHA, GX_BL_ONE, 255, 255, false},
        {"the source by the pixel's alpha", GX_BL_DSTALPHA, GX_BL_ZERO, 255, 255, false},
        {"the source by the pixel's colour", GX_BL_DSTCLR, GX_BL_ZERO, 255, 255, false},
        {"subtracted from the pixel", GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 255, 255, false, true},
        {"colour not written", GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 255, 255, false, false, false},
    };
    for (const Case& c : cases) {
        platform::gx::GpRasteriser::Texture texture;
        texture.valid = true;
        texture.low[3] = c.alphaLow, texture.high[3] = c.alphaHigh;
        DrawSetup d{};
        d.numStages = 1, d.numTexGens = 1;
        d.maps[0].tex = &texture;
        StageSetup& st = d.stages[0];
        for (int a = 0; a < 4; ++a) st.colorOff[a] = st.alphaOff[a] = kOffZero, st.texSwap[a] = a;
        st.alphaOff[3] = kOffTex + 3;
        st.color.clamp = st.alpha.clamp = true;
        std::fill(std::begin(d.alphaPasses), std::end(d.alphaPasses), true);
        d.alphaAlways = true;
        d.blend = true, d.subtract = c.subtract, d.srcFactor = c.src, d.dstFactor = c.dst;
        d.colorUpdate = c.colorUpdate, d.alphaUpdate = true, d.hasAlpha = true;
        SettleByAlphaRange(d);
        EXPECT_EQ(d.replacesPixel, c.replaces) << c.name;
    }
}

// The perspective divisions of a run, four at a time, give each pixel's own 1 / q bit for bit:
// 0 for either zero, NaN for NaN, the infinities and the denormal ends, with and without flush
// to zero (the processor's state, which the workers take).
TEST(TextureSampling, RunReciprocalsGiveEachPixelsOwnDivision) {
    using namespace platform::gx::raster;
    std::mt19937 rng(5);
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, std::nanf(""), INFINITY, -INFINITY, 1e-39f, -1e-39f,
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(), 3.0f, 1e-30f, 7e37f, 0.1f};
    const unsigned oldCsr = _mm_getcsr();
    for (unsigned csr : {oldCsr & ~0x8040u, oldCsr | 0x8040u}) {
        _mm_setcsr(csr);
        alignas(16) float q[kRun], got[kRun], same[kRun];
        for (int j = 0; j < kRun; ++j) {
            if (j < int(std::size(special))) q[j] = special[j];
            else {
                uint32_t bits = rng();
                std::memcpy(&q[j], &bits, 4);  // any float, NaNs included
            }
        }
        std::memcpy(same, q, sizeof q);
        Reciprocals(q, got, kRun);
        Reciprocals(same, same, kRun);  // in place
        for (int j = 0; j < kRun; ++j) {
            const volatile float qj = q[j];
            const float want = qj != 0 ? 1.0f / qj : 0.0f;
            uint32_t w, g, s2;
            std::memcpy(&w, &want, 4), std::memcpy(&g, &got[j], 4), std::memcpy(&s2, &same[j], 4);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got[j]) && std::isnan(same[j])) << "q " << q[j];
                continue;
            }
            EXPECT_EQ(g, w) << "q " << q[j] << (csr & 0x8040 ? " flushed" : "");
            EXPECT_EQ(s2, w) << "q " << q[j] << " in place";
        }
    }
    _mm_setcsr(oldCsr);
}
