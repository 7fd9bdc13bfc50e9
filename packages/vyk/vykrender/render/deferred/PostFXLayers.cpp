// The post-effect chain: the post-effect layer, bloom, depth of field, the stylised look, the
// vignette, the wipeout noise and the photo display, with the photo capture.

#include "vykrender/render/deferred/PostFXLayers.h"

#include <cmath>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Helpers.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "ztcore/Endian.h"
#include "ztmath/Scalar.h"

namespace Vyk::Render::Deferred {

using zt::math::fpu::detail::TruncToInt32;

namespace {

constexpr float kWideWidth = 854.0f, kNarrowWidth = 640.0f, kScreenHeight = 480.0f;

bool Widescreen() { return GfxMan && GfxMan->mIsWidescreen; }
float ScreenWidth() { return Widescreen() ? kWideWidth : kNarrowWidth; }


uint8_t LowByte(int32_t v) { return uint8_t(uint32_t(v) & 0xFFu); }

// The screen cameras' identity: the view looks down −z, so a quad at depth d lies at z = −d.
void IdentityPosition() {
    const float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void DepthOff() { GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE); }
void DepthBackOn() { GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE); }
void BlendOver() { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR); }
void BlendNone() { GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR); }

// A texture object for `t` at its own size and format, one level.
void LoadTexture(const renderengine::Texture* t, uint32_t width, uint32_t height, GXTexMapID map,
                 GXTexWrapMode wrap, GXTexFilter minFilter, GXTexFilter magFilter, uint32_t format) {
    GXTexObj obj;
    GXInitTexObj(&obj, t->GetPixelData(), uint16_t(width), uint16_t(height),
                 GXTexFmt(renderengine::GxTextureFormat(format)), wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(&obj, minFilter, magFilter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, map);
}

void LoadTexture(const renderengine::Texture* t, GXTexMapID map, GXTexWrapMode wrap, GXTexFilter filter) {
    if (!t) t = RenderUtil::s_pTexture;
    if (!t) return;
    LoadTexture(t, t->m_width, t->m_height, map, wrap, filter, filter, t->m_format);
}

// A grab's image at its Init size in its own format, clamped; the default texture without one.
void LoadGrab(const ScreenGrab* grab, GXTexMapID map, GXTexFilter filter) {
    if (!grab || !grab->GetTexture()) {
        LoadTexture(nullptr, map, GX_CLAMP, filter);
        return;
    }
    const renderengine::Texture* t = grab->GetTexture();
    LoadTexture(t, grab->GetWidth(), grab->GetHeight(), map, GX_CLAMP, filter, filter, t->m_format);
}

// Colour and alpha of a stage into the previous register, clamped.
void StageOps(GXTevStageID s) {
    GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// Vertex format 1: position and `coords` texture coordinates, all direct floats, each generated
// through the identity.
void ScreenVertexFormat(uint32_t coords) {
    GXSetNumChans(0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    for (uint32_t j = 0; j < coords; ++j) {
        GXSetVtxDesc(GXAttr(GX_VA_TEX0 + j), GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GXAttr(GX_VA_TEX0 + j), GX_TEX_ST, GX_F32, 0);
        GXSetTexCoordGen(GXTexCoordID(GX_TEXCOORD0 + j), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + j), GX_IDENTITY);
    }
    GXSetNumTexGens(uint8_t(coords));
}

// One quad (x0, y0)..(x1, y1) at depth z; corner k of coordinate j is uv[j][k] (corners in the
// order top-left, top-right, bottom-right, bottom-left).
void Quad(float x0, float y0, float x1, float y1, float z, uint32_t coords, const float (*uv)[4][2]) {
    const float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (int k = 0; k < 4; ++k) {
        GXPosition3f32(px[k], py[k], z);
        for (uint32_t j = 0; j < coords; ++j) GXTexCoord2f32(uv[j][k][0], uv[j][k][1]);
    }
    GXEnd();
}

constexpr float kUnitUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// A quad with one coordinate running over the whole texture.
void UnitQuad(float x1, float y1) {
    const float uv[1][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    Quad(0.0f, 0.0f, x1, y1, 0.0f, 1, uv);
}

// Stage 0 reads its texture through swap table `texSwap`.
void SwapTables(GXTevSwapSel texSwap) {
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, texSwap);
}

void NoIndirect() {
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevDirect(GX_TEVSTAGE1);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

// Both depth effects: stage 0 reads the remap at coordinate 1 through swap table 1 (colour its
// alpha, alpha its red); the quad covers the screen, coordinates 0 and 2 over the grabs and
// coordinate 1 fixed at (shift, shift).
void DepthRemapStage0(renderengine::Texture* remap) {
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_RED);
    SwapTables(GX_TEV_SWAP1);
    LoadTexture(remap, GX_TEXMAP1, GX_CLAMP, GX_LINEAR);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    StageOps(GX_TEVSTAGE0);
}

// Stage 1 reads `map` at coordinate 2: times the remapped colour (depth of field) or alone (the
// ramp of the stylised look); its alpha is the blend factor from stage 0.
void DepthRemapStages(renderengine::Texture* remap, GXTexMapID map, bool modulate) {
    GXSetNumTevStages(2);
    DepthRemapStage0(remap);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD2, map, GX_COLOR_NULL);
    if (modulate)
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    else
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    StageOps(GX_TEVSTAGE1);
}

void EndDepthRemapPass() {
    BlendNone();
    NoIndirect();
    DepthBackOn();
    GXSetCullMode(GX_CULL_FRONT);
}

void DepthRemapQuad(float w, float h, float shift, float z) {
    ScreenVertexFormat(3);
    const float uv[3][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                               {{shift, shift}, {shift, shift}, {shift, shift}, {shift, shift}},
                               {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    Quad(0.0f, 0.0f, w, h, z, 3, uv);
}

void DepthIndirectMatrix(int8_t exponent) {
    const float m[2][3] = {{1.0f / 512.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    GXSetIndTexMtx(GX_ITM_0, m, exponent);
}

void IdentityMatrix(Matrix44 m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

}  // namespace

int8_t IndirectScaleExponent(int32_t power) {
    // The indirect matrices take exponents −17 to 46 only.
    if (power < -17) return -17;
    if (power > 46) return 46;
    return int8_t(power);
}

// ---- Bloom ----

void PostFXBloomLayer::Init(const PostFXBloomLayerParams& params) {
    m_pColorScreenGrabRestoreHalf = params.m_pColorScreenGrabRestoreHalf;
    m_pColorScreenGrabHalf = params.m_pColorScreenGrabHalf;
    m_pColorScreenGrabQuarter = params.m_pColorScreenGrabQuarter;
    m_fScreenWidth = ScreenWidth();
    m_fScreenHeight = kScreenHeight;
}

void PostFXBloomLayer::Render(PostFXBloomPacket** packets, uint32_t count) {
    if (count == 0) return;
    const PostFXBloomPacket& p = *packets[0];
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    RenderThresholdedScene(p.m_bloomThreshold);
    RenderBlurredScene();
    RenderBloom(p.m_bloomAmount, p.m_bloomThreshold, p.m_bloomTechnique);
    DepthBackOn();
}

void PostFXBloomLayer::RenderThresholdedScene(uint8_t t) {
    IdentityPosition();
    BlendNone();  // whatever the world passes left, the threshold replaces the corner
    GXSetCullMode(GX_CULL_NONE);
    GXSetTevKColor(GX_KCOLOR0, GXColor{t, t, t, t});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_A);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    LoadGrab(m_pColorScreenGrabHalf, GX_TEXMAP0, GX_NEAR);
    ScreenVertexFormat(1);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumTevStages(1);
    SwapTables(GX_TEV_SWAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_KONST, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_COMP_BGR24_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    UnitQuad(m_fScreenWidth / 2.0f, m_fScreenHeight / 2.0f);
}

void PostFXBloomLayer::RenderBlurredScene() {
    IdentityPosition();
    if (m_pColorScreenGrabHalf) m_pColorScreenGrabHalf->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
    RenderGaussianBlurred(m_pColorScreenGrabHalf, m_pColorScreenGrabQuarter);
    // The corner back as it was before bloom drew in it.
    BlendNone();
    LoadGrab(m_pColorScreenGrabRestoreHalf, GX_TEXMAP0, GX_NEAR);
    ScreenVertexFormat(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    StageOps(GX_TEVSTAGE0);
    UnitQuad(m_fScreenWidth / 2.0f, m_fScreenHeight / 2.0f);
}

void PostFXBloomLayer::RenderGaussianBlurred(ScreenGrab* source, ScreenGrab* destination) {
    constexpr int kTaps = 7;
    const float weights[kTaps] = {0.4f, 0.5f, 0.7f, 1.0f, 0.7f, 0.5f, 0.4f};
    const float offsets[kTaps] = {-3, -2, -1, 0, 1, 2, 3};
    const float wd = destination ? float(destination->GetWidth()) : 160.0f;
    const float hd = destination ? float(destination->GetHeight()) : 120.0f;
    const float f = Widescreen() ? kWideWidth / kNarrowWidth : 1.0f;
    float sum = 0.0f;
    for (float w : weights) sum += w;
    BlendNone();
    LoadGrab(source, GX_TEXMAP0, GX_LINEAR);
    ScreenVertexFormat(kTaps);
    GXSetNumIndStages(0);
    GXSetNumTevStages(kTaps);
    const GXTevKColorID kreg[4] = {GX_KCOLOR0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3};
    for (int j = 0; j < kTaps; ++j) {
        const GXTevStageID s = GXTevStageID(GX_TEVSTAGE0 + j);
        const uint8_t k = LowByte(TruncToInt32(255.0f * weights[j] / sum));
        // Four konstant registers for seven taps: the weights are symmetric, so tap j and tap
        // 6 − j share one.
        const int r = j < 4 ? j : 6 - j;
        GXSetTevKColor(kreg[r], GXColor{k, k, k, 255});
        GXSetTevKColorSel(s, GXTevKColorSel(GX_TEV_KCSEL_K0 + r));
        GXSetTevKAlphaSel(s, GXTevKAlphaSel(GX_TEV_KASEL_K0_A + r));
        GXSetTevDirect(s);
        GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevOrder(s, GXTexCoordID(GX_TEXCOORD0 + j), GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, j == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        StageOps(s);
    }
    float uv[kTaps][4][2];
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < kTaps; ++j) {
            const float du = pass == 0 ? offsets[j] / wd * 0.5f : 0.0f;
            const float dv = pass == 1 ? offsets[j] / hd * 0.5f : 0.0f;
            for (int c = 0; c < 4; ++c) {
                uv[j][c][0] = kUnitUV[c][0] + du;
                uv[j][c][1] = kUnitUV[c][1] + dv;
            }
        }
        if (pass == 1) LoadGrab(destination, GX_TEXMAP0, GX_LINEAR);
        Quad(0.0f, 0.0f, f * wd, hd, 0.0f, kTaps, uv);
        if (destination) destination->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
    }
}

void PostFXBloomLayer::RenderBloom(uint8_t amount, uint8_t t, uint8_t technique) {
    IdentityPosition();
    GXSetTevKColor(GX_KCOLOR0, GXColor{t, t, t, amount});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    LoadGrab(m_pColorScreenGrabQuarter, GX_TEXMAP0, GX_LINEAR);
    ScreenVertexFormat(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    switch (technique) {
    case 0:
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        break;
    case 1:
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        break;
    default:
        // texel − (t, t, t): d − (a (1 − c) + b c) with a = konst, c = 0.
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_KONST, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, technique == 2 ? GX_CS_SCALE_1 : GX_CS_SCALE_2,
                        GX_TRUE, GX_TEVPREV);
        break;
    }
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    DepthOff();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    UnitQuad(m_fScreenWidth, m_fScreenHeight);
    BlendNone();
    DepthBackOn();
}

// ---- Depth of field ----

void PostFXDepthOfFieldLayer::Init(const PostFXDepthOfFieldLayerParams& params) {
    m_pDepthScreenGrabFull = params.m_pDepthScreenGrabFull;
    m_pColorScreenGrabHalf = params.m_pColorScreenGrabHalf;
    m_pColorScreenGrabQuarter = params.m_pColorScreenGrabQuarter;
    m_fBufferWidth = 640.0f;
    m_fBufferHeight = 480.0f;
    m_fScreenWidth = ScreenWidth();
    m_fScreenHeight = kScreenHeight;
}

void PostFXDepthOfFieldLayer::Render(PostFXDepthOfFieldPacket** packets, uint32_t count) {
    if (count == 0) return;
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    RenderDOF(packets[0]->m_depthPower, packets[0]->m_depthShift, packets[0]->m_pDepthRemapTexture);
}

void PostFXDepthOfFieldLayer::RenderDOF(float power, float shift, renderengine::Texture* remap) {
    if (m_pColorScreenGrabHalf)
        m_pColorScreenGrabHalf->Update(uint32_t(m_fBufferWidth), uint32_t(m_fBufferHeight), true, false,
                                       renderengine::PIXELFORMAT_NA);
    IdentityPosition();
    GXSetCullMode(GX_CULL_NONE);
    DepthIndirectMatrix(IndirectScaleExponent(TruncToInt32(power)));
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevDirect(GX_TEVSTAGE1);
    LoadGrab(m_pDepthScreenGrabFull, GX_TEXMAP0, GX_NEAR);
    LoadGrab(m_pColorScreenGrabHalf, GX_TEXMAP2, GX_LINEAR);
    DepthRemapStages(remap, GX_TEXMAP2, true);
    DepthOff();
    BlendOver();
    DepthRemapQuad(m_fScreenWidth, m_fScreenHeight, shift, 0.0f);
    EndDepthRemapPass();
}

// ---- Stylised look ----

void PostFXStylizedLayer::Init(PostFXStylizedLayerParams params) {
    m_pIntensityScreenGrab = params.m_pIntensityScreenGrab;
    m_pDepthScreenGrab = params.m_pDepthScreenGrab;
    m_vColorizeTargetColor = params.m_vColorizeTargetColor;
    m_fScreenWidth = ScreenWidth();
    m_fScreenHeight = kScreenHeight;
    if (!m_pColorizationRamp &&
        !RenderUtil::CreateTexture(&m_pColorizationRamp, &m_pColorizationRampResource, kRampWidth, kRampHeight,
                                   renderengine::PIXELFORMAT_RGBA8, false)) {
        OSReport("PostFXStylizedLayer: no memory for the colour ramp\n");
        m_pColorizationRamp = nullptr;
    }
    CreateColorRamp();
}

void PostFXStylizedLayer::UnInit() {
    if (m_pColorizationRamp) {
        m_pColorizationRamp->Release();
        renderengine::FreeRenderResource(m_pColorizationRampResource);
    }
    m_pColorizationRamp = nullptr;
    m_pColorizationRampResource = zt::Resource();
}

void PostFXStylizedLayer::RampTexel(const Vector4& c, uint32_t i, uint8_t out[4]) {
    // Through the saturating truncation, so a NaN or huge colour from the attributes gives a
    // defined byte.
    const float rgb[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k) {
        float v;
        if (i < 256) {
            v = rgb[k] * float(i);
        } else {
            const float d = (1.0f - rgb[k]) / 255.0f;
            v = 255.0f * (rgb[k] + d * float(i - 256));
        }
        out[k] = LowByte(TruncToInt32(v));
    }
    out[3] = 255;
}

void PostFXStylizedLayer::CreateColorRamp() {
    if (!m_pColorizationRamp) return;
    static uint8_t texels[kRampWidth * kRampHeight * 4];  // main thread only
    for (uint32_t i = 0; i < kRampWidth; ++i) {
        uint8_t t[4];
        RampTexel(m_vColorizeTargetColor, i, t);
        for (uint32_t row = 0; row < kRampHeight; ++row)
            for (int k = 0; k < 4; ++k) texels[(row * kRampWidth + i) * 4 + k] = t[k];
    }
    renderengine::TextureHelper::Fill(m_pColorizationRamp, texels, 0, 0);
    ++m_uiRampBuilds;
}

void PostFXStylizedLayer::Render(PostFXStylizedPacket** packets, uint32_t count) {
    if (count == 0) return;
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE_01DEPTH);
    const PostFXStylizedPacket& p = *packets[0];
    if (!p.m_bEnableColorization) return;
    const Vector4& c = p.m_vColorizeTargetColor;
    const Vector4& o = m_vColorizeTargetColor;
    if (c.x != o.x || c.y != o.y || c.z != o.z || c.w != o.w) {
        m_vColorizeTargetColor = c;
        CreateColorRamp();
    }
    RenderColorize(p.m_depthPower, p.m_depthShift, p.m_pDepthRemapTexture);
}

void PostFXStylizedLayer::RenderColorize(uint8_t power, float shift, renderengine::Texture* remap) {
    IdentityPosition();
    GXSetCullMode(GX_CULL_NONE);
    DepthIndirectMatrix(IndirectScaleExponent(int8_t(power)));
    const float m1[2][3] = {{0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    GXSetIndTexMtx(GX_ITM_1, m1, 1);
    GXSetNumIndStages(2);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
    GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD0, GX_TEXMAP2);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevIndirect(GX_TEVSTAGE1, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_NONE, GX_ITM_1, GX_ITW_0, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    LoadGrab(m_pDepthScreenGrab, GX_TEXMAP0, GX_NEAR);
    LoadGrab(m_pIntensityScreenGrab, GX_TEXMAP2, GX_NEAR);
    LoadTexture(m_pColorizationRamp, GX_TEXMAP3, GX_CLAMP, GX_NEAR);
    DepthRemapStages(remap, GX_TEXMAP3, false);
    // Only where something was drawn: the cleared far depth lies beyond the quad.
    GXSetZMode(GX_TRUE, GX_GEQUAL, GX_FALSE);
    BlendOver();
    DepthRemapQuad(m_fScreenWidth, m_fScreenHeight, shift, 0.99999f);
    EndDepthRemapPass();
}

// ---- Vignette ----

void PostFXVignetteLayer::Render(PostFXVignettePacket** packets, uint32_t count) {
    if (count == 0) return;
    const PostFXVignettePacket& p = *packets[0];
    const float w = Widescreen() ? kNarrowWidth * 1.334375f : kNarrowWidth;
    DepthOff();
    BlendOver();
    LoadTexture(p.m_pVignetteTexture, GX_TEXMAP0, GX_MIRROR, GX_LINEAR);
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    IdentityPosition();
    GXSetCullMode(GX_CULL_NONE);
    GXSetTevKColor(GX_KCOLOR0, GXColor{LowByte(TruncToInt32(p.m_vColor.x * 255.0f)),
                                       LowByte(TruncToInt32(p.m_vColor.y * 255.0f)),
                                       LowByte(TruncToInt32(p.m_vColor.z * 255.0f)),
                                       LowByte(TruncToInt32(p.m_vColor.w * 255.0f))});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
    SwapTables(GX_TEV_SWAP2);
    ScreenVertexFormat(1);
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    StageOps(GX_TEVSTAGE0);
    const float uv[1][4][2] = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
    Quad(0.0f, 0.0f, w, kScreenHeight, 0.0f, 1, uv);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    BlendNone();
}

// ---- Wipeout ----

void PostFXWipeoutLayer::Render(PostFXWipeoutPacket** packets, uint32_t count) {
    if (count == 0) return;
    const PostFXWipeoutPacket& p = *packets[0];
    m_fNoiseDeltaAccumulation += p.m_fNoiseAnimDelta;
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    IdentityPosition();
    GXSetCullMode(GX_CULL_NONE);
    const float a = m_fNoiseDeltaAccumulation;
    IdentityMatrix(m_mtxNoise);
    m_mtxNoise[0][0] = 9.0f;
    m_mtxNoise[1][1] = 9.0f;
    m_mtxNoise[3][0] = 20.0f * a;
    m_mtxNoise[3][1] = 20.0f * a;
    float tex[3][4] = {};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) tex[r][c] = m_mtxNoise[c][r];
    GXLoadTexMtxImm(tex, GX_TEXMTX0, GX_MTX2x4);
    const uint8_t m = p.m_amount;
    GXSetTevKColor(GX_KCOLOR0, GXColor{m, m, m, m});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    ScreenVertexFormat(1);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetNumTexGens(2);
    LoadGrab(m_params.m_pIntensityScreenGrab, GX_TEXMAP0, GX_NEAR);
    LoadTexture(p.m_pTexNoise, GX_TEXMAP1, GX_MIRROR, GX_LINEAR);
    BlendOver();
    NoIndirect();
    GXSetNumTevStages(2);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    StageOps(GX_TEVSTAGE0);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    StageOps(GX_TEVSTAGE1);
    UnitQuad(ScreenWidth(), kScreenHeight);
    GXSetCullMode(GX_CULL_FRONT);
    BlendNone();
}

// ---- Photo display ----

void PostFXPhotoLayer::Render(PostFXPhotoPacket** packets, uint32_t count) {
    if (count == 0) return;
    const PostFXPhotoPacket& p = *packets[0];
    const float w = ScreenWidth();
    const float aspect = w / kScreenHeight;
    BlendOver();
    Matrix44 identity, position;
    IdentityMatrix(identity);
    IdentityMatrix(position);
    const float angle = p.m_photoAngle * 0.0174533f;
    const float c = zt::math::fpu::detail::CosF(angle), s = zt::math::fpu::detail::SinF(angle);
    position[0][0] = c;
    position[0][1] = s;
    position[1][0] = -s;
    position[1][1] = c;
    position[3][0] = w / 2.0f;
    position[3][1] = kScreenHeight / 2.0f;
    if (p.m_whiteBG) {
        const RenderUtil::tColour white = {1, 1, 1, 1};
        RenderUtil::RenderScreenSpaceQuad(0.0f, 0.0f, w, kScreenHeight, white, identity, identity);
    }
    IdentityMatrix(s_mtxTexture);
    s_mtxTexture[0][0] = aspect;
    s_mtxTexture[3][0] = (1.0f - aspect) / 2.0f;
    const RenderUtil::tColour photo = {1, 1, 1, p.m_photoAlpha};
    // A quad without its texture is left out rather than drawn with another.
    if (p.m_pPhotoTexture)
        RenderUtil::RenderScreenSpaceQuad(-165.0f, -165.0f, 330.0f, 290.0f, *p.m_pPhotoTexture, GX_CLAMP, photo,
                                          s_mtxTexture, position);
    if (p.m_pPhotoBGTexture) {
        if (p.m_pPhotoBGPalette)
            RenderUtil::RenderScreenSpaceQuad(-175.0f, -175.0f, 350.0f, 350.0f, *p.m_pPhotoBGTexture,
                                              *p.m_pPhotoBGPalette, GX_CLAMP, photo, identity, position);
        else
            RenderUtil::RenderScreenSpaceQuad(-175.0f, -175.0f, 350.0f, 350.0f, *p.m_pPhotoBGTexture, GX_CLAMP,
                                              photo, identity, position);
    }
    if (p.m_flashAlpha > 0.0f) {
        const RenderUtil::tColour flash = {1, 1, 1, p.m_flashAlpha};
        RenderUtil::RenderScreenSpaceQuad(0.0f, 0.0f, w, kScreenHeight, flash, identity, identity);
    }
    BlendNone();
}

// ---- The post-effect layer ----

void PostFXLayer::Init(PostFXLayerParams params) {
    Attrib::Collection* collection =
        Attrib::FindCollection(Attrib::StringToKey("postfx"), Attrib::StringToKey("default"));
    const Attrib::Instance instance(collection, 0);
    m_Params = params;
    m_pColorScreenGrabRestoreHalf = params.m_pColorScreenGrabRestoreHalf;
    m_pColorScreenGrabHalf = params.m_pColorScreenGrabHalf;
    m_pColorScreenGrabQuarter = params.m_pColorScreenGrabQuarter;
    m_pIntensityScreenGrab = params.m_pIntensityScreenGrab;
    m_pDepthScreenGrab = params.m_pDepthScreenGrab;
    m_postFXBloomLayer.Init({m_pColorScreenGrabRestoreHalf, m_pColorScreenGrabHalf, m_pColorScreenGrabQuarter});
    const void* field =
        collection ? instance.GetAttributePointer(Attrib::StringToKey("Stylized_Colorization_Color"), 0) : nullptr;
    if (!field) field = Attrib::DefaultDataArea(16);
    const auto* v = static_cast<const be<float>*>(field);
    const Vector4 colour{v[0], v[1], v[2], v[3]};
    m_postFXStylizedLayer.Init({m_pIntensityScreenGrab, m_pDepthScreenGrab, colour});
    m_postFXDepthOfFieldLayer.Init({m_pDepthScreenGrab, m_pColorScreenGrabHalf, m_pColorScreenGrabQuarter});
    m_bBloomDisabled = false;
    m_postFXWipeoutLayer.m_params.m_pIntensityScreenGrab = m_pIntensityScreenGrab;
    LayerTrace::Init(kName, &m_Params);
}

void PostFXLayer::UnInit() { m_postFXStylizedLayer.UnInit(); }

void PostFXLayer::Render(PostFXPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (count == 0) return;
    const PostFXPacket& p = *packets[0];
    m_postFXBloomLayer.Empty();
    m_postFXStylizedLayer.Empty();
    m_postFXDepthOfFieldLayer.Empty();
    m_postFXVignetteLayer.Empty();
    m_postFXPhotoLayer.Empty();
    m_postFXWipeoutLayer.Empty();
    GXSetCullMode(GX_CULL_NONE);
    DepthOff();
    if (m_pDepthScreenGrab) m_pDepthScreenGrab->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
    if (m_pIntensityScreenGrab) m_pIntensityScreenGrab->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);

    if (p.m_bRenderStylized && p.m_pStylizedColorizedDepthRemapTexture) {
        if (PostFXStylizedPacket* s = m_postFXStylizedLayer.GetNewPacket()) {
            s->m_bEnableColorization = p.m_bRenderStylizedColorized;
            s->m_depthShift = p.m_stylizedColorizedDepthShift;
            s->m_depthPower = LowByte(TruncToInt32(p.m_stylizedColorizedDepthPower));
            s->m_pDepthRemapTexture = p.m_pStylizedColorizedDepthRemapTexture;
            s->m_vColorizeTargetColor = p.m_stylizedColorizedColor;
            m_postFXStylizedLayer.Render();
        }
    }
    bool halfRefreshed = false;
    if (p.m_bRenderDOF && p.m_pDepthOfFieldDepthRemapTexture) {
        if (PostFXDepthOfFieldPacket* d = m_postFXDepthOfFieldLayer.GetNewPacket()) {
            d->m_depthShift = p.m_depthOfFieldDepthShift;
            d->m_depthPower = p.m_depthOfFieldDepthPower;
            d->m_pDepthRemapTexture = p.m_pDepthOfFieldDepthRemapTexture;
            m_postFXDepthOfFieldLayer.Render();
            halfRefreshed = true;
        }
    }
    if (!p.m_bTakePhoto && p.m_bRenderBloom) {
        if (PostFXBloomPacket* b = m_postFXBloomLayer.GetNewPacket()) {
            // Bloom thresholds this frame's picture: without depth of field the half grab still
            // holds the last bloom's thresholded image.
            if (!halfRefreshed && m_pColorScreenGrabHalf)
                m_pColorScreenGrabHalf->Update(640, 480, true, false, renderengine::PIXELFORMAT_NA);
            if (m_pColorScreenGrabRestoreHalf)
                m_pColorScreenGrabRestoreHalf->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
            b->m_bloomThreshold = p.m_bloomThreshold;
            b->m_bloomAmount = p.m_bloomAmount;
            b->m_bloomTechnique = p.m_bloomTechnique;
            m_postFXBloomLayer.Render();
        }
    }
    if (p.m_bRenderVignette && p.m_pVignetteTexture) {
        if (PostFXVignettePacket* v = m_postFXVignetteLayer.GetNewPacket()) {
            v->m_pVignetteTexture = p.m_pVignetteTexture;
            v->m_vColor = p.m_vVignetteColor;
            m_postFXVignetteLayer.Render();
        }
    }
    if (p.m_bRenderWipeout && p.m_wipeoutAmount != 0) {
        if (PostFXWipeoutPacket* w = m_postFXWipeoutLayer.GetNewPacket()) {
            w->m_pTexNoise = p.m_pWipeoutNoiseTexture;
            w->m_amount = p.m_wipeoutAmount;
            w->m_fNoiseAnimDelta = p.m_fWipeoutAnimDelta;
            m_postFXWipeoutLayer.Render();
        }
    }
    if (p.m_bRenderPhoto && m_bBloomDisabled) CapturePhoto(p);
    if (p.m_bRenderPhoto && !p.m_bRenderWipeout) {
        if (PostFXPhotoPacket* ph = m_postFXPhotoLayer.GetNewPacket()) {
            ph->m_pPhotoTexture = p.m_pPhotoTexture;
            ph->m_pPhotoBGTexture = p.m_pPhotoBGTexture;
            ph->m_pPhotoBGPalette = p.m_pPhotoBGPalette;
            ph->m_flashAlpha = p.m_flashAlpha;
            ph->m_photoAlpha = p.m_photoAlpha;
            ph->m_photoAngle = p.m_photoAngle;
            ph->m_whiteBG = p.m_whiteBG;
            m_postFXPhotoLayer.Render();
        }
    }
    if (p.m_bTakePhoto) m_bBloomDisabled = true;
    DepthBackOn();
    GXSetCullMode(GX_CULL_FRONT);
}

PostFXLayer::PhotoCrop PostFXLayer::CropFor(float minX, float minY, float maxX, float maxY, const PostFXPacket& p) {
    // A limit outside (0, 1] would make an empty or inverted crop: one pixel at least, the frame
    // at most.
    float limit = p.m_photoZoomLimit;
    if (!(limit > 0.0f)) limit = 1.0f / 640.0f;
    if (limit > 1.0f) limit = 1.0f;
    const float wide = p.m_photoBBoxScaleX * (maxX - minX) / 640.0f;
    const float tall = p.m_photoBBoxScaleY * (maxY - minY) / 480.0f;
    const float cx = (minX + maxX) / 2.0f, cy = (minY + maxY) / 2.0f;
    if (!std::isfinite(wide) || !std::isfinite(tall) || !std::isfinite(cx) || !std::isfinite(cy))
        return {1.0f, 0.0f, 0.0f};
    float z = wide > tall ? wide : tall;
    if (z < limit) z = limit;
    if (z > 1.0f) z = 1.0f;
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    return {z, clamp((cx - 320.0f * z) / 640.0f, 0.0f, 1.0f - z), clamp((cy - 240.0f * z) / 480.0f, 0.0f, 1.0f - z)};
}

PostFXLayer::PhotoCrop PostFXLayer::ProjectSubject(const PostFXPacket& p) const {
    const PhotoCrop whole{1.0f, 0.0f, 0.0f};
    if (!GfxMan) return whole;
    SelectCamera(CAMERAIDX_GAMEVIEWPORT1);
    const ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
    float view[3][4];
    ToDeviceMatrix(cam.mV, view);
    float projection[7], viewport[6];
    GXGetProjectionv(projection);
    GXGetViewportv(viewport);
    const float* b0 = p.m_vBBMin;
    const float* b1 = p.m_vBBMax;
    const float ex = std::fabs(b1[0] - b0[0]) * p.m_photoBBoxScale;
    const float ey = std::fabs(b1[1] - b0[1]) * p.m_photoBBoxScale;
    const float ez = std::fabs(b1[2] - b0[2]) * p.m_photoBBoxScale;
    const float points[8][3] = {
        {b0[0], b0[1], b0[2]},           {b1[0], b1[1], b1[2]},           {b0[0] + ex, b0[1], b0[2]},
        {b0[0], b0[1] + ey, b0[2]},      {b0[0], b0[1], b0[2] + ez},      {b0[0] + ex, b0[1], b0[2] + ez},
        {b0[0], b0[1] + ey, b0[2] + ez}, {b0[0] + ex, b0[1] + ey, b0[2]},
    };
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 8; ++i) {
        const float* q = points[i];
        // The camera looks down −z: a corner at or behind its plane has no place on the screen.
        const float depth = view[2][0] * q[0] + view[2][1] * q[1] + view[2][2] * q[2] + view[2][3];
        if (projection[0] == float(GX_PERSPECTIVE) && !(depth < 0.0f)) return whole;
        float sx, sy, sz;
        GXProject(q[0], q[1], q[2], view, projection, viewport, &sx, &sy, &sz);
        if (!std::isfinite(sx) || !std::isfinite(sy)) return whole;
        if (i == 0 || sx < minX) minX = sx;
        if (i == 0 || sx > maxX) maxX = sx;
        if (i == 0 || sy < minY) minY = sy;
        if (i == 0 || sy > maxY) maxY = sy;
    }
    return CropFor(minX, minY, maxX, maxY, p);
}

void PostFXLayer::CapturePhoto(const PostFXPacket& p) {
    // The crop borrows the depth grab's block; a movie may hold the container, and then there is
    // nothing to capture this time.
    m_bBloomDisabled = false;
    if (!m_pDepthScreenGrab || !m_pDepthScreenGrab->IsInitialized()) return;
    const PhotoCrop crop = ProjectSubject(p);
    m_lastCrop = crop;
    // What part of the screen the photo keeps: a photo frames the skater, so it is seldom the
    // whole screen.
    OSReport("PostFX: photo of %.4f of the frame from (%.4f, %.4f)\n", double(crop.zoom), double(crop.s0), double(crop.t0));
    ScreenGrab frame;
    if (!frame.Init(640, 480, renderengine::PIXELFORMAT_RGB565, m_pDepthScreenGrab, false)) return;
    // The shared texture object keeps the depth format: the copy names its own.
    frame.Update(0, 0, false, false, renderengine::PIXELFORMAT_RGB565);
    DepthOff();
    const renderengine::Texture* image = frame.GetTexture();
    LoadTexture(image, 640, 480, GX_TEXMAP0, GX_CLAMP, GX_LIN_MIP_NEAR, GX_LINEAR, renderengine::PIXELFORMAT_RGB565);
    LoadTexture(p.m_pWipeoutNoiseTexture, GX_TEXMAP1, GX_MIRROR, GX_LINEAR);
    const float m0[3][4] = {{crop.zoom, 0, 0, crop.s0}, {0, crop.zoom, 0, crop.t0}, {0, 0, 1, 0}};
    const float n = p.m_photoNoiseScale;
    const float m1[3][4] = {{n, 0, 0, 0}, {0, n, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(m0, GX_TEXMTX0, GX_MTX2x4);
    GXLoadTexMtxImm(m1, GX_TEXMTX1, GX_MTX2x4);
    ScreenVertexFormat(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
    GXSetNumTexGens(2);
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    IdentityPosition();
    GXSetCullMode(GX_CULL_NONE);
    BlendNone();
    NoIndirect();
    const uint8_t k = LowByte(TruncToInt32(p.m_photoNoiseClarify * 255.0f));
    GXSetTevKColor(GX_KCOLOR0, GXColor{k, k, k, 255});
    GXSetNumTevStages(3);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    StageOps(GX_TEVSTAGE0);
    GXSetTevDirect(GX_TEVSTAGE1);
    GXSetTevDirect(GX_TEVSTAGE2);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapMode(GX_TEVSTAGE2, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    // Without a noise texture the film noise is white, so the crop shows unchanged.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_KONST, GX_CC_ZERO, GX_CC_ZERO,
                    p.m_pWipeoutNoiseTexture ? GX_CC_TEXC : GX_CC_ONE);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    StageOps(GX_TEVSTAGE2);
    UnitQuad(ScreenWidth() / 2.0f, 240.0f);
    GXSetCullMode(GX_CULL_FRONT);

    renderengine::Texture* photo = p.m_pPhotoTexture;
    renderengine::Texture::Locked locked{};
    if (photo && uint32_t(photo->m_format) == renderengine::PIXELFORMAT_RGBA8 &&
        photo->Lock(renderengine::LOCK_CPU_WRITE | renderengine::LOCK_GP_WRITE, 0, 0, &locked)) {
        if (locked.width >= 320 && locked.height >= 240) {
            GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
            GXSetTexCopySrc(0, 0, 320, 240);
            GXSetTexCopyDst(locked.width, locked.height, renderengine::GxTextureFormat(photo->m_format), GX_FALSE);
            GXCopyTex(locked.pixelData, GX_FALSE);
            GXPixModeSync();
            if (const GXRenderModeObj* mode = renderengine::Device::GetVideoModeInUse())
                GXSetCopyFilter(mode->aa, mode->sample_pattern, GX_TRUE, mode->vfilter);
            GXInvalidateTexAll();
            ++m_uiCaptures;
        }
        photo->Unlock(locked);
    }
    frame.Release();
}

}  // namespace Vyk::Render::Deferred
