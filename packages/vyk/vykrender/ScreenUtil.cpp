#include "vykrender/ScreenUtil.h"

#include <cmath>

#include "renderengine_base/Resources.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/SimpleDraw.h"
#include "ztmath/Scalar.h"

namespace Vyk::RenderUtil {

namespace {

constexpr uint32_t kFormatCI = 1u << 16;  // colour-indexed bit of a texture's m_format

// Steps every screen-space quad shares before its colour set-up: the screen camera, no depth
// test, the position matrix, no culling.
void BeginScreenQuad(const Matrix44 positionMatrix) {
    if (Vyk::Render::GfxMan) Vyk::Render::GfxMan->SetCurrentCameraIndex(Vyk::Render::CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    float device[3][4];
    Vyk::Render::ToDeviceMatrix(positionMatrix, device);
    GXLoadPosMtxImm(device, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetCullMode(GX_CULL_NONE);
}

void SetConstantColour(const tColour& colour) {
    const GXColor k{ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]), ColourByte(colour[3])};
    GXSetTevKColor(GX_KCOLOR0, k);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
}

void SendCorners(float x, float y, float width, float height, bool uvs) {
    const float px[4] = {x, x + width, x + width, x}, py[4] = {y, y, y + height, y + height};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(px[i], py[i], 0.0f);
        if (uvs) GXTexCoord2f32(u[i], v[i]);
    }
    GXEnd();
}

}  // namespace

uint8_t ColourByte(float value) { return uint8_t(uint32_t(zt::math::fpu::detail::TruncToInt32(value * 255.0f)) & 0xFF); }

void RenderScreenSpaceQuad(float x, float y, float width, float height, const GXTexObj& texture,
                           const tColour& colour, const Matrix44 textureMatrix, const Matrix44 positionMatrix) {
    BeginScreenQuad(positionMatrix);
    float tex[3][4] = {};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) tex[r][c] = textureMatrix[c][r];
    GXLoadTexMtxImm(tex, GX_TEXMTX0, GX_MTX2x4);
    SetConstantColour(colour);
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    SendCorners(x, y, width, height, true);
    GXSetCullMode(GX_CULL_FRONT);
}

void RenderScreenSpaceQuad(float x, float y, float width, float height, const renderengine::Texture& texture,
                           GXTexWrapMode wrap, const tColour& colour, const Matrix44 textureMatrix,
                           const Matrix44 positionMatrix) {
    GXTexObj obj{};
    const uint32_t format = texture.m_format;
    const uint16_t w = texture.m_width, h = texture.m_height;
    if (format & kFormatCI)
        GXInitTexObjCI(&obj, texture.GetPixelData(), w, h, GXCITexFmt(format & 0xFF), wrap, wrap, GX_FALSE, GX_TLUT0);
    else
        GXInitTexObj(&obj, texture.GetPixelData(), w, h, GXTexFmt(format & 0xFF), wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    RenderScreenSpaceQuad(x, y, width, height, obj, colour, textureMatrix, positionMatrix);
}

void RenderScreenSpaceQuad(float x, float y, float width, float height, const renderengine::Texture& texture,
                           const renderengine::Palette& palette, GXTexWrapMode wrap, const tColour& colour,
                           const Matrix44 textureMatrix, const Matrix44 positionMatrix) {
    GXTlutObj tlut{};
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(&palette) + 32;
    GXInitTlutObj(&tlut, entries, GXTlutFmt((uint32_t(palette.m_format) & 0xFF) - 3), palette.m_length);
    GXLoadTlut(&tlut, GX_TLUT0);
    RenderScreenSpaceQuad(x, y, width, height, texture, wrap, colour, textureMatrix, positionMatrix);
}

void RenderScreenSpaceQuad(float x, float y, float width, float height, const tColour& colour, const Matrix44,
                           const Matrix44 positionMatrix) {
    BeginScreenQuad(positionMatrix);
    SetConstantColour(colour);
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    SendCorners(x, y, width, height, false);
    GXSetCullMode(GX_CULL_FRONT);
}

void RenderCameraAlignedQuad(const Matrix44 cameraMatrix, const float centre[3], const float size[2],
                             const float uvOrigin[2], const float uvSize[2], const renderengine::Texture* texture,
                             const renderengine::Palette* palette) {
    auto normalise = [](float v[3]) {
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0f)
            for (int k = 0; k < 3; ++k) v[k] /= len;
    };
    auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float n[3] = {cameraMatrix[3][0] - centre[0], cameraMatrix[3][1] - centre[1], cameraMatrix[3][2] - centre[2]};
    normalise(n);
    float right[3], up[3];
    cross(cameraMatrix[1], n, right);
    normalise(right);
    cross(n, right, up);
    Matrix44 transform;
    for (int k = 0; k < 3; ++k) {
        transform[0][k] = right[k] * size[0];
        transform[1][k] = up[k] * size[1];
        transform[2][k] = n[k];
        transform[3][k] = centre[k];
    }
    transform[0][3] = transform[1][3] = transform[2][3] = 0.0f;
    transform[3][3] = 1.0f;
    const Vyk::Render::Vector4 corners[4] = {{-0.5f, -0.5f, 0, 1}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1},
                                             {0.5f, -0.5f, 0, 1}};
    const float ou = uvOrigin[0], ov = uvOrigin[1], su = uvSize[0], sv = uvSize[1];
    const float uvs[4][2] = {{ou, 1 - ov}, {ou, 1 - (ov + sv)}, {ou + su, 1 - (ov + sv)}, {ou + su, 1 - ov}};
    const dizov::tRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    using Vyk::Render::SimpleDraw;
    if (palette)
        SimpleDraw::Draw_QuadListTexturedPalettized(4, corners, uvs, texture, palette, white, transform);
    else
        SimpleDraw::Draw_QuadListTextured(4, corners, uvs, texture, white, transform, nullptr, false, false, false);
}

}  // namespace Vyk::RenderUtil
