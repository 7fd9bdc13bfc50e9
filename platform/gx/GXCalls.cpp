// The GX calls: each turns its arguments into register writes in the command stream. A shadow of
// the registers on the CPU side lets calls that change part of a register rewrite the whole of it.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/gx/GpCore.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

using namespace platform::gx;

namespace {

struct CpuSide {
    GpState shadow;             // the registers as the CPU has written them
    GXFifoObj fifo{};
    // Display list being built (null: writes go to the FIFO).
    uint8_t* list = nullptr;
    uint32_t listSize = 0;
    uint32_t listPos = 0;
    bool listOverflow = false;
    // The primitive being written.
    bool inPrimitive = false;
    uint8_t primitiveFmt = 0;
    uint32_t primitiveCount = 0;
    uint32_t primitiveBytes = 0;
    // State only the CPU keeps.
    float projection[7]{};
    float viewport[6]{};
    float zScale = 1.0f, zOffset = 0.0f;
    uint32_t scissor[4]{0, 0, 640, 480};
    GXCullMode cull = GX_CULL_BACK;
    uint16_t dispSrc[4]{0, 0, 640, 480};
    uint16_t dispDstWidth = 640, dispDstHeight = 480;
    uint32_t yScaleReg = 256;
    GXGamma gamma = GX_GM_1_0;
    GXFBClamp clamp = GXFBClamp(GX_CLAMP_TOP | GX_CLAMP_BOTTOM);
    uint16_t texSrc[4]{};
    uint16_t texDstWidth = 0, texDstHeight = 0;
    uint32_t texDstFormat = GX_TF_RGBA8;
    bool texDstMip = false;
    uint8_t tlutFormat[8]{};
    OSThread* gxThread = nullptr;
};

CpuSide& S() {
    static CpuSide s;
    return s;
}

uint32_t Address(const void* p) {
    if (!p) return 0;
    auto offset = static_cast<const uint8_t*>(p) - platform::os::MemoryBase();
    if (offset <= 0 || uint64_t(offset) >= platform::os::MemorySize()) {
        OSReport("GX: address %p is not in console memory\n", p);
        return 0;
    }
    return uint32_t(offset);
}

// Registers hold addresses of 32-byte blocks in 24 bits: the first 512 MiB of console memory.
uint32_t Block(const void* p) {
    uint32_t address = Address(p);
    if (address >> 29) OSReport("GX: address 0x%08X is beyond the processor's reach\n", address);
    return address >> 5;
}

void Put(const uint8_t* bytes, uint32_t n) {
    CpuSide& s = S();
    if (s.inPrimitive) s.primitiveBytes += n;
    if (s.list) {
        if (s.listPos + n > s.listSize) {
            s.listOverflow = true;
            return;
        }
        std::memcpy(s.list + s.listPos, bytes, n);
        s.listPos += n;
        return;
    }
    if (!detail::FifoReady()) return;
    detail::FifoWrite(bytes, n);
}

void U8(uint8_t v) { Put(&v, 1); }
void U16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Put(b, 2);
}
void U32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Put(b, 4);
}
void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }

void Bp(uint8_t reg, uint32_t value) {
    value &= 0xFFFFFF;
    U8(op::kLoadBp);
    U32(uint32_t(reg) << 24 | value);
    S().shadow.bp[reg] = value;
}

// Rewrites the fields of a pixel register that `mask` covers.
void BpSet(uint8_t reg, uint32_t mask, uint32_t bits) { Bp(reg, (S().shadow.bp[reg] & ~mask) | (bits & mask)); }

void Cp(uint8_t reg, uint32_t value) {
    U8(op::kLoadCp);
    U8(reg);
    U32(value);
    S().shadow.cp[reg] = value;
}

void Xf(uint16_t addr, const uint32_t* values, uint32_t n) {
    U8(op::kLoadXf);
    U16(uint16_t(n - 1));
    U16(addr);
    GpState& sh = S().shadow;
    for (uint32_t i = 0; i < n; ++i) {
        U32(values[i]);
        uint32_t a = addr + i;
        if (a < sh.xfMemory.size()) sh.xfMemory[a] = values[i];
        else if (a >= 0x1000 && a < 0x1000 + sh.xfRegisters.size()) sh.xfRegisters[a - 0x1000] = values[i];
    }
}

void XfReg(uint16_t addr, uint32_t value) { Xf(addr, &value, 1); }
uint32_t XfShadow(uint16_t addr) { return S().shadow.Xf(addr); }

void XfFloats(uint16_t addr, const float* v, uint32_t n) {
    uint32_t words[16];
    for (uint32_t i = 0; i < n; ++i) words[i] = std::bit_cast<uint32_t>(v[i]);
    Xf(addr, words, n);
}

uint32_t PackColor(GXColor c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a; }

void WriteViewport() {
    CpuSide& s = S();
    const float* v = s.viewport;
    float range = 16777215.0f;
    float values[6] = {v[2] * 0.5f, -v[3] * 0.5f, (v[5] - v[4]) * range * s.zScale,
                       v[0] + v[2] * 0.5f + kScreenOrigin, v[1] + v[3] * 0.5f + kScreenOrigin,
                       v[5] * range * s.zScale + s.zOffset * range};
    XfFloats(xf::kViewport, values, 6);
}

void WriteProjection() {
    const float* p = S().projection;
    uint32_t words[7];
    for (int i = 0; i < 6; ++i) words[i] = std::bit_cast<uint32_t>(p[i + 1]);
    words[6] = uint32_t(p[0]);
    Xf(xf::kProjection, words, 7);
}

// Matrix-index registers live in both the command processor and the transform unit.
void SetMatrixIndex(bool second, Field field, uint32_t value) {
    uint8_t cpReg = second ? cp::kMatIndexB : cp::kMatIndexA;
    uint32_t v = (S().shadow.cp[cpReg] & ~field.Mask()) | field.Put(value);
    Cp(cpReg, v);
    XfReg(second ? xf::kMatIndexB : xf::kMatIndexA, v);
}

int ChanIndex(GXChannelID chan) {
    switch (chan) {
    case GX_COLOR0: case GX_COLOR0A0: case GX_ALPHA0: return 0;
    default: return 1;
    }
}

uint8_t TevOrderChan(GXChannelID chan) {
    switch (chan) {
    case GX_COLOR0: case GX_ALPHA0: case GX_COLOR0A0: return 0;
    case GX_COLOR1: case GX_ALPHA1: case GX_COLOR1A1: return 1;
    case GX_ALPHA_BUMP: return 5;
    case GX_ALPHA_BUMPN: return 6;
    default: return 7;
    }
}

uint8_t ColorEnv(GXTevStageID stage) { return uint8_t(bp::kTevColorEnv0 + 2 * stage); }
uint8_t AlphaEnv(GXTevStageID stage) { return uint8_t(bp::kTevColorEnv0 + 2 * stage + 1); }

uint32_t TevRegPair(uint32_t a, uint32_t b) { return bp::kTevRegA.Put(a) | bp::kTevRegB.Put(b); }

}  // namespace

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

// FIFO, synchronisation and display lists.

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

void GXSetDrawSync(uint16_t token) {
    Bp(bp::kTokenInt, token);
    GXFlush();
}

uint16_t GXReadDrawSync() {
    // Like a read of the time base, a read of the token register moves a virtual clock on, so a
    // loop polling it for a token held back until a retrace still gets there.
    OSGetTime();
    return detail::TokenRegister();
}
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) { return detail::SetDrawSyncCallback(cb); }

void GXSetDrawDone() {
    Bp(bp::kDrawDone, 2);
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
}

// Vertices.

void GXClearVtxDesc() {
    Cp(cp::kVcdLo, 0);
    Cp(cp::kVcdHi, 0);
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    GpState& sh = S().shadow;
    uint32_t lo = sh.cp[cp::kVcdLo], hi = sh.cp[cp::kVcdHi];
    auto set = [](uint32_t w, Field f, uint32_t v) { return (w & ~f.Mask()) | f.Put(v); };
    if (attr == GX_VA_PNMTXIDX) lo = set(lo, cp::kVcdPnMtx, type != GX_NONE);
    else if (attr <= GX_VA_TEX7MTXIDX) lo = set(lo, Field{uint8_t(attr), 1}, type != GX_NONE);
    else if (attr == GX_VA_POS) lo = set(lo, cp::kVcdPos, type);
    else if (attr == GX_VA_NRM || attr == GX_VA_NBT) lo = set(lo, cp::kVcdNrm, type);
    else if (attr == GX_VA_CLR0) lo = set(lo, cp::kVcdClr0, type);
    else if (attr == GX_VA_CLR1) lo = set(lo, cp::kVcdClr1, type);
    else if (attr <= GX_VA_TEX7) hi = set(hi, Field{uint8_t(2 * (attr - GX_VA_TEX0)), 2}, type);
    if (lo != sh.cp[cp::kVcdLo]) Cp(cp::kVcdLo, lo);
    if (hi != sh.cp[cp::kVcdHi]) Cp(cp::kVcdHi, hi);
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac) {
    GpState& sh = S().shadow;
    uint32_t a = sh.cp[cp::kVatA + fmt], b = sh.cp[cp::kVatB + fmt], c = sh.cp[cp::kVatC + fmt];
    auto set = [](uint32_t& w, uint8_t shift, uint32_t count, uint32_t t, int fr) {
        uint32_t mask = (fr >= 0 ? 0x1FFu : 0xFu) << shift;
        uint32_t v = (count & 1) | (t & 7) << 1 | (fr >= 0 ? uint32_t(fr & 31) << 4 : 0);
        w = (w & ~mask) | (v << shift & mask);
    };
    switch (attr) {
    case GX_VA_POS: set(a, 0, cnt, type, frac); break;
    case GX_VA_NRM:
    case GX_VA_NBT:
        set(a, 9, cnt == GX_NRM_XYZ ? 0 : 1, type, -1);
        a = (a & ~(1u << 31)) | (cnt == GX_NRM_NBT3 ? 1u << 31 : 0);
        break;
    case GX_VA_CLR0: set(a, 13, cnt, type, -1); break;
    case GX_VA_CLR1: set(a, 17, cnt, type, -1); break;
    case GX_VA_TEX0: set(a, 21, cnt, type, frac); break;
    case GX_VA_TEX1: set(b, 0, cnt, type, frac); break;
    case GX_VA_TEX2: set(b, 9, cnt, type, frac); break;
    case GX_VA_TEX3: set(b, 18, cnt, type, frac); break;
    case GX_VA_TEX4:
        set(b, 27, cnt, type, -1);
        c = (c & ~31u) | (frac & 31);
        break;
    case GX_VA_TEX5: set(c, 5, cnt, type, frac); break;
    case GX_VA_TEX6: set(c, 14, cnt, type, frac); break;
    case GX_VA_TEX7: set(c, 23, cnt, type, frac); break;
    default: return;
    }
    if (a != sh.cp[cp::kVatA + fmt]) Cp(uint8_t(cp::kVatA + fmt), a);
    if (b != sh.cp[cp::kVatB + fmt]) Cp(uint8_t(cp::kVatB + fmt), b);
    if (c != sh.cp[cp::kVatC + fmt]) Cp(uint8_t(cp::kVatC + fmt), c);
}

void GXSetArray(GXAttr attr, const void* base, uint8_t stride) {
    if (attr == GX_VA_NBT) attr = GX_VA_NRM;
    if (attr < GX_VA_POS || attr > GX_VA_TEX7) return;
    Cp(uint8_t(cp::kArrayBase + attr - GX_VA_POS), Address(base));
    Cp(uint8_t(cp::kArrayStride + attr - GX_VA_POS), stride);
}

void GXInvalidateVtxCache() { U8(op::kInvalidateVtx); }

void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t vertexCount) {
    CpuSide& s = S();
    U8(uint8_t(type | (fmt & 7)));
    U16(vertexCount);
    s.inPrimitive = true;
    s.primitiveFmt = fmt & 7;
    s.primitiveCount = vertexCount;
    s.primitiveBytes = 0;
}

void GXEnd() {
    CpuSide& s = S();
    if (!s.inPrimitive) return;
    s.inPrimitive = false;
    uint32_t expected = s.primitiveCount * VertexSize(s.shadow, s.primitiveFmt);
    if (s.primitiveBytes != expected)
        OSReport("GXEnd: %u bytes of vertex data written, the descriptor asks for %u\n", s.primitiveBytes, expected);
}

void GXPosition3f32(float x, float y, float z) { F32(x), F32(y), F32(z); }
void GXPosition2f32(float x, float y) { F32(x), F32(y); }
void GXPosition3s16(int16_t x, int16_t y, int16_t z) { U16(uint16_t(x)), U16(uint16_t(y)), U16(uint16_t(z)); }
void GXPosition2s16(int16_t x, int16_t y) { U16(uint16_t(x)), U16(uint16_t(y)); }
void GXPosition1x16(uint16_t index) { U16(index); }
void GXPosition1x8(uint8_t index) { U8(index); }
void GXNormal3f32(float x, float y, float z) { F32(x), F32(y), F32(z); }
void GXNormal1x16(uint16_t index) { U16(index); }
void GXNormal1x8(uint8_t index) { U8(index); }
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { U8(r), U8(g), U8(b), U8(a); }
void GXColor1u32(uint32_t rgba) { U32(rgba); }
void GXColor1x16(uint16_t index) { U16(index); }
void GXColor1x8(uint8_t index) { U8(index); }
void GXTexCoord2f32(float s, float t) { F32(s), F32(t); }
void GXTexCoord2s16(int16_t s, int16_t t) { U16(uint16_t(s)), U16(uint16_t(t)); }
void GXTexCoord2u16(uint16_t s, uint16_t t) { U16(s), U16(t); }
void GXTexCoord1x16(uint16_t index) { U16(index); }
void GXTexCoord1x8(uint8_t index) { U8(index); }
void GXMatrixIndex1u8(uint8_t index) { U8(index); }
void GXWGFifoU8(uint8_t v) { U8(v); }
void GXWGFifoU16(uint16_t v) { U16(v); }
void GXWGFifoU32(uint32_t v) { U32(v); }
void GXWGFifoF32(float v) { F32(v); }

// Transform.

void GXSetProjection(const float m[4][4], GXProjectionType type) {
    float* p = S().projection;
    p[0] = float(type);
    p[1] = m[0][0];
    p[3] = m[1][1];
    p[5] = m[2][2];
    p[6] = m[2][3];
    if (type == GX_PERSPECTIVE) p[2] = m[0][2], p[4] = m[1][2];
    else p[2] = m[0][3], p[4] = m[1][3];
    WriteProjection();
}

void GXSetProjectionv(const float v[7]) {
    std::copy(v, v + 7, S().projection);
    WriteProjection();
}

void GXGetProjectionv(float v[7]) { std::copy(S().projection, S().projection + 7, v); }

void GXLoadPosMtxImm(const float m[3][4], uint32_t id) { XfFloats(uint16_t(id * 4), &m[0][0], 12); }

void GXLoadNrmMtxImm(const float m[3][4], uint32_t id) {
    float n[9] = {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
    XfFloats(uint16_t(xf::kNrmMatrices + id * 3), n, 9);
}

void GXLoadTexMtxImm(const float m[3][4], uint32_t id, GXTexMtxType type) {
    if (id >= GX_PTTEXMTX0) XfFloats(uint16_t(xf::kPostMatrices + (id - GX_PTTEXMTX0) * 4), &m[0][0], 12);
    else XfFloats(uint16_t(id * 4), &m[0][0], type == GX_MTX2x4 ? 8 : 12);
}

void GXSetCurrentMtx(uint32_t id) { SetMatrixIndex(false, kMatIdxPos, id); }

void GXSetViewport(float x, float y, float w, float h, float nearZ, float farZ) {
    float v[6] = {x, y, w, h, nearZ, farZ};
    GXSetViewportv(v);
}

void GXSetViewportJitter(float x, float y, float w, float h, float nearZ, float farZ, uint32_t field) {
    // The even field is drawn half a line higher.
    GXSetViewport(x, field == 0 ? y - 0.5f : y, w, h, nearZ, farZ);
}

void GXSetViewportv(const float v[6]) {
    std::copy(v, v + 6, S().viewport);
    WriteViewport();
}

void GXGetViewportv(float v[6]) { std::copy(S().viewport, S().viewport + 6, v); }

void GXSetZScaleOffset(float scale, float offset) {
    S().zScale = scale;
    S().zOffset = offset;
    WriteViewport();
}

void GXSetScissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    CpuSide& s = S();
    s.scissor[0] = x, s.scissor[1] = y, s.scissor[2] = w, s.scissor[3] = h;
    Bp(bp::kScissorTL, bp::kScissorX.Put(x) | bp::kScissorY.Put(y));
    Bp(bp::kScissorBR, bp::kScissorX.Put(x + w - 1) | bp::kScissorY.Put(y + h - 1));
}

void GXGetScissor(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) {
    const uint32_t* r = S().scissor;
    *x = r[0], *y = r[1], *w = r[2], *h = r[3];
}

void GXSetScissorBoxOffset(int32_t x, int32_t y) {
    Bp(bp::kScissorOffset, bp::kOffsetX.Put(uint32_t(x >> 1)) | bp::kOffsetY.Put(uint32_t(y >> 1)));
}

void GXProject(float x, float y, float z, const float m[3][4], const float pm[7], const float vp[6], float* sx,
               float* sy, float* sz) {
    float ex = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    float ey = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    float ez = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    float cx, cy, cz, cw;
    if (pm[0] == float(GX_PERSPECTIVE)) {
        cx = pm[1] * ex + pm[2] * ez;
        cy = pm[3] * ey + pm[4] * ez;
        cz = pm[5] * ez + pm[6];
        cw = -ez;
    } else {
        cx = pm[1] * ex + pm[2];
        cy = pm[3] * ey + pm[4];
        cz = pm[5] * ez + pm[6];
        cw = 1.0f;
    }
    float inv = 1.0f / cw;
    *sx = vp[0] + vp[2] * 0.5f * (1.0f + cx * inv);
    *sy = vp[1] + vp[3] * 0.5f * (1.0f - cy * inv);
    *sz = vp[5] + (vp[5] - vp[4]) * cz * inv;
}

// Lighting channels and lights.

void GXSetNumChans(uint8_t n) {
    BpSet(bp::kGenMode, bp::kGenNumChans.Mask(), bp::kGenNumChans.Put(n));
    XfReg(xf::kNumColors, n);
}

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
    uint32_t v = xf::kChanMatSrc.Put(matSrc) | xf::kChanEnable.Put(enable) | xf::kChanLightsLo.Put(lightMask) |
                 xf::kChanAmbSrc.Put(ambSrc) | xf::kChanDiffuse.Put(attnFn == GX_AF_SPEC ? GX_DF_NONE : diffFn) |
                 xf::kChanAttnOn.Put(attnFn != GX_AF_NONE) | xf::kChanAttnSpot.Put(attnFn != GX_AF_SPEC) |
                 xf::kChanLightsHi.Put(lightMask >> 4);
    int index = ChanIndex(chan);
    bool color = chan == GX_COLOR0 || chan == GX_COLOR1 || chan == GX_COLOR0A0 || chan == GX_COLOR1A1;
    bool alpha = chan == GX_ALPHA0 || chan == GX_ALPHA1 || chan == GX_COLOR0A0 || chan == GX_COLOR1A1;
    if (color) XfReg(uint16_t(xf::kChanCtrl0 + index), v);
    if (alpha) XfReg(uint16_t(xf::kChanCtrl0 + 2 + index), v);
}

static void SetChanColor(uint16_t base, GXChannelID chan, GXColor color) {
    uint16_t addr = uint16_t(base + ChanIndex(chan));
    uint32_t old = XfShadow(addr), c = PackColor(color);
    if (chan == GX_COLOR0 || chan == GX_COLOR1) c = (c & ~0xFFu) | (old & 0xFF);
    else if (chan == GX_ALPHA0 || chan == GX_ALPHA1) c = (old & ~0xFFu) | color.a;
    XfReg(addr, c);
}

void GXSetChanAmbColor(GXChannelID chan, GXColor color) { SetChanColor(xf::kAmbient0, chan, color); }
void GXSetChanMatColor(GXChannelID chan, GXColor color) { SetChanColor(xf::kMaterial0, chan, color); }

void GXInitLightPos(GXLightObj* l, float x, float y, float z) { l->pos[0] = x, l->pos[1] = y, l->pos[2] = z; }
void GXInitLightDir(GXLightObj* l, float x, float y, float z) { l->dir[0] = -x, l->dir[1] = -y, l->dir[2] = -z; }
void GXInitLightColor(GXLightObj* l, GXColor color) { l->color = color; }

void GXInitLightAttn(GXLightObj* l, float a0, float a1, float a2, float k0, float k1, float k2) {
    l->a[0] = a0, l->a[1] = a1, l->a[2] = a2, l->k[0] = k0, l->k[1] = k1, l->k[2] = k2;
}

void GXInitSpecularDir(GXLightObj* l, float nx, float ny, float nz) {
    // The half-angle between the light and a viewer looking down -z.
    float hx = -nx, hy = -ny, hz = -nz + 1.0f;
    float len = std::sqrt(hx * hx + hy * hy + hz * hz);
    if (len > 0) hx /= len, hy /= len, hz /= len;
    GXInitSpecularDirHA(l, nx, ny, nz, hx, hy, hz);
}

void GXInitSpecularDirHA(GXLightObj* l, float nx, float ny, float nz, float hx, float hy, float hz) {
    // A light at a great distance along the direction, with the half-angle as its direction.
    constexpr float kFar = 1048576.0f;
    l->pos[0] = -nx * kFar, l->pos[1] = -ny * kFar, l->pos[2] = -nz * kFar;
    l->dir[0] = hx, l->dir[1] = hy, l->dir[2] = hz;
}

void GXLoadLightObjImm(const GXLightObj* l, GXLightID id) {
    if (id == GX_LIGHT_NULL) return;
    int index = std::countr_zero(uint32_t(id));
    uint32_t w[16] = {0, 0, 0, PackColor(l->color)};
    const float f[12] = {l->a[0], l->a[1], l->a[2], l->k[0], l->k[1], l->k[2],
                         l->pos[0], l->pos[1], l->pos[2], l->dir[0], l->dir[1], l->dir[2]};
    for (int i = 0; i < 12; ++i) w[4 + i] = std::bit_cast<uint32_t>(f[i]);
    Xf(uint16_t(xf::kLights + 16 * index), w, 16);
}

// Texture-coordinate generation.

void GXSetNumTexGens(uint8_t n) {
    BpSet(bp::kGenMode, bp::kGenNumTexGens.Mask(), bp::kGenNumTexGens.Put(n));
    XfReg(xf::kNumTexGens, n);
}

void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx) {
    GXSetTexCoordGen2(dst, type, src, mtx, GX_FALSE, GX_PTIDENTITY);
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool normalize,
                       uint32_t postMtx) {
    if (dst >= GX_MAX_TEXCOORD) return;
    uint32_t row = 0, kind = 0, bumpSrc = 0, bumpLight = 0;
    bool threeInputs = src == GX_TG_POS || src == GX_TG_NRM || src == GX_TG_BINRM || src == GX_TG_TANGENT;
    switch (src) {
    case GX_TG_POS: row = 0; break;
    case GX_TG_NRM: row = 1; break;
    case GX_TG_COLOR0: case GX_TG_COLOR1: row = 2; break;
    case GX_TG_BINRM: row = 3; break;
    case GX_TG_TANGENT: row = 4; break;
    default:
        if (src >= GX_TG_TEX0 && src <= GX_TG_TEX7) row = 5 + (src - GX_TG_TEX0);
        else if (src >= GX_TG_TEXCOORD0) bumpSrc = src - GX_TG_TEXCOORD0, row = 5;
        break;
    }
    if (type >= GX_TG_BUMP0 && type <= GX_TG_BUMP7) kind = 1, bumpLight = type - GX_TG_BUMP0;
    else if (type == GX_TG_SRTG) kind = src == GX_TG_COLOR1 ? 3 : 2;
    uint32_t v = xf::kTgProj.Put(type == GX_TG_MTX3x4) | xf::kTgInputForm.Put(threeInputs) | xf::kTgType.Put(kind) |
                 xf::kTgSrc.Put(row) | xf::kTgBumpSrc.Put(bumpSrc) | xf::kTgBumpLight.Put(bumpLight);
    XfReg(uint16_t(xf::kTexGen0 + dst), v);
    uint32_t post = postMtx >= GX_PTTEXMTX0 ? postMtx - GX_PTTEXMTX0 : 61;
    XfReg(uint16_t(xf::kPostTexGen0 + dst), xf::kPtMtx.Put(post) | xf::kPtNormalize.Put(normalize));
    SetMatrixIndex(dst >= 4, MatIdxTex(dst), mtx);
}

// Texture environment.

void GXSetNumTevStages(uint8_t n) {
    BpSet(bp::kGenMode, bp::kGenNumTevMinus1.Mask(), bp::kGenNumTevMinus1.Put(n - 1u));
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
    GXTevColorArg cprev = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    GXTevAlphaArg aprev = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, cprev, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, aprev, GX_CA_ZERO);
        break;
    case GX_DECAL:
        GXSetTevColorIn(stage, cprev, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aprev);
        break;
    case GX_BLEND:
        GXSetTevColorIn(stage, cprev, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, aprev, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    case GX_PASSCLR:
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, cprev);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aprev);
        break;
    }
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID color) {
    int side = stage & 1;
    uint32_t mask = bp::kOrderMap[side].Mask() | bp::kOrderCoord[side].Mask() | bp::kOrderEnable[side].Mask() |
                    bp::kOrderChan[side].Mask();
    uint32_t v = bp::kOrderMap[side].Put(map == GX_TEXMAP_NULL ? 0 : map) |
                 bp::kOrderCoord[side].Put(coord == GX_TEXCOORD_NULL ? 0 : coord) |
                 bp::kOrderEnable[side].Put(map != GX_TEXMAP_NULL) | bp::kOrderChan[side].Put(TevOrderChan(color));
    BpSet(uint8_t(bp::kTevOrder0 + stage / 2), mask, v);
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    BpSet(ColorEnv(stage), bp::kEnvA.Mask() | bp::kEnvB.Mask() | bp::kEnvC.Mask() | bp::kEnvD.Mask(),
          bp::kEnvA.Put(a) | bp::kEnvB.Put(b) | bp::kEnvC.Put(c) | bp::kEnvD.Put(d));
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    BpSet(AlphaEnv(stage), bp::kAEnvA.Mask() | bp::kAEnvB.Mask() | bp::kAEnvC.Mask() | bp::kAEnvD.Mask(),
          bp::kAEnvA.Put(a) | bp::kAEnvB.Put(b) | bp::kAEnvC.Put(c) | bp::kAEnvD.Put(d));
}

static void SetTevOp(uint8_t reg, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    uint32_t mask = bp::kEnvOp.Mask() | bp::kEnvBias.Mask() | bp::kEnvScale.Mask() | bp::kEnvClamp.Mask() |
                    bp::kEnvDest.Mask();
    BpSet(reg, mask, bp::kEnvOp.Put(op) | bp::kEnvBias.Put(bias) | bp::kEnvScale.Put(scale) |
                         bp::kEnvClamp.Put(clamp) | bp::kEnvDest.Put(out));
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    SetTevOp(ColorEnv(stage), op, bias, scale, clamp, out);
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    SetTevOp(AlphaEnv(stage), op, bias, scale, clamp, out);
}

void GXSetTevColor(GXTevRegID reg, GXColor c) {
    GXSetTevColorS10(reg, GXColorS10{c.r, c.g, c.b, c.a});
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
    Bp(uint8_t(bp::kTevRegLo0 + 2 * reg), TevRegPair(uint32_t(c.r) & 0x7FF, uint32_t(c.a) & 0x7FF));
    Bp(uint8_t(bp::kTevRegLo0 + 2 * reg + 1), TevRegPair(uint32_t(c.b) & 0x7FF, uint32_t(c.g) & 0x7FF));
}

void GXSetTevKColor(GXTevKColorID reg, GXColor c) {
    Bp(uint8_t(bp::kTevKonstLo0 + 2 * reg), TevRegPair(c.r, c.a));
    Bp(uint8_t(bp::kTevKonstLo0 + 2 * reg + 1), TevRegPair(c.b, c.g));
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
    Field f = stage & 1 ? bp::kKSelKc1 : bp::kKSelKc0;
    BpSet(uint8_t(bp::kTevKSel0 + stage / 2), f.Mask(), f.Put(sel));
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
    Field f = stage & 1 ? bp::kKSelKa1 : bp::kKSelKa0;
    BpSet(uint8_t(bp::kTevKSel0 + stage / 2), f.Mask(), f.Put(sel));
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel) {
    BpSet(AlphaEnv(stage), bp::kAEnvRasSwap.Mask() | bp::kAEnvTexSwap.Mask(),
          bp::kAEnvRasSwap.Put(rasSel) | bp::kAEnvTexSwap.Put(texSel));
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b,
                           GXTevColorChan a) {
    uint32_t mask = bp::kKSelSwapA.Mask() | bp::kKSelSwapB.Mask();
    BpSet(uint8_t(bp::kTevKSel0 + 2 * table), mask, bp::kKSelSwapA.Put(r) | bp::kKSelSwapB.Put(g));
    BpSet(uint8_t(bp::kTevKSel0 + 2 * table + 1), mask, bp::kKSelSwapA.Put(b) | bp::kKSelSwapB.Put(a));
}

void GXSetNumIndStages(uint8_t n) { BpSet(bp::kGenMode, bp::kGenNumInd.Mask(), bp::kGenNumInd.Put(n)); }

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
    Field m = bp::kIndRefMap[stage & 3], c = bp::kIndRefCoord[stage & 3];
    BpSet(bp::kIndRef, m.Mask() | c.Mask(), m.Put(map) | c.Put(coord));
}

void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
    bool second = stage & 1;
    Field s = second ? bp::kIndScaleS1 : bp::kIndScaleS0, t = second ? bp::kIndScaleT1 : bp::kIndScaleT0;
    BpSet(uint8_t(bp::kIndScale0 + stage / 2), s.Mask() | t.Mask(), s.Put(scaleS) | t.Put(scaleT));
}

void GXSetIndTexMtx(GXIndTexMtxID id, const float m[2][3], int8_t scaleExp) {
    int index = id >= GX_ITM_T0 ? id - GX_ITM_T0 : id >= GX_ITM_S0 ? id - GX_ITM_S0 : id - GX_ITM_0;
    if (index < 0 || index > 2) return;
    // Entries are signed 1.10 fixed point; the exponent, biased by 17, is spread 2 bits per column.
    uint32_t e = uint32_t(scaleExp + 17);
    for (int col = 0; col < 3; ++col) {
        auto fx = [](float v) { return uint32_t(int32_t(std::lround(v * 1024.0f))) & 0x7FF; };
        Bp(uint8_t(bp::kIndMtx0 + 3 * index + col),
           bp::kIndMtxA.Put(fx(m[0][col])) | bp::kIndMtxB.Put(fx(m[1][col])) | bp::kIndMtxScale.Put(e >> (2 * col)));
    }
}

void GXSetTevDirect(GXTevStageID stage) { Bp(uint8_t(bp::kIndCmd0 + stage), 0); }

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev,
                      GXBool unmodifiedLod, GXIndTexAlphaSel alpha) {
    Bp(uint8_t(bp::kIndCmd0 + stage), bp::kIndStage.Put(indStage) | bp::kIndFormat.Put(format) |
                                          bp::kIndBias.Put(bias) | bp::kIndAlpha.Put(alpha) | bp::kIndMtx.Put(mtx) |
                                          bp::kIndWrapS.Put(wrapS) | bp::kIndWrapT.Put(wrapT) |
                                          bp::kIndUtcLod.Put(unmodifiedLod) | bp::kIndAddPrev.Put(addPrev));
}

void GXSetTevIndWarp(GXTevStageID stage, GXIndTexStageID indStage, GXBool signedOffsets, GXBool replaceMode,
                     GXIndTexMtxID mtx) {
    GXIndTexWrap wrap = replaceMode ? GX_ITW_0 : GX_ITW_OFF;
    GXSetTevIndirect(stage, indStage, GX_ITF_8, signedOffsets ? GX_ITB_STU : GX_ITB_NONE, mtx, wrap, wrap, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
}

// Textures and palettes.

void GXInitTexObj(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
    *obj = GXTexObj{};
    obj->image = Address(image);
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrapS;
    obj->wrapT = wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->edgeLod = GX_FALSE;
    obj->biasClamp = GX_FALSE;
    obj->maxAniso = GX_ANISO_1;
    obj->minLod = 0.0f;
    obj->maxLod = mipmap ? 10.0f : 0.0f;
}

void GXInitTexObjCI(GXTexObj* obj, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlut) {
    GXInitTexObj(obj, image, width, height, GXTexFmt(format), wrapS, wrapT, mipmap);
    obj->isCI = 1;
    obj->tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    obj->minFilter = minFilter;
    obj->magFilter = magFilter;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = maxAniso;
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
    if (map >= GX_MAX_TEXMAP) return;
    auto lod = [](float v) { return uint32_t(std::clamp(v, 0.0f, 10.0f) * 16.0f); };
    uint32_t bias = uint32_t(int32_t(std::lround(std::clamp(obj->lodBias, -4.0f, 3.99f) * 32.0f))) & 0xFF;
    Bp(uint8_t(bp::kTexMode0 + map), bp::kTexWrapS.Put(obj->wrapS) | bp::kTexWrapT.Put(obj->wrapT) |
                                         bp::kTexMag.Put(obj->magFilter) | bp::kTexMin.Put(obj->minFilter) |
                                         bp::kTexEdgeLod.Put(obj->edgeLod) | bp::kTexLodBias.Put(bias) |
                                         bp::kTexAniso.Put(obj->maxAniso) | bp::kTexBiasClamp.Put(obj->biasClamp));
    Bp(uint8_t(bp::kTexMode1 + map), bp::kTexMinLod.Put(lod(obj->minLod)) | bp::kTexMaxLod.Put(lod(obj->maxLod)));
    Bp(uint8_t(bp::kTexImage0 + map), bp::kTexWMinus1.Put(obj->width - 1u) | bp::kTexHMinus1.Put(obj->height - 1u) |
                                          bp::kTexFmt.Put(obj->format));
    Bp(uint8_t(bp::kTexImage3 + map), obj->image >> 5);
    uint32_t slot = obj->tlut & 7;
    Bp(uint8_t(bp::kTexTlut + map), bp::kTexTlutSlot.Put(slot) | bp::kTexTlutFmt.Put(S().tlutFormat[slot]) |
                                        bp::kTexMipOn.Put(obj->mipmap) | bp::kTexCI.Put(obj->isCI));
}

void GXInitTlutObj(GXTlutObj* obj, const void* lut, GXTlutFmt format, uint16_t entries) {
    obj->data = Address(lut);
    obj->format = format;
    obj->entries = entries;
}

void GXLoadTlut(const GXTlutObj* obj, uint32_t tlut) {
    uint32_t slot = tlut & 7;
    S().tlutFormat[slot] = obj->format;
    Bp(bp::kTlutSrc, obj->data >> 5);
    Bp(bp::kTlutLoad, bp::kTlutSlot.Put(slot) | bp::kTlutCount.Put(obj->entries) | bp::kTlutFmt.Put(obj->format));
}

void GXInvalidateTexAll() { Bp(bp::kInvalidateTex, 0); }

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod) {
    uint32_t total = 0, w = width, h = height;
    uint32_t levels = mipmap ? std::max<uint32_t>(1, maxLod) : 1;
    for (uint32_t i = 0; i < levels && w > 0 && h > 0; ++i) {
        total += TextureSize(format, w, h);
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
        if (w == 1 && h == 1 && i + 1 < levels) {
            total += TextureSize(format, 1, 1);
            break;
        }
    }
    return total;
}

// Pixel engine.

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    uint32_t mask = bp::kBlendEnable.Mask() | bp::kBlendLogic.Mask() | bp::kBlendSubtract.Mask() |
                    bp::kBlendSrc.Mask() | bp::kBlendDst.Mask() | bp::kBlendLogicOp.Mask();
    BpSet(bp::kBlendMode, mask,
          bp::kBlendEnable.Put(mode == GX_BM_BLEND || mode == GX_BM_SUBTRACT) | bp::kBlendLogic.Put(mode == GX_BM_LOGIC) |
              bp::kBlendSubtract.Put(mode == GX_BM_SUBTRACT) | bp::kBlendSrc.Put(src) | bp::kBlendDst.Put(dst) |
              bp::kBlendLogicOp.Put(op));
}

void GXSetColorUpdate(GXBool enable) { BpSet(bp::kBlendMode, bp::kBlendColorUpdate.Mask(), bp::kBlendColorUpdate.Put(enable)); }
void GXSetAlphaUpdate(GXBool enable) { BpSet(bp::kBlendMode, bp::kBlendAlphaUpdate.Mask(), bp::kBlendAlphaUpdate.Put(enable)); }
void GXSetDither(GXBool enable) { BpSet(bp::kBlendMode, bp::kBlendDither.Mask(), bp::kBlendDither.Put(enable)); }

void GXSetDstAlpha(GXBool enable, uint8_t alpha) {
    Bp(bp::kConstAlpha, bp::kConstAlphaValue.Put(alpha) | bp::kConstAlphaEnable.Put(enable));
}

void GXSetZMode(GXBool enable, GXCompare func, GXBool update) {
    Bp(bp::kZMode, bp::kZEnable.Put(enable) | bp::kZFunc.Put(func) | bp::kZUpdate.Put(update));
}

void GXSetZCompLoc(GXBool beforeTex) {
    BpSet(bp::kPeControl, bp::kPeZCompBeforeTex.Mask(), bp::kPeZCompBeforeTex.Put(beforeTex));
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1) {
    Bp(bp::kAlphaCompare, bp::kAcRef0.Put(ref0) | bp::kAcRef1.Put(ref1) | bp::kAcComp0.Put(comp0) |
                              bp::kAcComp1.Put(comp1) | bp::kAcLogic.Put(op));
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color) {
    // The eye distance of screen depth z is n f / (f - z (f - n)) in perspective and n + z (f - n)
    // in orthographic views; the fog value is its linear map from [start, end] to [0, 1].
    float range = endZ - startZ, depth = farZ - nearZ;
    bool ortho = (type & 8) != 0;
    float a = 0, bm1 = 0, c = 0;
    if (!(range != 0 && depth != 0 && std::isfinite(range) && std::isfinite(depth)) || (!ortho && farZ == 0)) {
        type = GX_FOG_NONE;
    } else if (ortho) {
        a = depth / range, c = (startZ - nearZ) / range;
    } else {
        a = nearZ * farZ / (depth * range), bm1 = nearZ / depth, c = startZ / range;
    }
    auto float24 = [](float v) { return std::bit_cast<uint32_t>(v) >> 8; };
    Bp(bp::kFogA, float24(a));
    Bp(bp::kFogBm1, float24(bm1));
    Bp(bp::kFogC, float24(c));
    Bp(bp::kFogColor, uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b);
    Bp(bp::kFogMode, bp::kFogFunction.Put(type & 7) | bp::kFogOrtho.Put(ortho));
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt) {
    BpSet(bp::kPeControl, bp::kPePixelFmt.Mask() | bp::kPeZFmt.Mask(), bp::kPePixelFmt.Put(pixFmt) | bp::kPeZFmt.Put(zFmt));
}

void GXSetCullMode(GXCullMode mode) {
    S().cull = mode;
    BpSet(bp::kGenMode, bp::kGenCull.Mask(), bp::kGenCull.Put(mode));
}

void GXGetCullMode(GXCullMode* mode) { *mode = S().cull; }

// Copies out of the embedded frame buffer.

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    CpuSide& s = S();
    s.dispSrc[0] = left, s.dispSrc[1] = top, s.dispSrc[2] = width, s.dispSrc[3] = height;
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    S().dispDstWidth = width;
    S().dispDstHeight = height;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
    if (efbHeight == 0) return 1.0f;
    // The largest factor whose line count (as GXSetDispCopyYScale computes it) reaches xfbHeight.
    float scale = float(xfbHeight) / float(efbHeight);
    uint32_t reg = std::clamp<uint32_t>(uint32_t(256.0f / scale), 1, 0x1FF);
    while (reg > 1 && efbHeight * 256u / reg < xfbHeight) --reg;
    return 256.0f / float(reg);
}

uint32_t GXSetDispCopyYScale(float scale) {
    CpuSide& s = S();
    s.yScaleReg = std::clamp<uint32_t>(uint32_t(std::lround(256.0f / scale)), 1, 0x1FF);
    return s.dispSrc[3] * 256u / s.yScaleReg;
}

void GXSetDispCopyGamma(GXGamma gamma) { S().gamma = gamma; }

void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vfilterOn, const uint8_t vfilter[7]) {
    for (int reg = 0; reg < 4; ++reg) {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            const uint8_t* p = aa ? samplePattern[reg * 3 + i] : nullptr;
            uint32_t x = p ? p[0] & 15 : 6, y = p ? p[1] & 15 : 6;
            v |= (x | y << 4) << (8 * i);
        }
        Bp(uint8_t(bp::kSamplePattern0 + reg), v);
    }
    static constexpr uint8_t kPlain[7] = {0, 0, 21, 22, 21, 0, 0};
    const uint8_t* c = vfilterOn ? vfilter : kPlain;
    Bp(bp::kCopyFilter0, uint32_t(c[0] & 63) | uint32_t(c[1] & 63) << 6 | uint32_t(c[2] & 63) << 12 | uint32_t(c[3] & 63) << 18);
    Bp(bp::kCopyFilter1, uint32_t(c[4] & 63) | uint32_t(c[5] & 63) << 6 | uint32_t(c[6] & 63) << 12);
}

void GXSetCopyClamp(GXFBClamp clamp) { S().clamp = clamp; }

void GXSetCopyClear(GXColor color, uint32_t z) {
    Bp(bp::kClearAR, bp::kClearHi.Put(color.a) | bp::kClearLo.Put(color.r));
    Bp(bp::kClearGB, bp::kClearHi.Put(color.g) | bp::kClearLo.Put(color.b));
    Bp(bp::kClearZ, z & 0xFFFFFF);
}

void GXSetFieldMode(GXBool fieldMode, GXBool halfAspect) {
    Bp(bp::kFieldMode, bp::kFieldOn.Put(fieldMode) | bp::kHalfAspect.Put(halfAspect));
}

static void CopySource(const uint16_t src[4]) {
    Bp(bp::kCopySrcTL, bp::kCopyX.Put(src[0]) | bp::kCopyY.Put(src[1]));
    Bp(bp::kCopySrcWH, bp::kCopyWMinus1.Put(src[2] - 1u) | bp::kCopyHMinus1.Put(src[3] - 1u));
}

void GXCopyDisp(void* dest, GXBool clear) {
    CpuSide& s = S();
    CopySource(s.dispSrc);
    Bp(bp::kCopyDstAddr, Block(dest));
    Bp(bp::kCopyDstStride, (uint32_t(s.dispDstWidth) * 2 + 31) >> 5);
    bool scaled = s.yScaleReg != 256;
    if (scaled) Bp(bp::kCopyYScale, s.yScaleReg);
    Bp(bp::kCopyExecute, bp::kCopyClamp.Put(s.clamp) | bp::kCopyGamma.Put(s.gamma) | bp::kCopyClear.Put(clear) |
                             bp::kCopyToXfb.Put(1) | bp::kCopyYScaleOn.Put(scaled));
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    CpuSide& s = S();
    s.texSrc[0] = left, s.texSrc[1] = top, s.texSrc[2] = width, s.texSrc[3] = height;
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap) {
    CpuSide& s = S();
    s.texDstWidth = width;
    s.texDstHeight = height;
    s.texDstFormat = format;
    s.texDstMip = mipmap;
}

void GXCopyTex(void* dest, GXBool clear) {
    CpuSide& s = S();
    CopySource(s.texSrc);
    Bp(bp::kCopyDstAddr, Block(dest));
    Bp(bp::kCopyDstStride, TextureSize(s.texDstFormat == GX_CTF_R8 || s.texDstFormat == GX_CTF_A8 ? uint32_t(GX_TF_I8) : s.texDstFormat,
                                       s.texDstWidth, 8) / 8 >> 5);
    Bp(bp::kCopyExecute, bp::kCopyClamp.Put(s.clamp) | bp::kCopyTexFmt.Put(s.texDstFormat) |
                             bp::kCopyMip.Put(s.texDstMip) | bp::kCopyClear.Put(clear));
}
