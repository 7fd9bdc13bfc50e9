#pragma once
// What every GX call shares: the CPU side's state (the register shadow, the display list being
// built, the values only the CPU keeps) and the writers that put register loads and data into the
// command stream. The shadow lets calls that change part of a register rewrite the whole of it.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GpCore.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"

namespace platform::gx::calls {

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
    // Display lists built with a token or a draw-done marker in them (their starts): calling one
    // is such a command too.
    std::vector<const uint8_t*> listsWithSync;
};

inline CpuSide& S() {
    static CpuSide s;
    return s;
}

// Appends to the display list being built, or else to the FIFO.
inline void Put(const uint8_t* bytes, uint32_t n) {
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

inline void U8(uint8_t v) { Put(&v, 1); }
inline void U16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Put(b, 2);
}
inline void U32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Put(b, 4);
}
inline void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }

inline uint32_t PackColor(GXColor c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a; }

uint32_t Address(const void* p);  // offset in console memory; 0 (reported) for any other pointer
uint32_t Block(const void* p);    // Address in 32-byte blocks, as registers hold it

void Bp(uint8_t reg, uint32_t value);
void BpSet(uint8_t reg, uint32_t mask, uint32_t bits);  // rewrites the fields `mask` covers
void Cp(uint8_t reg, uint32_t value);
void Xf(uint16_t addr, const uint32_t* values, uint32_t n);
void XfReg(uint16_t addr, uint32_t value);
uint32_t XfShadow(uint16_t addr);
void XfFloats(uint16_t addr, const float* v, uint32_t n);  // at most 16
// Matrix-index registers live in both the command processor and the transform unit.
void SetMatrixIndex(bool second, Field field, uint32_t value);

}  // namespace platform::gx::calls
