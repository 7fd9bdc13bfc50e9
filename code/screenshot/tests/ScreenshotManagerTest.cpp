#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code/screenshot/ScreenshotManager.h"
#include "code/screenshot/tests/PictureFixture.h"
#include "vykrender/ScreenGrab.h"
#include "wiidxt/wiidxt.h"

namespace {

using Vyk::Screenshot::ScreenshotManager;
using Vyk::Screenshot::ScreenshotManager_JobDoneCallback;

struct Counter : ScreenshotManager_JobDoneCallback {
    int calls = 0;
    void OnComplete() override { ++calls; }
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

struct Grab : Vyk::Render::ScreenGrab {
    explicit Grab(uint32_t seed) : picture(96, 72, seed) {
        m_pTexture = picture.texture;
        m_bIsInitialized = false;  // the texture is the picture's: nothing to release
    }
    shottest::Picture picture;
};

TEST(ScreenshotManager, APhotoWithoutAThumbnailIsDoneInItsGrabPhaseWithOneInTheResizePhase) {
    shottest::Picture photo(320, 240, 1);
    Grab thumbnail(2);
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
}

TEST(ScreenshotManager, ARequestAfterClearMakesNewTexturesAndABadSourceCompressesNothing) {
    shottest::Picture photo(320, 240, 3), odd(20, 20, 3);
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

    renderengine::Texture* kept = manager.mCompressedScreenshot;
    manager.AskForPhoto(false, &done);
    manager.UpdatePhoto_GrabPhase(odd.texture);  // 20 is not in whole tiles, and not the kept size
    EXPECT_EQ(manager.mCompressedScreenshot, kept);
    EXPECT_TRUE(Holds(manager.mCompressedScreenshot, Encoded(photo.texture))) << "the kept picture is untouched";
    EXPECT_FALSE(manager.Compress(nullptr, manager.mCompressedScreenshot, manager.mResource));
}

}  // namespace
