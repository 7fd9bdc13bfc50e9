#pragma once
// The health-and-safety screen's drawing as the boot code issues it: the mirrored orthographic
// view of its stub display, and one frame's quads. Shared by the command-log test, the raster
// test and the raster benchmark, so all three draw the same frame.

#include <cstdint>

#include "platform/gx/GX.h"

namespace gxtest {

struct WarningFrame {
    bool warningA = true;                  // texture A in map 0, else texture B in map 2
    GXColor color{255, 255, 255, 128};     // alpha carries the fade
    float halfWidth = 304, halfHeight = 228;
    bool homeOn = false;                   // the HOME icon from map 1
    uint8_t iconAlpha = 200;
    float iconWidth = 64, iconHeight = 48;
};

// Screen 640 x 480 centred on the origin, seen from z = -300 (which mirrors x); one vertex format of
// 2D positions and texture coordinates.
inline void LoadWarningView() {
    float ortho[4][4] = {{1.0f / 320, 0, 0, 0}, {0, 1.0f / 240, 0, 0}, {0, 0, -1.0f / 999, -1000.0f / 999}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    float view[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -300}};
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

inline void WarningQuad(float x0, float y0, float x1, float y1) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2f32(x0, y1), GXTexCoord2f32(1, 0);
    GXPosition2f32(x0, y0), GXTexCoord2f32(1, 1);
    GXPosition2f32(x1, y0), GXTexCoord2f32(0, 1);
    GXPosition2f32(x1, y1), GXTexCoord2f32(0, 0);
    GXEnd();
}

// One frame's state and quads, up to (not including) the display copy.
inline void DrawWarningQuads(const WarningFrame& f) {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    GXSetNumChans(1);
    GXSetNumTevStages(1);
    GXSetNumTexGens(f.homeOn ? 2 : 1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevColor(GX_TEVREG0, f.color);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, f.warningA ? GX_TEXMAP0 : GX_TEXMAP2, GX_COLOR_NULL);
    WarningQuad(-f.halfWidth, -f.halfHeight, f.halfWidth, f.halfHeight);
    if (f.homeOn) {
        float w = 640 * 0.844f, h = 480 * 0.808f;
        GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, f.iconAlpha});
        GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
        WarningQuad(9 - w / 2, 63 - h / 2, 9 + f.iconWidth - w / 2, 63 + f.iconHeight - h / 2);
    }
}

}  // namespace gxtest
