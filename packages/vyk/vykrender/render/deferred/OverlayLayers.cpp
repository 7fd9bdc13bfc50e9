#include "vykrender/render/deferred/OverlayLayers.h"

#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/SimpleDraw.h"

namespace Vyk::Render::Deferred {

using renderengine::Device;
using RenderUtil::ColourByte;

namespace {

constexpr float kScreenHeight = 480.0f;



// One TEV stage giving the constant colour and alpha; positions only, in vertex format 1.
void FlatColour(GXColor colour) {
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetTevKColor(GX_KCOLOR0, colour);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
}

void Rect(float x0, float y0, float x1, float y1) {
    GXPosition3f32(x0, y0, 0.0f);
    GXPosition3f32(x1, y0, 0.0f);
    GXPosition3f32(x1, y1, 0.0f);
    GXPosition3f32(x0, y1, 0.0f);
}

}  // namespace

float ScreenSpaceWidth() { return !GfxMan || GfxMan->mIsWidescreen ? 854.0f : 640.0f; }

// ---- Visual indicators ----

void VILayer::Init() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
    m_AlphaSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_pVS = RenderUtil::s_VertexProgram[19];
    m_pPS = RenderUtil::s_PixelProgram[19];
    LayerTrace::Init(kName, nullptr);
}

void VILayer::UnInit() {
    m_AlphaSampler.Free();
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
}

void VILayer::SetRenderStates() {
    Device::SetResource(m_pPS);
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 0, s_AlphaAnimation});
    GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
    const renderengine::Texture* alpha = OrDefault(s_pAlphaTexture);
    Device::SetResource(alpha, 1);
    m_AlphaSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 2);
    Device::SetState(m_AlphaSampler.state, 1);
    m_pBoundAlpha = alpha;
}

void VILayer::ResetRenderStates() {
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    Device::DisableSamplerState(1);
    if (m_pBoundAlpha) Device::UnSetResource(m_pBoundAlpha);
    m_pBoundAlpha = nullptr;
}

void VILayer::Render(VIPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    SetRenderStates();
    for (uint32_t i = 0; i < count; ++i) {
        VIPacket* p = packets[i];
        Device::SetResource(p->m_pVB, 0);
        Device::SetResource(p->m_pIB);
        SetDiffuseTexture(p);
        GXSetTevKColor(GX_KCOLOR0, GXColor{p->m_Color.r, p->m_Color.g, p->m_Color.b, p->m_Color.a});
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
        SetTransform(p);
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        ResetTransform(p);
        ResetDiffuseTexture(p);
    }
    ResetRenderStates();
}

// ---- Transition ----

void TransitionLayer::SetRenderStates() {
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
}

void TransitionLayer::ResetRenderStates() {
    SelectCamera(CAMERAIDX_GAMEVIEWPORT1);
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
}

void TransitionLayer::Render(TransitionPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (count > 0) {
        const TransitionPacket* p = packets[0];
        SetRenderStates();
        FlatColour(GXColor{ColourByte(p->m_vColor.x), ColourByte(p->m_vColor.y), ColourByte(p->m_vColor.z),
                           ColourByte(p->m_fDelta)});
        const float w = ScreenSpaceWidth();
        GXBegin(GX_QUADS, GX_VTXFMT1, 4);
        Rect(0.0f, 0.0f, w, kScreenHeight);
        GXEnd();
    }
    ResetRenderStates();
}

// ---- Letterbox ----

void TheaterScreenLayer::SetRenderStates() {
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    BlendOn();
}

void TheaterScreenLayer::ResetRenderStates() {
    SelectCamera(CAMERAIDX_GAMEVIEWPORT1);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    BlendOff();
}

void TheaterScreenLayer::Render(TheaterScreenPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (count > 0) {
        SetRenderStates();
        FlatColour(GXColor{0, 0, 0, 255});
        const float w = ScreenSpaceWidth(), h = kBarLines * packets[0]->m_fDelta;
        GXBegin(GX_QUADS, GX_VTXFMT1, 8);
        Rect(0.0f, 0.0f, w, h);
        Rect(0.0f, kScreenHeight - h, w, kScreenHeight);
        GXEnd();
    }
    ResetRenderStates();
}

// ---- 3D HUD ----

void Hud3DLayer::SetRenderStates() {
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    m_OldCamera = GfxMan ? GfxMan->mCurrentCam : CAMERAIDX_ORTHO_SCREENSPACE;
    SelectCamera(CAMERAIDX_CAC_CAMERA);
}

void Hud3DLayer::ResetRenderStates() {
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    SelectCamera(m_OldCamera);
}

void Hud3DLayer::RenderShape(const Hud3DPacket* p) {
    if (p->m_ShapeType != kShapeType_Plane) return;
    static constexpr Vector4 kCorners[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f}, {0.5f, -0.5f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.0f, 1.0f}, {-0.5f, 0.5f, 0.0f, 1.0f}};
    static constexpr float kUVs[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    const dizov::tRGBA colour(p->m_Color.x, p->m_Color.y, p->m_Color.z, p->m_Color.w);
    if (p->m_pDiffusePalette)
        SimpleDraw::Draw_QuadListTexturedPalettized(4, kCorners, kUVs, p->m_pDiffuseTexture, p->m_pDiffusePalette,
                                                    colour, p->m_Matrix);
    else
        SimpleDraw::Draw_QuadListTextured(4, kCorners, kUVs, p->m_pDiffuseTexture, colour, p->m_Matrix, nullptr,
                                          false, false);
}

void Hud3DLayer::Render(Hud3DPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    SetRenderStates();
    for (uint32_t i = 0; i < count; ++i) {
        const Hud3DPacket* p = packets[i];
        GXGetViewportv(m_ViewportParams);
        GXSetViewportv(p->m_ViewportParams);
        RenderShape(p);
        GXSetViewportv(m_ViewportParams);
    }
    ResetRenderStates();
}

}  // namespace Vyk::Render::Deferred
