#include "vykrender/render/deferred/SkaterLayers.h"

#include "renderengine_base/Device.h"
#include "vykmath/GameMath.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "ztmath/Scalar.h"

namespace Vyk::Render::Deferred {

using renderengine::Device;
using RenderUtil::ColourByte;

namespace {

constexpr float kFar = 1.0e18f;


// v (four components) times the row-vector matrix m.
Math::Vector3 Transform(const float v[4], const Matrix44& m) {
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + v[3] * m[3][c];
    return Math::Vector3(out[0], out[1], out[2]);
}

GXColor Rgb(const Vector4& c, uint8_t alpha) { return GXColor{ColourByte(c.x), ColourByte(c.y), ColourByte(c.z), alpha}; }

const Matrix44& ViewOf(eCAMERAIDX index) {
    static const Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (!GfxMan || uint32_t(index) >= CAMERAIDX_NUMCAMERAS) return kIdentity;
    return GfxMan->mCameras[index].mV;
}

}  // namespace

tSkaterColours SkaterColours(const SkaterPacket& p) {
    const Vector4& sun = p.m_vSunColor;
    const float a = p.m_fSunSpecularAmount;
    const Vector4 specular{p.m_vSunSpecularColor.x * a, p.m_vSunSpecularColor.y * a, p.m_vSunSpecularColor.z * a, 1};
    const uint8_t s = ColourByte(p.m_fShadowScale);
    return tSkaterColours{Rgb(sun, ColourByte((sun.x + sun.y + sun.z) / 3.0f)),
                          Rgb(p.m_vSkyColor, 255),
                          Rgb(p.m_vFloorColor, 255),
                          Rgb(specular, 255),
                          Rgb(p.m_vRimColor, p.m_fSkaterOpacity),
                          GXColor{s, s, s, 255}};
}

// ---- Skater ----

void SkaterLayer::Init() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
    m_pVS = RenderUtil::s_VertexProgram[4];
    m_pPS = RenderUtil::s_PixelProgram[4];
    m_iSpecularTexID = 1;
    m_SpecularSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    LayerTrace::Init(kName, nullptr);
}

void SkaterLayer::UnInit() {
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
    m_SpecularSampler.Free();
}

void SkaterLayer::SetupLights(const SkaterPacket* p) {
    const tSkaterColours c = SkaterColours(*p);
    const Matrix44& mV = ViewOf(p->m_eCameraIndex);
    const GXColor white{255, 255, 255, 255}, black{0, 0, 0, 0}, opaque{0, 0, 0, 255};
    // 1, 2: the sun in view space, unattenuated.
    GXSetChanAmbColor(GX_COLOR0, black);
    GXSetChanMatColor(GX_COLOR0, white);
    const float sunPosition[4] = {p->m_vSunPosition.x, p->m_vSunPosition.y, p->m_vSunPosition.z, p->m_vSunPosition.w};
    const Math::Vector3 sun = Transform(sunPosition, mV);
    GXLightObj light{};
    GXInitLightColor(&light, c.sun);
    GXInitLightPos(&light, sun.x, sun.y, sun.z);
    GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    // 3, 4: the half-angle of the sun and the viewer; a sun at the camera has no direction, so
    // both fall back to zero instead of an infinite reciprocal.
    const Math::Vector3 d = Math::NormalizeSafe(sun);
    const Math::Vector3 h = Math::NormalizeSafe(Math::Vector3(d.x, d.y, d.z + 1.0f));
    const float power = p->m_fSunSpecularPower;
    GXLightObj specular{};
    GXInitLightColor(&specular, white);
    GXInitSpecularDirHA(&specular, -h.x, -h.y, -h.z, h.x, h.y, h.z);
    GXInitLightAttn(&specular, 0, 0, 1, power / 2.0f, 0, 1.0f - power / 2.0f);
    GXLoadLightObjImm(&specular, GX_LIGHT1);
    // 5 - 7: the specular colour for stage 3.
    GXSetTevKColor(GX_KCOLOR0, c.specular);
    GXSetChanAmbColor(GX_ALPHA0, black);
    GXSetChanMatColor(GX_ALPHA0, opaque);
    GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K0);
    // 8, 9: the rim light, at infinity in its direction, not moved by the camera.
    GXLightObj rim{};
    GXInitLightPos(&rim, kFar * p->m_vRimPosition.x, kFar * p->m_vRimPosition.y, kFar * p->m_vRimPosition.z);
    GXInitLightColor(&rim, c.sun);
    GXSetChanAmbColor(GX_ALPHA1, black);
    GXSetChanMatColor(GX_ALPHA1, opaque);
    GXLoadLightObjImm(&rim, GX_LIGHT3);
    // 10: rim colour and opacity for stage 7.
    GXSetTevKColor(GX_KCOLOR3, c.rim);
    GXSetTevKColorSel(GX_TEVSTAGE7, GX_TEV_KCSEL_K3);
    GXSetTevKAlphaSel(GX_TEVSTAGE7, GX_TEV_KASEL_K3_A);
    // 11, 12: the overhead light far above the skater (rotated only), for the hemisphere weight.
    const float overheadPosition[4] = {p->m_vSkaterPosition[0], kFar, p->m_vSkaterPosition[2], 0.0f};
    const Math::Vector3 overhead = Transform(overheadPosition, mV);
    GXLightObj top{};
    GXInitLightPos(&top, overhead.x, overhead.y, overhead.z);
    GXInitLightColor(&top, white);
    GXInitLightAttn(&top, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&top, GX_LIGHT2);
    GXSetChanAmbColor(GX_COLOR1, GXColor{127, 127, 127, 255});
    GXSetChanMatColor(GX_COLOR1, white);
    // 13 - 15: sky, floor and shadow grey.
    GXSetTevColor(GX_TEVREG0, c.sky);
    GXSetTevKColor(GX_KCOLOR1, c.floor);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
    GXSetTevKColor(GX_KCOLOR2, c.shadow);
    GXSetTevKColorSel(GX_TEVSTAGE5, GX_TEV_KCSEL_K2);
}

void SkaterLayer::SetSpecularTexture(const SkaterPacket* p) {
    const renderengine::Texture* t = OrDefault(p->m_pSpecularTexture);
    m_SpecularSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(t), 0.0f, 0);
    Device::SetResource(t, uint32_t(m_iSpecularTexID));
    Device::SetState(m_SpecularSampler.state, uint32_t(m_iSpecularTexID));
    m_pBoundSpecular = t;
}

void SkaterLayer::SetZMode(const SkaterPacket* p) {
    if (p->m_bForceZWrite) {
        GXSetColorUpdate(GX_FALSE);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    } else {
        GXSetColorUpdate(GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    }
}

void SkaterLayer::Render(SkaterPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (count == 0) return;
    Device::SetResource(m_pPS);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    SetupLights(packets[0]);
    for (uint32_t i = 0; i < count; ++i) {
        SkaterPacket* p = packets[i];
        Device::SetResource(p->m_pVB, 0);
        Device::SetResource(p->m_pIB);
        Device::SetResource(p->m_pUVBuffer, 1);
        SetDiffuseTexture(p);
        SetSpecularTexture(p);
        SetVertexShader(m_pVS, p);
        SetZMode(p);
        RenderPacket(p);
        ResetDiffuseTexture(p);
        Device::DisableSamplerState(uint32_t(m_iSpecularTexID));
        if (m_pBoundSpecular) Device::UnSetResource(m_pBoundSpecular);
        m_pBoundSpecular = nullptr;
    }
    GXSetCullMode(GX_CULL_FRONT);
    GXSetColorUpdate(GX_TRUE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
}

// ---- Skater shadow ----

void SkaterShadowLayer::Init(ScreenGrab* shadowMap) {
    CommonLayerComponent::Init();
    m_pVS = RenderUtil::s_VertexProgram[5];
    m_pPS = RenderUtil::s_PixelProgram[5];
    m_pShadowMap = shadowMap;
    LayerTrace::Init(kName, shadowMap);
}

void SkaterShadowLayer::SetRenderStates() {
    Device::SetResource(m_pPS);
    SelectCamera(CAMERAIDX_SHADOWMAP);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_GREATER, GX_FALSE);
}

void SkaterShadowLayer::ResetRenderStates() {
    SelectCamera(CAMERAIDX_GAMEVIEWPORT1);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

uint8_t SkaterShadowLayer::BlurConstant(int tap) {
    float sum = 0.0f;
    for (float w : kBlurWeights) sum += w;
    return uint8_t(uint32_t(zt::math::fpu::detail::TruncToInt32(255.0f * kBlurWeights[tap] / sum)) & 0xFF);
}

void SkaterShadowLayer::Render(SkaterShadowPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (count > 0) {
        SetRenderStates();
        for (uint32_t i = 0; i < count; ++i) {
            SkaterShadowPacket* p = packets[i];
            const uint8_t c = p->m_cShadowColorScale;
            GXSetTevKColor(GX_KCOLOR0, GXColor{c, c, c, 255});
            Device::SetResource(p->m_pVB, 0);
            Device::SetResource(p->m_pIB);
            Device::SetResource(p->m_pUVBuffer, 1);
            SetVertexShader(m_pVS, p);
            RenderPacket(p);
        }
    }
    if (m_pShadowMap) {
        m_pShadowMap->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
        RenderGaussianBlurred(m_pShadowMap, m_pShadowMap);
    }
    ResetRenderStates();
}

namespace {

void LoadGrabTexture(const ScreenGrab& grab) {
    const renderengine::Texture& t = *grab.GetTexture();
    GXTexObj obj{};
    GXInitTexObj(&obj, t.GetPixelData(), uint16_t(grab.GetWidth()), uint16_t(grab.GetHeight()),
                 GXTexFmt(uint32_t(t.m_format) & 0xFF), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
}

// One full-map quad; tap i reads its coordinates shifted by (du[i], dv[i]).
void BlurQuad(float width, float height, const float du[6], const float dv[6]) {
    const float px[4] = {0, width, width, 0}, py[4] = {0, 0, height, height};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (int corner = 0; corner < 4; ++corner) {
        GXPosition3f32(px[corner], py[corner], 0.0f);
        for (int i = 0; i < 6; ++i) GXTexCoord2f32(u[corner] + du[i], v[corner] + dv[i]);
    }
    GXEnd();
}

}  // namespace

void SkaterShadowLayer::RenderGaussianBlurred(ScreenGrab* source, ScreenGrab* destination) {
    if (!source || !destination || !source->GetTexture() || !destination->GetTexture()) return;
    const float W = float(destination->GetWidth()), H = float(destination->GetHeight());
    const float k = !GfxMan || GfxMan->mIsWidescreen ? kWideFactor : 1.0f;
    SelectCamera(CAMERAIDX_ORTHO_SCREENSPACE);
    LoadGrabTexture(*source);
    float u[6], v[6];
    const float zero[6] = {};
    for (int i = 0; i < 6; ++i) u[i] = kBlurOffsets[i] / W * 0.5f, v[i] = kBlurOffsets[i] / H * 0.5f;
    for (int i = 0; i < 3; ++i) {
        const uint8_t g = BlurConstant(i);
        GXSetTevKColor(GXTevKColorID(i), GXColor{g, g, g, 255});
    }
    static constexpr GXTevKColorSel kSelect[6] = {GX_TEV_KCSEL_K0, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2,
                                                  GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K0};
    for (int s = 0; s < 6; ++s) GXSetTevKColorSel(GXTevStageID(s), kSelect[s]);
    for (int s = 0; s < 10; ++s) GXSetTevKAlphaSel(GXTevStageID(s), GX_TEV_KASEL_K0_A);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    for (int t = 0; t < 7; ++t) GXSetVtxAttrFmt(GX_VTXFMT1, GXAttr(GX_VA_TEX0 + t), GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    for (int t = 0; t < 6; ++t) GXSetVtxDesc(GXAttr(GX_VA_TEX0 + t), GX_DIRECT);
    GXSetNumChans(0);
    GXSetNumTexGens(6);
    GXSetNumTevStages(6);
    for (int i = 0; i < 6; ++i) {
        const GXTexCoordID coord = GXTexCoordID(GX_TEXCOORD0 + i);
        const GXTevStageID stage = GXTevStageID(i);
        GXSetTexCoordGen2(coord, GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + i), GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetTevOrder(stage, coord, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    BlurQuad(k * W, H, u, zero);
    destination->Update(0, 0, false, false, renderengine::PIXELFORMAT_NA);
    LoadGrabTexture(*destination);
    BlurQuad(k * W, H, zero, v);
    destination->Update(0, 0, false, true, renderengine::PIXELFORMAT_NA);
}

}  // namespace Vyk::Render::Deferred
