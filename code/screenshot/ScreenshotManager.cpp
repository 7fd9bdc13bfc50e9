#include "code/screenshot/ScreenshotManager.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/ResourceAllocator.h"
#include "vykrender/ScreenGrab.h"
#include "wiidxt/wiidxt.h"

template <> const char* dizov::SingletonHolder<Vyk::Screenshot::ScreenshotManager>::sName = "Vyk::Screenshot::TheScreenshotManager";

namespace Vyk::Screenshot {

namespace {

using renderengine::Texture;

constexpr uint32_t kEncoderFlags = 4096;  // DXT1 in CMPR tiles from GX RGBA8 tiles
constexpr int32_t kEncoderQuality = 20;

zt::IResourceAllocator* RenderMemory() { return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Render); }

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

ScreenshotManager::~ScreenshotManager() {
    if (mCompressedScreenshot || mCompressedThumbnail) ClearCurrentScreenshot();
}

void ScreenshotManager::AskForScreenshot(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback) {
    mbIsWaitingForScreenshot = true;
    mbIsWaitingForPhoto = false;
    mbIsWaitingForThumbnail = false;
    mbNeedThumbnail = needThumbnail;
    jobDoneCallback = callback;
}

void ScreenshotManager::AskForPhoto(bool needThumbnail, ScreenshotManager_JobDoneCallback* callback) {
    mbIsWaitingForPhoto = true;
    mbIsWaitingForScreenshot = false;
    mbIsWaitingForThumbnail = false;
    mbNeedThumbnail = needThumbnail;
    jobDoneCallback = callback;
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

void ScreenshotManager::UpdateScreenshot_GrabPhase(Render::ScreenGrab* grab) {
    if (!mbIsWaitingForScreenshot) return;
    mbIsWaitingForScreenshot = false;
    PictureGrabbed(grab ? grab->GetTexture() : nullptr);
}

void ScreenshotManager::UpdatePhoto_GrabPhase(Texture* photo) {
    if (!mbIsWaitingForPhoto) return;
    mbIsWaitingForPhoto = false;
    PictureGrabbed(photo);
}

void ScreenshotManager::UpdateScreenshot_ResizePhase(Render::ScreenGrab*, Render::ScreenGrab* thumbnailGrab) {
    if (!mbIsWaitingForThumbnail) return;
    mbIsWaitingForThumbnail = false;
    ThumbnailGrabbed(thumbnailGrab ? thumbnailGrab->GetTexture() : nullptr);
}

void ScreenshotManager::UpdatePhoto_ResizePhase(Texture*, Render::ScreenGrab* thumbnailGrab) {
    if (!mbIsWaitingForThumbnail) return;
    mbIsWaitingForThumbnail = false;
    ThumbnailGrabbed(thumbnailGrab ? thumbnailGrab->GetTexture() : nullptr);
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
    if (destination && (destination->m_width != width || destination->m_height != height)) return false;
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
