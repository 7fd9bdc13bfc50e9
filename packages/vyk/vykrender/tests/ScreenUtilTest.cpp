// Screen-space and camera-aligned quads: what reaches the processor in the recorder's log, and
// what the rasteriser covers and colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/GpRecorder.h"
#include "platform/os/OSCache.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/SimpleDraw.h"

namespace {

using namespace Vyk::Render;
using platform::gx::kEfbHeight;
using platform::gx::kEfbWidth;

const Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

using ScreenQuadTest = vykrender_test::GraphicsTest;

TEST_F(ScreenQuadTest, ColourFormSendsFourPositionsInFormatOneAndRestoresCulling) {
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_GAMEVIEWPORT1);
    Vyk::RenderUtil::RenderScreenSpaceQuad(10, 20, 100, 50, {1.0f, 0.5f, 0.0f, 1.0f}, kIdentity, kIdentity);
    EXPECT_EQ(GfxMan->GetCurrentCameraIndex(), CAMERAIDX_ORTHO_SCREENSPACE);
    const std::vector<std::string> log = Log();
    const auto draw = std::find(log.begin(), log.end(), "DRAW QUADS fmt=1 count=4");
    ASSERT_NE(draw, log.end());
    ASSERT_LE(draw + 5, log.end());
    EXPECT_EQ(draw[1], "  v0 pos=(10,20,0)");
    EXPECT_EQ(draw[2], "  v1 pos=(110,20,0)");
    EXPECT_EQ(draw[3], "  v2 pos=(110,70,0)");
    EXPECT_EQ(draw[4], "  v3 pos=(10,70,0)");
    // Constant colour 0 as bytes, 255 × value toward zero: (255, 127, 0, 255), red and alpha in
    // the first register, blue and green in the second; stage 0 selects its colour and alpha.
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST0 a=255 b=255"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST1 a=0 b=127"), log.end());
    EXPECT_EQ(Matching(log, "BP KSEL0").back(), "BP KSEL0 swap_a=0 swap_b=1 kc0=12 ka0=28 kc1=0 ka1=0");
    EXPECT_NE(std::find(log.begin(), log.end(), "BP ZMODE enable=0 func=7 update=0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BP TEV_COLOR0 d=14 c=15 b=15 a=15 bias=0 op=0 clamp=0 scale=0 dest=0"),
              log.end()) << "colour = constant, not clamped";
    const std::vector<std::string> cull = Matching(log, "BP GENMODE");
    ASSERT_GE(cull.size(), 2u);
    EXPECT_NE(cull.front().find("cull=0"), std::string::npos) << cull.front();
    EXPECT_EQ(cull.back(), "BP GENMODE texgens=1 chans=0 tevs-1=0 cull=1 inds=0") << "left at GX_CULL_FRONT";
}

TEST_F(ScreenQuadTest, TextureFormSendsCoordinatesThroughTextureMatrixZero) {
    Matrix44 scale = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0.25f, 0.5f, 0, 1}};
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, 64, 64, *Vyk::RenderUtil::s_pTexture, GX_REPEAT, {1, 1, 1, 1}, scale,
                                           kIdentity);
    const std::vector<std::string> log = Log();
    const auto draw = std::find(log.begin(), log.end(), "DRAW QUADS fmt=1 count=4");
    ASSERT_NE(draw, log.end());
    EXPECT_EQ(draw[1], "  v0 pos=(0,0,0) tex0=(0,0)");
    EXPECT_EQ(draw[3], "  v2 pos=(64,64,0) tex0=(1,1)");
    // The transpose's first two rows: (2, 0, 0, 0.25) and (0, 3, 0, 0.5), at matrix 0 (row 30).
    EXPECT_NE(std::find(log.begin(), log.end(), "XF MTX row=30 2 0 0 0.25 0 3 0 0.5"), log.end())
        << "texture matrix 0 holds the transposed rows";
}

// Through the rasteriser into our own colour plane.
class ScreenQuadRasterTest : public ScreenQuadTest {
protected:
    platform::gx::IGpBackend* Backend() override { return &raster; }
    bool Wide() const override { return true; }
    uint32_t CoveredColumns(uint32_t row, uint32_t colour) const {
        uint32_t n = 0;
        for (uint32_t x = 0; x < kEfbWidth; ++x) n += color[size_t(row) * kEfbWidth + x] == colour;
        return n;
    }
    void Clear() {
        GXDrawDone();
        std::fill(color.begin(), color.end(), 0u);
    }
    std::vector<uint32_t> color = std::vector<uint32_t>(size_t(kEfbWidth) * kEfbHeight, 0);
    std::vector<uint32_t> depth = std::vector<uint32_t>(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF);
    platform::gx::GpRasteriser raster{color, depth};
};

TEST_F(ScreenQuadRasterTest, OnSixteenToNineWidth854CoversTheScreenAnd640ThreeQuarters) {
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    Clear();
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, 854, 480, {1, 1, 1, 1}, kIdentity, kIdentity);
    GXDrawDone();
    EXPECT_EQ(CoveredColumns(240, 0xFFFFFFFFu), 640u);
    Clear();
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, 640, 480, {1, 1, 1, 1}, kIdentity, kIdentity);
    GXDrawDone();
    EXPECT_EQ(CoveredColumns(240, 0xFFFFFFFFu), 480u);
    EXPECT_EQ(color[240 * kEfbWidth + 479], 0xFFFFFFFFu);
    EXPECT_EQ(color[240 * kEfbWidth + 480], 0u);
}

TEST_F(ScreenQuadRasterTest, TextureTimesColour) {
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    renderengine::Texture* white = nullptr;
    zt::Resource block;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&white, &block, 8, 8, renderengine::PIXELFORMAT_I8, false));
    std::fill(white->GetPixelData(), white->GetPixelData() + 64, uint8_t(0xFF));
    DCFlushRange(white->GetPixelData(), 64);
    Clear();
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, 854, 480, *white, GX_CLAMP, {1.0f, 0.5f, 0.0f, 1.0f}, kIdentity,
                                           kIdentity);
    GXDrawDone();
    const uint32_t px = color[100 * kEfbWidth + 100];
    EXPECT_EQ(px >> 24, 0xFFu);
    EXPECT_NEAR(double((px >> 16) & 0xFF), 127.0, 1.0) << "the TEV's own product of 255 and 127";
    EXPECT_EQ((px >> 8) & 0xFF, 0u);
    renderengine::FreeRenderResource(block);
}

TEST_F(ScreenQuadTest, CameraAlignedQuadFacesTheCameraWithFlippedCoordinates) {
    // Camera at (0, 0, 10) with up +y, quad at the origin: it faces +z, right is +x.
    const Matrix44 camera = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
    const float centre[3] = {0, 0, 0}, size[2] = {4, 2}, origin[2] = {0.25f, 0.5f}, extent[2] = {0.5f, 0.25f};
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    Log();
    Vyk::RenderUtil::RenderCameraAlignedQuad(camera, centre, size, origin, extent, Vyk::RenderUtil::s_pTexture,
                                             nullptr);
    const std::vector<std::string> log = Log();
    std::vector<std::string> vertices;
    for (const std::string& l : log)
        if (l.rfind("  v", 0) == 0) vertices.push_back(l);
    ASSERT_EQ(vertices.size(), 4u);
    // The corners through rows (4·right, 2·up, n, centre): (−2, −1), (−2, 1), (2, 1), (2, −1).
    auto has = [](const std::string& l, const char* what) { return l.find(what) != std::string::npos; };
    EXPECT_TRUE(has(vertices[0], "tex0=(0.25,0.5)")) << vertices[0] << ": (ou, 1 − ov)";
    EXPECT_TRUE(has(vertices[1], "tex0=(0.25,0.25)")) << vertices[1];
    EXPECT_TRUE(has(vertices[2], "tex0=(0.75,0.25)")) << vertices[2];
    EXPECT_TRUE(has(vertices[3], "tex0=(0.75,0.5)")) << vertices[3];
}

}  // namespace
