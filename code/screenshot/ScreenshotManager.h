#pragma once
// Turns a request for a screenshot or a photo into textures compressed to CMPR (the console's
// 4-bit block format): the picture and, when asked, a thumbnail. The presentation drives it from
// its draw stages, a grab phase in one frame and a resize phase for the thumbnail in a later one;
// the job-done callback is told at the end of the last phase.
//
// What exists so far is what the screenshot back end needs: the requests, the phases over
// pictures and thumbnails the caller has already grabbed, the compression and the release.
// Copying the frame buffer and drawing the picture down to thumbnail size belong to the
// presentation's frame and are not made here yet.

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
};

class ScreenshotManager {
public:
    ScreenshotManager() = default;
    ~ScreenshotManager();  // releases the compressed textures
    ScreenshotManager(const ScreenshotManager&) = delete;
    ScreenshotManager& operator=(const ScreenshotManager&) = delete;

    // A request replaces one still pending (its flags and callback).
    void AskForScreenshot(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback);
    void AskForPhoto(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback);
    // Grab phases: the frame's picture (`grab` holds it) or the presentation's photo texture is
    // compressed; then the thumbnail is due, or the callback is told. Nothing unless requested.
    void UpdateScreenshot_GrabPhase(Render::ScreenGrab* grab);
    void UpdatePhoto_GrabPhase(renderengine::Texture* photo);
    // Resize phases: the thumbnail (`thumbnailGrab` holds it) is compressed and the callback
    // told. Nothing unless a thumbnail is due.
    void UpdateScreenshot_ResizePhase(Render::ScreenGrab* pictureGrab, Render::ScreenGrab* thumbnailGrab);
    void UpdatePhoto_ResizePhase(renderengine::Texture* photo, Render::ScreenGrab* thumbnailGrab);
    // Releases both compressed textures and forgets the four textures and the callback.
    void ClearCurrentScreenshot();
    // Encodes a GX-tiled RGBA8 source into `destination`, creating it (CMPR, the source's size,
    // one level) when it does not exist. False, encoding nothing, for a source that is not RGBA8
    // of a size in whole 8x8 tiles, for a destination of another size, or without memory.
    bool Compress(const renderengine::Texture* source, renderengine::Texture*& destination, zt::Resource& resource);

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
};

}  // namespace Vyk::Screenshot

template <> const char* dizov::SingletonHolder<Vyk::Screenshot::ScreenshotManager>::sName;
