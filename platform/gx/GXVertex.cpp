// Vertex descriptions, attribute formats and arrays, and the vertex data of primitives.

#include "platform/gx/GXCommandWriter.h"
#include "platform/os/OS.h"

using namespace platform::gx;
using namespace platform::gx::calls;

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

uint32_t GXGetVtxSize(GXVtxFmt fmt) { return VertexSize(S().shadow, uint8_t(fmt & 7)); }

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
