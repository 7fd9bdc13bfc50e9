// Vertex formats and indexed attributes as the decoder reads them.

#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpEfb.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/Texels.h"
#include "platform/gx/tests/GxFixture.h"

namespace {

using gxtest::GxTest;

TEST_F(GxTest, VertexFormatsDecodeToTheirValues) {
    struct Case {
        const char* what;
        void (*setUp)();
        void (*vertex)();
        std::string line;
    };
    const Case cases[] = {
        {"float position and normal, RGB565 colour",
         [] {
             GXSetVtxDesc(GX_VA_POS, GX_DIRECT), GXSetVtxDesc(GX_VA_NRM, GX_DIRECT), GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
         },
         [] { GXPosition3f32(1.5f, -2, 1e6f), GXNormal3f32(0, 1, 0), GXWGFifoU16(0xF800); },
         "  v0 pos=(1.5,-2,1e+06) nrm=(0,1,0) clr0=FF0000FF"},
        {"matrix index, byte normal, RGBA4 colour, unsigned byte texture coordinate",
         [] {
             GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT), GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
             GXSetVtxDesc(GX_VA_NRM, GX_DIRECT), GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT), GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XY, GX_S8, 1);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0);
             GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_TEX1, GX_TEX_ST, GX_U8, 2);
         },
         [] {
             GXMatrixIndex1u8(6);
             GXWGFifoU8(uint8_t(-3)), GXWGFifoU8(4);
             GXWGFifoU8(64), GXWGFifoU8(uint8_t(-64)), GXWGFifoU8(0);
             GXWGFifoU16(0x1234);
             GXWGFifoU8(2), GXWGFifoU8(5);
         },
         "  v0 pnmtx=6 pos=(-1.5,2) nrm=(1,-1,0) clr0=11223344 tex1=(0.5,1.25)"},
    };
    for (const Case& c : cases) {
        GXClearVtxDesc();
        c.setUp();
        GXBegin(GX_POINTS, GX_VTXFMT3, 1);
        c.vertex();
        GXEnd();
        std::vector<std::string> log = Log();
        ASSERT_FALSE(log.empty()) << c.what;
        EXPECT_EQ(log.back(), c.line) << c.what;
    }
}

TEST_F(GxTest, IndexedAttributesAreFetchedFromTheirArrays) {
    static float* positions = static_cast<float*>(gxtest::ConsoleAlloc(64));
    // Arrays hold big-endian data, as loaded from disc.
    const float values[6] = {1, 2, 3, 4, 5, 6};
    auto* bytes = reinterpret_cast<uint8_t*>(positions);
    for (int i = 0; i < 6; ++i) {
        uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = uint8_t(bits >> (24 - 8 * b));
    }
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetArray(GX_VA_POS, positions, 12);
    GXBegin(GX_LINES, GX_VTXFMT4, 2);
    GXPosition1x16(1);
    GXPosition1x16(0);
    GXEnd();
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "DRAW LINES fmt=4 count=2");
    EXPECT_EQ(log[log.size() - 2], "  v0 pos=(4,5,6)");
    EXPECT_EQ(log[log.size() - 1], "  v1 pos=(1,2,3)");
}

TEST_F(GxTest, CopyToTheFrameBufferConvertsAndClears) {
    static uint8_t* xfb = static_cast<uint8_t*>(gxtest::ConsoleAlloc(64 * 8 * 2));
    GXSetDispCopySrc(0, 0, 64, 8);
    GXSetDispCopyDst(64, 8);
    GXSetDispCopyYScale(1.0f);
    // The first copy clears the buffer to white; the second shows that white.
    GXSetCopyClear(GXColor{255, 255, 255, 255}, 0);
    GXCopyDisp(xfb, GX_TRUE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyDisp(xfb, GX_TRUE);
    GXDrawDone();
    for (int i = 0; i < 64 * 8; i += 2) {
        ASSERT_EQ(xfb[i * 2], 235) << i;      // Y of white
        ASSERT_EQ(xfb[i * 2 + 1], 128) << i;  // no colour
        ASSERT_EQ(xfb[i * 2 + 2], 235) << i;
        ASSERT_EQ(xfb[i * 2 + 3], 128) << i;
    }
    EXPECT_EQ(platform::gx::EfbColor()[0], 0u) << "cleared again to black by the second copy";
    EXPECT_EQ(platform::gx::EfbDepth()[0], 0xFFFFFFu);
}

TEST(YCbCr, PrimariesConvertToStudioRange) {
    struct Case {
        uint32_t rgba;
        uint8_t y, cb, cr;
    };
    const Case cases[] = {
        {0x000000FF, 16, 128, 128}, {0xFFFFFFFF, 235, 128, 128}, {0xFF0000FF, 81, 90, 240},
        {0x00FF00FF, 145, 54, 34}, {0x0000FFFF, 41, 240, 110},
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        platform::gx::RgbPairToYCbCr(c.rgba, c.rgba, out);
        EXPECT_EQ(out[0], c.y) << std::hex << c.rgba;
        EXPECT_EQ(out[1], c.cb) << std::hex << c.rgba;
        EXPECT_EQ(out[2], c.y) << std::hex << c.rgba;
        EXPECT_EQ(out[3], c.cr) << std::hex << c.rgba;
    }
}


TEST_F(GxTest, TransformAndScissorStateReadsBackAndPrints) {
    float ortho[4][4] = {{1.0f / 320, 0, 0, 0}, {0, 1.0f / 240, 0, 0}, {0, 0, -1.0f / 999, -1000.0f / 999}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    float v[7];
    GXGetProjectionv(v);
    EXPECT_EQ(v[0], float(GX_ORTHOGRAPHIC));
    EXPECT_EQ(v[3], 1.0f / 240);
    GXSetScissor(8, 16, 320, 240);
    uint32_t sx, sy, sw, sh;
    GXGetScissor(&sx, &sy, &sw, &sh);
    EXPECT_EQ(std::vector<uint32_t>({sx, sy, sw, sh}), std::vector<uint32_t>({8, 16, 320, 240}));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "XF PROJECTION 0.003125 0 0.00416667 0 -0.001001 -1.001 0x00000001",
                         "XF VIEWPORT 320 -240 1.67772e+07 662 582 1.67772e+07",
                         "BP SCISSOR_TL x=8 y=16",
                         "BP SCISSOR_BR x=327 y=255",
                     }));
}

TEST(GxCopyScale, LineCountsOfTheModes) {
    struct Case {
        uint16_t efb, xfb;
    };
    const Case cases[] = {{480, 480}, {480, 548}, {528, 528}, {480, 574}};
    for (const Case& c : cases) {
        GXSetDispCopySrc(0, 0, 640, c.efb);
        EXPECT_EQ(GXSetDispCopyYScale(GXGetYScaleFactor(c.efb, c.xfb)), c.xfb) << c.efb << " to " << c.xfb;
    }
}

TEST_F(GxTest, CopyToATextureEncodesTheEmbeddedFrameBuffer) {
    static uint8_t* tex = static_cast<uint8_t*>(gxtest::ConsoleAlloc(16 * 8 * 4));
    std::span<uint32_t> efb = platform::gx::EfbColor();
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) efb[y * platform::gx::kEfbWidth + x] = platform::gx::PackRgba(x * 16, y * 32, 7, 255);
    GXSetTexCopySrc(0, 0, 16, 8);
    GXSetTexCopyDst(16, 8, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex, GX_FALSE);
    GXDrawDone();
    std::vector<uint32_t> decoded(16 * 8);
    ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_RGBA8, {tex, 16 * 8 * 4}, 16, 8, {}, 0, decoded));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(decoded[y * 16 + x], platform::gx::PackRgba(x * 16, y * 32, 7, 255)) << x << "," << y;
}


// A copy whose destination overlaps the command ring is refused and reported, wherever it
// starts; the ring is unchanged and the processor goes on (GXDrawDone returns).
TEST_F(GxTest, ACopyOntoTheFifoIsRefusedAndTheRingGoesOn) {
    static uint8_t* beside = static_cast<uint8_t*>(gxtest::ConsoleAlloc(16 * 8 * 4));
    GXFifoObj* fifo = GXGetCPUFifo();
    ASSERT_NE(fifo, nullptr);
    struct Case {
        const char* what;
        uint8_t* dest;
        bool refused;
    } cases[] = {
        {"at the ring's start", fifo->base, true},
        {"inside the ring", fifo->base + 4096, true},
        {"ending in the ring's first bytes", fifo->base - 256, true},
        {"in its own memory", beside, false},
    };
    for (const Case& c : cases) {
        GXSetTexCopySrc(0, 0, 16, 8);
        GXSetTexCopyDst(16, 8, GX_TF_RGBA8, GX_FALSE);
        GXCopyTex(c.dest, GX_FALSE);
        const std::vector<std::string> log = Log();
        bool reported = false;
        for (const std::string& l : log) reported |= l.rfind("ERROR copy destination overlaps the command FIFO", 0) == 0;
        EXPECT_EQ(reported, c.refused) << c.what << "\n" << gxtest::Join(log);
    }
    // The ring still carries commands.
    GXSetScissor(8, 16, 320, 240);
    EXPECT_NE(gxtest::Join(Log()).find("BP SCISSOR_TL x=8 y=16"), std::string::npos);
}

// Every copy format's texels for one colour and one depth, byte for byte. Single-channel colour
// copies keep that channel; depth copies keep the bytes of the depth they name.
TEST_F(GxTest, EachCopyFormatStoresItsExactTexels) {
    using Bytes = std::vector<uint8_t>;
    constexpr uint32_t kColor = 0xC8643280;  // R 200, G 100, B 50, A 128: grey 124
    constexpr uint32_t kDepth = 0x123456;
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t bytes;  // of the 8 x 8 texture
        Bytes unit;      // repeated over the texture
        Bytes unit2;     // when set, the second half of each 64-byte block repeats this instead
    };
    const Case cases[] = {
        {"I4", GX_TF_I4, 32, {0x77}, {}},
        {"I8", GX_TF_I8, 64, {0x7C}, {}},
        {"IA4", GX_TF_IA4, 64, {0x87}, {}},
        {"IA8", GX_TF_IA8, 128, {0x80, 0x7C}, {}},
        {"RGB565", GX_TF_RGB565, 128, {0xCB, 0x26}, {}},
        {"RGB5A3", GX_TF_RGB5A3, 128, {0x4C, 0x63}, {}},
        {"RGBA8", GX_TF_RGBA8, 256, {0x80, 0xC8}, {0x64, 0x32}},
        {"R8", GX_CTF_R8, 64, {0xC8}, {}},
        {"A8", GX_CTF_A8, 64, {0x80}, {}},
        {"Z8", GX_TF_Z8, 64, {0x12}, {}},
        {"Z8M", GX_CTF_Z8M, 64, {0x34}, {}},
        {"Z8L", GX_CTF_Z8L, 64, {0x56}, {}},
        {"Z16", GX_TF_Z16, 128, {0x12, 0x34}, {}},
        {"Z16L", GX_CTF_Z16L, 128, {0x34, 0x56}, {}},
        {"Z24X8", GX_TF_Z24X8, 256, {0xFF, 0x12}, {0x34, 0x56}},
    };
    static uint8_t* tex = static_cast<uint8_t*>(gxtest::ConsoleAlloc(256 + 32));
    std::span<uint32_t> color = platform::gx::EfbColor(), depth = platform::gx::EfbDepth();
    for (const Case& c : cases) {
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                color[y * platform::gx::kEfbWidth + x] = kColor;
                depth[y * platform::gx::kEfbWidth + x] = kDepth;
            }
        std::fill_n(tex, 256 + 32, uint8_t(0xEE));
        GXSetTexCopySrc(0, 0, 8, 8);
        GXSetTexCopyDst(8, 8, c.format, GX_FALSE);
        GXCopyTex(tex, GX_FALSE);
        GXDrawDone();
        Bytes expected;
        while (expected.size() < c.bytes) {
            const bool second = !c.unit2.empty() && expected.size() % 64 >= 32;
            const Bytes& unit = second ? c.unit2 : c.unit;
            expected.insert(expected.end(), unit.begin(), unit.end());
        }
        EXPECT_EQ(Bytes(tex, tex + c.bytes), expected) << c.name;
        EXPECT_EQ(tex[c.bytes], 0xEE) << c.name << ": nothing past the texture";
    }
}

// A one-byte depth copy is sampled back as an intensity texture: same size and tiling as I8,
// each byte giving grey and alpha alike.
TEST_F(GxTest, ADepthCopySamplesBackAsIntensity) {
    struct Case {
        const char* name;
        uint32_t format;
    } const cases[] = {{"I8", GX_TF_I8}, {"Z8", GX_TF_Z8}};
    std::vector<uint8_t> tiled(8 * 4 * 2);
    for (size_t i = 0; i < tiled.size(); ++i) tiled[i] = uint8_t(i * 7 + 3);
    std::vector<uint32_t> i8(8 * 8);
    ASSERT_TRUE(platform::gx::DecodeTexture(GX_TF_I8, tiled, 8, 8, {}, 0, i8));
    for (const Case& c : cases) {
        platform::gx::TexelLayout l{};
        ASSERT_TRUE(platform::gx::GetTexelLayout(c.format, &l)) << c.name;
        EXPECT_EQ(l.blockWidth, 8u) << c.name;
        EXPECT_EQ(l.blockHeight, 4u) << c.name;
        EXPECT_EQ(platform::gx::TextureSize(c.format, 8, 8), 64u) << c.name;
        std::vector<uint32_t> decoded(8 * 8, 0xDEADBEEF);
        ASSERT_TRUE(platform::gx::DecodeTexture(c.format, tiled, 8, 8, {}, 0, decoded)) << c.name;
        EXPECT_EQ(decoded, i8) << c.name;
        // Texel (1, 0) is the second byte of the first block.
        EXPECT_EQ(decoded[1], platform::gx::PackRgba(10, 10, 10, 10)) << c.name;
    }
}

TEST_F(GxTest, TheFiftyHertzCopyStretches480LinesTo548) {
    static uint8_t* xfb = static_cast<uint8_t*>(gxtest::ConsoleAlloc(640 * 548 * 2));
    std::span<uint32_t> efb = platform::gx::EfbColor();
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) efb[y * platform::gx::kEfbWidth + x] = platform::gx::PackRgba(y / 2, y / 2, y / 2, 255);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 548);
    ASSERT_EQ(GXSetDispCopyYScale(GXGetYScaleFactor(480, 548)), 548u);
    GXCopyDisp(xfb, GX_FALSE);
    GXDrawDone();
    GXSetDispCopyYScale(1.0f);
    auto luma = [](uint32_t gray) {
        uint8_t out[4];
        uint32_t p = platform::gx::PackRgba(gray, gray, gray, 255);
        platform::gx::RgbPairToYCbCr(p, p, out);
        return out[0];
    };
    // Line j of the output repeats source line j * 480 / 548, rounded down.
    const uint32_t lines[] = {0, 1, 7, 8, 273, 546, 547};
    for (uint32_t j : lines) EXPECT_EQ(xfb[size_t(j) * 640 * 2], luma(j * 224 / 256 / 2)) << j;
}

}  // namespace
