#include "renderengine_base/Device.h"

#include <algorithm>
#include <cstring>

#include "platform/os/OSCache.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"

namespace renderengine {

// ---- Static members ----

Device::State Device::m_state = STATE_COLD;
const GXRenderModeObj* Device::m_renderMode = nullptr;
uint32_t Device::m_backBufferFormat = 0;
uint32_t Device::m_backBufferZCompressionFormat = 0;
uint32_t Device::m_latency = 3;
uint32_t Device::m_minRetraceCount = 1;
uint32_t Device::m_retraceCount = 1;
uint32_t Device::m_DlFifoSize = 0x40000;
uint8_t Device::m_UseCaptions = 0;
uint32_t Device::m_CaptionEfbOffset = 0;
uint8_t Device::m_DlCopyClear = 1;
zt::Resource Device::m_FIFOAndXFBResource;
uint8_t* Device::m_FIFOAndXFB = nullptr;
uint8_t* Device::m_DlDefaultFifo = nullptr;
GXFifoObj* Device::m_DlDefaultFifoObj = nullptr;
void* Device::m_DlXFB1 = nullptr;
void* Device::m_DlXFB2 = nullptr;
void* Device::m_DlXFBCopy = nullptr;
void* Device::m_DlXFBDisp = nullptr;
uint8_t Device::m_DlFSAA = 0;
uint8_t Device::m_DlFSAATop = 1;
uint8_t Device::m_DlFirstFrame = 1;
PixelBuffer* Device::m_defaultBackBuffer = nullptr;
PixelBuffer* Device::m_defaultDepthBuffer = nullptr;
RenderTargetState* Device::m_defaultRenderTargetState = nullptr;
zt::Resource Device::m_defaultBackBufferResource;
zt::Resource Device::m_defaultDepthBufferResource;
zt::Resource Device::m_defaultRenderTargetStateResource;
Device::GCFrame Device::m_FrameQueue[kMaxLatency];
uint32_t Device::m_DlFrameNew = 0;
uint32_t Device::m_DlFrameCurrent = 0;
uint16_t Device::m_FrameSwap[kMaxLatency];
uint32_t Device::m_DlFrameTokenNew = 0;
uint32_t Device::m_DlFrameTokenCurrent = 0;
uint8_t Device::m_DlBreakPointEnabled = 0;
uint8_t Device::m_DlFrameReadyOnToken = 0;
uint8_t Device::m_DlFrameWait = 0;
uint8_t Device::m_DlFrameGo = 0;
OSThreadQueue Device::m_DlWaitingDoneRender;
uint16_t Device::m_DlTokenCurrent = 1;
uint16_t Device::m_DlTokenLastSeen = 0;
const Texture* Device::m_textures[kNumTextureSlots];
const SamplerState* Device::m_samplerStates[kNumTextureSlots];
GXTexObj Device::m_texObjs[kNumTextureSlots];
uint32_t Device::m_textureSamplerDirtyBits = 0;
const Palette* Device::m_palettes[kNumTextureSlots];
GXTlutObj Device::m_tlutObjs[kNumTextureSlots];
uint32_t Device::m_paletteDirtyBits = 0;
const VertexBuffer* Device::m_vertexBuffers[kNumVertexStreams];
const IndexBuffer* Device::m_indexBuffers = nullptr;
const VertexProgramState* Device::m_vertexProgramState = nullptr;
const ProgramBuffer* Device::m_pixelProgramBuffer = nullptr;
bool Device::sGxInitialised = false;

namespace {
bool sBreakSwap = false;  // DlBreakNext's halves in two-pass mode; interrupts

uint32_t XfbBytes(const GXRenderModeObj* m) { return ((uint32_t(m->fbWidth) + 15) & ~15u) * m->xfbHeight * 2; }
}  // namespace

uint32_t Device::XfbSize() { return XfbBytes(m_renderMode); }

// ---- Life cycle ----

bool Device::Initialize() {
    m_state = STATE_INITIALIZE;
    return true;
}

void Device::Release() { m_state = STATE_COLD; }

void Device::Parameters::Initialize(uint32_t displayType) {
    switch (displayType) {
    case DISPLAY_NTSC: m_renderMode = &GXNtsc480IntDf; break;
    case DISPLAY_MPAL: m_renderMode = &GXMpal480IntDf; break;
    case DISPLAY_PAL: m_renderMode = &GXPal528IntDf; break;
    case DISPLAY_EURGB60: m_renderMode = &GXEurgb60Hz480IntDf; break;
    case DISPLAY_AUTO: m_renderMode = GetVideoMode(); break;
    default: break;
    }
    if (m_renderMode) {
        m_backBufferWidth = m_frontBufferWidth = m_renderMode->fbWidth;
        m_backBufferHeight = m_frontBufferHeight = m_renderMode->xfbHeight;
    }
    m_backBufferFormat = PIXELFORMAT_RGB8_Z24;
    m_frontBufferFormat = PIXELFORMAT_YCbCr422;
    m_depthStencilFormat = PIXELFORMAT_RGB8_Z24;
    m_latency = 3;
    m_vsyncs = 1;
    m_fifoSize = 0x40000;
    m_compressionType = 0;
}

bool Device::Parameters::Validate() const {
    if (m_backBufferFormat > PIXELFORMAT_RGB565_Z16) return false;
    if (m_depthStencilFormat != m_backBufferFormat) return false;
    if (m_frontBufferFormat != PIXELFORMAT_YCbCr422) return false;
    if (!m_renderMode) return false;
    if (m_backBufferWidth != m_renderMode->fbWidth || m_frontBufferWidth != m_renderMode->fbWidth) return false;
    if (m_backBufferHeight != m_renderMode->xfbHeight || m_frontBufferHeight != m_renderMode->xfbHeight) return false;
    if (m_fifoSize == 0 || m_fifoSize % 32 || m_fifoSize < 64 * 1024 || m_fifoSize > 24 * 1024 * 1024) return false;
    // The ring has three slots; with one the ring reads full while nothing is in flight and
    // the submitter would never be woken.
    if (m_latency != 2 && m_latency != 3) return false;
    return m_compressionType <= COMPRESSIONTYPE_FAR;
}

const GXRenderModeObj* Device::GetVideoMode() {
    switch (VIGetTvFormat()) {
    case VI_NTSC: return &GXNtsc480IntDf;
    case VI_PAL: return &GXPal528IntDf;
    case VI_MPAL: return &GXMpal480IntDf;
    case VI_EURGB60: return &GXEurgb60Hz480IntDf;
    default: return nullptr;
    }
}

bool Device::Start(const Parameters& p) {
    if (!p.Validate()) return false;
    const uint32_t xfbSize = XfbBytes(p.m_renderMode);
    zt::Resource block = AllocateRenderResource(zt::ResourceDescriptor(p.m_fifoSize + 2 * xfbSize, 32));
    if (!block.m_baseResources[0]) return false;

    m_renderMode = p.m_renderMode;
    m_backBufferFormat = p.m_backBufferFormat;
    m_backBufferZCompressionFormat = p.m_compressionType;
    m_latency = p.m_latency;
    m_minRetraceCount = p.m_vsyncs;
    m_DlFifoSize = p.m_fifoSize;
    m_UseCaptions = p.m_UseCaptions;

    m_FIFOAndXFBResource = block;
    m_FIFOAndXFB = m_DlDefaultFifo = static_cast<uint8_t*>(block.m_baseResources[0]);
    DCInvalidateRange(m_DlDefaultFifo, m_DlFifoSize);
    m_DlXFB1 = m_DlXFBDisp = m_FIFOAndXFB + m_DlFifoSize;
    m_DlXFB2 = m_DlXFBCopy = static_cast<uint8_t*>(m_DlXFB1) + xfbSize;
    m_CaptionEfbOffset = 0;
    if (m_UseCaptions) {
        for (void* xfb : {m_DlXFB1, m_DlXFB2}) {
            uint8_t* b = static_cast<uint8_t*>(xfb);
            for (uint32_t i = 0; i < (xfbSize + 1) / 2; ++i) b[2 * i] = 0x10, b[2 * i + 1] = 0x80;
        }
        const int32_t half = (int32_t(m_renderMode->xfbHeight) - int32_t(m_renderMode->efbHeight)) / 2;
        if (half > 0) m_CaptionEfbOffset = uint32_t(half) * 640 * 2;
    }

    if (!sGxInitialised) {
        m_DlDefaultFifoObj = GXInit(m_DlDefaultFifo, m_DlFifoSize);
        sGxInitialised = true;
    } else {
        GXFifoObj temporary;
        GXInitFifoBase(&temporary, m_DlDefaultFifo, m_DlFifoSize);
        GXSetCPUFifo(&temporary);
        GXSetGPFifo(&temporary);
        GXInitFifoBase(m_DlDefaultFifoObj, m_DlDefaultFifo, m_DlFifoSize);
        GXSetCPUFifo(m_DlDefaultFifoObj);
        GXSetGPFifo(m_DlDefaultFifoObj);
    }
    // The token register must hold the last token seen, so that queries compare against it.
    while (GXReadDrawSync() != m_DlTokenLastSeen) {
        GXSetDrawSync(m_DlTokenLastSeen);
        GXDrawDone();
    }

    DlRenderModeInit(m_renderMode, m_backBufferFormat, m_backBufferZCompressionFormat);
    VIWaitForRetrace();
    if (m_renderMode->viTVmode & 1) VIWaitForRetrace();
    GXSetDispCopyGamma(GX_GM_1_0);

    bool enabled = OSDisableInterrupts();
    m_retraceCount = m_minRetraceCount;
    m_DlFrameNew = m_DlFrameCurrent = m_DlFrameTokenNew = m_DlFrameTokenCurrent = 0;
    m_DlBreakPointEnabled = m_DlFrameReadyOnToken = m_DlFrameWait = m_DlFrameGo = 0;
    sBreakSwap = false;
    OSInitThreadQueue(&m_DlWaitingDoneRender);
    OSRestoreInterrupts(enabled);
    VISetPreRetraceCallback(DlVIPreRetraceCallback);
    VISetPostRetraceCallback(DlVIPostRetraceCallback);
    GXSetBreakPtCallback(DlBreakPtCallback);

    // Nothing bound before counts: a new start programs every slot afresh.
    for (uint32_t i = 0; i < kNumTextureSlots; ++i) m_textures[i] = nullptr, m_samplerStates[i] = nullptr, m_palettes[i] = nullptr;
    for (const VertexBuffer*& vb : m_vertexBuffers) vb = nullptr;
    m_indexBuffers = nullptr;
    m_vertexProgramState = nullptr;
    m_pixelProgramBuffer = nullptr;
    m_textureSamplerDirtyBits = m_paletteDirtyBits = 0;

    PixelBuffer::Parameters color;
    color.type = PixelBuffer::TYPE_RENDERTARGET;
    color.flags = 1;
    color.width = m_renderMode->fbWidth;
    color.height = m_renderMode->xfbHeight;
    color.format = m_backBufferFormat;
    PixelBuffer::Parameters depth = color;
    depth.type = PixelBuffer::TYPE_DEPTHSTENCIL;
    m_defaultBackBufferResource = AllocateRenderResource(PixelBuffer::GetResourceDescriptor(color));
    m_defaultBackBuffer = PixelBuffer::Initialize(m_defaultBackBufferResource, color);
    m_defaultDepthBufferResource = AllocateRenderResource(PixelBuffer::GetResourceDescriptor(depth));
    m_defaultDepthBuffer = PixelBuffer::Initialize(m_defaultDepthBufferResource, depth);
    RenderTargetState::Parameters targets;
    targets.SetTarget(RenderTargetState::kTargetColor, m_defaultBackBuffer);
    targets.SetTarget(RenderTargetState::kTargetDepthStencil, m_defaultDepthBuffer);
    m_defaultRenderTargetStateResource = AllocateRenderResource(RenderTargetState::GetResourceDescriptor(targets));
    m_defaultRenderTargetState = RenderTargetState::Initialize(m_defaultRenderTargetStateResource, targets);
    if (m_defaultRenderTargetState) SetState(m_defaultRenderTargetState);

    m_state = STATE_START;
    return true;
}

void Device::Stop() {
    // Every frame handed over must have been shown before the buffers go.
    for (;;) {
        bool enabled = OSDisableInterrupts();
        const bool drained = !m_DlFrameReadyOnToken && m_DlFrameTokenNew == m_DlFrameTokenCurrent;
        OSRestoreInterrupts(enabled);
        if (drained) break;
        VIWaitForRetrace();
    }
    GXDrawDone();
    FreeRenderResource(m_defaultRenderTargetStateResource);
    FreeRenderResource(m_defaultDepthBufferResource);
    FreeRenderResource(m_defaultBackBufferResource);
    FreeRenderResource(m_FIFOAndXFBResource);
    m_defaultRenderTargetStateResource = m_defaultDepthBufferResource = m_defaultBackBufferResource = zt::Resource();
    m_FIFOAndXFBResource = zt::Resource();
    m_defaultRenderTargetState = nullptr;
    m_defaultBackBuffer = m_defaultDepthBuffer = nullptr;
    bool enabled = OSDisableInterrupts();
    m_DlXFB1 = m_DlXFB2 = m_DlXFBCopy = m_DlXFBDisp = nullptr;
    OSRestoreInterrupts(enabled);
    m_FIFOAndXFB = m_DlDefaultFifo = nullptr;
    m_state = STATE_INITIALIZE;
}

void Device::DlRenderModeInit(const GXRenderModeObj* mode, uint32_t pixelFormat, uint32_t depthFormat) {
    VIConfigure(mode);
    VISetBlack(true);
    VIFlush();
    if (mode->field_rendering)
        GXSetViewportJitter(0, 0, mode->fbWidth, mode->xfbHeight, 0, 1, VIGetNextField() ^ 1);
    else
        GXSetViewport(0, 0, mode->fbWidth, mode->xfbHeight, 0, 1);
    GXSetScissor(0, 0, mode->fbWidth, mode->efbHeight);
    GXSetScissorBoxOffset(0, 0);
    GXSetDispCopySrc(0, 0, mode->fbWidth, mode->efbHeight);
    GXSetDispCopyDst(mode->fbWidth, mode->xfbHeight);
    GXSetCopyFilter(mode->aa, mode->sample_pattern, GX_TRUE, mode->vfilter);
    if (mode->aa && mode->xfbHeight == mode->viHeight) {
        m_DlFSAA = 1;
        GXSetDispCopyYScale(1.0f);
        m_DlFSAATop = 1;
    } else {
        m_DlFSAA = 0;
        GXSetDispCopyYScale(m_UseCaptions ? 1.0f : GXGetYScaleFactor(mode->efbHeight, mode->xfbHeight));
    }
    GXSetFieldMode(mode->field_rendering, mode->xfbHeight < mode->viHeight);
    GXSetPixelFmt(GXPixelFmt(pixelFormat), GXZFmt16(depthFormat));
    m_DlFirstFrame = 1;
}

// ---- Frames ----

void Device::ShowPixelBuffer(const PixelBuffer* pb) {
    if (m_state != STATE_START) return;
    if (!pb) pb = m_defaultBackBuffer;
    // Wait until the ring has room; a wake-up may come from a breakpoint that freed none.
    bool enabled = OSDisableInterrupts();
    while ((m_DlFrameNew + m_latency - m_DlFrameCurrent) % m_latency == m_latency - 1)
        OSSleepThread(&m_DlWaitingDoneRender);
    OSRestoreInterrupts(enabled);

    const bool bottom = m_DlFSAA && !m_DlFSAATop;
    GXFlush();
    void* writePtr = nullptr;
    GXGetFifoPtrs(m_DlFSAA ? GXGetGPFifo() : GXGetCPUFifo(), nullptr, &writePtr);
    enabled = OSDisableInterrupts();
    m_FrameQueue[m_DlFrameNew] = {m_DlXFBCopy, writePtr};
    m_DlFrameNew = (m_DlFrameNew + 1) % m_latency;
    if (!m_DlFSAA || bottom) {
        m_FrameSwap[m_DlFrameTokenNew] = m_DlTokenCurrent;
        m_DlFrameTokenNew = (m_DlFrameTokenNew + 1) % m_latency;
    }
    if (!m_DlBreakPointEnabled) {
        m_DlBreakPointEnabled = 1;
        GXEnableBreakPt(writePtr);
    }
    OSRestoreInterrupts(enabled);

    uint8_t* copy = static_cast<uint8_t*>(m_DlXFBCopy);
    if (!m_DlFSAA) {
        GXCopyDisp(copy + m_CaptionEfbOffset, m_DlCopyClear);
        TokenSendNew();
        GXFlush();
        m_DlXFBCopy = OtherXfb(m_DlXFBCopy);
    } else if (!bottom) {
        GXCopyDisp(copy, m_DlCopyClear);
        TokenSendNew();
        m_DlFSAATop = 0;
    } else {
        const uint32_t w = pb->m_width, h = pb->m_height / 2;
        GXSetCopyClamp(GX_CLAMP_BOTTOM);
        GXSetDispCopySrc(0, 2, uint16_t(w), uint16_t(h - 2));
        GXCopyDisp(copy + ((w + 15) & ~15u) * (h - 2) * 2, m_DlCopyClear);
        TokenSendNew();
        GXSetCopyClamp(GXFBClamp(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
        GXSetDispCopySrc(0, 0, uint16_t(w), uint16_t(h));
        GXFlush();
        m_DlXFBCopy = OtherXfb(m_DlXFBCopy);
        m_DlFSAATop = 1;
    }
}

void Device::DlBreakPtCallback() {
    if (m_FrameQueue[m_DlFrameCurrent].XFBCopy == m_DlXFBDisp)
        m_DlFrameWait = 1;  // the GP stays held until that buffer leaves the screen
    else
        DlBreakNext();
}

void Device::DlBreakNext() {
    const uint32_t next = (m_DlFrameCurrent + 1) % m_latency;
    if (next == m_DlFrameNew) {
        GXDisableBreakPt();
        m_DlBreakPointEnabled = 0;
    } else {
        GXEnableBreakPt(m_FrameQueue[next].FIFOWritePtr);
    }
    m_DlFrameCurrent = next;
    OSWakeupThread(&m_DlWaitingDoneRender);
    if (!m_DlFSAA) {
        m_DlFrameReadyOnToken = 1;
    } else if (!sBreakSwap) {
        sBreakSwap = true;
    } else {
        sBreakSwap = false;
        m_DlFrameReadyOnToken = 1;
    }
}

void Device::DlVIPreRetraceCallback(uint32_t) {
    ++m_retraceCount;
    if (!m_DlFrameReadyOnToken || !TokenQueryDone(m_FrameSwap[m_DlFrameTokenCurrent]) ||
        m_retraceCount < m_minRetraceCount)
        return;
    m_retraceCount = 0;
    m_DlXFBDisp = OtherXfb(m_DlXFBDisp);
    VISetNextFrameBuffer(m_DlXFBDisp);
    if (m_DlFirstFrame) {
        VISetBlack(false);
        m_DlFirstFrame = 0;
    }
    VIFlush();
    m_DlFrameGo = 1;
    m_DlFrameTokenCurrent = (m_DlFrameTokenCurrent + 1) % m_latency;
    m_DlFrameReadyOnToken = 0;
}

void Device::DlVIPostRetraceCallback(uint32_t) {
    if (m_DlFrameWait && m_DlFrameGo) {
        DlBreakNext();
        m_DlFrameWait = 0;
    }
    m_DlFrameGo = 0;
}

void Device::FrameCounts(uint32_t* frameNew, uint32_t* frameCurrent, uint32_t* tokenNew, uint32_t* tokenCurrent) {
    bool enabled = OSDisableInterrupts();
    *frameNew = m_DlFrameNew, *frameCurrent = m_DlFrameCurrent;
    *tokenNew = m_DlFrameTokenNew, *tokenCurrent = m_DlFrameTokenCurrent;
    OSRestoreInterrupts(enabled);
}

bool Device::LockFrontBuffer(LockedFrontBuffer* out) {
    out->pixelData = m_DlXFBDisp;
    out->format = PIXELFORMAT_YCbCr422;
    out->pitch = m_renderMode ? ((uint32_t(m_renderMode->fbWidth) + 15) & ~15u) * 2 : 0;
    out->width = m_renderMode ? m_renderMode->fbWidth : 0;
    out->height = m_renderMode ? m_renderMode->xfbHeight : 0;
    return true;
}

void Device::Clear(const ClearColorParameters& color, const ClearDepthStencilParameters& depth, uint32_t) {
    if (!m_DlCopyClear) return;
    GXSetCopyClear(GXColor{color.m_color[0], color.m_color[1], color.m_color[2], color.m_color[3]}, depth.DepthValue());
}

void Device::SetViewport(const ViewportParameters& v, uint32_t) {
    GXSetViewport(v.xOrigin, v.yOrigin, v.width, v.height, v.nearZ, v.farZ);
}

void Device::SetScissorRect(const ScissorRectParameters& s, uint32_t) {
    GXSetScissor(s.xOrigin, s.yOrigin, s.width, s.height);
    GXSetScissorBoxOffset(s.xOffset, s.yOffset);
}

// ---- Tokens ----

void Device::TokenSendNew() {
    GXSetDrawSync(m_DlTokenCurrent);
    m_DlTokenCurrent = uint16_t((m_DlTokenCurrent + 1) % kTokenLimit);
    GXFlush();
}

bool Device::TokenQueryDone(uint16_t token) {
    const uint16_t seen = GXReadDrawSync();
    m_DlTokenLastSeen = seen;
    const uint16_t next = m_DlTokenCurrent;
    if (seen >= kTokenLimit) return false;
    if (next >= seen) return token <= seen || token > next;
    return next < token && token <= seen;
}

void Device::TokenWaitDone(uint16_t token) {
    if (token == m_DlTokenCurrent) TokenSendNew();
    while (!TokenQueryDone(token)) {
    }
}

void Device::SetTokenCounterForTest(uint16_t current) { m_DlTokenCurrent = current; }

// ---- Binding ----

namespace {
bool SlotOk(uint32_t slot, uint32_t limit, const char* what) {
    if (slot < limit) return true;
    OSReport("renderengine: %s slot %u refused (below %u)\n", what, slot, limit);
    return false;
}
}  // namespace

void Device::SetResource(const Texture* texture, uint32_t slot) {
    if (!SlotOk(slot, kNumTextureSlots, "texture")) return;
    m_textures[slot] = texture;
    m_textureSamplerDirtyBits |= 1u << slot;
}

void Device::SetResource(const Palette* palette, uint32_t slot) {
    if (!SlotOk(slot, kNumTextureSlots, "palette")) return;
    m_palettes[slot] = palette;
    m_paletteDirtyBits |= 1u << slot;
}

void Device::SetResource(const VertexBuffer* buffer, uint32_t stream) {
    if (!SlotOk(stream, kNumVertexStreams, "vertex stream")) return;
    m_vertexBuffers[stream] = buffer;
}

void Device::SetResource(const IndexBuffer* buffer) { m_indexBuffers = buffer; }
void Device::SetResource(const ProgramBuffer* pixelProgram) { m_pixelProgramBuffer = pixelProgram; }
void Device::SetState(const VertexProgramState* state) { m_vertexProgramState = state; }

void Device::SetState(const SamplerState* sampler, uint32_t slot) {
    if (!SlotOk(slot, kNumTextureSlots, "sampler")) return;
    m_samplerStates[slot] = sampler;
    m_textureSamplerDirtyBits |= 1u << slot;
}

void Device::DisableSamplerState(uint32_t slot) {
    if (!SlotOk(slot, kNumTextureSlots, "sampler")) return;
    m_samplerStates[slot] = nullptr;
    m_textureSamplerDirtyBits &= ~(1u << slot);
}

namespace {
// Clears the lowest slot holding `object`, and its dirty bit.
template <typename T> void ClearFirstSlot(const T** slots, uint32_t* dirtyBits, const T* object) {
    for (uint32_t i = 0; i < kNumTextureSlots; ++i)
        if (slots[i] == object) {
            slots[i] = nullptr;
            *dirtyBits &= ~(1u << i);
            return;
        }
}
}  // namespace

void Device::UnSetResource(const Texture* texture) { ClearFirstSlot(m_textures, &m_textureSamplerDirtyBits, texture); }
void Device::UnSetResource(const Palette* palette) { ClearFirstSlot(m_palettes, &m_paletteDirtyBits, palette); }

void Device::UnSetResource(const VertexBuffer* buffer) {
    for (const VertexBuffer*& slot : m_vertexBuffers)
        if (slot == buffer) {
            slot = nullptr;
            return;
        }
}

void Device::UnSetResource(const IndexBuffer* buffer) {
    if (m_indexBuffers == buffer) m_indexBuffers = nullptr;
}

void Device::UnbindEverywhere(const void* object) {
    if (!object) return;
    for (uint32_t i = 0; i < kNumTextureSlots; ++i) {
        if (m_textures[i] == object) m_textures[i] = nullptr, m_textureSamplerDirtyBits &= ~(1u << i);
        if (m_palettes[i] == object) m_palettes[i] = nullptr, m_paletteDirtyBits &= ~(1u << i);
    }
    for (const VertexBuffer*& slot : m_vertexBuffers)
        if (slot == object) slot = nullptr;
    if (m_indexBuffers == object) m_indexBuffers = nullptr;
}

void Device::SetState(const RenderTargetState* state) {
    const PixelBuffer* rt = state->m_renderTarget.get();
    const PixelBuffer* ds = state->m_depthStencil.get();
    const PixelBuffer* from = rt ? rt : ds;
    if (!from) return;
    const uint32_t format = from->m_format, compression = from->m_compressionType;
    if (format == m_backBufferFormat && compression == m_backBufferZCompressionFormat) return;
    GXSetPixelFmt(GXPixelFmt(format), GXZFmt16(compression));
    m_backBufferFormat = format;
    m_backBufferZCompressionFormat = compression;
}

void Device::SetState(const BlendState* s) {
    if (s->m_alphaTestEnable)
        GXSetAlphaCompare(GXCompare(s->m_alphaFunction0), s->m_alphaRef0, GXAlphaOp(s->m_alphaOperation),
                          GXCompare(s->m_alphaFunction1), s->m_alphaRef1);
    else
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 7);
    GXSetBlendMode(GXBlendMode(s->m_type), GXBlendFactor(s->m_srcFactor), GXBlendFactor(s->m_dstFactor),
                   GXLogicOp(s->m_logicOp));
    GXSetColorUpdate(s->m_colorUpdate);
    GXSetAlphaUpdate(s->m_alphaUpdate);
}

void Device::SetState(const DepthStencilState* s) { GXSetZMode(s->m_zEnable, GXCompare(s->m_zFunc), s->m_zWriteEnable); }

void Device::SetState(const RasterizerState* s) { GXSetCullMode(GXCullMode(uint32_t(s->m_cullMode))); }

// ---- Drawing ----

namespace {
bool Refuse(const char* what) {
    OSReport("renderengine: draw refused: %s\n", what);
    return false;
}
}  // namespace

bool Device::DispatchAndSetUp() {
    const VertexDescriptor* vd = m_vertexProgramState ? m_vertexProgramState->m_vertexDescriptor.get() : nullptr;
    if (!vd) return Refuse(m_vertexProgramState ? "no vertex descriptor" : "no vertex-program state bound");
    if (vd->m_numElements == 0 || vd->m_numElements > VertexDescriptor::kMaxElements) return Refuse("empty vertex descriptor");

    for (uint32_t i = 0; i < kNumTextureSlots && m_paletteDirtyBits; ++i) {
        if (!(m_paletteDirtyBits & (1u << i))) continue;
        m_paletteDirtyBits &= ~(1u << i);
        const Palette* pal = m_palettes[i];
        if (!pal) continue;
        GXInitTlutObj(&m_tlutObjs[i], pal->Entries(), GXTlutFmt((uint32_t(pal->m_format) & 0xFF) - 3), pal->m_length);
        GXLoadTlut(&m_tlutObjs[i], i);
    }
    for (uint32_t i = 0; i < kNumTextureSlots; ++i) {
        if (!(m_textureSamplerDirtyBits & (1u << i))) continue;
        const Texture* t = m_textures[i];
        const SamplerState* s = m_samplerStates[i];
        if (!t || !s) continue;  // dispatched once both are bound
        const uint32_t format = t->m_format;
        uint8_t minFilter = s->m_minFilter;
        GXTexObj& obj = m_texObjs[i];
        if (IsColorIndexed(format)) {
            GXInitTexObjCI(&obj, t->GetPixelData(), t->m_width, t->m_height, GXCITexFmt(GxTextureFormat(format)),
                           GXTexWrapMode(s->m_addressU), GXTexWrapMode(s->m_addressV), s->m_enableMipMapping, i);
            // Indexed texels cannot be filtered between levels.
            if (minFilter == GX_NEAR_MIP_LIN) minFilter = GX_NEAR_MIP_NEAR;
            if (minFilter == GX_LIN_MIP_LIN) minFilter = GX_LIN_MIP_NEAR;
        } else {
            GXInitTexObj(&obj, t->GetPixelData(), t->m_width, t->m_height, GXTexFmt(GxTextureFormat(format)),
                         GXTexWrapMode(s->m_addressU), GXTexWrapMode(s->m_addressV), s->m_enableMipMapping);
        }
        GXInitTexObjLOD(&obj, GXTexFilter(minFilter), GXTexFilter(s->m_magFilter), s->m_minMipLevel, s->m_maxMipLevel,
                        s->m_mipMapLodBias, s->m_biasClamp, s->m_doEdgeLod, GXAnisotropy(s->m_maxAnisotropy));
        GXLoadTexObj(&obj, GXTexMapID(i));
        m_textureSamplerDirtyBits &= ~(1u << i);
    }

    if (const ProgramBuffer* vp = m_vertexProgramState->m_programBuffer.get()) vp->Run();
    if (m_pixelProgramBuffer) m_pixelProgramBuffer->Run();

    GXClearVtxDesc();
    const VertexDescriptor::Element* e = vd->Elements();
    for (uint32_t i = 0; i < vd->m_numElements; ++i) {
        GXSetVtxDesc(GXAttr(e[i].attr), GXAttrType(e[i].attributeType));
        if (e[i].attr > ELEMENTTYPE_TEX7MTXIDX)
            GXSetVtxAttrFmt(GX_VTXFMT0, GXAttr(e[i].attr), GXCompCnt(e[i].cnt), GXCompType(e[i].type), e[i].frac);
    }
    return true;
}

bool Device::Draw(const DrawParameters& p) {
    const uint32_t prim = p.m_primitiveType, start = p.m_startVertex, count = p.m_vertexCount;
    if (!IsPrimitiveType(prim)) return Refuse("unknown primitive type");
    if (count > 0xFFFF) return Refuse("more than 65535 vertices");
    if (!m_vertexProgramState || !m_vertexProgramState->m_vertexDescriptor) return Refuse("no vertex-program state with a descriptor bound");
    const VertexDescriptor* vd = m_vertexProgramState->m_vertexDescriptor.get();
    const VertexDescriptor::Element* e = vd->Elements();
    // Every stream named must be bound and hold the whole range.
    for (uint32_t i = 0; i < vd->m_numElements && i < VertexDescriptor::kMaxElements; ++i) {
        const VertexBuffer* vb = e[i].stream < kNumVertexStreams ? m_vertexBuffers[e[i].stream] : nullptr;
        if (!vb) return Refuse("a vertex stream of the descriptor is not bound");
        const uint64_t end = (uint64_t(start) + count) * e[i].stride;
        if (end > vb->m_bufferSize) {
            OSReport("renderengine: draw of vertices %u..%u (stride %u) leaves a buffer of %u bytes\n", start,
                     start + count, unsigned(e[i].stride), unsigned(vb->m_bufferSize));
            return false;
        }
    }
    if (!DispatchAndSetUp()) return false;
    if (vd->m_numStreams == 1) {
        const VertexBuffer* vb = m_vertexBuffers[e[0].stream];
        if (vb->IsDisplayList()) {
            uint8_t* list = const_cast<uint8_t*>(vb->Data());
            UpdateDisplayListHeader(list, prim, count);
            return DrawDataList(list, vb->m_bufferSize, prim, count);
        }
        GXBegin(GXPrimitive(prim), GX_VTXFMT0, uint16_t(count));
        MemCopyToFIFO(vb->Data() + size_t(start) * e[0].stride, count * e[0].stride);
        GXEnd();
        return true;
    }
    GXBegin(GXPrimitive(prim), GX_VTXFMT0, uint16_t(count));
    for (uint32_t v = start; v < start + count; ++v)
        for (uint32_t i = 0; i < vd->m_numElements; ++i)
            MemCopyToFIFO(m_vertexBuffers[e[i].stream]->Data() + size_t(e[i].stride) * v, e[i].stride);
    GXEnd();
    return true;
}

bool Device::Draw(const DrawIndexedParameters& p) {
    const uint32_t prim = p.m_primitiveType, base = p.m_baseVertex, count = p.m_indexCount;
    if (!IsPrimitiveType(prim)) return Refuse("unknown primitive type");
    if (count > 0xFFFF) return Refuse("more than 65535 indices");
    const IndexBuffer* ib = m_indexBuffers;
    if (!ib) return Refuse("no index buffer bound");
    if (!m_vertexProgramState || !m_vertexProgramState->m_vertexDescriptor) return Refuse("no vertex-program state with a descriptor bound");
    const VertexDescriptor* vd = m_vertexProgramState->m_vertexDescriptor.get();
    const VertexDescriptor::Element* e = vd->Elements();
    const bool list = ib->IsDisplayList();
    if (!list && (ib->m_depth != 8 && ib->m_depth != 16)) return Refuse("index depth not 8 or 16");
    if (!list && uint64_t(count) * (ib->m_depth / 8) > ib->m_bufferSize) return Refuse("index count beyond the index buffer");
    uint32_t maxIndex = 0;
    if (!list)
        for (uint32_t k = 0; k < count; ++k) maxIndex = std::max(maxIndex, ib->Index(k));
    for (uint32_t i = 0; i < vd->m_numElements && i < VertexDescriptor::kMaxElements; ++i) {
        if (e[i].attr <= ELEMENTTYPE_TEX7MTXIDX) continue;
        const VertexBuffer* vb = e[i].stream < kNumVertexStreams ? m_vertexBuffers[e[i].stream] : nullptr;
        if (!vb) return Refuse("a vertex stream of the descriptor is not bound");
        const uint64_t end = (uint64_t(base) + maxIndex) * e[i].stride + e[i].offset;
        if (end > vb->m_bufferSize) return Refuse("base vertex or an index leaves its vertex buffer");
    }
    if (!DispatchAndSetUp()) return false;
    for (uint32_t i = 0; i < vd->m_numElements; ++i) {
        if (e[i].attr <= ELEMENTTYPE_TEX7MTXIDX) continue;
        const VertexBuffer* vb = m_vertexBuffers[e[i].stream];
        GXSetArray(GXAttr(e[i].attr), vb->Data() + e[i].offset + size_t(e[i].stride) * base, e[i].stride);
    }
    if (list) {
        uint8_t* data = const_cast<uint8_t*>(ib->Data());
        UpdateDisplayListHeader(data, prim, count);
        return DrawDataList(data, ib->m_bufferSize, prim, count);
    }
    GXFlush();
    GXWGFifoU8(uint8_t(prim));
    GXWGFifoU16(uint16_t(count));
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t index = ib->Index(k);
        for (uint32_t i = 0; i < vd->m_numElements; ++i) {
            if (ib->m_depth == 8)
                GXWGFifoU8(uint8_t(index));
            else
                GXWGFifoU16(uint16_t(index));
        }
    }
    return true;
}

bool Device::BeginDirectDraw(const DirectDraw::Parameters& p, DirectDraw::BatchIterator* it, bool) {
    if (!DispatchAndSetUp()) return false;
    it->m_primType = p.m_primType;
    return true;
}

bool Device::DrawDataList(const uint8_t* list, uint32_t dataSize, uint32_t prim, uint32_t count) {
    // The list is sent as the one draw its header names: its vertices and nothing after them, so
    // bytes of the buffer past them (disc data) never reach the processor as commands.
    const uint64_t bytes = uint64_t(count) * GXGetVtxSize(GX_VTXFMT0);
    if (bytes > dataSize) {
        OSReport("renderengine: a display list of %u data bytes holds no %u vertices of this format\n", unsigned(dataSize),
                 unsigned(count));
        return false;
    }
    GXBegin(GXPrimitive(prim), GX_VTXFMT0, uint16_t(count));
    MemCopyToFIFO(list + kDisplayListHeaderSize, uint32_t(bytes));
    GXEnd();
    return true;
}

void Device::MemCopyToFIFO(const void* source, uint32_t size) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    // Memory holds the console's byte order, so each word is read big-endian.
    for (uint32_t n = size / 4; n; --n, s += 4)
        GXWGFifoU32(uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3]);
    if (size & 2) GXWGFifoU16(uint16_t(s[0] << 8 | s[1])), s += 2;
    if (size & 1) GXWGFifoU8(s[0]);
}

void Device::UpdateDisplayListHeader(uint8_t* list, uint32_t primitiveType, uint32_t count) {
    if (list[0] == uint8_t(primitiveType)) return;
    list[0] = uint8_t(primitiveType);
    list[1] = uint8_t(count >> 8);
    list[2] = uint8_t(count);
    DCFlushRange(list, 32);
}

}  // namespace renderengine
