// The texture environment: stage order, inputs and operations, registers and konstants, swap
// tables, and the indirect stages.

#include <cmath>

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

namespace {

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
    // A compare op keeps its equal bit in the op field and its width in the scale field; the
    // bias and scale arguments do not apply to it.
    const bool compare = op >= GX_TEV_COMP_R8_GT;
    const uint32_t opBit = compare ? uint32_t(op) & 1u : uint32_t(op), biasBits = compare ? 3u : uint32_t(bias);
    const uint32_t scaleBits = compare ? (uint32_t(op) >> 1) & 3u : uint32_t(scale);
    BpSet(reg, mask, bp::kEnvOp.Put(opBit) | bp::kEnvBias.Put(biasBits) | bp::kEnvScale.Put(scaleBits) |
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
