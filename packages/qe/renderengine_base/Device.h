#pragma once
// The render device: the one thin layer over GX and VI. It owns the command FIFO and the two
// external frame buffers, paces shown frames with a FIFO breakpoint and the video retrace, hands
// out draw-sync tokens as fences, records bind slots and streams vertex data at draw time.
// Statics only; never instantiated. The three callbacks run as platform interrupts, holding the
// interrupt lock, and the submitter touches what they share only with interrupts disabled.

#include <cstdint>

#include "platform/gx/GX.h"
#include "platform/os/OSThread.h"
#include "renderengine_base/States.h"
#include "ztcore/Resource.h"

namespace renderengine {

class Device {
public:
    enum State : int32_t { STATE_NA = -1, STATE_COLD = 0, STATE_INITIALIZE = 1, STATE_START = 2 };
    enum : uint32_t { DISPLAY_NTSC = 0, DISPLAY_MPAL = 1, DISPLAY_PAL = 2, DISPLAY_EURGB60 = 3, DISPLAY_AUTO = 4 };
    static constexpr uint16_t kTokenLimit = 0xE000;  // tokens run 0 to 0xDFFF
    static constexpr uint32_t kMaxLatency = 3;

    struct Parameters {
        const GXRenderModeObj* m_renderMode = nullptr;
        uint8_t m_UseCaptions = 0;
        uint32_t m_backBufferWidth = 0, m_backBufferHeight = 0;
        uint32_t m_backBufferFormat = PIXELFORMAT_RGB8_Z24;
        uint32_t m_frontBufferWidth = 0, m_frontBufferHeight = 0;
        uint32_t m_frontBufferFormat = PIXELFORMAT_YCbCr422;
        uint32_t m_depthStencilFormat = PIXELFORMAT_RGB8_Z24;
        uint32_t m_latency = 3, m_vsyncs = 1, m_fifoSize = 0x40000;
        uint32_t m_compressionType = COMPRESSIONTYPE_LINEAR;

        void Initialize(uint32_t displayType);
        bool Validate() const;
    };
    struct LockedFrontBuffer {
        void* pixelData;
        uint32_t format;
        uint32_t pitch;
        uint16_t width, height;
    };
    struct DirectDraw {
        struct Parameters {
            uint32_t m_primType = PRIMITIVETYPE_NA;
        };
        struct BatchIterator {
            uint32_t m_primType = PRIMITIVETYPE_NA;
        };
    };
    struct GCFrame {
        void* XFBCopy;
        void* FIFOWritePtr;
    };

    // Life cycle.
    static bool Initialize();
    static void Release();
    static bool Start(const Parameters& p);
    static void Stop();
    static const GXRenderModeObj* GetVideoMode();
    static State GetState() { return m_state; }
    static const GXRenderModeObj* GetVideoModeInUse() { return m_renderMode; }  // null before Start

    // Frames.
    static void ShowPixelBuffer(const PixelBuffer* pb);
    static bool LockFrontBuffer(LockedFrontBuffer* out);
    static void Clear(const ClearColorParameters& color, const ClearDepthStencilParameters& depth, uint32_t target);
    static void SetViewport(const ViewportParameters& v, uint32_t target);
    static void SetScissorRect(const ScissorRectParameters& s, uint32_t target);

    // Draw-sync tokens.
    static void TokenSendNew();
    static uint16_t TokenGetCurrent() { return m_DlTokenCurrent; }
    static bool TokenQueryDone(uint16_t token);
    static void TokenWaitDone(uint16_t token);

    // Binding: records only; GX is programmed at the next draw. A slot out of range is refused
    // with a report.
    static void SetResource(const Texture* texture, uint32_t slot);
    static void SetResource(const Palette* palette, uint32_t slot);
    static void SetResource(const VertexBuffer* buffer, uint32_t stream);
    static void SetResource(const IndexBuffer* buffer);
    static void SetResource(const ProgramBuffer* pixelProgram);
    static void SetState(const SamplerState* sampler, uint32_t slot);
    static void SetState(const VertexProgramState* state);
    static void DisableSamplerState(uint32_t slot);
    // Clears the first slot holding the object (the lowest).
    static void UnSetResource(const Texture* texture);
    static void UnSetResource(const Palette* palette);
    static void UnSetResource(const VertexBuffer* buffer);
    static void UnSetResource(const IndexBuffer* buffer);
    // Clears every slot holding the object: what releasing an object needs.
    static void UnbindEverywhere(const void* object);
    // Programmed at once.
    static void SetState(const RenderTargetState* state);
    static void SetState(const BlendState* state);
    static void SetState(const DepthStencilState* state);
    static void SetState(const RasterizerState* state);

    // Drawing. False (with a report, nothing drawn) when a bound object is missing or a range
    // leaves its buffer.
    static bool Draw(const DrawParameters& p);
    static bool Draw(const DrawIndexedParameters& p);
    static bool BeginDirectDraw(const DirectDraw::Parameters& p, DirectDraw::BatchIterator* it, bool);
    static void MemCopyToFIFO(const void* source, uint32_t size);
    static void UpdateDisplayListHeader(uint8_t* list, uint32_t primitiveType, uint32_t count);
    // A display-list buffer drawn as the single draw of its header: `count` vertices of the bound
    // format from its data (`dataSize` bytes); false, reported, when they do not fit.
    static bool DrawDataList(const uint8_t* list, uint32_t dataSize, uint32_t prim, uint32_t count);

    // For tests and the graphics manager.
    static PixelBuffer* GetDefaultBackBuffer() { return m_defaultBackBuffer; }
    static PixelBuffer* GetDefaultDepthBuffer() { return m_defaultDepthBuffer; }
    static void* GetDisplayedXFB() { return m_DlXFBDisp; }
    static const Texture* BoundTexture(uint32_t slot) { return slot < kNumTextureSlots ? m_textures[slot] : nullptr; }
    static const Palette* BoundPalette(uint32_t slot) { return slot < kNumTextureSlots ? m_palettes[slot] : nullptr; }
    static const VertexBuffer* BoundVertexBuffer(uint32_t s) { return s < kNumVertexStreams ? m_vertexBuffers[s] : nullptr; }
    static const IndexBuffer* BoundIndexBuffer() { return m_indexBuffers; }
    static uint32_t TextureSamplerDirtyBits() { return m_textureSamplerDirtyBits; }
    static uint32_t PaletteDirtyBits() { return m_paletteDirtyBits; }
    static void SetCopyClear(bool on) { m_DlCopyClear = on; }
    static void SetTokenCounterForTest(uint16_t current);
    static void SetFSAAForTest(bool on) { m_DlFSAA = on, m_DlFSAATop = true; }
    static void FrameCounts(uint32_t* frameNew, uint32_t* frameCurrent, uint32_t* tokenNew, uint32_t* tokenCurrent);

private:
    static void DlRenderModeInit(const GXRenderModeObj* mode, uint32_t pixelFormat, uint32_t depthFormat);
    static void DlBreakPtCallback();
    static void DlBreakNext();
    static void DlVIPreRetraceCallback(uint32_t retrace);
    static void DlVIPostRetraceCallback(uint32_t retrace);
    static bool DispatchAndSetUp();  // palettes, textures, programs, vertex descriptor
    static void* OtherXfb(void* xfb) { return xfb == m_DlXFB1 ? m_DlXFB2 : m_DlXFB1; }
    static uint32_t XfbSize();

    static State m_state;
    static const GXRenderModeObj* m_renderMode;
    static uint32_t m_backBufferFormat, m_backBufferZCompressionFormat;
    static uint32_t m_latency, m_minRetraceCount;
    static uint32_t m_retraceCount;  // interrupts
    static uint32_t m_DlFifoSize;
    static uint8_t m_UseCaptions;
    static uint32_t m_CaptionEfbOffset;
    static uint8_t m_DlCopyClear;
    static zt::Resource m_FIFOAndXFBResource;
    static uint8_t* m_FIFOAndXFB;
    static uint8_t* m_DlDefaultFifo;
    static GXFifoObj* m_DlDefaultFifoObj;
    static void* m_DlXFB1;
    static void* m_DlXFB2;
    static void* m_DlXFBCopy;  // submitter
    static void* m_DlXFBDisp;  // interrupts
    static uint8_t m_DlFSAA, m_DlFSAATop, m_DlFirstFrame;
    static PixelBuffer* m_defaultBackBuffer;
    static PixelBuffer* m_defaultDepthBuffer;
    static RenderTargetState* m_defaultRenderTargetState;
    static zt::Resource m_defaultBackBufferResource, m_defaultDepthBufferResource, m_defaultRenderTargetStateResource;

    // The frame ring; the submitter writes with interrupts disabled, the callbacks at interrupt level.
    static GCFrame m_FrameQueue[kMaxLatency];
    static uint32_t m_DlFrameNew, m_DlFrameCurrent;
    static uint16_t m_FrameSwap[kMaxLatency];
    static uint32_t m_DlFrameTokenNew, m_DlFrameTokenCurrent;
    static uint8_t m_DlBreakPointEnabled, m_DlFrameReadyOnToken, m_DlFrameWait, m_DlFrameGo;
    static OSThreadQueue m_DlWaitingDoneRender;

    // Tokens: one sending thread.
    static uint16_t m_DlTokenCurrent, m_DlTokenLastSeen;

    // Bind slots: one binding thread.
    static const Texture* m_textures[kNumTextureSlots];
    static const SamplerState* m_samplerStates[kNumTextureSlots];
    static GXTexObj m_texObjs[kNumTextureSlots];
    static uint32_t m_textureSamplerDirtyBits;
    static const Palette* m_palettes[kNumTextureSlots];
    static GXTlutObj m_tlutObjs[kNumTextureSlots];
    static uint32_t m_paletteDirtyBits;
    static const VertexBuffer* m_vertexBuffers[kNumVertexStreams];
    static const IndexBuffer* m_indexBuffers;
    static const VertexProgramState* m_vertexProgramState;
    static const ProgramBuffer* m_pixelProgramBuffer;
    static bool sGxInitialised;
};

}  // namespace renderengine
