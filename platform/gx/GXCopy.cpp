// Copies out of the embedded frame buffer: to the display and to textures.

#include <algorithm>
#include <cmath>

#include "platform/gx/Texels.h"

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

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
