#include "vykrender/render/deferred/DeferredManFE.h"

#include <initializer_list>

#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/ScreenUtil.h"

namespace Vyk::Render::Deferred {

namespace {

constexpr uint32_t kGrabWidth = 640, kGrabHeight = 480;


void InitGrab(ScreenGrab& grab, uint32_t format, bool clear) {
    grab.Init(kGrabWidth, kGrabHeight, format, nullptr, false);
    grab.Update(0, 0, false, clear, renderengine::PIXELFORMAT_NA);
}

void TexObj(GXTexObj& obj, const renderengine::Texture& t) {
    GXInitTexObj(&obj, t.GetPixelData(), t.m_width, t.m_height, GXTexFmt(renderengine::GxTextureFormat(t.m_format)),
                 GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

}  // namespace

ScreenGrab DeferredManFE::s_ColorScreenGrabFullTop;
ScreenGrab DeferredManFE::s_ColorScreenGrabFullTopAlpha;
ScreenGrab DeferredManFE::s_ColorScreenGrabFullBottom;
ScreenGrab DeferredManFE::s_ColorScreenGrabFullBottomAlpha;

// ---- UI layers ----

void OvoLayerComponent::SetOvoTexture(const OvoPacket*) {
    m_OvoSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 0);
    for (uint32_t slot : {0u, 1u}) {
        renderengine::Device::SetState(m_OvoSampler.state, slot);
        renderengine::Device::SetResource(m_pOvoTextureAsset, slot);
    }
}

void OvoLayerComponent::RenderPacket(const OvoPacket* p) const {
    if (m_OvoUserFunctions.pfnDrawRenderingUnit && p->m_RenderingUnit)
        m_OvoUserFunctions.pfnDrawRenderingUnit(p->m_RenderingUnit, p->m_RenderInfo);
    else if (m_OvoUserFunctions.pfnDrawString && p->m_String)
        m_OvoUserFunctions.pfnDrawString(p->m_String, p->m_RenderInfo);
}

void OvoLayer::Render(OvoPacket** packets, uint32_t count) {
    GXGetCullMode(&cullMode);
    GXSetCullMode(GX_CULL_NONE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    SetOvoTexture(nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const OvoPacket* p = packets[i];
        if (m_OvoUserFunctions.pfnSetVertexMatrix) m_OvoUserFunctions.pfnSetVertexMatrix(p->m_Matrix);
        if (m_OvoUserFunctions.pfnSetColourTransform) m_OvoUserFunctions.pfnSetColourTransform(p->m_CXForm);
        RenderPacket(p);
    }
    renderengine::Device::DisableSamplerState(0);
    renderengine::Device::DisableSamplerState(1);
    if (m_pOvoTextureAsset) renderengine::Device::UnbindEverywhere(m_pOvoTextureAsset);
    GXSetCullMode(cullMode);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

void PhotoLayer::Render(PhotoPacket** packets, uint32_t count) {
    static const Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const RenderUtil::tColour white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < count; ++i) {
        const PhotoPacket* p = packets[i];
        if (!p->m_photoTexture) continue;
        const float fx = p->m_xFractionOfPhoto, fy = p->m_yFractionOfPhoto;
        // The centred fx x fy part of the photo.
        const Matrix44 texture = {{fx, 0, 0, 0}, {0, fy, 0, 0}, {0, 0, 1, 0}, {(1 - fx) / 2, (1 - fy) / 2, 0, 1}};
        RenderUtil::RenderScreenSpaceQuad(float(p->m_x), float(p->m_y), float(p->m_w), float(p->m_h), *p->m_photoTexture,
                                          GX_CLAMP, white, texture, kIdentity);
    }
}

// ---- The renderer ----

void DeferredManFE::Init() {
    m_OvoBackLayer.m_OvoSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_SkaterLayer.Init();
    m_PhotoLayer.CommonLayerComponent::Init();
    m_OvoFrontLayer.m_OvoSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_PostSkater = m_PostPhoto = false;
}

void DeferredManFE::UnInit() {
    m_OvoBackLayer.OvoLayerComponent::UnInit();
    m_SkaterLayer.UnInit();
    m_PhotoLayer.CommonLayerComponent::UnInit();
    m_OvoFrontLayer.OvoLayerComponent::UnInit();
}

void DeferredManFE::PurgePackets() {
    m_OvoBackLayer.Empty();
    m_SkaterLayer.Empty();
    m_PhotoLayer.Empty();
    m_OvoFrontLayer.Empty();
    m_PostSkater = m_PostPhoto = false;
}

void DeferredManFE::InitSkaterScreenGrab() {
    InitGrab(s_ColorScreenGrabFullTop, renderengine::PIXELFORMAT_RGBA8, true);
    InitGrab(s_ColorScreenGrabFullTopAlpha, renderengine::PIXELFORMAT_Z8, false);
    InitGrab(s_ColorScreenGrabFullBottom, renderengine::PIXELFORMAT_RGBA8, true);
    InitGrab(s_ColorScreenGrabFullBottomAlpha, renderengine::PIXELFORMAT_Z8, true);
}

void DeferredManFE::UnInitSkaterScreenGrab() {
    ScreenGrab* grabs[] = {&s_ColorScreenGrabFullTop, &s_ColorScreenGrabFullTopAlpha, &s_ColorScreenGrabFullBottom,
                           &s_ColorScreenGrabFullBottomAlpha};
    for (ScreenGrab* g : grabs) g->Update(0, 0, false, true, renderengine::PIXELFORMAT_NA);
    GXDrawDone();
    for (ScreenGrab* g : grabs) g->Release();
}

SkaterPacket* DeferredManFE::CreateSkaterPacket() {
    m_PostSkater = true;
    return m_SkaterLayer.GetNewPacket();
}

PhotoPacket* DeferredManFE::CreatePhotoPacket() {
    m_PostPhoto = true;
    return m_PhotoLayer.GetNewPacket();
}

OvoPacket* DeferredManFE::CreateOvoPacket() {
    return m_PostSkater || m_PostPhoto ? m_OvoFrontLayer.GetNewPacket() : m_OvoBackLayer.GetNewPacket();
}

void DeferredManFE::SetOvoUserFunctions(const OvoUserFunctions& functions) {
    m_OvoFrontLayer.m_OvoUserFunctions = functions;
    m_OvoBackLayer.m_OvoUserFunctions = functions;
}

void DeferredManFE::SetOvoFontTexture(const renderengine::Texture* texture) {
    m_OvoBackLayer.m_pOvoTextureAsset = texture;
    m_OvoFrontLayer.m_pOvoTextureAsset = texture;
}

void DeferredManFE::SkaterPass() {
    m_SkaterLayer.Render();
    if (SkaterRenderingDoneCallback) SkaterRenderingDoneCallback();
}

void DeferredManFE::Render() {
    if (m_PostSkater) {
        SelectCamera(CAMERAIDX_CAC_CAMERA);
        // The skater's depth is compressed into the first hundredth of the range.
        GXSetZScaleOffset(sZScale, sZOffset);
        // The upper half of a 640 x 960 image falls on the frame buffer, then the lower half.
        GXSetViewport(0.0f, 0.0f, 640.0f, 960.0f, 0.0f, 1.0f);
        SkaterPass();
        s_ColorScreenGrabFullTopAlpha.Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
        s_ColorScreenGrabFullTop.Update(0, 0, false, true, renderengine::PIXELFORMAT_NA);
        GXSetViewport(0.0f, -480.0f, 640.0f, 960.0f, 0.0f, 1.0f);
        SkaterPass();
        GXSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
        s_ColorScreenGrabFullBottomAlpha.Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
        s_ColorScreenGrabFullBottom.Update(0, 0, false, true, renderengine::PIXELFORMAT_NA);
        GXSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
        GXSetZScaleOffset(1.0f, 0.0f);
    }
    SelectCamera(CAMERAIDX_OVO_SCREENSCAMERA);
    m_OvoBackLayer.Render();
    m_PhotoLayer.Render();
    if (m_PostSkater) {
        const float w = GfxMan && GfxMan->mIsWidescreen ? 854.0f : 640.0f;
        // A pair whose grabs could not be had is left out rather than drawn from nothing.
        const renderengine::Texture* top = s_ColorScreenGrabFullTop.GetTexture();
        const renderengine::Texture* topMask = s_ColorScreenGrabFullTopAlpha.GetTexture();
        const renderengine::Texture* bottom = s_ColorScreenGrabFullBottom.GetTexture();
        const renderengine::Texture* bottomMask = s_ColorScreenGrabFullBottomAlpha.GetTexture();
        if (top && topMask) RenderScreenSpaceQuadDiffAlpha(w / 2, 0.0f, w / 2, 240.0f, *top, *topMask);
        if (bottom && bottomMask) RenderScreenSpaceQuadDiffAlpha(w / 2, 240.0f, w / 2, 240.0f, *bottom, *bottomMask);
    }
    SelectCamera(CAMERAIDX_OVO_SCREENSCAMERA);
    m_OvoFrontLayer.Render();
}

void DeferredManFE::RenderScreenSpaceQuadDiffAlpha(float x, float y, float width, float height,
                                                   const renderengine::Texture& colour,
                                                   const renderengine::Texture& mask) {
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_SRCALPHA, GX_LO_SET);  // source + destination x mask
    GXTexObj colourObj{}, maskObj{};
    TexObj(colourObj, colour);
    TexObj(maskObj, mask);
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    GXSetCurrentMtx(60);  // the identity the processor keeps at matrix index 60
    GXSetCullMode(GX_CULL_NONE);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP2);
    GXSetNumChans(0);
    GXSetNumTevStages(2);
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXLoadTexObj(&colourObj, GX_TEXMAP0);
    GXLoadTexObj(&maskObj, GX_TEXMAP1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    const float px[4] = {x, x + width, x + width, x}, py[4] = {y, y, y + height, y + height};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(px[i], py[i], 0.0f);
        GXTexCoord2f32(u[i], v[i]);
    }
    GXEnd();
    GXSetCullMode(GX_CULL_FRONT);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
}

}  // namespace Vyk::Render::Deferred
