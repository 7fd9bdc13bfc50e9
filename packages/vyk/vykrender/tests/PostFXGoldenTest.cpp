// Pictures of the post-effect chain through the renderer's frame, EndFrame and the frame dump.
// The scene is painted straight into the frame buffer where the particles would draw, just
// before the post effects: a bright sky, a far wall, a ground that nears the camera, two near
// boxes and a white sign, each at its own depth.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using platform::gx::kEfbWidth;

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (r << 24) | (g << 16) | (b << 8) | a;
}

void PaintScene() {
    GXDrawDone();
    std::span<uint32_t> color = platform::gx::EfbColor(), depth = platform::gx::EfbDepth();
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            uint32_t c, z;
            if (y < 120) {
                c = Rgba(200 + y / 4, 220 + y / 6, 255), z = 0xFFFFFF;  // sky
            } else if (y < 300) {
                const bool mortar = (y % 20) < 2 || ((x + (y / 20) * 20) % 60) < 2;
                c = mortar ? Rgba(200, 200, 190) : Rgba(150, 80, 50), z = 0xF00000;  // far wall
            } else {
                const bool line = (x % 80) < 3;
                c = line ? Rgba(220, 220, 220) : Rgba(90, 90, 95);
                z = 0xC00000 - (y - 300) * 0x8000;  // ground nearing the camera
            }
            if (x >= 300 && x < 380 && y >= 150 && y < 200) c = Rgba(255, 255, 255), z = 0x800000;  // sign
            if (x >= 80 && x < 220 && y >= 250 && y < 420) {
                c = ((x / 14 + y / 14) & 1) ? Rgba(200, 60, 40) : Rgba(240, 200, 60), z = 0x300000;
            }
            if (x >= 400 && x < 560 && y >= 280 && y < 440) {
                c = ((x / 16 + y / 16) & 1) ? Rgba(60, 160, 70) : Rgba(30, 60, 160), z = 0x380000;
            }
            color[size_t(y) * kEfbWidth + x] = c;
            depth[size_t(y) * kEfbWidth + x] = z;
        }
}

class PostFXGolden : public vykrender_test::GoldenGraphicsTest {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        DeferredMan::InitScreenGrabs();
        ASSERT_TRUE(LayerMemory::InitBuffer(kLayerBufferBytes));
        renderer.Init();
        renderer.SetParticleRenderCallback(PaintScene);
        ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
        cam.SetPerspectiveMatrixDegrees(60.0f, 0.1f, 100.0f, -1.0f);
        const Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        cam.SetViewMatrix(identity);
    }
    void TearDown() override {
        renderer.UnInit();
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
        LayerMemory::UninitBuffer();
        DeferredMan::UnInitScreenGrabs();
        GoldenGraphicsTest::TearDown();
    }
    template <class F> renderengine::Texture* Texture(uint32_t w, uint32_t h, F f) {
        renderengine::Texture* t = nullptr;
        zt::Resource r;
        EXPECT_TRUE(Vyk::RenderUtil::CreateTexture(&t, &r, w, h, renderengine::PIXELFORMAT_RGBA8, false));
        blocks.push_back(r);
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = f(x, y);
        const uint32_t bytes = platform::gx::TextureSize(uint32_t(t->m_format) & 0xFF, w, h);
        EXPECT_TRUE(platform::gx::EncodeTexture(uint32_t(t->m_format) & 0xFF, px, w, h, {t->GetPixelData(), bytes}));
        DCFlushRange(t->GetPixelData(), bytes);
        return t;
    }
    // One frame with packet `p` (null: none), returned as the dumped picture.
    corvalo::tools::tpl::Image Frame(const PostFXPacket* p, bool show = true) {
        GfxMan->SetClearColor(0, 0, 0, 1);
        GfxMan->BeginFrame(true);
        renderer.PurgePackets();
        if (p) {
            PostFXPacket* packet = renderer.CreatePostFXPacket();
            EXPECT_NE(packet, nullptr);
            if (packet) *packet = *p;
        }
        renderer.Render(true);
        if (!show) {
            GfxMan->EndFrame();
            return {};
        }
        return Shown("postfx_golden");
    }
    static PostFXPacket None() {
        PostFXPacket p;
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        return p;
    }

    DeferredMan renderer;
    std::vector<zt::Resource> blocks;
};

TEST_F(PostFXGolden, Bloom) {
    PostFXPacket p = None();
    p.m_bRenderBloom = true;
    p.m_bloomThreshold = 200;
    p.m_bloomAmount = 200;
    p.m_bloomTechnique = 0;
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_bloom", Frame(&p), 6);
}

TEST_F(PostFXGolden, DepthOfField) {
    // Red rises along the remap, so the farther the pixel the softer; the depth's high byte
    // picks the column at power 9.
    renderengine::Texture* remap = Texture(256, 4, [](uint32_t x, uint32_t) { return Rgba(x, 0, 0, 255); });
    PostFXPacket p = None();
    p.m_bRenderDOF = true;
    p.m_pDepthOfFieldDepthRemapTexture = remap;
    p.m_depthOfFieldDepthPower = 9.0f;
    p.m_depthOfFieldDepthShift = 0.0f;
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_dof", Frame(&p), 6);
}

TEST_F(PostFXGolden, Stylized) {
    renderengine::Texture* remap = Texture(8, 8, [](uint32_t, uint32_t) { return Rgba(255, 0, 0, 255); });
    PostFXPacket p = None();
    p.m_bRenderStylized = p.m_bRenderStylizedColorized = true;
    p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedColor = {1, 0, 0, 1};
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_stylized", Frame(&p), 6);
}

TEST_F(PostFXGolden, VignetteUnderWipeout) {
    // The mask's green grows from its far corner (the screen's middle) to its origin (the
    // screen's corners, once mirrored).
    renderengine::Texture* mask = Texture(64, 64, [](uint32_t x, uint32_t y) {
        const float u = 1.0f - float(x) / 63.0f, v = 1.0f - float(y) / 63.0f;
        const float d = std::sqrt(u * u + v * v);
        const float g = std::fmin(1.0f, std::fmax(0.0f, (d - 0.6f) / 0.8f));
        return Rgba(0, uint32_t(g * 255.0f), 0, 255);
    });
    uint32_t seed = 12345;
    renderengine::Texture* noise = Texture(64, 64, [&](uint32_t, uint32_t) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t n = 96 + ((seed >> 16) % 160);
        return Rgba(n, n, n, 255);
    });
    PostFXPacket p = None();
    p.m_bRenderVignette = true;
    p.m_pVignetteTexture = mask;
    p.m_vVignetteColor = {0, 0, 0, 0.9f};
    p.m_bRenderWipeout = true;
    p.m_wipeoutAmount = 128;
    p.m_pWipeoutNoiseTexture = noise;
    p.m_fWipeoutAnimDelta = 0.01f;
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_vignette_wipeout", Frame(&p), 6);
}

TEST_F(PostFXGolden, Photo) {
    renderengine::Texture* photo = Texture(320, 240, [](uint32_t, uint32_t) { return Rgba(0, 0, 0, 255); });
    // The frame: white with a clear window where the photo shows, a darker lower margin.
    renderengine::Texture* frame = Texture(64, 64, [](uint32_t x, uint32_t y) {
        const bool window = x >= 2 && x < 62 && y >= 2 && y < 55;
        return window ? Rgba(0, 0, 0, 0) : (y >= 55 ? Rgba(235, 230, 215) : Rgba(250, 250, 245));
    });
    PostFXPacket p = None();
    p.m_pPhotoTexture = photo;
    p.m_pPhotoBGTexture = frame;
    p.m_photoBBoxScale = 1.0f;
    p.m_photoBBoxScaleX = p.m_photoBBoxScaleY = 1.5f;
    p.m_photoNoiseClarify = 0.6f;
    p.m_photoNoiseScale = 3.0f;
    p.m_photoZoomLimit = 0.3f;
    p.m_photoAlpha = 1.0f;
    p.m_photoAngle = 15.0f;
    p.m_whiteBG = true;
    // The subject: a box left of the middle, five units ahead.
    const float bbMin[3] = {-1.6f, -0.9f, -5.5f}, bbMax[3] = {-0.6f, 0.3f, -4.5f};
    std::memcpy(p.m_vBBMin, bbMin, sizeof bbMin);
    std::memcpy(p.m_vBBMax, bbMax, sizeof bbMax);
    uint32_t seed = 99;
    p.m_pWipeoutNoiseTexture = Texture(32, 32, [&](uint32_t, uint32_t) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t n = 120 + ((seed >> 16) % 136);
        return Rgba(n, n, n, 255);
    });
    PostFXPacket take = p;
    take.m_bTakePhoto = true;
    Frame(&take, false);
    p.m_bRenderPhoto = true;
    const corvalo::tools::tpl::Image shown = Frame(&p);
    EXPECT_EQ(renderer.m_PostFXLayer.m_uiCaptures, 1u);
    EXPECT_LT(renderer.m_PostFXLayer.m_lastCrop.zoom, 1.0f);
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_photo", shown, 6);
}

}  // namespace
