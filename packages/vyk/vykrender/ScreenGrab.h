#pragma once
// A copy of the embedded frame buffer (colour, alpha or depth, full or half size) into a texture
// that later passes sample. A grab owns its texture's block or shares another grab's; Update
// makes the copy. Owners count their sharers, so that a block is never given back while a
// sharer still points at it.

#include <cstdint>

#include "renderengine_base/RenderTypes.h"
#include "renderengine_base/Resources.h"
#include "ztcore/Resource.h"

namespace Vyk::Render {

class ScreenGrab {
public:
    static constexpr uint32_t kFormatRGB565 = renderengine::PIXELFORMAT_RGB565;

    ScreenGrab() = default;
    virtual ~ScreenGrab();
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // No effect when initialised. Shares `shared`'s block when given (refused, staying
    // uninitialised, when that grab is not initialised or its image is smaller than this one's);
    // otherwise makes a one-level texture in the MEM1 post-effect container or the render
    // category. False when the grab is not initialised afterwards.
    bool Init(uint32_t width, uint32_t height, uint32_t format, ScreenGrab* shared, bool allocateInMem1Container);
    // Copies the frame's top-left rectangle into the texture: 0 means the Init size (then the
    // back buffer's); PIXELFORMAT_NA the texture's own format. False, with a report, when the
    // copy does not fit; nothing happens when not initialised.
    bool Update(uint32_t width, uint32_t height, bool halve, bool clear, uint32_t format);
    // Releasing an owner while sharers live is a fault: it is reported and the sharers are
    // released first, so none keeps a block that is gone.
    void Release();

    bool IsInitialized() const { return m_bIsInitialized; }
    renderengine::Texture* GetTexture() const { return m_pTexture; }
    void* GetPixels() const { return m_pTexture ? m_pTexture->GetPixelData() : nullptr; }
    uint32_t GetWidth() const { return m_uiScreenGrabWidth; }
    uint32_t GetHeight() const { return m_uiScreenGrabHeight; }
    uint32_t GetSharerCount() const { return mSharers; }
    static uint32_t GetFaultReports() { return sFaults; }

    renderengine::Texture* m_pTexture = nullptr;
    zt::Resource m_resource;
    uint32_t m_uiScreenGrabWidth = 0;
    uint32_t m_uiScreenGrabHeight = 0;
    bool m_bAllocateInMem1Container = false;
    bool m_bIsReusingResource = false;
    bool m_bIsInitialized = false;

private:
    static constexpr uint32_t kMaxSharers = 4;
    ScreenGrab* mOwner = nullptr;
    ScreenGrab* mSharerList[kMaxSharers] = {};
    uint32_t mSharers = 0;
    static inline uint32_t sFaults = 0;
};

}  // namespace Vyk::Render
