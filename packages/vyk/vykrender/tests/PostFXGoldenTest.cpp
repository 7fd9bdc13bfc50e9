// Pictures of the post-effect chain over the fixture level (the level builder's yard: a bright
// sky, a far wall with a white sign, a light-mapped ground nearing the camera, near boxes, a
// fence, glass panes and a jumbo screen), drawn from the game camera through the renderer's
// frame, EndFrame and the frame dump.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LevelScene.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (r << 24) | (g << 16) | (b << 8) | a;
}

class PostFXGolden : public vykrender_test::LevelGoldenTest {
protected:
    template <class F> renderengine::Texture* Texture(uint32_t w, uint32_t h, F f) { return scene.Made(w, h, f); }
    // One frame with packet `p` (null: none), returned as the dumped picture.
    corvalo::tools::tpl::Image Frame(const PostFXPacket* p, bool show = true) {
        EXPECT_EQ(BeginLevelFrame().size(), 12u) << "all but the box behind the camera";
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

};

// Looked at: the bright sky washes out to white, the white sign and the screen's white bar glow
// into their surroundings, and the ground's light mortar lines are haloed.
TEST_F(PostFXGolden, Bloom) {
    PostFXPacket p = None();
    p.m_bRenderBloom = true;
    p.m_bloomThreshold = 200;
    p.m_bloomAmount = 200;
    p.m_bloomTechnique = 0;
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_bloom", Frame(&p), 6);
}

TEST_F(PostFXGolden, DepthOfField) {
    // The depth's high byte picks the remap's column at power 9. Red, the share of the blurred
    // copy, stays 0 up to column 240 and rises to full by 248: the near boxes (about 236, twelve
    // units away) stay sharp, the large box (242) softens a little, the far wall (248) and the
    // sky are blurred.
    renderengine::Texture* remap = Texture(256, 4, [](uint32_t x, uint32_t) {
        return Rgba(x < 240 ? 0 : std::min(255u, (x - 240) * 32), 0, 0, 255);
    });
    PostFXPacket p = None();
    p.m_bRenderDOF = true;
    p.m_pDepthOfFieldDepthRemapTexture = remap;
    p.m_depthOfFieldDepthPower = 9.0f;
    p.m_depthOfFieldDepthShift = 0.0f;
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_dof", Frame(&p), 6);
}

// Looked at: the level mapped through black, red and white by intensity (the colour bars become
// a white-to-black run of reds); the sky, at far depth, keeps its colour.
TEST_F(PostFXGolden, Stylized) {
    renderengine::Texture* remap = Texture(8, 8, [](uint32_t, uint32_t) { return Rgba(255, 0, 0, 255); });
    PostFXPacket p = None();
    p.m_bRenderStylized = p.m_bRenderStylizedColorized = true;
    p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedColor = {1, 0, 0, 1};
    corvalo::test::ExpectGolden(CORVALO_POSTFX_GOLDEN_DIR, "postfx_stylized", Frame(&p), 6);
}

// Looked at: the corners darkened under grey noise at amount 128 over the whole level.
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

// Looked at: the crop round the specular box (the reflecting box beside it, the wall's edge and
// the ground behind), rotated 15 degrees in its paletted frame (white border, cream lower
// margin) on white.
TEST_F(PostFXGolden, Photo) {
    renderengine::Texture* photo = Texture(320, 240, [](uint32_t, uint32_t) { return Rgba(0, 0, 0, 255); });
    // The frame: colour indices into a three-entry palette (0 clear, where the photo shows; 1 a
    // white border; 2 a cream lower margin).
    renderengine::Texture* frame = nullptr;
    zt::Resource block;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&frame, &block, 64, 64, renderengine::PIXELFORMAT_C8, false));
    scene.Own(block);
    vykrender_test::PaintIndices(frame, [](uint32_t x, uint32_t y) {
        const bool window = x >= 2 && x < 62 && y >= 2 && y < 55;
        return uint8_t(window ? 0 : y >= 55 ? 2 : 1);
    });
    renderengine::Palette* palette = Make<renderengine::Palette>({renderengine::PIXELFORMAT_RGB5A3, 16});
    ASSERT_NE(palette, nullptr);
    const uint16_t entries[3] = {0x0000, 0xFFFE, 0xF79A};  // clear; opaque (250, 250, 245); (235, 230, 215)
    for (uint32_t i = 0; i < 16; ++i) palette->Entries()[i] = i < 3 ? entries[i] : 0;
    DCFlushRange(palette->Entries(), 32);
    PostFXPacket p = None();
    p.m_pPhotoTexture = photo;
    p.m_pPhotoBGTexture = frame;
    p.m_pPhotoBGPalette = palette;
    p.m_photoBBoxScale = 1.0f;
    p.m_photoBBoxScaleX = p.m_photoBBoxScaleY = 1.5f;
    p.m_photoNoiseClarify = 0.6f;
    p.m_photoNoiseScale = 3.0f;
    p.m_photoZoomLimit = 0.3f;
    p.m_photoAlpha = 1.0f;
    p.m_photoAngle = 15.0f;
    p.m_whiteBG = true;
    // The subject: the specular box's stored bounds.
    const didarez::tInstance& subject = scene.instances->m_Instances.get()[1];
    ASSERT_STREQ(subject.m_Name.Get(), "specbox");
    const didarez::tAABB& b = subject.m_BBox;
    const float bbMin[3] = {b.m_Min.x, b.m_Min.y, b.m_Min.z}, bbMax[3] = {b.m_Max.x, b.m_Max.y, b.m_Max.z};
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
