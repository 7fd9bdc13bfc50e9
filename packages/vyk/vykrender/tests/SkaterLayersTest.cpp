// The skater and skater-shadow layers over the GP recorder: the colours and lights loaded from
// the first packet, depth-only drawing, and the shadow map's copy, blur and clearing copy.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/Device.h"
#include "vykrender/render/deferred/SkaterLayers.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using renderengine::Device;
using vykrender_test::DrawableQuad;
using vykrender_test::Has;
using vykrender_test::Last;
using vykrender_test::Zeroed;

std::string Bytes(const GXColor& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

SkaterPacket Lit() {
    SkaterPacket p = Zeroed<SkaterPacket>();
    p.m_vSunColor = {1.0f, 0.5f, 0.0f, 0.0f};
    p.m_vSunSpecularColor = {1.0f, 1.0f, 0.5f, 0.0f};
    p.m_fSunSpecularAmount = 0.5f;
    p.m_vSunPosition = {-100.0f, 100.0f, 50.0f, 1.0f};
    p.m_vSkyColor = {0.2f, 0.4f, 1.0f, 0.0f};
    p.m_vFloorColor = {0.5f, 0.25f, 0.1f, 0.0f};
    p.m_fShadowScale = 0.5f;
    p.m_eCameraIndex = CAMERAIDX_GAMEVIEWPORT1;
    p.m_fSkaterOpacity = 77;
    p.m_fSunSpecularPower = 0.5f;
    p.m_vRimColor = {0.2f, 0.4f, 0.6f, 0.0f};
    p.m_vRimPosition = {0.0f, 0.0f, -1.0f, 0.0f};
    return p;
}

TEST(SkaterColours, BytesTruncateAndWrapLikeTheProcessor) {
    SkaterPacket p = Lit();
    tSkaterColours c = SkaterColours(p);
    EXPECT_EQ(Bytes(c.sun), "255,127,0,127") << "alpha: the mean of the sun's components";
    EXPECT_EQ(Bytes(c.shadow), "127,127,127,255");
    EXPECT_EQ(Bytes(c.rim), "51,102,153,77") << "the opacity byte as alpha";
    EXPECT_EQ(Bytes(c.specular), "127,127,63,255");
    EXPECT_EQ(Bytes(c.sky), "51,102,255,255");
    EXPECT_EQ(Bytes(c.floor), "127,63,25,255");
    p.m_vSunColor = {1.5f, -0.5f, 0.0f, 0.0f};  // 382 -> 126; -127 -> 129
    p.m_fShadowScale = 2.0f;                   // 510 -> 254
    c = SkaterColours(p);
    EXPECT_EQ(Bytes(c.sun), "126,129,0,85");
    EXPECT_EQ(Bytes(c.shadow), "254,254,254,255");
}

class SkaterLayers : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        quad.emplace();
        layer.Init();
    }
    void TearDown() override {
        layer.UnInit();
        quad.reset();
        GraphicsTest::TearDown();
    }
    SkaterLayer layer;
    std::optional<DrawableQuad> quad;
};

TEST_F(SkaterLayers, TheFirstPacketLightsTheSkater) {
    ASSERT_NE(layer.m_pPS, nullptr) << "pair 4";
    EXPECT_EQ(layer.m_iSpecularTexID, 1);
    SkaterPacket first = Lit(), second = Lit();
    second.m_fShadowScale = 1.0f;  // only the first packet's lighting counts
    quad->Fill(first);
    quad->Fill(second);
    SkaterPacket* packets[] = {&first, &second};
    Log();
    layer.Render(packets, 2);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 2u);
    // Constant 2: the shadow grey (registers 4 and 5: r and a, b and g).
    EXPECT_TRUE(Has(log, "BP KONST4 a=127 b=255"));
    EXPECT_TRUE(Has(log, "BP KONST5 a=127 b=127"));
    EXPECT_FALSE(Has(log, "BP KONST4 a=255 b=255"));
    // Constant 3: the rim colour with the opacity.
    EXPECT_TRUE(Has(log, "BP KONST6 a=51 b=77"));
    // The sun's colour leads its light object.
    const std::string sun = Last(log, "XF LIGHT0");
    EXPECT_NE(sun.find("0xFF7F007F"), std::string::npos) << sun;
    for (const std::string& l : log)
        if (l.rfind("XF LIGHT", 0) == 0) { EXPECT_EQ(l.find("0x7FC00000"), std::string::npos) << "no NaN: " << l; }
    EXPECT_EQ(Last(log, "BP ZMODE"), "BP ZMODE enable=1 func=3 update=1");
    EXPECT_NE(Last(log, "BP BLENDMODE").find("blend=0"), std::string::npos);
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Device::BoundTexture(slot), nullptr) << slot;
}

TEST_F(SkaterLayers, ASunAtTheCameraFallsBackInsteadOfDividingByZero) {
    SkaterPacket p = Lit();
    quad->Fill(p);
    p.m_vSunPosition = {0.0f, 0.0f, 0.0f, 0.0f};  // view space (0, 0, 0) under any view
    SkaterPacket* packets[] = {&p};
    Log();
    layer.Render(packets, 1);
    for (const std::string& l : Log())
        if (l.rfind("XF LIGHT", 0) == 0) {
            EXPECT_EQ(l.find("0x7FC00000"), std::string::npos) << l;
            EXPECT_EQ(l.find("0xFFC00000"), std::string::npos) << l;
        }
}

TEST_F(SkaterLayers, ADepthOnlyPacketWritesDepthWhateverIsThere) {
    SkaterPacket p = Lit();
    quad->Fill(p);
    p.m_bForceZWrite = true;
    SkaterPacket* packets[] = {&p};
    Log();
    layer.Render(packets, 1);
    const std::vector<std::string> log = Log();
    size_t draw = 0;
    while (draw < log.size() && log[draw].rfind("DRAW", 0) != 0) ++draw;
    ASSERT_LT(draw, log.size());
    const std::vector<std::string> before(log.begin(), log.begin() + long(draw));
    EXPECT_EQ(Last(before, "BP ZMODE"), "BP ZMODE enable=1 func=7 update=1") << "compare always";
    EXPECT_NE(Last(before, "BP BLENDMODE").find("color=0"), std::string::npos) << "no colour writes";
    EXPECT_NE(Last(log, "BP BLENDMODE").find("color=1"), std::string::npos) << "colour writes return";
    EXPECT_EQ(Last(log, "BP ZMODE"), "BP ZMODE enable=1 func=3 update=1");
}

TEST_F(SkaterLayers, NoPacketsTouchNothing) {
    Log();
    layer.Render(nullptr, 0);
    for (const std::string& l : vykrender_test::Written(Log())) ADD_FAILURE() << l;
}

// ---- Shadow ----

class SkaterShadow : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(map.Init(128, 128, renderengine::PIXELFORMAT_I4, nullptr, false));
        layer.Init(&map);
    }
    void TearDown() override {
        layer.UnInit();
        map.Release();
        GraphicsTest::TearDown();
    }
    // The x positions of the log's vertices.
    static std::vector<float> Xs(const std::vector<std::string>& log) {
        std::vector<float> out;
        for (const std::string& l : log) {
            const size_t at = l.find(" pos=(");
            if (l.rfind("  v", 0) == 0 && at != std::string::npos) out.push_back(std::stof(l.substr(at + 6)));
        }
        return out;
    }
    ScreenGrab map;
    SkaterShadowLayer layer;
};

class WideSkaterShadow : public SkaterShadow {
protected:
    bool Wide() const override { return true; }
};

TEST_F(SkaterShadow, WithoutPacketsTheMapIsStillCopiedBlurredAndCleared) {
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_SHADOWMAP);
    Log();
    layer.Render(nullptr, 0);
    const std::vector<std::string> log = Log();
    const std::vector<std::string> copies = Matching(log, "BP COPY ");
    ASSERT_EQ(copies.size(), 3u) << "the silhouette, the horizontal and the vertical pass";
    EXPECT_NE(copies[0].find("clear=0"), std::string::npos);
    EXPECT_NE(copies[1].find("clear=0"), std::string::npos);
    EXPECT_NE(copies[2].find("clear=1"), std::string::npos) << "the last copy clears the frame buffer";
    EXPECT_EQ(Draws(log), 2u) << "two blur quads";
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_GAMEVIEWPORT1);
    // Grey constants 255 × w / 3.2: 31, 39, 55.
    EXPECT_TRUE(Has(log, "BP KONST0 a=31 b=255"));
    EXPECT_TRUE(Has(log, "BP KONST2 a=39 b=255"));
    EXPECT_TRUE(Has(log, "BP KONST4 a=55 b=255"));
    int sum = 0;
    for (int i = 0; i < 6; ++i) sum += SkaterShadowLayer::BlurConstant(i);
    EXPECT_EQ(sum, 250);
    EXPECT_EQ(Xs(log), (std::vector<float>{0, 128, 128, 0, 0, 128, 128, 0})) << "4:3: the map's own width";
}

TEST_F(WideSkaterShadow, TheBlurQuadCoversTheMapInWidescreen) {
    Log();
    layer.Render(nullptr, 0);
    const std::vector<float> xs = Xs(Log());
    ASSERT_EQ(xs.size(), 8u);
    EXPECT_NEAR(xs[1], 170.8f, 1e-3f);
    EXPECT_NEAR(xs[6], 170.8f, 1e-3f);
}

TEST_F(SkaterShadow, PacketsDrawTheSilhouetteFromTheShadowCamera) {
    DrawableQuad quad;
    SkaterShadowPacket p = Zeroed<SkaterShadowPacket>();
    quad.Fill(p);
    p.m_cShadowColorScale = 90;
    p.SetBoundingBox(1, 2, 3, 4);
    EXPECT_EQ(p.m_fBottom, 4.0f);
    SkaterShadowPacket* packets[] = {&p};
    Log();
    layer.Render(packets, 1);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Draws(log), 3u) << "the silhouette and two blur quads";
    EXPECT_TRUE(Has(log, "BP KONST0 a=90 b=255"));
    EXPECT_TRUE(Has(log, "BP ZMODE enable=0 func=4 update=0"));
    EXPECT_EQ(Last(log, "BP ZMODE"), "BP ZMODE enable=1 func=3 update=1");
    EXPECT_EQ(GfxMan->mCurrentCam, CAMERAIDX_GAMEVIEWPORT1);
}

// On the rasteriser: one white texel of an 8-bit map spreads by the taps' weights. The taps lie
// at ±0.5, ±1 and ±1.5 texels, so per pass a texel keeps 2 × 0.5 × 55, a neighbour gets
// 39 + 0.5 × (55 + 31) and the next 0.5 × 31 (of 255): 55, 82, 15.5, summing to 250.
class SkaterShadowRaster : public vykrender_test::GoldenGraphicsTest {};

TEST_F(SkaterShadowRaster, OneWhiteTexelSpreadsByTheWeights) {
    ScreenGrab map;
    ASSERT_TRUE(map.Init(128, 128, renderengine::PIXELFORMAT_I8, nullptr, false));
    renderengine::Texture* t = map.GetTexture();
    ASSERT_NE(t, nullptr);
    const uint32_t format = uint32_t(t->m_format) & 0xFF, bytes = platform::gx::TextureSize(format, 128, 128);
    std::vector<uint32_t> texels(128 * 128, 0x000000FFu);
    texels[64 * 128 + 64] = 0xFFFFFFFFu;
    ASSERT_TRUE(platform::gx::EncodeTexture(format, texels, 128, 128, {static_cast<uint8_t*>(t->GetPixelData()), bytes}));
    DCFlushRange(t->GetPixelData(), bytes);
    SkaterShadowLayer layer;
    layer.Init(&map);
    // The states the layer's own set-up gives the blur when it has packets.
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_GREATER, GX_FALSE);
    layer.RenderGaussianBlurred(&map, &map);
    GXDrawDone();
    std::vector<uint32_t> out(128 * 128);
    ASSERT_TRUE(platform::gx::DecodeTexture(format, {static_cast<const uint8_t*>(t->GetPixelData()), bytes}, 128, 128,
                                            {}, 0, out));
    const float pass[5] = {15.5f, 82.0f, 55.0f, 82.0f, 15.5f};
    // The processor truncates in every stage and copy, so each texel lands at most a few steps
    // below the exact product and never above it.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const float want = pass[dx + 2] * pass[dy + 2] / 255.0f;
            const float got = float(out[size_t(64 + dy) * 128 + size_t(64 + dx)] >> 24);
            EXPECT_LE(got, want + 1.0f) << dx << "," << dy;
            EXPECT_GE(got, want - 4.0f) << dx << "," << dy;
        }
    EXPECT_GT(out[63 * 128 + 63] >> 24, out[64 * 128 + 64] >> 24) << "a diagonal neighbour gets 82², the texel 55²";
    EXPECT_EQ(out[10 * 128 + 10] >> 24, 0u) << "far texels stay dark";
    layer.UnInit();
    map.Release();
}

}  // namespace
