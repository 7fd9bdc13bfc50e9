// The post-effect chain on the rasteriser: synthetic frames written straight into the frame
// buffer, the effects run through the post-effect layer or a sub-layer, and the pixels or grabs
// read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/render/deferred/PostFXLayers.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using vykrender_test::Pixels;

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using platform::gx::kEfbHeight;
using platform::gx::kEfbWidth;

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (r << 24) | (g << 16) | (b << 8) | a;
}
uint32_t R(uint32_t p) { return p >> 24; }
uint32_t G(uint32_t p) { return (p >> 16) & 255; }
uint32_t B(uint32_t p) { return (p >> 8) & 255; }

// One pass of the seven-tap blur over a uniform grey v: each stage's product truncated, as the
// processor's 8-bit multiply does.
int BlurPass(int v) {
    int sum = 0;
    for (int k : {24, 30, 42, 60, 42, 30, 24}) sum += v * k / 256;
    return sum;
}

PostFXPacket NoEffects() {
    PostFXPacket p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    return p;
}

class PostFX : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        DeferredMan::InitScreenGrabs();
        ASSERT_TRUE(DeferredMan::s_DepthScreenGrabFull.IsInitialized());
        ASSERT_TRUE(LayerMemory::InitBuffer(kLayerBufferBytes));
        layer.Init({&DeferredMan::s_ColorScreenGrabRestoreHalf, &DeferredMan::s_ColorScreenGrabHalf,
                    &DeferredMan::s_ColorScreenGrabQuarter, &DeferredMan::s_IntensityScreenGrabFull,
                    &DeferredMan::s_DepthScreenGrabFull});
        GXDrawDone();
    }
    void TearDown() override {
        layer.UnInit();
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
        LayerMemory::UninitBuffer();
        DeferredMan::UnInitScreenGrabs();
        GraphicsTest::TearDown();
    }
    platform::gx::IGpBackend* Backend() override { return &raster; }

    uint32_t& At(uint32_t x, uint32_t y) { return color[size_t(y) * kEfbWidth + x]; }
    void FillFrame(uint32_t rgba, uint32_t z = 0x800000) {
        GXDrawDone();
        std::fill(color.begin(), color.end(), rgba);
        std::fill(depth.begin(), depth.end(), z);
    }
    // One frame's post effects for `p`.
    void Run(PostFXPacket p) {
        LayerMemory::Reset();
        PostFXPacket* packets[] = {&p};
        layer.Render(packets, 1);
        GXDrawDone();
    }
    renderengine::Texture* Texture(uint32_t w, uint32_t h, uint32_t rgba, uint32_t format = renderengine::PIXELFORMAT_RGBA8) {
        renderengine::Texture* t = nullptr;
        zt::Resource r;
        EXPECT_TRUE(Vyk::RenderUtil::CreateTexture(&t, &r, w, h, format, false));
        blocks.push_back(r);
        Paint(t, [&](uint32_t, uint32_t) { return rgba; });
        return t;
    }
    template <class F> void Paint(renderengine::Texture* t, F f) {
        const uint32_t w = t->m_width, h = t->m_height, format = uint32_t(t->m_format) & 0xFF;
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = f(x, y);
        const uint32_t bytes = platform::gx::TextureSize(format, w, h);
        EXPECT_TRUE(platform::gx::EncodeTexture(format, px, w, h, {t->GetPixelData(), bytes}));
        DCFlushRange(t->GetPixelData(), bytes);
    }
    uint32_t Cull() {
        GXCullMode m;
        GXGetCullMode(&m);
        return m;
    }

    // The processor's own frame buffer, which the copies read.
    std::span<uint32_t> color = platform::gx::EfbColor();
    std::span<uint32_t> depth = platform::gx::EfbDepth();
    platform::gx::GpRasteriser raster;
    PostFXLayer layer;
    std::vector<zt::Resource> blocks;
};

class PostFXWide : public PostFX {
protected:
    bool Wide() const override { return true; }
};

// ---- The layer ----

TEST_F(PostFX, NoPacketLeavesGrabsSubLayersAndCullingAlone) {
    FillFrame(Rgba(255, 255, 255));
    uint8_t* intensity = static_cast<uint8_t*>(DeferredMan::s_IntensityScreenGrabFull.GetPixels());
    std::memset(intensity, 7, 64);
    layer.m_postFXBloomLayer.m_iPacketCursor = 1;
    GXSetCullMode(GX_CULL_BACK);
    layer.Render(nullptr, 0);
    GXDrawDone();
    EXPECT_EQ(intensity[0], 7) << "no grab refreshed";
    EXPECT_EQ(layer.m_postFXBloomLayer.m_iPacketCursor, 1u) << "sub-layers not emptied";
    EXPECT_EQ(Cull(), uint32_t(GX_CULL_BACK));
}

TEST_F(PostFX, EveryEffectOffStillRefreshesBothGrabsAndRestoresTheState) {
    FillFrame(Rgba(255, 255, 255), 0x123456);
    std::memset(DeferredMan::s_IntensityScreenGrabFull.GetPixels(), 0, 64);
    std::memset(DeferredMan::s_DepthScreenGrabFull.GetPixels(), 0, 64);
    GXSetCullMode(GX_CULL_BACK);
    Run(NoEffects());
    EXPECT_EQ(R(Pixels(DeferredMan::s_IntensityScreenGrabFull.GetTexture())[0]), 255u);
    EXPECT_NE(static_cast<uint8_t*>(DeferredMan::s_DepthScreenGrabFull.GetPixels())[0], 0) << "depth copied";
    EXPECT_EQ(Cull(), uint32_t(GX_CULL_FRONT));
    for (uint32_t x : {0u, 320u, 639u}) EXPECT_EQ(At(x, 200), Rgba(255, 255, 255)) << "nothing drawn";
}

TEST_F(PostFX, EachEffectNeedsItsFlagAndItsTexture) {
    renderengine::Texture* remap = Texture(4, 4, Rgba(255, 0, 0, 255));
    renderengine::Texture* mask = Texture(4, 4, Rgba(0, 255, 0, 255));
    struct Case {
        const char* name;
        void (*set)(PostFXPacket&, renderengine::Texture*, renderengine::Texture*);
        uint32_t stylized, dof, bloom, vignette, wipeout, photo;
    } cases[] = {
        {"stylised without remap", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderStylized = p.m_bRenderStylizedColorized = true; }, 0, 0, 0, 0, 0, 0},
        {"stylised", [](PostFXPacket& p, auto* r, auto*) { p.m_bRenderStylized = true, p.m_pStylizedColorizedDepthRemapTexture = r; }, 1, 0, 0, 0, 0, 0},
        {"dof without remap", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderDOF = true; }, 0, 0, 0, 0, 0, 0},
        {"dof", [](PostFXPacket& p, auto* r, auto*) { p.m_bRenderDOF = true, p.m_pDepthOfFieldDepthRemapTexture = r; }, 0, 1, 0, 0, 0, 0},
        {"bloom", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderBloom = true; }, 0, 0, 1, 0, 0, 0},
        {"bloom while taking a photo", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderBloom = p.m_bTakePhoto = true; }, 0, 0, 0, 0, 0, 0},
        {"vignette without mask", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderVignette = true; }, 0, 0, 0, 0, 0, 0},
        {"vignette", [](PostFXPacket& p, auto*, auto* m) { p.m_bRenderVignette = true, p.m_pVignetteTexture = m; }, 0, 0, 0, 1, 0, 0},
        {"wipeout amount 0 with photo", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderWipeout = p.m_bRenderPhoto = true; }, 0, 0, 0, 0, 0, 0},
        {"wipeout", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderWipeout = true, p.m_wipeoutAmount = 1; }, 0, 0, 0, 0, 1, 0},
        {"photo", [](PostFXPacket& p, auto*, auto*) { p.m_bRenderPhoto = true; }, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        PostFXPacket p = NoEffects();
        c.set(p, remap, mask);
        FillFrame(Rgba(10, 20, 30));
        Run(p);
        EXPECT_EQ(layer.m_postFXStylizedLayer.m_iPacketCursor, c.stylized) << c.name;
        EXPECT_EQ(layer.m_postFXDepthOfFieldLayer.m_iPacketCursor, c.dof) << c.name;
        EXPECT_EQ(layer.m_postFXBloomLayer.m_iPacketCursor, c.bloom) << c.name;
        EXPECT_EQ(layer.m_postFXVignetteLayer.m_iPacketCursor, c.vignette) << c.name;
        EXPECT_EQ(layer.m_postFXWipeoutLayer.m_iPacketCursor, c.wipeout) << c.name;
        EXPECT_EQ(layer.m_postFXPhotoLayer.m_iPacketCursor, c.photo) << c.name;
        EXPECT_EQ(Cull(), uint32_t(GX_CULL_FRONT)) << c.name;
        layer.m_bBloomDisabled = false;
    }
}

TEST_F(PostFX, WithTheBufferExhaustedEverySubEffectIsSkipped) {
    renderengine::Texture* tex = Texture(4, 4, Rgba(255, 255, 255, 255));
    PostFXPacket p = NoEffects();
    p.m_bRenderStylized = p.m_bRenderStylizedColorized = p.m_bRenderDOF = p.m_bRenderBloom = true;
    p.m_bRenderVignette = p.m_bRenderWipeout = p.m_bRenderPhoto = true;
    p.m_wipeoutAmount = 255;
    p.m_pStylizedColorizedDepthRemapTexture = p.m_pDepthOfFieldDepthRemapTexture = p.m_pVignetteTexture = tex;
    p.m_vVignetteColor = {0, 0, 0, 1};
    FillFrame(Rgba(40, 80, 120));
    LayerMemory::m_cursor = LayerMemory::m_size;
    PostFXPacket* packets[] = {&p};
    layer.Render(packets, 1);
    GXDrawDone();
    EXPECT_EQ(layer.m_postFXStylizedLayer.m_iPacketCursor + layer.m_postFXDepthOfFieldLayer.m_iPacketCursor +
                  layer.m_postFXBloomLayer.m_iPacketCursor + layer.m_postFXVignetteLayer.m_iPacketCursor +
                  layer.m_postFXWipeoutLayer.m_iPacketCursor + layer.m_postFXPhotoLayer.m_iPacketCursor,
              0u);
    EXPECT_EQ(At(5, 5), Rgba(40, 80, 120));
    EXPECT_EQ(At(600, 400), Rgba(40, 80, 120));
    EXPECT_EQ(Cull(), uint32_t(GX_CULL_FRONT));
}

TEST_F(PostFX, TakingAPhotoArmsTheNextPhotoFrameToCapture) {
    renderengine::Texture* photo = Texture(320, 240, Rgba(0, 0, 0, 255));
    PostFXPacket take = NoEffects();
    take.m_bTakePhoto = take.m_bRenderBloom = true;
    PostFXPacket show = NoEffects();
    show.m_bRenderPhoto = true;
    show.m_pPhotoTexture = photo;
    show.m_photoBBoxScale = show.m_photoBBoxScaleX = show.m_photoBBoxScaleY = 1.0f;
    show.m_photoZoomLimit = 1.0f;
    show.m_photoAlpha = 0.0f;

    FillFrame(Rgba(200, 100, 50));
    Run(show);
    EXPECT_EQ(layer.m_uiCaptures, 0u) << "not armed: only shows the photo";
    Run(take);
    EXPECT_TRUE(layer.m_bBloomDisabled);
    EXPECT_EQ(layer.m_postFXBloomLayer.m_iPacketCursor, 0u) << "no bloom in the photo frame";
    EXPECT_EQ(layer.m_uiCaptures, 0u);
    FillFrame(Rgba(200, 100, 50));
    Run(show);
    EXPECT_EQ(layer.m_uiCaptures, 1u);
    EXPECT_FALSE(layer.m_bBloomDisabled);
    // Zoom 1 and no noise texture: the photo is the frame at half size.
    const std::vector<uint32_t> px = Pixels(photo);
    const uint32_t mid = px[120 * 320 + 160];
    EXPECT_NEAR(int(R(mid)), 200, 8);
    EXPECT_NEAR(int(G(mid)), 100, 8);
    EXPECT_NEAR(int(B(mid)), 50, 8);
    Run(show);
    EXPECT_EQ(layer.m_uiCaptures, 1u);
}

TEST_F(PostFX, ACaptureSkipsPhotoTexturesTooSmallOrMissingAndWithoutTheDepthGrab) {
    renderengine::Texture* small = Texture(160, 120, Rgba(0, 0, 0, 255));
    renderengine::Texture* narrow = Texture(320, 240, Rgba(0, 0, 0, 255), renderengine::PIXELFORMAT_RGB565);
    for (renderengine::Texture* t : {small, narrow, static_cast<renderengine::Texture*>(nullptr)}) {
        PostFXPacket p = NoEffects();
        p.m_bRenderPhoto = true;
        p.m_pPhotoTexture = t;
        layer.m_bBloomDisabled = true;
        Run(p);
        EXPECT_FALSE(layer.m_bBloomDisabled);
        EXPECT_EQ(layer.m_uiCaptures, 0u);
    }
    DeferredMan::s_DepthScreenGrabFull.Release();
    PostFXPacket p = NoEffects();
    p.m_bRenderPhoto = true;
    p.m_pPhotoTexture = Texture(320, 240, Rgba(0, 0, 0, 255));
    layer.m_bBloomDisabled = true;
    Run(p);
    EXPECT_FALSE(layer.m_bBloomDisabled) << "skipped and disarmed";
    EXPECT_EQ(layer.m_uiCaptures, 0u);
}

TEST_F(PostFX, TheCropFollowsTheProjectedBox) {
    PostFXPacket p = NoEffects();
    p.m_photoBBoxScaleX = p.m_photoBBoxScaleY = 1.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float minX, minY, maxX, maxY, limit;
        PostFXLayer::PhotoCrop crop;
    } cases[] = {
        {-100, -100, 900, 700, 0.25f, {1, 0, 0}},             // larger than the screen
        {320, 240, 320, 240, 0.25f, {0.25f, 0.375f, 0.375f}},  // a point, centred
        {10, 10, 10, 10, 0.25f, {0.25f, 0, 0}},                // a point near the corner, clamped
        {630, 470, 630, 470, 0.5f, {0.5f, 0.5f, 0.5f}},        // clamped at the other side
        {0, 0, 320, 120, 0.1f, {0.5f, 0, 0}},                  // the wider of the two ratios
        {320, 240, 320, 240, 0.0f, {1.0f / 640.0f, 0.5f - 0.5f / 640.0f, 0.5f - 0.5f / 640.0f}},
        {320, 240, 320, 240, 3.0f, {1, 0, 0}},
        {nan, 0, 10, 10, 0.25f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        p.m_photoZoomLimit = c.limit;
        const PostFXLayer::PhotoCrop got = PostFXLayer::CropFor(c.minX, c.minY, c.maxX, c.maxY, p);
        EXPECT_FLOAT_EQ(got.zoom, c.crop.zoom) << c.minX << " " << c.limit;
        EXPECT_FLOAT_EQ(got.s0, c.crop.s0) << c.minX << " " << c.limit;
        EXPECT_FLOAT_EQ(got.t0, c.crop.t0) << c.minX << " " << c.limit;
    }
}

TEST_F(PostFX, ABoxBehindTheCameraGivesTheWholeFrame) {
    ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
    cam.SetPerspectiveMatrixDegrees(60.0f, 0.1f, 100.0f, -1.0f);
    const Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    cam.SetViewMatrix(identity);
    PostFXPacket p = NoEffects();
    p.m_photoBBoxScale = p.m_photoBBoxScaleX = p.m_photoBBoxScaleY = 1.0f;
    p.m_photoZoomLimit = 0.1f;
    // In front (down −z): a small box gives a crop smaller than the frame.
    const float front[2][3] = {{-0.1f, -0.1f, -5.1f}, {0.1f, 0.1f, -4.9f}};
    std::memcpy(p.m_vBBMin, front[0], 12);
    std::memcpy(p.m_vBBMax, front[1], 12);
    PostFXLayer::PhotoCrop crop = layer.ProjectSubject(p);
    EXPECT_LT(crop.zoom, 0.5f);
    EXPECT_GT(crop.s0, 0.0f);
    // One corner behind the camera.
    p.m_vBBMax[2] = 1.0f;
    crop = layer.ProjectSubject(p);
    EXPECT_EQ(crop.zoom, 1.0f);
    EXPECT_EQ(crop.s0, 0.0f);
    EXPECT_EQ(crop.t0, 0.0f);
}

TEST_F(PostFX, DepthPowersBecomeExponentsWithinTheMatrixRange) {
    EXPECT_EQ(IndirectScaleExponent(3), 3);
    EXPECT_EQ(IndirectScaleExponent(-17), -17);
    EXPECT_EQ(IndirectScaleExponent(-100), -17);
    EXPECT_EQ(IndirectScaleExponent(46), 46);
    EXPECT_EQ(IndirectScaleExponent(1000), 46);
    renderengine::Texture* remap = Texture(4, 4, Rgba(0, 0, 0, 255));
    PostFXPacket p = NoEffects();
    p.m_bRenderStylized = true;
    p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedDepthPower = 3.9f;
    Run(p);
    ASSERT_EQ(layer.m_postFXStylizedLayer.m_iPacketCursor, 1u);
    EXPECT_EQ(layer.m_postFXStylizedLayer.m_packets[0]->m_depthPower, 3);
    p.m_stylizedColorizedDepthPower = -1.5f;
    Run(p);
    EXPECT_EQ(int8_t(layer.m_postFXStylizedLayer.m_packets[0]->m_depthPower), -1);
}

// ---- Bloom ----

TEST_F(PostFX, TheThresholdComparesPackedBlueGreenRed) {
    struct Case {
        uint32_t frame;
        uint8_t threshold;
        bool kept;
    } cases[] = {
        {Rgba(255, 255, 255), 255, false}, {Rgba(1, 0, 0), 0, true},     {Rgba(0, 0, 0), 0, false},
        {Rgba(200, 10, 10), 100, false},   {Rgba(10, 10, 101), 100, true}, {Rgba(100, 100, 100), 100, false},
    };
    for (const Case& c : cases) {
        FillFrame(c.frame);
        PostFXPacket p = NoEffects();
        p.m_bRenderBloom = true;
        p.m_bloomThreshold = c.threshold;
        Run(p);
        // The half grab holds the thresholded corner after bloom.
        const uint32_t t = Pixels(DeferredMan::s_ColorScreenGrabHalf.GetTexture())[120 * 320 + 160];
        EXPECT_EQ(t >> 8, c.kept ? c.frame >> 8 : 0u) << std::hex << c.frame << " " << int(c.threshold);
        EXPECT_EQ(At(100, 100), c.frame) << "the corner is restored";
        EXPECT_EQ(At(500, 300), c.frame) << "amount 0 adds nothing";
    }
}

TEST_F(PostFX, TheCornerIsRestoredExactly) {
    GXDrawDone();
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) At(x, y) = Rgba(x & 255, y & 255, (x * 7 + y * 3) & 255);
    const std::vector<uint32_t> before(color.begin(), color.end());
    PostFXPacket p = NoEffects();
    p.m_bRenderBloom = true;
    p.m_bloomThreshold = 10;
    Run(p);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), color.begin()));
}

TEST_F(PostFX, TheTechniquesShapeTheBlurredImage) {
    for (uint8_t technique = 0; technique <= 4; ++technique) {
        FillFrame(Rgba(150, 150, 150));
        PostFXPacket p = NoEffects();
        p.m_bRenderBloom = true;
        p.m_bloomThreshold = 128;
        p.m_bloomAmount = 128;
        p.m_bloomTechnique = technique;
        Run(p);
        const int b = int(R(Pixels(DeferredMan::s_ColorScreenGrabQuarter.GetTexture())[60 * 160 + 80]));
        EXPECT_NEAR(b, BlurPass(BlurPass(150)), 1) << "each blur pass darkens slightly";
        const int shaped[4] = {b, b * b / 255, b - 128, 2 * (b - 128)};
        const int added = shaped[technique < 3 ? technique : 3] * 128 / 255;
        EXPECT_NEAR(int(R(At(500, 300))), 150 + added, 3) << int(technique);
    }
}

TEST_F(PostFXWide, TheWideQuadsCoverTheSamePixels) {
    // A bright frame with threshold 0 at full amount: the threshold and blur work in the corner
    // and the composite covers all 640 pixels of each line.
    FillFrame(Rgba(100, 100, 100));
    PostFXPacket p = NoEffects();
    p.m_bRenderBloom = true;
    p.m_bloomAmount = 255;
    Run(p);
    const std::vector<uint32_t> half = Pixels(DeferredMan::s_ColorScreenGrabHalf.GetTexture());
    EXPECT_EQ(half[239 * 320 + 319] >> 8, Rgba(100, 100, 100) >> 8) << "the 427-unit quad reaches pixel 319";
    const std::vector<uint32_t> quarter = Pixels(DeferredMan::s_ColorScreenGrabQuarter.GetTexture());
    EXPECT_NEAR(int(R(quarter[119 * 160 + 159])), BlurPass(BlurPass(100)), 1) << "the 213.5-unit quad reaches pixel 159";
    EXPECT_GT(R(At(639, 479)), 150u);
    EXPECT_GT(R(At(0, 0)), 150u);
}

// ---- Depth of field and stylised look ----

TEST_F(PostFX, TheRampRunsBlackToColourToWhite) {
    uint8_t t[4];
    PostFXStylizedLayer::RampTexel({1, 0, 0, 1}, 0, t);
    EXPECT_EQ(t[0] | t[1] | t[2], 0);
    PostFXStylizedLayer::RampTexel({1, 0, 0, 1}, 255, t);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 0);
    PostFXStylizedLayer::RampTexel({1, 0, 0, 1}, 256, t);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 0);
    PostFXStylizedLayer::RampTexel({1, 0, 0, 1}, 511, t);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[2], 255);
    for (uint32_t i : {255u, 256u}) {
        PostFXStylizedLayer::RampTexel({0.5f, 0.5f, 0.5f, 1}, i, t);
        EXPECT_EQ(t[0], 127) << i;
        EXPECT_EQ(t[3], 255) << i;
    }
    // Attribute data from a file: NaN and huge values give defined bytes.
    PostFXStylizedLayer::RampTexel({std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 1}, 200, t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[2], 0);
}

TEST_F(PostFX, TheRampIsRebuiltOnlyForANewColour) {
    PostFXStylizedLayer& s = layer.m_postFXStylizedLayer;
    ASSERT_NE(s.m_pColorizationRamp, nullptr);
    renderengine::Texture* remap = Texture(4, 4, Rgba(0, 0, 0, 255));
    PostFXPacket p = NoEffects();
    p.m_bRenderStylized = p.m_bRenderStylizedColorized = true;
    p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedColor = s.m_vColorizeTargetColor;
    const uint32_t builds = s.m_uiRampBuilds;
    Run(p);
    EXPECT_EQ(s.m_uiRampBuilds, builds);
    p.m_stylizedColorizedColor.w += 0.5f;
    Run(p);
    EXPECT_EQ(s.m_uiRampBuilds, builds + 1) << "every component counts";
    p.m_stylizedColorizedColor = {1, 0, 0, 1};
    Run(p);
    const std::vector<uint32_t> ramp = Pixels(s.m_pColorizationRamp);
    EXPECT_EQ(ramp[255], Rgba(255, 0, 0));
    EXPECT_EQ(ramp[3 * 512 + 511], Rgba(255, 255, 255));
}

TEST_F(PostFX, ARemapWithRedZeroLeavesTheFrameAlone) {
    renderengine::Texture* remap = Texture(8, 8, Rgba(0, 90, 90, 255));
    GXDrawDone();
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) At(x, y) = Rgba((x / 8) & 255, (y / 2) & 255, 77);
    std::fill(depth.begin(), depth.end(), 0x400000u);
    const std::vector<uint32_t> before(color.begin(), color.end());
    PostFXPacket p = NoEffects();
    p.m_bRenderDOF = p.m_bRenderStylized = p.m_bRenderStylizedColorized = true;
    p.m_pDepthOfFieldDepthRemapTexture = p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedColor = {1, 0, 0, 1};
    Run(p);
    ASSERT_EQ(layer.m_postFXDepthOfFieldLayer.m_iPacketCursor, 1u);
    size_t changed = 0;
    for (size_t i = 0; i < color.size(); ++i) changed += (color[i] >> 8) != (before[i] >> 8);
    EXPECT_EQ(changed, 0u);
}

TEST_F(PostFX, AFullRemapReplacesTheFrameAndFarPixelsKeepTheirColour) {
    // Red 255 and alpha 255 everywhere: depth of field shows the half-size copy, the stylised
    // look the ramp of the intensity, but not where the cleared far depth remains.
    renderengine::Texture* remap = Texture(8, 8, Rgba(255, 0, 0, 255));
    FillFrame(Rgba(0, 0, 255), 0x400000u);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 320; ++x) depth[size_t(y) * kEfbWidth + x] = 0xFFFFFFu;
    PostFXPacket p = NoEffects();
    p.m_bRenderStylized = p.m_bRenderStylizedColorized = true;
    p.m_pStylizedColorizedDepthRemapTexture = remap;
    p.m_stylizedColorizedColor = {0, 1, 0, 1};
    Run(p);
    EXPECT_EQ(At(100, 240), Rgba(0, 0, 255)) << "far depth untouched";
    const uint32_t near = At(500, 240);
    EXPECT_EQ(B(near), 0u) << "replaced by the ramp";
    // Blue 255 has the intensity 29; the intensity lookup's matrix doubles it into column 58.
    EXPECT_EQ(near, Rgba(0, 58, 0)) << "a dark blue intensity picks a dark green";
    // Depth of field with the same remap: the frame becomes its half-size copy, so a one-pixel
    // line spreads over its neighbour and fades.
    p.m_bRenderStylized = false;
    p.m_bRenderDOF = true;
    p.m_pDepthOfFieldDepthRemapTexture = remap;
    FillFrame(Rgba(0, 0, 255), 0x400000u);
    for (uint32_t x = 0; x < 640; ++x) At(x, 100) = Rgba(255, 255, 255);
    Run(p);
    EXPECT_LT(R(At(100, 100)), 200u);
    EXPECT_GT(R(At(100, 101)), 50u);
    EXPECT_EQ(At(100, 104), Rgba(0, 0, 255));
}

// ---- Vignette, wipeout and photo ----

TEST_F(PostFX, TheVignetteDarkensByTheMasksGreen) {
    for (bool wide : {false, true}) {
        GfxMan->mIsWidescreen = wide;
        // Green 255 on the mask's left half, 0 on its right: mirrored, the screen's left and
        // right quarters darken and the middle half stays.
        renderengine::Texture* mask = Texture(8, 8, 0);
        Paint(mask, [](uint32_t x, uint32_t) { return x < 4 ? Rgba(0, 255, 0, 0) : Rgba(255, 0, 255, 255); });
        FillFrame(Rgba(200, 200, 200));
        PostFXPacket p = NoEffects();
        p.m_bRenderVignette = true;
        p.m_pVignetteTexture = mask;
        p.m_vVignetteColor = {0, 0, 0, 0.5f};
        Run(p);
        EXPECT_NEAR(int(R(At(20, 240))), 200 - 200 * 127 / 255, 2) << wide;
        EXPECT_NEAR(int(R(At(619, 240))), 200 - 200 * 127 / 255, 2) << wide;
        EXPECT_EQ(At(320, 240), Rgba(200, 200, 200)) << wide;
    }
}

TEST_F(PostFX, TheWipeoutScrollsOnlyInDrawnFrames) {
    renderengine::Texture* noise = Texture(8, 8, Rgba(255, 255, 255, 255));
    PostFXPacket p = NoEffects();
    p.m_bRenderWipeout = true;
    p.m_wipeoutAmount = 128;
    p.m_pWipeoutNoiseTexture = noise;
    p.m_fWipeoutAnimDelta = 0.01f;
    Run(p);
    EXPECT_FLOAT_EQ(layer.m_postFXWipeoutLayer.m_mtxNoise[3][0], 0.2f);
    Run(NoEffects());
    p.m_wipeoutAmount = 0;
    Run(p);
    p.m_wipeoutAmount = 128;
    Run(p);
    EXPECT_FLOAT_EQ(layer.m_postFXWipeoutLayer.m_mtxNoise[3][0], 0.4f);
    EXPECT_FLOAT_EQ(layer.m_postFXWipeoutLayer.m_mtxNoise[3][1], 0.4f);
    EXPECT_FLOAT_EQ(layer.m_postFXWipeoutLayer.m_mtxNoise[0][0], 9.0f);
}

TEST_F(PostFX, WipeoutAmount255ReplacesTheFrameByTheGreyNoisyCopy) {
    renderengine::Texture* noise = Texture(8, 8, Rgba(128, 128, 128, 255));
    FillFrame(Rgba(255, 255, 255));
    PostFXPacket p = NoEffects();
    p.m_bRenderWipeout = true;
    p.m_wipeoutAmount = 255;
    p.m_pWipeoutNoiseTexture = noise;
    Run(p);
    const uint32_t px = At(300, 300);
    EXPECT_NEAR(int(R(px)), 128, 2);
    EXPECT_EQ(R(px), G(px));
    EXPECT_EQ(R(px), B(px));
}

TEST_F(PostFX, ThePhotoTurnsWithItsAngleAndTheFlashWhitens) {
    renderengine::Texture* photo = Texture(320, 240, Rgba(255, 0, 0, 255));
    struct Case {
        float angle;
        bool leftRed, belowRed;
    } cases[] = {{0.0f, true, false}, {90.0f, false, true}};
    for (const Case& c : cases) {
        FillFrame(Rgba(0, 0, 0));
        PostFXPacket p = NoEffects();
        p.m_bRenderPhoto = true;
        p.m_pPhotoTexture = photo;
        p.m_photoAlpha = 1.0f;
        p.m_photoAngle = c.angle;
        Run(p);
        EXPECT_EQ(At(320 - 150, 240) == Rgba(255, 0, 0), c.leftRed) << c.angle;
        EXPECT_EQ(At(320, 240 + 150) == Rgba(255, 0, 0), c.belowRed) << c.angle;
        EXPECT_EQ(At(5, 5), Rgba(0, 0, 0)) << "no white background, no flash";
    }
    FillFrame(Rgba(0, 0, 0));
    PostFXPacket p = NoEffects();
    p.m_bRenderPhoto = p.m_whiteBG = true;
    Run(p);
    EXPECT_EQ(At(5, 5) >> 8, 0xFFFFFFu) << "the white background; null photo and frame draw nothing";
    FillFrame(Rgba(0, 0, 0));
    p.m_whiteBG = false;
    p.m_flashAlpha = 1.0f;
    Run(p);
    EXPECT_EQ(At(630, 470) >> 8, 0xFFFFFFu);
}

// The frame drawn through its own palette, loaded into TLUT 0 for each frame: each palette's
// border colour shows, and a clear entry lets the photo through the window.
TEST_F(PostFX, APalettedFrameIsDrawnThroughItsOwnPalette) {
    renderengine::Texture* photo = Texture(320, 240, Rgba(255, 0, 0, 255));
    renderengine::Texture* frame = nullptr;
    zt::Resource block;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&frame, &block, 64, 64, renderengine::PIXELFORMAT_C8, false));
    blocks.push_back(block);
    vykrender_test::PaintIndices(frame, [](uint32_t x, uint32_t y) {
        return uint8_t(x >= 8 && x < 56 && y >= 8 && y < 56 ? 0 : 1);
    });
    const struct {
        uint32_t format;
        uint16_t window, border;
        uint32_t windowShown, borderShown;
    } cases[] = {
        {renderengine::PIXELFORMAT_RGB5A3, 0x0000, 0x83E0, Rgba(255, 0, 0), Rgba(0, 255, 0)},  // clear; opaque green
        {renderengine::PIXELFORMAT_RGB565, 0x0000, 0x001F, Rgba(0, 0, 0), Rgba(0, 0, 255)},   // black; blue
        {renderengine::PIXELFORMAT_IA8, 0x0000, 0xFF40, Rgba(255, 0, 0), Rgba(64, 64, 64)},    // clear; grey
    };
    for (const auto& c : cases) {
        renderengine::Palette* palette = Make<renderengine::Palette>({c.format, 16});
        ASSERT_NE(palette, nullptr);
        for (uint32_t i = 0; i < 16; ++i) palette->Entries()[i] = i == 0 ? c.window : i == 1 ? c.border : 0;
        DCFlushRange(palette->Entries(), 32);
        FillFrame(Rgba(0, 0, 0));
        PostFXPacket p = NoEffects();
        p.m_bRenderPhoto = true;
        p.m_pPhotoTexture = photo;
        p.m_pPhotoBGTexture = frame;
        p.m_pPhotoBGPalette = palette;
        p.m_photoAlpha = 1.0f;
        Run(p);
        // The frame covers 350 x 350 round the middle: x 145 to 495, 5.5 pixels a texel.
        EXPECT_EQ(At(160, 240), c.borderShown) << "format 0x" << std::hex << c.format;
        EXPECT_EQ(At(320, 240), c.windowShown) << "format 0x" << std::hex << c.format;
        EXPECT_EQ(At(100, 240), Rgba(0, 0, 0)) << "outside the frame";
    }
}

}  // namespace
