#include "vykrender/GraphicsMan.h"

#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "vykrender/FontManager.h"
#include "vykrender/SimpleDraw.h"

namespace Vyk::Render {

WiiGraphicsMan* GfxMan = nullptr;

namespace {

constexpr uint32_t kFifoSize = 0x80000;
constexpr uint32_t kScreenshotBufferSize = 0x2000;
constexpr uint32_t kCullBack = 2;  // the processor's back-face culling

Qe::Allocator::ICoreAllocator* RenderAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Render);
}

}  // namespace

// ---- GraphicsMan ----

template <class Console>
GraphicsMan<Console>::GraphicsMan() {
    mClearColorParams.m_color[0] = mClearColorParams.m_color[1] = mClearColorParams.m_color[2] = 0;
    mClearColorParams.m_color[3] = 255;
    mClearDepthStencilParams.m_depth = 1.0f;
}

template <class Console>
bool GraphicsMan<Console>::Init() {
    Console* self = static_cast<Console*>(this);
    if (mInitialized) Purge();  // a second Init starts afresh rather than leak a started device
    const bool ok = self->ConsoleInit();
    ViewMan::Init();
    DeviceMan::Init();
    fontMan = dizov::SingletonHolder<cFontManager>::Get();
    if (!fontMan) fontMan = dizov::SingletonHolder<cFontManager>::Create(dizov::kMemCategory_System);
    simpleDraw = SimpleDraw::Get();
    mInitialized = true;
    return ok;
}

template <class Console>
void GraphicsMan<Console>::Purge() {
    mInitialized = false;
    SimpleDraw::Destroy();
    simpleDraw = nullptr;
    static_cast<Console*>(this)->ConsolePurge();
}

template <class Console>
void GraphicsMan<Console>::SetCurrentCameraIndex(int32_t index) {
    if (uint32_t(index) >= CAMERAIDX_NUMCAMERAS) return;
    ViewMan::SetCurrentCameraIndex(eCAMERAIDX(index));
    const ViewCamera& cam = mCameras[index];
    if (cam.mType != CAMERA_TYPE_ORTHO) {
        GXSetProjection(cam.mP, GX_PERSPECTIVE);
        ViewCamera::SetViewMatrixToDevice(cam.mV);
    } else if (index == CAMERAIDX_SHADOWMAP) {
        GXSetProjection(cam.mP, GX_ORTHOGRAPHIC);
        ViewCamera::SetViewMatrixToDevice(cam.mV);
    } else {
        // Every other orthographic slot is the screen: x 0..W left to right, y 0..480 top to
        // bottom, z 0..1 near to far, whatever the slot's own matrices say.
        const float w = mIsWidescreen ? 854.0f : 640.0f;
        const float projection[7] = {1.0f, 2.0f / w, -1.0f, -2.0f / 480.0f, 1.0f, -1.0f, -1.0f};
        GXSetProjectionv(projection);
        const float fixed[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
        GXLoadPosMtxImm(fixed, GX_PNMTX0);
        GXLoadNrmMtxImm(fixed, GX_PNMTX0);
    }
}

template <class Console>
uint32_t GraphicsMan<Console>::GetClearColor() const {
    const uint8_t* c = mClearColorParams.m_color;
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}

template class GraphicsMan<WiiGraphicsMan>;

// ---- WiiGraphicsMan ----

WiiGraphicsMan::WiiGraphicsMan(const tGraphicsManParameters& params)
    : mScreenshotsEnabled(params.enableScreenshots), mParams(params) {
    GfxMan = this;
    renderengine::Device::Initialize();
}

void WiiGraphicsMan::GetRenderMode(GXRenderModeObj* out) {
    const bool dtv = VIGetDTVStatus() != 0;
    const bool progressive = (SCGetProgressiveMode() & 0xFF) == 1;
    const bool wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    const bool prog = dtv && progressive;
    uint16_t xfbHeight = 480, yOrigin = 0, xOrigin = wide ? 17 : 25, width = wide ? 686 : 670;
    switch (VIGetTvFormat()) {
    case VI_NTSC: *out = prog ? GXNtsc480Prog : GXNtsc480IntDf; break;
    case VI_MPAL: *out = prog ? GXMpal480Prog : GXMpal480IntDf; break;
    case VI_PAL:
    case VI_EURGB60:
        if (SCGetEuRgb60Mode() == 1) {
            *out = prog ? GXEurgb60Hz480Prog : GXEurgb60Hz480IntDf;
            OSReport(wide ? "16:9)\n" : "4:3)\n");
        } else {
            *out = GXPal528IntDf;
            xfbHeight = 548, yOrigin = 13, xOrigin = wide ? 19 : 27, width = wide ? 682 : 666;
        }
        break;
    default: OSPanic(__FILE__, __LINE__, "invalid TV format!\n");
    }
    out->fbWidth = 640;
    out->efbHeight = 480;
    out->xfbHeight = xfbHeight;
    out->viYOrigin = yOrigin;
    out->viHeight = xfbHeight;
    out->viXOrigin = xOrigin;
    out->viWidth = width;
}

bool WiiGraphicsMan::ConsoleInit() {
    mIsWidescreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    mIsProgressive = SCGetProgressiveMode() == 1;
    mTVFormat = VIGetTvFormat();
    GXSetMisc(GX_MT_XF_FLUSH, 8);
    GetRenderMode(&m_renderMode);

    mDeviceParameters.m_renderMode = &m_renderMode;
    mDeviceParameters.m_UseCaptions = 0;
    mDeviceParameters.m_backBufferHeight = mDeviceParameters.m_frontBufferHeight = m_renderMode.xfbHeight;
    mDeviceParameters.m_fifoSize = kFifoSize;
    if (!renderengine::Device::Start(mDeviceParameters)) {
        OSReport("GraphicsMan: the render device did not start\n");
        return false;
    }
    renderengine::StateHelper::Initialize();

    mClearColorParams.SetColor(0, 0, 0, 0);
    mClearDepthStencilParams.m_depth = 1.0f;
    mScissorRectParams.SetRectangle(0, 0, 640, 480);
    mScissorRectParams.xOffset = mScissorRectParams.yOffset = 0;
    renderengine::Device::SetScissorRect(mScissorRectParams, 1);
    mViewportParams.SetRectangle(0, 0, 640, 480);
    mViewportParams.nearZ = 0.0f;
    mViewportParams.farZ = 1.0f;
    renderengine::Device::SetViewport(mViewportParams, 1);

    renderengine::RasterizerState::Parameters cull;
    cull.m_cullMode = kCullBack;
    mRasterizerStateResource = renderengine::AllocateRenderResource(renderengine::RasterizerState::GetResourceDescriptor(cull));
    mRasterizerState = renderengine::RasterizerState::Initialize(mRasterizerStateResource, cull);
    if (!mRasterizerState) {
        OSReport("GraphicsMan: no memory for the rasterizer state\n");
        return false;
    }
    GXSetCullMode(GXCullMode(uint32_t(mRasterizerState->m_cullMode)));

    if (!m_pScreenshotWorkingBuffer)
        m_pScreenshotWorkingBuffer =
            static_cast<uint8_t*>(RenderAllocator()->Alloc(kScreenshotBufferSize, "ScreenshotWorkingBuffer", 1, 32, 0));
    if (!m_pScreenshotWorkingBuffer) {
        OSReport("GraphicsMan: no memory for the screenshot buffer\n");
        return false;
    }

    mClearColorParams.SetColor(0, 0, 0, 0);
    BeginFrame(true);
    EndFrame();
    return true;
}

void WiiGraphicsMan::ConsolePurge() {
    if (renderengine::Device::GetState() == renderengine::Device::STATE_START) {
        renderengine::Device::TokenWaitDone(uint16_t(renderengine::Device::TokenGetCurrent() & 0xFFFF));
        renderengine::Device::Stop();
    }
    renderengine::Device::Release();
    renderengine::FreeRenderResource(mRasterizerStateResource);
    mRasterizerStateResource = zt::Resource();
    mRasterizerState = nullptr;
    if (m_pScreenshotWorkingBuffer) RenderAllocator()->Free(m_pScreenshotWorkingBuffer, kScreenshotBufferSize);
    m_pScreenshotWorkingBuffer = nullptr;
}

void WiiGraphicsMan::BeginFrame(bool clear) {
    GXSetCurrentGXThread();
    if (clear) Clear(true);
}

void WiiGraphicsMan::EndFrame() {
    if (renderengine::Device::GetState() != renderengine::Device::STATE_START) return;
    renderengine::Device::ShowPixelBuffer(renderengine::Device::GetDefaultBackBuffer());
    ++mFramesShown;
}

void WiiGraphicsMan::Clear(bool) { renderengine::Device::Clear(mClearColorParams, mClearDepthStencilParams, 1); }

bool GraphicsManCreate(const tGraphicsManParameters& params) {
    if (GfxMan) return true;
    void* p = ::operator new[](sizeof(WiiGraphicsMan), dizov::kMemCategory_Render, "WiiGraphicsMan", 1,
                               alignof(WiiGraphicsMan), 0);
    if (!p) {
        GfxMan = nullptr;
        return false;
    }
    new (p) WiiGraphicsMan(params);  // stores itself in GfxMan
    return true;
}

}  // namespace Vyk::Render
