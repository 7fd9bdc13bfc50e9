// The pixel engine: blending, depth and alpha tests, fog, pixel format and culling.

#include <cmath>

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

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
