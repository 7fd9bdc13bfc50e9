// Texture-coordinate generation.

#include "platform/gx/GXCommandWriter.h"

using namespace platform::gx;
using namespace platform::gx::calls;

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
