#include "code/screenshot/ScreenshotManager.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/ResourceAllocator.h"
#include "platform/gx/GX.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/ScreenUtil.h"
#include "wiidxt/wiidxt.h"

template <> const char* dizov::SingletonHolder<Vyk::Screenshot::ScreenshotManager>::sName = "Vyk::Screenshot::TheScreenshotManager";

namespace Vyk::Screenshot {

namespace {

using renderengine::Texture;

constexpr uint32_t kEncoderFlags = 4096;  // DXT1 in CMPR tiles from GX RGBA8 tiles
constexpr int32_t kEncoderQuality = 20;

zt::IResourceAllocator* RenderMemory() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Render); }

bool CopyFrame(Render::ScreenGrab& grab, uint32_t width, uint32_t height, bool halve) {
    if (!grab.Update(width, height, halve, false, renderengine::PIXELFORMAT_NA)) return false;
    GXDrawDone();  // the copy has landed before the pixels are read
    return true;
}

void DrawPicture(const Texture& picture, float width, float height) {
    const Render::Matrix44 identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const RenderUtil::tColour white = {1, 1, 1, 1};
    // Replaced, not blended: the grabbed picture's alpha is whatever the frame buffer held.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    RenderUtil::RenderScreenSpaceQuad(0.0f, 0.0f, width, height, picture, GX_CLAMP, white, identity, identity);
}

constexpr ScreenshotManager::FrameOps kProcessorOps = {CopyFrame, DrawPicture};
const ScreenshotManager::FrameOps* sOps = &kProcessorOps;

void FreeTexture(Texture*& texture, zt::Resource& resource) {
    if (texture) texture->Release();
    if (resource) RenderMemory()->DoFree(resource);
    texture = nullptr;
    resource = zt::Resource();
}

}  // namespace

Texture* MakeCmprTexture(zt::IResourceAllocator* memory, uint32_t width, uint32_t height, const char* name,
                         zt::Resource& resource) {
    Texture::Parameters p;
    p.type = Texture::TYPE_2D;
    p.format = renderengine::PIXELFORMAT_CMPR;
    p.flags = Texture::FLAG_INVALIDATE;
    p.width = width;
    p.height = height;
    p.mipLevels = 1;
    const zt::ResourceDescriptor descriptor = Texture::GetResourceDescriptor(p);
    resource = memory->DoAllocate(descriptor, name);
    // The device reaches textures by console address.
    Texture* texture = resource && zt::core::IsInConsoleMemory(resource.m_baseResources[0], descriptor.GetSize())
                           ? Texture::Initialize(resource, p)
                           : nullptr;
    if (!texture) {
        if (resource) memory->DoFree(resource);
        resource = zt::Resource();
    }
    return texture;
}

void ScreenshotManager::SetFrameOps(const FrameOps* ops) { sOps = ops ? ops : &kProcessorOps; }

ScreenshotManager::~ScreenshotManager() {
    if (mCompressedScreenshot || mCompressedThumbnail) ClearCurrentScreenshot();
}

void ScreenshotManager::Replace(bool wasPending, ScreenshotManager_JobDoneCallback* callback) {
    ScreenshotManager_JobDoneCallback* dropped = wasPending && jobDoneCallback != callback ? jobDoneCallback : nullptr;
    jobDoneCallback = callback;
    // Told after the new request is in place, so that it may ask again (and replace this one).
    if (dropped) dropped->OnReplaced();
}

void ScreenshotManager::AskForScreenshot(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback) {
    const bool pending = IsWaiting();
    mbIsWaitingForScreenshot = true;
    mbIsWaitingForPhoto = false;
    mbIsWaitingForThumbnail = false;
    mbNeedThumbnail = needThumbnail;
    Replace(pending, callback);
}

void ScreenshotManager::AskForPhoto(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback) {
    const bool pending = IsWaiting();
    mbIsWaitingForPhoto = true;
    mbIsWaitingForScreenshot = false;
    mbIsWaitingForThumbnail = false;
    mbNeedThumbnail = needThumbnail;
    Replace(pending, callback);
}

void ScreenshotManager::TellCallback() {
    ScreenshotManager_JobDoneCallback* callback = jobDoneCallback;
    jobDoneCallback = nullptr;  // forgotten first: the callback may ask for the next job
    if (callback) callback->OnComplete();
}

void ScreenshotManager::PictureGrabbed(const Texture* picture) {
    mRegularScreenshot = picture;
    if (!Compress(picture, mCompressedScreenshot, mResource)) OSReport("ScreenshotManager: the picture was not compressed\n");
    if (mbNeedThumbnail) {
        mbNeedThumbnail = false;
        mbIsWaitingForThumbnail = true;
        return;
    }
    TellCallback();
}

void ScreenshotManager::ThumbnailGrabbed(const Texture* thumbnail) {
    mRegularThumbnail = thumbnail;
    if (!Compress(thumbnail, mCompressedThumbnail, mResourceThumbnail)) OSReport("ScreenshotManager: the thumbnail was not compressed\n");
    TellCallback();
}

const Texture* ScreenshotManager::DrawThumbnail(const Texture* picture, Render::ScreenGrab* thumbnailGrab) {
    if (!picture || !thumbnailGrab) return nullptr;
    const uint32_t width = thumbnailGrab->GetWidth(), height = thumbnailGrab->GetHeight();
    const float stretch = Render::GfxMan && Render::GfxMan->IsWideScreen() ? kWidescreenStretch : 1.0f;
    sOps->draw(*picture, float(width) * stretch, float(height));
    return sOps->copy(*thumbnailGrab, width, height, false) ? thumbnailGrab->GetTexture() : nullptr;
}

void ScreenshotManager::UpdateScreenshot_GrabPhase(Render::ScreenGrab* grab) {
    if (!mbIsWaitingForScreenshot) return;
    mbIsWaitingForScreenshot = false;
    // A copy that fails leaves no picture: the job ends without one.
    PictureGrabbed(grab && sOps->copy(*grab, kGrabWidth, kGrabHeight, true) ? grab->GetTexture() : nullptr);
}

void ScreenshotManager::UpdatePhoto_GrabPhase(Texture* photo) {
    if (!mbIsWaitingForPhoto) return;
    mbIsWaitingForPhoto = false;
    PictureGrabbed(photo);
}

void ScreenshotManager::UpdateScreenshot_ResizePhase(Render::ScreenGrab* pictureGrab, Render::ScreenGrab* thumbnailGrab) {
    if (!mbIsWaitingForThumbnail) return;
    mbIsWaitingForThumbnail = false;
    ThumbnailGrabbed(DrawThumbnail(pictureGrab ? pictureGrab->GetTexture() : nullptr, thumbnailGrab));
}

void ScreenshotManager::UpdatePhoto_ResizePhase(Texture* photo, Render::ScreenGrab* thumbnailGrab) {
    if (!mbIsWaitingForThumbnail) return;
    mbIsWaitingForThumbnail = false;
    ThumbnailGrabbed(DrawThumbnail(photo, thumbnailGrab));
}

void ScreenshotManager::ClearCurrentScreenshot() {
    FreeTexture(mCompressedScreenshot, mResource);
    FreeTexture(mCompressedThumbnail, mResourceThumbnail);
    mRegularScreenshot = nullptr;
    mRegularThumbnail = nullptr;
    jobDoneCallback = nullptr;
}

bool ScreenshotManager::Compress(const Texture* source, Texture*& destination, zt::Resource& resource) {
    if (!source || uint32_t(source->m_format) != renderengine::PIXELFORMAT_RGBA8) return false;
    const uint32_t width = source->m_width, height = source->m_height;
    if (width == 0 || height == 0 || width % 8 || height % 8) return false;
    // A picture of another size needs a texture of its size: the kept one goes.
    if (destination && (destination->m_width != width || destination->m_height != height)) FreeTexture(destination, resource);
    if (!destination) {
        destination = MakeCmprTexture(RenderMemory(), width, height, "CompressedScreenshot", resource);
        if (!destination) return false;
    }
    Texture::Locked locked;
    if (!destination->Lock(renderengine::LOCK_CPU_WRITE, 0, 0, &locked)) return false;
    const int32_t error = qe::dxt::wiidxt(locked.pixelData, source->GetPixelData(), int32_t(width * 4), int32_t(width * height / 16),
                                          kEncoderFlags, kEncoderQuality);
    destination->Unlock(locked);
    return error >= 0;
}

}  // namespace Vyk::Screenshot
