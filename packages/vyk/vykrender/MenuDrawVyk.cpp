#include "vykrender/MenuDrawVyk.h"

#include "fontface/IFont.h"
#include "platform/gx/GX.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/SimpleDraw.h"

namespace Vyk::Render {

namespace {

constexpr int kMaxStripVertices = 64;  // the menus draw strips of 4 and 6

void BlendOver() {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
}

}  // namespace

void cMenuDrawVyk::beginRender() {
    mOffsetX = LayoutOffsetX(GfxMan && GfxMan->IsWideScreen());
    if (GfxMan) GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetCullMode(GX_CULL_NONE);
    if (mFont && mOffsetX != 0.0f) {
        FontFace::tMatrix44 shift;
        shift.m[3][0] = mOffsetX;
        mFont->SetTransformationMatrix(shift);
    }
}

void cMenuDrawVyk::endRender() {
    if (mFont && mOffsetX != 0.0f) mFont->ClearTransformationMatrix();
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

void cMenuDrawVyk::drawPoly(int count, const tVertex* vertices, const dizov::tRGBA& colour, const tMatrix& matrix) {
    if (!vertices || count < 3 || count > kMaxStripVertices) return;
    Vector4 strip[kMaxStripVertices];
    for (int i = 0; i < count; ++i) strip[i] = {vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].w};
    const Vector4* rows[4] = {reinterpret_cast<const Vector4*>(&matrix.xAxis), reinterpret_cast<const Vector4*>(&matrix.yAxis),
                              reinterpret_cast<const Vector4*>(&matrix.zAxis), reinterpret_cast<const Vector4*>(&matrix.wAxis)};
    Matrix44 placed;
    for (int r = 0; r < 4; ++r) {
        placed[r][0] = rows[r]->x;
        placed[r][1] = rows[r]->y;
        placed[r][2] = rows[r]->z;
        placed[r][3] = rows[r]->w;
    }
    // Points are row vectors: the layout's shift follows the matrix (times a translation).
    for (int r = 0; r < 4; ++r) placed[r][0] += mOffsetX * placed[r][3];
    // Text drawn between two polygons leaves its own blending behind.
    BlendOver();
    SimpleDraw::DrawParameters(SimpleDraw::PRIMTYPE_TRI_STRIP, uint32_t(count), strip, SimpleDraw::INDEXMODE_NON_INDEXED, 0,
                               nullptr, nullptr, nullptr, colour, placed, nullptr, nullptr, nullptr)
        .Draw();
}

}  // namespace Vyk::Render
