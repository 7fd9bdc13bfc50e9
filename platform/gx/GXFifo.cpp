// The render modes, the FIFO, synchronisation with the processor and display lists.

#include <algorithm>
#include <vector>

#include "platform/gx/GXCommandWriter.h"
#include "platform/os/OS.h"

using namespace platform::gx;
using namespace platform::gx::calls;

namespace {

// The render modes: 640-pixel frame buffers centred in the 720-pixel line, each standard's
// line counts, and the vertical copy filter of double-field or progressive output.
constexpr GXRenderModeObj Mode(uint32_t tvMode, uint16_t lines, uint16_t viYOrigin, bool progressive) {
    GXRenderModeObj m{};
    m.viTVmode = tvMode;
    m.fbWidth = 640;
    m.efbHeight = m.xfbHeight = m.viHeight = lines;
    m.viXOrigin = 40;
    m.viYOrigin = viYOrigin;
    m.viWidth = 640;
    m.xFBmode = progressive ? 0 : 1;
    for (auto& sample : m.sample_pattern) sample[0] = sample[1] = 6;
    const uint8_t interlaced[7] = {8, 8, 10, 12, 10, 8, 8}, single[7] = {0, 0, 21, 22, 21, 0, 0};
    for (int i = 0; i < 7; ++i) m.vfilter[i] = progressive ? single[i] : interlaced[i];
    return m;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf = Mode(0, 480, 0, false);
GXRenderModeObj GXNtsc480Prog = Mode(2, 480, 0, true);
GXRenderModeObj GXMpal480IntDf = Mode(8, 480, 0, false);
GXRenderModeObj GXMpal480Prog = Mode(10, 480, 0, true);
GXRenderModeObj GXPal528IntDf = Mode(4, 528, 23, false);
GXRenderModeObj GXEurgb60Hz480IntDf = Mode(20, 480, 0, false);
GXRenderModeObj GXEurgb60Hz480Prog = Mode(22, 480, 0, true);

GXFifoObj* GXInit(void* base, uint32_t size) {
    CpuSide& s = S();
    GXInitFifoBase(&s.fifo, base, size);
    detail::FifoInit(s.fifo.base, s.fifo.size);
    s.shadow = GpState{};
    s.list = nullptr;
    s.inPrimitive = false;
    // The resting state every program starts from.
    GXClearVtxDesc();
    GXSetCullMode(GX_CULL_BACK);
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    GXSetNumIndStages(0);
    GXSetScissor(0, 0, 640, 480);
    GXSetScissorBoxOffset(0, 0);
    GXSetViewport(0, 0, 640, 480, 0, 1);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetDither(GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    for (int t = 0; t < 4; ++t)
        GXSetTevSwapModeTable(GXTevSwapSel(t), GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    for (int stage = 0; stage < GX_MAX_TEVSTAGE; ++stage) GXSetTevDirect(GXTevStageID(stage));
    GXDrawDone();
    return &s.fifo;
}

void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size) {
    fifo->base = static_cast<uint8_t*>(base);
    fifo->size = size;
    fifo->end = fifo->base + size;
    fifo->readPtr = fifo->writePtr = fifo->base;
}

void GXSetCPUFifo(GXFifoObj* fifo) {
    CpuSide& s = S();
    if (fifo->base == s.fifo.base && fifo->size == s.fifo.size) return;
    s.fifo = *fifo;
    detail::FifoInit(fifo->base, fifo->size);
}

void GXSetGPFifo(GXFifoObj* fifo) { GXSetCPUFifo(fifo); }
GXFifoObj* GXGetCPUFifo() { return &S().fifo; }
GXFifoObj* GXGetGPFifo() { return &S().fifo; }

void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr) {
    bool current = fifo == &S().fifo && detail::FifoReady();
    if (readPtr) *readPtr = current ? detail::FifoReadPtr() : fifo->readPtr;
    if (writePtr) *writePtr = current ? detail::FifoWritePtr() : fifo->writePtr;
}

void GXFlush() {
    if (!S().list && detail::FifoReady()) detail::FifoFlush();
}

namespace {

// The token or draw-done marker just written: in a display list, the list holds one.
void SyncWritten() {
    CpuSide& s = S();
    if (!s.list) {
        if (detail::FifoReady()) detail::NoteSyncWritten();
        return;
    }
    if (std::find(s.listsWithSync.begin(), s.listsWithSync.end(), s.list) == s.listsWithSync.end())
        s.listsWithSync.push_back(s.list);
}

}  // namespace

void GXSetDrawSync(uint16_t token) {
    Bp(bp::kTokenInt, token);
    SyncWritten();
    GXFlush();
}

uint16_t GXReadDrawSync() {
    // A poll of the token register counts as a read of the time base: it moves no clock, but a
    // thread that polls it without ever waiting yields once it passes the poll limit, so the other
    // threads (and the retrace that passes the token) still get their turn.
    OSGetTime();
    return detail::TokenRegister();
}
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) { return detail::SetDrawSyncCallback(cb); }

void GXSetDrawDone() {
    Bp(bp::kDrawDone, 2);
    SyncWritten();
    detail::NoteDrawDoneSent();
    GXFlush();
}

void GXWaitDrawDone() {
    if (detail::FifoReady()) detail::WaitDrawDone(detail::DrawDoneSent());
}

void GXDrawDone() {
    GXSetDrawDone();
    GXWaitDrawDone();
}

GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb) { return detail::SetDrawDoneCallback(cb); }

void GXPixModeSync() { Bp(bp::kPeControl, S().shadow.bp[bp::kPeControl]); }

void GXEnableBreakPt(void* writePtr) { detail::EnableBreakPoint(static_cast<uint8_t*>(writePtr)); }
void GXDisableBreakPt() { detail::DisableBreakPoint(); }
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb) { return detail::SetBreakPointCallback(cb); }

OSThread* GXSetCurrentGXThread() {
    OSThread* previous = S().gxThread;
    S().gxThread = OSGetCurrentThread();
    return previous;
}

OSThread* GXGetCurrentGXThread() { return S().gxThread; }

void GXSetMisc(GXMiscToken, uint32_t) {}

void GXBeginDisplayList(void* list, uint32_t size) {
    CpuSide& s = S();
    GXFlush();
    // A list built again in the same place starts without the marks of what it held before.
    std::erase(s.listsWithSync, static_cast<const uint8_t*>(list));
    s.list = static_cast<uint8_t*>(list);
    s.listSize = size;
    s.listPos = 0;
    s.listOverflow = false;
}

uint32_t GXEndDisplayList() {
    CpuSide& s = S();
    while (s.listPos % 32 != 0 && !s.listOverflow) U8(op::kNop);
    uint32_t size = s.listOverflow ? 0 : s.listPos;
    s.list = nullptr;
    return size;
}

void GXCallDisplayList(const void* list, uint32_t size) {
    U8(op::kCallList);
    U32(Address(list));
    U32(size);
    const CpuSide& s = S();
    if (std::find(s.listsWithSync.begin(), s.listsWithSync.end(), static_cast<const uint8_t*>(list)) != s.listsWithSync.end())
        SyncWritten();
}
