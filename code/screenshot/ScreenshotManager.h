#pragma once
// Turns a request for a screenshot or a photo into textures compressed to CMPR (the console's
// 4-bit block format): the picture and, when asked, a thumbnail. The presentation drives it from
// its draw stages, a grab phase in one frame and a resize phase for the thumbnail in a later one;
// the job-done callback is told at the end of the last phase.
//
// The screenshot grab phase copies the frame buffer itself (640 x 480, halved into the grab);
// the resize phases draw the picture at thumbnail size in the frame buffer's top-left corner and
// grab that. Both wait for the processor before compressing.

#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "renderengine_base/Resources.h"
#include "ztcore/Resource.h"

namespace Vyk::Render {
class ScreenGrab;
}

namespace zt {
class IResourceAllocator;
}

namespace Vyk::Screenshot {

// A one-level CMPR texture of width x height in `memory`, named `name` there (textures the device
// reads by console address: a block outside console memory is given back). Null, with `resource`
// left empty, when it cannot be made.
renderengine::Texture* MakeCmprTexture(zt::IResourceAllocator* memory, uint32_t width, uint32_t height, const char* name,
                                       zt::Resource& resource);

class ScreenshotManager_JobDoneCallback {
public:
    virtual ~ScreenshotManager_JobDoneCallback() = default;
    virtual void OnComplete() = 0;
    // A later request took this one's place before it finished: OnComplete will not come.
    virtual void OnReplaced() {}
};

class ScreenshotManager {
public:
    ScreenshotManager() = default;
    ~ScreenshotManager();  // releases the compressed textures
    ScreenshotManager(const ScreenshotManager&) = delete;
    ScreenshotManager& operator=(const ScreenshotManager&) = delete;

    // A request replaces one still pending (its flags and callback); the callback it drops is
    // told so.
    void AskForScreenshot(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback);
    void AskForPhoto(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback);
    // Grab phases: the frame buffer copied into `grab`, or the presentation's photo texture, is
    // compressed; then the thumbnail is due, or the callback is told. Nothing unless requested.
    void UpdateScreenshot_GrabPhase(Render::ScreenGrab* grab);
    void UpdatePhoto_GrabPhase(renderengine::Texture* photo);
    // Resize phases: the picture (the grab's texture or the photo) drawn at the thumbnail grab's
    // size, wider in screen units on a widescreen display so that it covers as many pixels, is
    // grabbed and compressed and the callback told. Nothing unless a thumbnail is due.
    void UpdateScreenshot_ResizePhase(Render::ScreenGrab* pictureGrab, Render::ScreenGrab* thumbnailGrab);
    void UpdatePhoto_ResizePhase(renderengine::Texture* photo, Render::ScreenGrab* thumbnailGrab);
    // Releases both compressed textures and forgets the four textures and the callback.
    void ClearCurrentScreenshot();
    // Encodes a GX-tiled RGBA8 source into `destination`, creating it (CMPR, the source's size,
    // one level) when it does not exist, and again when it has another size than the source.
    // False, encoding nothing, for a source that is not RGBA8 of a size in whole 8x8 tiles, or
    // without memory.
    bool Compress(const renderengine::Texture* source, renderengine::Texture*& destination, zt::Resource& resource);

    static constexpr uint32_t kGrabWidth = 640, kGrabHeight = 480;  // the frame buffer, halved by the copy
    static constexpr float kWidescreenStretch = 1.334375f;          // 854 screen units over 640 pixels

    // The frame work of the phases: the copy of the frame buffer into a grab, and the drawing of a
    // picture at (0, 0) in screen units. Tests without a graphics processor put their own in
    // place; null restores the processor's.
    struct FrameOps {
        bool (*copy)(Render::ScreenGrab& grab, uint32_t width, uint32_t height, bool halve);
        void (*draw)(const renderengine::Texture& picture, float width, float height);
    };
    static void SetFrameOps(const FrameOps* ops);

    bool IsWaiting() const { return mbIsWaitingForScreenshot || mbIsWaitingForPhoto || mbIsWaitingForThumbnail; }

    bool mbIsWaitingForScreenshot = false;
    bool mbIsWaitingForPhoto = false;
    bool mbIsWaitingForThumbnail = false;
    bool mbNeedThumbnail = false;
    const renderengine::Texture* mRegularScreenshot = nullptr;
    renderengine::Texture* mCompressedScreenshot = nullptr;
    const renderengine::Texture* mRegularThumbnail = nullptr;
    renderengine::Texture* mCompressedThumbnail = nullptr;
    zt::Resource mResource;
    zt::Resource mResourceThumbnail;
    ScreenshotManager_JobDoneCallback* jobDoneCallback = nullptr;

private:
    void PictureGrabbed(const renderengine::Texture* picture);
    void ThumbnailGrabbed(const renderengine::Texture* thumbnail);
    void TellCallback();
    void Replace(bool wasPending, ScreenshotManager_JobDoneCallback* callback);
    const renderengine::Texture* DrawThumbnail(const renderengine::Texture* picture, Render::ScreenGrab* thumbnailGrab);
};

}  // namespace Vyk::Screenshot

template <> const char* dizov::SingletonHolder<Vyk::Screenshot::ScreenshotManager>::sName;
