// The layered renderer's generated lighting textures: the specular map and the sphere map, both
// drawn from a precompiled hemisphere into the frame buffer's top-left corner and copied into
// their grabs, and the light-map colour ramp.

#include <cmath>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Helpers.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "ztmath/Scalar.h"

namespace Vyk::Render::Deferred {

namespace {

constexpr float kHalfPi = 1.57079633f, kTwoPi = 6.28318531f;

Qe::Allocator::ICoreAllocator* Allocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Render);
}

void SetHemisphereVertexFormat() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
}

// Ring j at slice i of the unit hemisphere around +z, with its normal: the point itself for the
// specular map, the view direction (0, 0, 1) reflected about it for the sphere map.
void HemisphereVertex(uint32_t i, uint32_t j, bool reflection) {
    const float phi = float(j) * (kHalfPi / float(DeferredMan::kHemisphereStacks));
    const float theta = float(i) * (kTwoPi / float(DeferredMan::kHemisphereSlices));
    const float x = std::sin(phi) * std::cos(theta), y = std::sin(phi) * std::sin(theta), z = std::cos(phi);
    GXPosition3f32(x, y, z);
    if (reflection)
        GXNormal3f32(2.0f * x * z, 2.0f * y * z, 2.0f * z * z - 1.0f);
    else
        GXNormal3f32(x, y, z);
}

// The look-at from (0, 0, 1) towards the origin, up +y: a move of −1 along z.
void LoadHemisphereView() {
    const float view[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}};
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXLoadNrmMtxImm(view, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void LoadHemisphereProjection() {
    Mtx44 p;
    C_MTXOrtho(p, 1.0f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
}


// The stage's alpha becomes d + (a > b ? c : 0) on 8-bit alphas: the processor's compare mode,
// which its registers select by a bias of 3 with the scale field naming the width (3: alpha).
void SetAlphaCompareA8Greater(GXTevStageID stage, GXBool clamp, GXTevRegID out) {
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GXTevBias(3), GXTevScale(3), clamp, out);
}

}  // namespace

uint32_t DeferredMan::HemisphereVertexCount() {
    return kHemisphereSlices + 2 + (kHemisphereStacks - 1) * (2 * kHemisphereSlices + 2);
}

uint32_t DeferredMan::HemisphereListEstimate() {
    return ((kHemisphereStacks - 1) * 4 + 24 * HemisphereVertexCount() + 99) & ~31u;
}

bool DeferredMan::BuildHemisphereList(bool reflection, void** list, uint32_t* size) {
    const uint32_t estimate = HemisphereListEstimate();
    void* block = Allocator()->Alloc(estimate, "SphereDL", 1, 32, 0);
    *list = block;
    *size = 0;
    if (!block) {
        OSReport("DeferredMan: no memory for a %u-byte hemisphere list\n", estimate);
        return false;
    }
    SetHemisphereVertexFormat();
    GXDrawDone();
    DCInvalidateRange(block, estimate);
    GXBeginDisplayList(block, estimate);
    const uint32_t S = kHemisphereSlices, T = kHemisphereStacks;
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, uint16_t(S + 2));
    GXPosition3f32(0.0f, 0.0f, 1.0f);
    GXNormal3f32(0.0f, 0.0f, 1.0f);  // the pole reflects the view direction onto itself
    for (uint32_t i = 0; i <= S; ++i) HemisphereVertex(i, 1, reflection);
    GXEnd();
    for (uint32_t j = 1; j < T; ++j) {
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, uint16_t(2 * S + 2));
        for (uint32_t i = 0; i <= S; ++i) {
            HemisphereVertex(i, j, reflection);
            HemisphereVertex(i, j + 1, reflection);
        }
        GXEnd();
    }
    *size = GXEndDisplayList();
    DCFlushRange(block, *size);
    if (*size == 0) OSReport("DeferredMan: the hemisphere list overflowed its %u bytes\n", estimate);
    return *size != 0;
}

void DeferredMan::FreeHemisphereList(void** list, uint32_t* size) {
    if (*list) {
        GXDrawDone();  // the processor may still read the list
        Allocator()->Free(*list, HemisphereListEstimate());
    }
    *list = nullptr;
    *size = 0;
}

void DeferredMan::InitSpecTexture() {
    FreeHemisphereList(&m_SpecDisplayList, &m_SpecDisplayListSize);
    BuildHemisphereList(false, &m_SpecDisplayList, &m_SpecDisplayListSize);
}
void DeferredMan::InitMapSphereTexture() {
    FreeHemisphereList(&m_SphereDisplayList, &m_SphereDisplayListSize);
    BuildHemisphereList(true, &m_SphereDisplayList, &m_SphereDisplayListSize);
}
void DeferredMan::UninitSpecTexture() { FreeHemisphereList(&m_SpecDisplayList, &m_SpecDisplayListSize); }
void DeferredMan::UninitMapSphereTexture() { FreeHemisphereList(&m_SphereDisplayList, &m_SphereDisplayListSize); }

void DeferredMan::RenderSpecTexture() {
    LayerTrace::Render("SpecTexture", nullptr, 0);
    if (!m_SpecDisplayList || !m_SpecDisplayListSize) return;
    LoadHemisphereProjection();
    LoadHemisphereView();
    float viewport[6];
    GXGetViewportv(viewport);
    GXSetViewport(0.0f, 0.0f, float(s_SpecMap.GetWidth() ? s_SpecMap.GetWidth() : 64),
                  float(s_SpecMap.GetHeight() ? s_SpecMap.GetHeight() : 64), 0.0f, 1.0f);
    SetHemisphereVertexFormat();

    // The sun's light travels along −position; in view space, as the hemisphere's normals are.
    float d[3] = {-m_SpecSunPosition.x, -m_SpecSunPosition.y, -m_SpecSunPosition.z};
    if (const ViewCamera* cam = GameCamera()) {
        float v[3];
        for (int j = 0; j < 3; ++j) v[j] = d[0] * cam->mV[0][j] + d[1] * cam->mV[1][j] + d[2] * cam->mV[2][j];
        for (int j = 0; j < 3; ++j) d[j] = v[j];
    }
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f)
        for (float& c : d) c /= len;
    const GXColor colours[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    const float powers[3] = {m_SpecPower.x, m_SpecPower.y, m_SpecPower.z};
    const GXLightID ids[3] = {GX_LIGHT5, GX_LIGHT6, GX_LIGHT7};
    for (int k = 0; k < 3; ++k) {
        GXLightObj light{};
        GXInitLightColor(&light, colours[k]);
        GXInitSpecularDir(&light, d[0], d[1], d[2]);
        const float p = powers[k];
        GXInitLightAttn(&light, 0.0f, 0.0f, 1.0f, p / 2.0f, 0.0f, 1.0f - p / 2.0f);
        GXLoadLightObjImm(&light, ids[k]);
    }
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT5 | GX_LIGHT6 | GX_LIGHT7, GX_DF_NONE,
                  GX_AF_SPEC);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetCullMode(GX_CULL_NONE);
    GXCallDisplayList(m_SpecDisplayList, m_SpecDisplayListSize);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetViewportv(viewport);
    s_SpecMap.Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
}

void DeferredMan::RenderMapSphereTexture() {
    LayerTrace::Render("MapSphereTexture", nullptr, 0);
    float viewport[6];
    GXGetViewportv(viewport);
    GXSetViewport(0.0f, 0.0f, float(s_SphereMap.GetWidth() ? s_SphereMap.GetWidth() : kGrabWidth / 2),
                  float(s_SphereMap.GetHeight() ? s_SphereMap.GetHeight() : kGrabHeight / 2), 0.0f, 1.0f);
    bool faces = m_pCubeTextures != nullptr && m_SphereDisplayList && m_SphereDisplayListSize;
    for (uint32_t i = 0; faces && i < kCubeTextures; ++i) faces = m_pCubeTextures[i] != nullptr;
    if (faces) DrawSphereMapFaces();
    // Without faces the pass still clears its region, so the world never shows stale pixels.
    s_SphereMap.Update(0, 0, false, true, renderengine::PIXELFORMAT_NA);
    GXSetViewportv(viewport);
}

void DeferredMan::DrawSphereMapFaces() {
    GXTexObj objects[kCubeTextures];
    for (uint32_t i = 0; i < kCubeTextures; ++i) {
        const renderengine::Texture& t = *m_pCubeTextures[i];
        GXInitTexObj(&objects[i], t.GetPixelData(), t.m_width, t.m_height, GXTexFmt(uint32_t(t.m_format) & 0xFF),
                     GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&objects[i], GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    // q: the game camera's view rotation read as the processor's (column-vector) matrix, which
    // is its inverse: view-space directions to world space.
    float q[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    if (const ViewCamera* cam = GameCamera())
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) q[r][c] = cam->mV[r][c];
    LoadHemisphereProjection();
    LoadHemisphereView();
    GXLoadNrmMtxImm(q, GX_PNMTX0);
    SetHemisphereVertexFormat();
    GXSetCullMode(GX_CULL_NONE);

    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT6, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    GXLightObj light{};
    GXInitLightColor(&light, GXColor{255, 255, 255, 255});
    GXInitLightAttn(&light, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    GXSetNumTexGens(1);
    GXLoadTexMtxImm(q, GX_TEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0, GX_TRUE, GX_PTTEXMTX0);

    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
    GXSetNumTevStages(2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Stage 1: the face mask's green as alpha where the light reaches (the face's half-space).
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP2);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_RASA, GX_CA_ZERO, GX_CA_TEXA, GX_CA_ZERO);
    SetAlphaCompareA8Greater(GX_TEVSTAGE1, GX_TRUE, GX_TEVPREV);

    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);

    // Pulled in by 2.1 texels in all, so no face samples across its border.
    const float w = float(uint32_t(m_pCubeTextures[0]->m_width));
    const float c = w > 0.0f ? 0.5f * (w - 2.1f) / w : 0.5f;
    // Per face: the light's position and the rows s, t, q over the reflection vector (x, y, z).
    struct Face {
        float light[3];
        float st[3][3];
    };
    const Face table[6] = {
        {{10000, 0, 0}, {{-0.5f, 0, c}, {-0.5f, c, 0}, {-1, 0, 0}}},
        {{-10000, 0, 0}, {{0.5f, 0, -c}, {0.5f, c, 0}, {1, 0, 0}}},
        {{0, 10000, 0}, {{-c, -0.5f, 0}, {0, -0.5f, -c}, {0, -1, 0}}},
        {{0, -10000, 0}, {{-c, 0.5f, 0}, {0, 0.5f, c}, {0, 1, 0}}},
        {{0, 0, 10000}, {{-c, 0, -0.5f}, {0, c, -0.5f}, {0, 0, -1}}},
        {{0, 0, -10000}, {{c, 0, 0.5f}, {0, c, 0.5f}, {0, 0, 1}}},
    };
    GXLoadTexObj(&objects[kCubeTextures - 1], GX_TEXMAP1);
    for (int i = 0; i < 6; ++i) {
        GXLoadTexObj(&objects[i], GX_TEXMAP0);
        GXInitLightPos(&light, table[i].light[0], table[i].light[1], table[i].light[2]);
        GXLoadLightObjImm(&light, GX_LIGHT6);
        float post[3][4] = {};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) post[r][k] = table[i].st[r][k];
        GXLoadTexMtxImm(post, GX_PTTEXMTX0, GX_MTX3x4);
        GXCallDisplayList(m_SphereDisplayList, m_SphereDisplayListSize);
    }
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_FRONT);
}

void DeferredMan::UpdateLightMapColorRamp(const Vector4& dark, const Vector4& midLeft, const Vector4& midRight,
                                          float midDelta, const Vector4& light) {
    using zt::math::fpu::detail::TruncToInt32;
    if (!m_pLightMapColorRamp) return;
    // Kept within [0, 1.99]: a width of 2 or more would put the middle segment's start at or
    // before column 0; NaN counts as 0.
    if (!(midDelta > 0.0f)) midDelta = 0.0f;
    if (midDelta > 1.99f) midDelta = 1.99f;
    uint8_t texels[kRampWidth * kRampHeight * 4];
    const float a = 255.0f * (1.0f - midDelta / 2.0f);
    const float b = 255.0f * (1.0f + midDelta / 2.0f);
    const int32_t last = int32_t(kRampWidth) - 1;
    // One segment from colour `from` at column `start` to `to` at `end`; a later segment overwrites
    // the column where two meet. An empty span takes its start colour.
    auto segment = [&](int32_t first, float start, float end, const Vector4& from, const Vector4& to) {
        for (int32_t i = first < 0 ? 0 : first; i <= last && float(i) <= end; ++i) {
            const float t = end > start ? (float(i) - start) / (end - start) : 0.0f;
            const float rgb[3] = {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y),
                                  from.z + t * (to.z - from.z)};
            for (uint32_t row = 0; row < kRampHeight; ++row) {
                uint8_t* texel = texels + (row * kRampWidth + uint32_t(i)) * 4;
                // Out-of-range components wrap: the saturated integer's low byte, never a cast
                // of an unrepresentable float.
                for (int ch = 0; ch < 3; ++ch) texel[ch] = uint8_t(uint32_t(TruncToInt32(255.0f * rgb[ch])) & 0xFF);
                texel[3] = 255;
            }
        }
    };
    segment(0, 0.0f, a, dark, midLeft);
    segment(TruncToInt32(a), a, b, midLeft, midRight);
    segment(TruncToInt32(b), b, float(last), midRight, light);
    renderengine::TextureHelper::Fill(m_pLightMapColorRamp, texels, 0, 0);
}

}  // namespace Vyk::Render::Deferred
