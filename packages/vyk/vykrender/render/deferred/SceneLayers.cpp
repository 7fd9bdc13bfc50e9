#include "vykrender/render/deferred/SceneLayers.h"

#include <cmath>
#include <initializer_list>

#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"

namespace Vyk::Render::Deferred {

using renderengine::Device;

tFloat2 translateTex1{0.0f, 0.0f}, translateTex2{0.0f, 0.0f};

namespace {

constexpr float kTiny = 1e-6f;

void SelectPair(uint32_t pair, renderengine::ProgramBuffer** vs, renderengine::ProgramBuffer** ps) {
    *vs = RenderUtil::s_VertexProgram[pair];
    *ps = RenderUtil::s_PixelProgram[pair];
}

void BindStreams(const CommonPacketComponent* p) {
    Device::SetResource(p->m_pVB, 0);
    Device::SetResource(p->m_pIB);
}

GXColor Bytes(const Vector4& c, bool ownAlpha) {
    using RenderUtil::ColourByte;
    return GXColor{ColourByte(c.x), ColourByte(c.y), ColourByte(c.z), ownAlpha ? ColourByte(c.w) : uint8_t(0xFF)};
}


// ---- Water ----

bool WaterTexturesSet() {
    const tWaterParams& w = WaterLayerComponent::s_tWaterParams;
    return w.texture[0] != nullptr && w.texture[1] != nullptr;
}

// The scrolling layers' texels offset the lookups of TEV stages 0 and 1 through `matrix`.
void SetWaterIndirect(GXIndTexMtxID matrix) {
    for (GXTevStageID s : {GX_TEVSTAGE0, GX_TEVSTAGE1})
        GXSetTevIndirect(s, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, matrix, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE,
                         GX_ITBA_OFF);
    GXSetTevDirect(GX_TEVSTAGE2);
}

void ScrollMatrix(tFloat2& offset, const tFloat2& step, float s, uint32_t id) {
    offset.x += step.x, offset.y += step.y;
    const float m[3][4] = {{s, 0, 0, s * offset.x}, {0, s, 0, s * offset.y}, {0, 0, 0, 0}};
    GXLoadTexMtxImm(m, id, GX_MTX2x4);
}

// Registers, the screen projection, both scroll matrices and the perturbation matrix.
void LoadWaterFrame(GXIndTexMtxID matrix) {
    const tWaterParams& w = WaterLayerComponent::s_tWaterParams;
    GXSetTevColor(GX_TEVREG0, Bytes(w.color[0], true));
    GXSetTevColor(GX_TEVREG1, Bytes(w.color[1], true));
    GXSetTevColor(GX_TEVREG2, Bytes(w.color[2], true));
    if (GfxMan) {
        // Rows: columns 0, 1 and 3 of VP × S (scale s about the centre, moved by half a screen),
        // so the projective coordinate is (s·x/w + 0.5, s·y/w + 0.5).
        const Matrix44& P = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1].mVP;
        const float s = w.scale[0];
        float screen[3][4];
        for (int r = 0; r < 4; ++r) {
            screen[0][r] = P[r][0] * s + P[r][3] * 0.5f;
            screen[1][r] = P[r][1] * s + P[r][3] * 0.5f;
            screen[2][r] = P[r][3];
        }
        GXLoadTexMtxImm(screen, GX_TEXMTX0, GX_MTX3x4);
    }
    ScrollMatrix(translateTex1, w.translate[0], w.scale[1], GX_TEXMTX1);
    ScrollMatrix(translateTex2, w.translate[1], w.scale[2], GX_TEXMTX2);
    const float perturb[2][3] = {{0.04f, 0, 0}, {0, 0.04f, 0}};
    GXSetIndTexMtx(matrix, perturb, 1);
}

void ResetWaterStages() {
    GXSetNumIndStages(0);
    GXSetNumTexGens(1);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevDirect(GX_TEVSTAGE1);
    GXSetTevDirect(GX_TEVSTAGE2);
}

}  // namespace

void WaterLayer::Init() {
    CommonLayerComponent::Init();
    WaterLayerComponent::Init(0, 1);
    SelectPair(23, &m_pVS, &m_pPS);
    LayerTrace::Init(kName, nullptr);
}

void WaterLayer::UnInit() {
    CommonLayerComponent::UnInit();
    WaterLayerComponent::UnInit();
}

void WaterLayer::SetRenderStates() {
    Device::SetResource(m_pPS);
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
    SetWaterTextures();
    SetWaterIndirect(GX_ITM_0);
}

void WaterLayer::ResetRenderStates() {
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
    ResetWaterTextures();
    ResetWaterStages();
}

void WaterLayer::Render(WaterPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    SetRenderStates();
    LoadWaterFrame(GX_ITM_0);
    // Without both textures the packets would sample whatever the slots held; they are skipped,
    // while the state and the scroll stay as in any other frame.
    if (WaterTexturesSet())
        for (uint32_t i = 0; i < count; ++i) {
            WaterPacket* p = packets[i];
            BindStreams(p);
            SetVertexShader(m_pVS, p);
            RenderPacket(p);
        }
    ResetRenderStates();
}

void WaterLightMappedLayer::Init() {
    CommonLayerComponent::Init();
    WaterLayerComponent::Init(0, 1);
    LightMapLayerComponent::Init(2, 3, 1, 7);
    SelectPair(24, &m_pVS, &m_pPS);
    LayerTrace::Init(kName, nullptr);
}

void WaterLightMappedLayer::UnInit() {
    CommonLayerComponent::UnInit();
    LightMapLayerComponent::UnInit();
    WaterLayerComponent::UnInit();
}

void WaterLightMappedLayer::SetRenderStates() {
    Device::SetResource(m_pPS);
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
    SetWaterTextures();
    SetLightMapStates();
    // Indirect matrix 0 is the light map's ramp lookup; the water's perturbation uses matrix 1.
    SetWaterIndirect(GX_ITM_1);
}

void WaterLightMappedLayer::ResetRenderStates() {
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
    ResetWaterTextures();
    ResetLightMapStates();
    ResetWaterStages();
}

void WaterLightMappedLayer::Render(WaterLightMappedPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    SetRenderStates();
    LoadWaterFrame(GX_ITM_1);
    if (WaterTexturesSet())
        for (uint32_t i = 0; i < count; ++i) {
            WaterLightMappedPacket* p = packets[i];
            BindStreams(p);
            SetVertexShader(m_pVS, p);
            SetLightMapTexture(p);
            RenderPacket(p);
            ResetLightMapTexture(p);
        }
    ResetRenderStates();
}

// ---- Sky ----

template <class P, bool kBlended>
void SkyLayerBase<P, kBlended>::Init() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
    SelectPair(6, &m_pVS, &m_pPS);
    LayerTrace::Init(kBlended ? SkyBlendedLayer::kName : SkyLayer::kName, nullptr);
}

template <class P, bool kBlended>
void SkyLayerBase<P, kBlended>::UnInit() {
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
}

template <class P, bool kBlended>
void SkyLayerBase<P, kBlended>::Render(P** packets, uint32_t count) {
    LayerTrace::Render(kBlended ? SkyBlendedLayer::kName : SkyLayer::kName, reinterpret_cast<void* const*>(packets),
                       count);
    for (uint32_t i = 0; i < count; ++i) {
        P* p = packets[i];
        Device::SetResource(m_pPS);
        GXSetCullMode(GX_CULL_NONE);
        if constexpr (kBlended) BlendOn();
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        BindStreams(p);
        SetDiffuseTexture(p);
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        ResetDiffuseTexture(p);
        GXSetCullMode(GX_CULL_FRONT);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        if constexpr (kBlended) BlendOff();
    }
}

template class SkyLayerBase<SkyPacket, false>;
template class SkyLayerBase<SkyBlendedPacket, true>;

// ---- Dynamic objects ----

void PlanarShadowTransform(const float light[3], const tFloat2& regionMin, const tFloat2& regionMax, float height,
                           float out[3][4]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = 0.0f;
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    const float width = regionMax.x - regionMin.x, depth = regionMax.y - regionMin.y;
    // Not `x < kTiny` alone: NaN inputs fail every comparison and must give the zero matrix too.
    if (!(length >= kTiny) || !(std::fabs(width) >= kTiny) || !(std::fabs(depth) >= kTiny)) return;
    const float dy = light[1] / length;
    if (!(std::fabs(dy) >= kTiny)) return;
    const float dx = light[0] / length / dy, dz = light[2] / length / dy;
    const float ix = 1.0f / width, iy = 1.0f / depth;
    const float ax = -dx * ix, ay = -dz * iy;
    const float bx = -regionMin.x * ix - height * ax, by = -regionMin.y * iy - height * ay;
    out[0][0] = ix, out[0][1] = ax, out[0][3] = bx;
    out[1][1] = ay, out[1][2] = iy, out[1][3] = by;
    out[2][3] = 1.0f;
}

void DMOPacket::SetShadowTransform(const float light[3], const tFloat2& regionMin, const tFloat2& regionMax,
                                   float height) {
    PlanarShadowTransform(light, regionMin, regionMax, height, m_ShadowTransform);
}

eDMOTint DMOTint(const DMOPacket& p) {
    if (p.mIsSelected) return kDMOTint_Selected;
    if (p.mIsRollOver) return kDMOTint_RollOver;
    if (p.mIsTeleportMode) return p.mIsValidTeleportPosition ? kDMOTint_Valid : kDMOTint_Invalid;
    return kDMOTint_Idle;
}

void DMOLayer::Init() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
    ShadowLayerComponent::Init(5, 6, 2, 9, 8);
    SpecularLayerComponent::Init(0, nullptr, 3, 0, 0, -1);
    SelectPair(17, &m_pVS, &m_pPS);
    m_ShadowSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_ColorRampSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    LayerTrace::Init(kName, nullptr);
}

void DMOLayer::UnInit() {
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
    SpecularLayerComponent::UnInit();
    m_ShadowSampler.Free();
    m_ColorRampSampler.Free();
}

void DMOLayer::UpdateAttributes(const tDMOParams& params) {
    s_IdleDMOColor = params.idleDMOColor;
    s_SelectedDMOColor = params.selectedDMOColor;
    s_RollOverDMOColor = params.rollOverDMOColor;
    s_InvalidDMOPositionColor = params.invalidDMOPositionColor;
    s_ValidDMOPositionColor = params.validDMOPositionColor;
    s_pColorRamp = params.pColorRamp;
}

void DMOLayer::Render(DMOPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    const GXColor tints[kNumDMOTints] = {Bytes(s_IdleDMOColor, false), Bytes(s_SelectedDMOColor, true),
                                         Bytes(s_RollOverDMOColor, false), Bytes(s_InvalidDMOPositionColor, false),
                                         Bytes(s_ValidDMOPositionColor, false)};
    Device::SetResource(m_pPS);
    BlendOn();
    if (!s_pColorRamp) {
        BlendOff();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        DMOPacket* p = packets[i];
        if (!p->m_pLightTexture) continue;
        GXSetTevKColor(GX_KCOLOR1, tints[DMOTint(*p)]);
        const float a = p->mfSunSpecularAmount;
        const Vector4 sun{p->mSunSpecColor.x * a, p->mSunSpecColor.y * a, p->mSunSpecColor.z * a, 1.0f};
        GXSetTevKColor(GX_KCOLOR0, Bytes(sun, false));
        const float (&m)[4][4] = p->m_transform;
        const float object[3][4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                                    {m[0][1], m[1][1], m[2][1], m[3][1]},
                                    {m[0][2], m[1][2], m[2][2], m[3][2]}};
        GXLoadTexMtxImm(object, GX_TEXMTX0, GX_MTX3x4);
        GXLoadTexMtxImm(p->m_ShadowTransform, GX_PTTEXMTX0, GX_MTX3x4);
        renderengine::Texture* shadow = OrDefault(p->m_pShadowTexture);
        m_ShadowSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(shadow), 0.0f, 0);
        Device::SetResource(shadow, 1);
        Device::SetState(m_ShadowSampler.state, 1);
        m_ColorRampSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(s_pColorRamp), 0.0f, 0);
        Device::SetResource(s_pColorRamp, 4);
        Device::SetState(m_ColorRampSampler.state, 4);
        const float ramp[2][3] = {{0, 0.5f, 0}, {0, 0, 0}};
        GXSetIndTexMtx(GX_ITM_0, ramp, 2);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
        BindStreams(p);
        SetDiffuseTexture(p);
        SetSpecularTexture(p);
        SetShadowMapTextures();
        SetTransform(p);
        SetShadowMapStates(p->m_transform);
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        ResetTransform(p);
        ResetDiffuseTexture(p);
        ResetSpecularTexture(p);
        ResetShadowMapTextures();
        Device::DisableSamplerState(1);
        Device::UnSetResource(shadow);
        Device::DisableSamplerState(4);
        Device::UnSetResource(s_pColorRamp);
    }
    BlendOff();
}

void DMORegionLayer::Init() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
    SelectPair(6, &m_pVS, &m_pPS);
    m_ShadowSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    LayerTrace::Init(kName, nullptr);
}

void DMORegionLayer::UnInit() {
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
    m_ShadowSampler.Free();
}

void DMORegionLayer::UpdateAttributes(bool visible, renderengine::Texture* shadowTexture,
                                      const Vector4& lightDirection, const tFloat2& regionMin,
                                      const tFloat2& regionMax, float height) {
    s_bVisible = visible;
    s_pShadowTexture = shadowTexture;
    const float light[3] = {lightDirection.x, lightDirection.y, lightDirection.z};
    PlanarShadowTransform(light, regionMin, regionMax, height, s_ShadowTransform);
}

void DMORegionLayer::Render(DMORegionPacket** packets, uint32_t count) {
    LayerTrace::Render(kName, reinterpret_cast<void* const*>(packets), count);
    if (!s_bVisible) return;
    GXSetCullMode(GX_CULL_NONE);
    BlendOn();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    for (uint32_t i = 0; i < count; ++i) {
        DMORegionPacket* p = packets[i];
        BindStreams(p);
        SetDiffuseTexture(p);
        SelectPair(6, &m_pVS, &m_pPS);
        Device::SetResource(m_pPS);
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        ResetDiffuseTexture(p);
    }
    GXSetCullMode(GX_CULL_FRONT);
    BlendOff();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

}  // namespace Vyk::Render::Deferred
