#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code/screenshot/ScreenshotManager.h"
#include "code/screenshot/tests/PictureFixture.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "tests/support/Psnr.h"
#include "tools/tpl/TplWriter.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "wiidxt/wiidxt.h"

namespace {

using Vyk::Screenshot::ScreenshotManager;
using Vyk::Screenshot::ScreenshotManager_JobDoneCallback;

struct Counter : ScreenshotManager_JobDoneCallback {
    int calls = 0, replaced = 0;
    void OnComplete() override { ++calls; }
    void OnReplaced() override { ++replaced; }
};

std::vector<uint8_t> Encoded(const renderengine::Texture* source) {
    const uint32_t w = source->m_width, h = source->m_height;
    std::vector<uint8_t> out(w * h / 2);
    qe::dxt::wiidxt(out.data(), source->GetPixelData(), int32_t(w * 4), int32_t(w * h / 16), 4096, 20);
    return out;
}

bool Holds(const renderengine::Texture* t, const std::vector<uint8_t>& bytes) {
    return t && std::memcmp(t->GetPixelData(), bytes.data(), bytes.size()) == 0;
}

// A grab that already holds a test picture (it owns nothing).
struct Grab : Vyk::Render::ScreenGrab {
    Grab(uint32_t w, uint32_t h, uint32_t seed) : picture(w, h, seed) {
        m_pTexture = picture.texture;
        m_uiScreenGrabWidth = w;
        m_uiScreenGrabHeight = h;
    }
    shottest::Picture picture;
};

// Phases over pictures already in their grabs.
class HeldPictures : public ::testing::Test {
protected:
    void SetUp() override { ScreenshotManager::SetFrameOps(&shottest::kHeldPictures); }
    void TearDown() override { ScreenshotManager::SetFrameOps(nullptr); }
};

TEST_F(HeldPictures, APhotoWithoutAThumbnailIsDoneInItsGrabPhaseWithOneInTheResizePhase) {
    shottest::Picture photo(320, 240, 1);
    Grab thumbnail(96, 72, 2);
    ASSERT_NE(photo.texture, nullptr);
    ScreenshotManager manager;
    Counter done;
    manager.UpdatePhoto_GrabPhase(photo.texture);
    EXPECT_EQ(manager.mCompressedScreenshot, nullptr) << "nothing asked";

    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(photo.texture);
    EXPECT_EQ(done.calls, 1);
    ASSERT_NE(manager.mCompressedScreenshot, nullptr);
    EXPECT_EQ(uint32_t(manager.mCompressedScreenshot->m_format), renderengine::PIXELFORMAT_CMPR);
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(photo.texture)));
    EXPECT_EQ(manager.jobDoneCallback, nullptr) << "forgotten once told";

    manager.AskForPhoto(true, &done);
    manager.UpdatePhoto_GrabPhase(photo.texture);
    EXPECT_EQ(done.calls, 1) << "the thumbnail is still due";
    EXPECT_TRUE(manager.mbIsWaitingForThumbnail);
    manager.UpdatePhoto_ResizePhase(photo.texture, &thumbnail);
    EXPECT_EQ(done.calls, 2);
    ASSERT_NE(manager.mCompressedThumbnail, nullptr);
    EXPECT_EQ(manager.mCompressedThumbnail->m_width, 96);
    EXPECT_TRUE(Holds(manager.mCompressedThumbnail, Encoded(thumbnail.picture.texture)));
    manager.UpdatePhoto_ResizePhase(photo.texture, &thumbnail);
    EXPECT_EQ(done.calls, 2) << "phases do nothing unless due";
    EXPECT_EQ(done.replaced, 0);
}

TEST_F(HeldPictures, ARequestAfterClearOrOfAnotherSizeMakesNewTexturesAndABadSourceCompressesNothing) {
    shottest::Picture photo(320, 240, 3), small(160, 120, 4), odd(20, 20, 3);
    ScreenshotManager manager;
    Counter done;
    manager.AskForScreenshot(false, &done);
    manager.UpdatePhoto_GrabPhase(photo.texture);
    EXPECT_EQ(done.calls, 0) << "a screenshot is not a photo";
    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(photo.texture);
    ASSERT_NE(manager.mCompressedScreenshot, nullptr);
    manager.ClearCurrentScreenshot();
    EXPECT_EQ(manager.mCompressedScreenshot, nullptr);
    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(photo.texture);
    ASSERT_NE(manager.mCompressedScreenshot, nullptr);
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(photo.texture)));

    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(small.texture);
    ASSERT_NE(manager.mCompressedScreenshot, nullptr);
    EXPECT_EQ(manager.mCompressedScreenshot->m_width, 160) << "the kept 320 x 240 texture cannot hold it";
    EXPECT_EQ(manager.mCompressedScreenshot->m_height, 120);
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(small.texture)));

    renderengine::Texture* kept = manager.mCompressedScreenshot;
    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(odd.texture);  // 20 is not in whole tiles
    EXPECT_EQ(manager.mCompressedScreenshot, kept);
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(small.texture))) << "the kept picture is untouched";
    EXPECT_FALSE(manager.Compress(nullptr, manager.mCompressedScreenshot, manager.mResource));
}

TEST_F(HeldPictures, ASecondRequestTellsTheFirstItWasReplaced) {
    Grab picture(320, 240, 5), thumbnail(96, 72, 6);
    ScreenshotManager manager;
    Counter first, second;
    manager.AskForScreenshot(true, &first);
    manager.AskForScreenshot(true, &first);
    EXPECT_EQ(first.replaced, 0) << "asking again is not a replacement";
    manager.AskForPhoto(false, &second);
    EXPECT_EQ(first.replaced, 1);
    manager.UpdatePhoto_GrabPhase(picture.picture.texture);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    // Half-way: the thumbnail is due when the next request comes.
    manager.AskForScreenshot(true, &first);
    manager.UpdateScreenshot_GrabPhase(&picture);
    manager.AskForScreenshot(false, &second);
    EXPECT_EQ(first.replaced, 2);
    EXPECT_FALSE(manager.mbIsWaitingForThumbnail);
    manager.UpdateScreenshot_ResizePhase(&picture, &thumbnail);
    EXPECT_EQ(first.calls, 0);
    manager.UpdateScreenshot_GrabPhase(&picture);
    EXPECT_EQ(second.calls, 2);
    manager.AskForPhoto(false, &first);
    EXPECT_EQ(second.replaced, 0) << "a finished job is not replaced";
}

// The frame buffer through the rasteriser: the grab phase copies it, the resize phase draws the
// picture at thumbnail size and grabs that.
struct FrameCase {
    bool wide;
    bool thumbnail;
};

class FrameGrabs : public vykrender_test::GraphicsTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    platform::gx::IGpBackend* Backend() override { return &raster; }
    bool Wide() const override { return GetParam().wide; }
    // The left half red, the right half blue, in screen units of this display.
    void PaintHalves(float alpha) {
        const Vyk::Render::Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const float half = (Wide() ? 854.0f : 640.0f) / 2.0f;
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, half, 480, {1, 0, 0, alpha}, identity, identity);
        Vyk::RenderUtil::RenderScreenSpaceQuad(half, 0, half, 480, {0, 0, 1, alpha}, identity, identity);
        GXDrawDone();
    }
    static uint32_t Rgb(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
        return pixels[size_t(y) * width + x] >> 8;
    }
    platform::gx::GpRasteriser raster;  // the processor's own frame buffer, which copies read
};

TEST_P(FrameGrabs, TheGrabPhaseCopiesTheFrameAndTheResizePhaseTheThumbnailAcrossItsWholeWidth) {
    const FrameCase c = GetParam();
    Vyk::Render::ScreenGrab half, small;
    ASSERT_TRUE(half.Init(320, 240, renderengine::PIXELFORMAT_RGBA8, nullptr, false));
    ASSERT_TRUE(small.Init(96, 72, renderengine::PIXELFORMAT_RGBA8, nullptr, false));
    ScreenshotManager manager;
    Counter done;
    PaintHalves(1.0f);
    manager.AskForScreenshot(c.thumbnail, &done);
    manager.UpdateScreenshot_ResizePhase(&half, &small);
    EXPECT_EQ(manager.mCompressedThumbnail, nullptr) << "no thumbnail before its picture";
    manager.UpdateScreenshot_GrabPhase(&half);
    ASSERT_NE(manager.mCompressedScreenshot, nullptr);
    EXPECT_EQ(manager.mCompressedScreenshot->m_width, 320);
    const std::vector<uint32_t> picture = vykrender_test::Pixels(half.GetTexture());
    EXPECT_EQ(Rgb(picture, 320, 4, 120), 0xFF0000u) << "the frame's left half, halved";
    EXPECT_EQ(Rgb(picture, 320, 315, 120), 0x0000FFu) << "its right half";
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(half.GetTexture())));
    EXPECT_EQ(done.calls, c.thumbnail ? 0 : 1) << "without a thumbnail the grab phase ends the job";
    if (!c.thumbnail) return;

    // The next frame's picture differs: the thumbnail still shows the grabbed one.
    PaintHalves(0.0f);
    Vyk::Render::GfxMan->SetClearColor(0, 1, 0, 1);
    Vyk::Render::GfxMan->BeginFrame(true);
    manager.UpdateScreenshot_ResizePhase(&half, &small);
    EXPECT_EQ(done.calls, 1);
    ASSERT_NE(manager.mCompressedThumbnail, nullptr);
    EXPECT_EQ(manager.mCompressedThumbnail->m_width, 96);
    const std::vector<uint32_t> thumb = vykrender_test::Pixels(small.GetTexture());
    EXPECT_EQ(Rgb(thumb, 96, 2, 36), 0xFF0000u);
    EXPECT_EQ(Rgb(thumb, 96, 93, 36), 0x0000FFu) << "the picture reaches the thumbnail's last columns";
    EXPECT_EQ(Rgb(thumb, 96, 40, 70), 0xFF0000u);
    EXPECT_TRUE(Holds(manager.mCompressedThumbnail, Encoded(small.GetTexture())));
}

// PSNR of a CMPR texture against the RGBA8 texture it was encoded from, in dB.
double Psnr(const renderengine::Texture* compressed, const renderengine::Texture* source) {
    const uint32_t w = source->m_width, h = source->m_height;
    std::vector<uint32_t> a(size_t(w) * h);
    EXPECT_TRUE(platform::gx::DecodeTexture(GX_TF_CMPR, {compressed->GetPixelData(), platform::gx::TextureSize(GX_TF_CMPR, w, h)},
                                            w, h, {}, 0, a));
    return corvalo::test::Psnr(a, vykrender_test::Pixels(source));
}

TEST_P(FrameGrabs, APictureOfTheGameKeepsItsGrabAboveThirtyDecibelsAfterCompression) {
    corvalo::tools::tpl::Image image;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng(CORVALO_WORLD_PNG, image, error)) << error;
    const uint32_t w = image.width / 8 * 8, h = image.height / 8 * 8;
    renderengine::Texture* world = nullptr;
    zt::Resource block;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&world, &block, w, h, renderengine::PIXELFORMAT_RGBA8, false));
    std::vector<uint32_t> rgba(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) rgba[size_t(y) * w + x] = image.rgba[size_t(y) * image.width + x] | 0xFFu;
    const uint32_t bytes = platform::gx::TextureSize(GX_TF_RGBA8, w, h);
    ASSERT_TRUE(platform::gx::EncodeTexture(GX_TF_RGBA8, rgba, w, h, {world->GetPixelData(), bytes}));
    DCFlushRange(world->GetPixelData(), bytes);
    const Vyk::Render::Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    Vyk::RenderUtil::RenderScreenSpaceQuad(0, 0, Wide() ? 854.0f : 640.0f, 480, *world, GX_CLAMP, {1, 1, 1, 1}, identity, identity);
    GXDrawDone();

    Vyk::Render::ScreenGrab half, small;
    ASSERT_TRUE(half.Init(320, 240, renderengine::PIXELFORMAT_RGBA8, nullptr, false));
    ASSERT_TRUE(small.Init(96, 72, renderengine::PIXELFORMAT_RGBA8, nullptr, false));
    ScreenshotManager manager;
    Counter done;
    manager.AskForScreenshot(true, &done);
    manager.UpdateScreenshot_GrabPhase(&half);
    manager.UpdateScreenshot_ResizePhase(&half, &small);
    ASSERT_EQ(done.calls, 1);
    EXPECT_GT(Psnr(manager.mCompressedScreenshot, half.GetTexture()), 30.0);
    EXPECT_GT(Psnr(manager.mCompressedThumbnail, small.GetTexture()), 30.0);
    renderengine::FreeRenderResource(block);
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameGrabs,
                         ::testing::Values(FrameCase{false, false}, FrameCase{false, true}, FrameCase{true, false},
                                           FrameCase{true, true}));

}  // namespace
