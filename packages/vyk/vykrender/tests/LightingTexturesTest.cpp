// The generated lighting textures: the hemisphere lists, the specular and sphere maps drawn by
// DeferredMan::Render through the rasteriser (pictures through EndFrame and the PNG dump), and
// the ramp's middle width kept in range.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/SimpleDraw.h"
#include "vykrender/render/deferred/DeferredMan.h"

namespace {

using vykrender_test::Pixels;

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

class LightingTextures : public vykrender_test::GoldenGraphicsTest {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        DeferredMan::InitScreenGrabs();
        ASSERT_TRUE(DeferredMan::s_SpecMap.IsInitialized());
        ASSERT_TRUE(DeferredMan::s_SphereMap.IsInitialized());
        const Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1].SetViewMatrix(identity);
        renderer.Init();
    }
    void TearDown() override {
        renderer.UnInit();
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
        DeferredMan::UnInitScreenGrabs();
        GoldenGraphicsTest::TearDown();
    }
    // A frame of the renderer's own passes (no skater, no packets).
    void RenderFrame() {
        GfxMan->SetClearColor(0, 0, 0, 1);
        GfxMan->BeginFrame(true);
        renderer.Render(true);
        GXDrawDone();
    }
    renderengine::Texture* Solid(uint32_t size, uint32_t rgba, bool bordered = false) {
        renderengine::Texture* t = nullptr;
        zt::Resource r;
        EXPECT_TRUE(Vyk::RenderUtil::CreateTexture(&t, &r, size, size, renderengine::PIXELFORMAT_RGBA8, false));
        blocks.push_back(r);
        std::vector<uint32_t> px(size_t(size) * size, rgba);
        if (bordered)
            for (uint32_t y = 0; y < size; ++y)
                for (uint32_t x = 0; x < size; ++x)
                    if (x == 0 || y == 0 || x == size - 1 || y == size - 1) px[y * size + x] = 0x000000FFu;
        const uint32_t bytes = platform::gx::TextureSize(uint32_t(t->m_format) & 0xFF, size, size);
        EXPECT_TRUE(platform::gx::EncodeTexture(uint32_t(t->m_format) & 0xFF, px, size, size, {t->GetPixelData(), bytes}));
        DCFlushRange(t->GetPixelData(), bytes);
        return t;
    }
    void UseCube() {
        const uint32_t colours[6] = {0xFF0000FFu, 0x00FFFFFFu, 0x00FF00FFu, 0xFF00FFFFu, 0x0000FFFFu, 0xFFFF00FFu};
        for (int i = 0; i < 6; ++i) cube[i] = Solid(16, colours[i]);
        cube[6] = Solid(16, 0xFFFFFFFFu, true);
        renderer.m_pCubeTextures = cube;
    }
    // Shows the texture stretched over `w` x `h` from the top left and returns the dumped frame.
    corvalo::tools::tpl::Image Show(const renderengine::Texture* t, float w, float h, const char* folderName) {
        GfxMan->SetClearColor(0.25f, 0.25f, 0.25f, 1);
        GfxMan->BeginFrame(true);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
        const Vector4 v[4] = {{0, 0, 0, 1}, {w, 0, 0, 1}, {w, h, 0, 1}, {0, h, 0, 1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        EXPECT_TRUE(SimpleDraw::Draw_QuadListTextured(4, v, uv, t, dizov::tRGBA(1, 1, 1, 1), SimpleDraw::Identity()));
        return Shown(folderName);
    }

    DeferredMan renderer;
    renderengine::Texture* cube[7] = {};
    std::vector<zt::Resource> blocks;
};

TEST_F(LightingTextures, TheHemisphereListsFitTheirEstimate) {
    EXPECT_EQ(DeferredMan::HemisphereVertexCount(), 1830u);
    EXPECT_EQ(DeferredMan::HemisphereListEstimate(), 44128u);
    ASSERT_NE(renderer.m_SpecDisplayList, nullptr);
    ASSERT_NE(renderer.m_SphereDisplayList, nullptr);
    // One fan of 32 and 29 strips of 62 vertices of 24 bytes, 3 bytes of header each, padded.
    const uint32_t expected = (30 * 3 + 1830 * 24 + 31) & ~31u;
    EXPECT_EQ(renderer.m_SpecDisplayListSize, expected);
    EXPECT_EQ(renderer.m_SphereDisplayListSize, expected);
    EXPECT_LE(renderer.m_SpecDisplayListSize, DeferredMan::HemisphereListEstimate());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(renderer.m_SpecDisplayList) % 32, 0u);
    renderer.UnInit();
    EXPECT_EQ(renderer.m_SpecDisplayList, nullptr);
    EXPECT_EQ(renderer.m_SphereDisplayListSize, 0u);
    renderer.Init();
}

TEST_F(LightingTextures, EqualPowersGiveEqualChannels) {
    renderer.m_SpecSunPosition = {1, 1, 2, 0};
    renderer.m_SpecPower = {20, 20, 20, 20};
    RenderFrame();
    const std::vector<uint32_t> px = Pixels(DeferredMan::s_SpecMap.GetTexture());
    uint32_t lit = 0;
    for (uint32_t p : px) {
        const uint32_t r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
        ASSERT_EQ(r, b);
        ASSERT_NEAR(double(g), double(r), 8.0) << "six bits of green against five of red";
        lit += r > 200;
    }
    EXPECT_GT(lit, 4u) << "the highlight shows";
    EXPECT_LT(lit, 64u * 64u / 4) << "and is a highlight";
}

// Three highlights of the same sun, red widest (power 8), blue sharpest (128), all up and to the
// right of the centre where the half-angle between the sun and the viewer points.
TEST_F(LightingTextures, SpecularMapGolden) {
    renderer.m_SpecSunPosition = {1, 1, 2, 0};
    renderer.m_SpecPower = {8, 32, 128, 0};
    RenderFrame();
    const std::vector<uint32_t> px = Pixels(DeferredMan::s_SpecMap.GetTexture());
    uint32_t area[3] = {};
    for (uint32_t p : px)
        for (int k = 0; k < 3; ++k) area[k] += ((p >> (24 - 8 * k)) & 0xFF) > 128;
    EXPECT_GT(area[0], area[1]);
    EXPECT_GT(area[1], area[2]);
    EXPECT_GT(area[2], 0u);
    const corvalo::tools::tpl::Image shown = Show(DeferredMan::s_SpecMap.GetTexture(), 256, 256, "specmap_frames");
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "specmap", shown, 6);
}

// The six faces seen from an unrotated camera: +Z (blue) in the middle, +X red to the right,
// −X cyan to the left, +Y green at the top, −Y magenta at the bottom, −Z yellow round the rim.
TEST_F(LightingTextures, SphereMapGolden) {
    UseCube();
    RenderFrame();
    const renderengine::Texture* map = DeferredMan::s_SphereMap.GetTexture();
    const std::vector<uint32_t> px = Pixels(map);
    const uint32_t w = map->m_width, h = map->m_height;
    auto at = [&](float u, float v) { return px[size_t(v * float(h)) * w + size_t(u * float(w))] >> 8; };
    EXPECT_EQ(at(0.5f, 0.5f), 0x0000FFu) << "+Z";
    EXPECT_EQ(at(0.75f, 0.5f), 0xFF0000u) << "+X";
    EXPECT_EQ(at(0.25f, 0.5f), 0x00FFFFu) << "−X";
    EXPECT_EQ(at(0.5f, 0.25f), 0x00FF00u) << "+Y";
    EXPECT_EQ(at(0.5f, 0.75f), 0xFF00FFu) << "−Y";
    const corvalo::tools::tpl::Image shown = Show(map, 640, 480, "spheremap_frames");
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "spheremap", shown, 6);
}

TEST_F(LightingTextures, WithoutFaceTexturesTheSphereMapIsOnlyCleared) {
    renderer.m_pCubeTextures = nullptr;
    GfxMan->SetClearColor(0, 0, 0, 1);
    RenderFrame();
    for (uint32_t p : Pixels(DeferredMan::s_SphereMap.GetTexture())) ASSERT_EQ(p >> 8, 0u);
    cube[0] = Solid(16, 0xFF0000FFu);
    renderer.m_pCubeTextures = cube;  // six missing
    RenderFrame();
    for (uint32_t p : Pixels(DeferredMan::s_SphereMap.GetTexture())) ASSERT_EQ(p >> 8, 0u);
}

TEST_F(LightingTextures, TheRampsMiddleWidthIsKeptInRange) {
    ASSERT_NE(renderer.m_pLightMapColorRamp, nullptr);
    const Vector4 dark{0.2f, 0.2f, 0.2f, 1}, left{0.4f, 0.4f, 0.4f, 1}, right{0.6f, 0.6f, 0.6f, 1}, light{1, 1, 1, 1};
    renderer.UpdateLightMapColorRamp(dark, left, right, 0.0f, light);
    std::vector<uint32_t> ramp = Pixels(renderer.m_pLightMapColorRamp);
    EXPECT_EQ(ramp[255] >> 24, uint32_t(255 * 0.6f)) << "a zero-width middle: one column of its end colour";
    EXPECT_EQ(ramp[254] >> 24, uint32_t(int(255 * (0.2f + 254.0f / 255.0f * 0.2f))));
    renderer.UpdateLightMapColorRamp(dark, left, right, 1.99f, light);
    const std::vector<uint32_t> widest = Pixels(renderer.m_pLightMapColorRamp);
    for (float d : {5.0f, 2.0f, NAN}) {
        renderer.UpdateLightMapColorRamp(dark, left, right, d, light);
        ramp = Pixels(renderer.m_pLightMapColorRamp);
        if (std::isnan(d)) {
            EXPECT_EQ(ramp[255] >> 24, uint32_t(255 * 0.6f)) << "NaN: width 0";
        } else {
            EXPECT_EQ(ramp, widest) << "width " << d << " is 1.99";
        }
        EXPECT_EQ(ramp[0] >> 24, uint32_t(255 * 0.2f));
        EXPECT_EQ(ramp[511] >> 24, 255u);
    }
}

}  // namespace
