#include "vykrender/render/deferred/LayerComponents.h"

#include <cmath>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/mtx/MTX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"

namespace Vyk::Render::Deferred {

namespace {

void MakeSampler(renderengine::SamplerState** out, zt::Resource* resource, uint32_t mipFilter, uint32_t address,
                 const char* what) {
    if (*out) return;
    if (!RenderUtil::CreateSampler(out, resource, mipFilter, renderengine::FILTERMODE_LINEAR,
                                   renderengine::FILTERMODE_LINEAR, address, address, 0, 0))
        OSReport("Deferred: no memory for the %s sampler\n", what);
}

void FreeSampler(renderengine::SamplerState** state, zt::Resource* resource) {
    if (*state) renderengine::FreeRenderResource(*resource);
    *resource = zt::Resource();
    *state = nullptr;
}

using renderengine::Device;
constexpr uint32_t kNone = renderengine::FILTERMODE_NONE;

bool PowerOfTwo(uint32_t d) { return (d & (d - 1)) == 0; }

// Binds a texture and its sampler on a slot and remembers the texture for the reset.
void Bind(const renderengine::Texture* texture, const renderengine::SamplerState* sampler, int32_t slot,
          const renderengine::Texture** bound) {
    if (slot < 0) return;
    Device::SetResource(texture, uint32_t(slot));
    Device::SetState(sampler, uint32_t(slot));
    *bound = texture;
}

// Disables a slot's sampler and unbinds the texture bound there by this component.
void Unbind(int32_t slot, const renderengine::Texture** bound) {
    if (slot < 0) return;
    Device::DisableSamplerState(uint32_t(slot));
    if (*bound) Device::UnSetResource(*bound);
    *bound = nullptr;
}

uint32_t TexMtxId(int32_t k) { return uint32_t(GX_TEXMTX0) + 3u * uint32_t(k); }


// Texture matrices 0 (sphere map of the view-space normal) and 1 (projective screen position)
// of the game camera, shared by the specular and reflection terms.
void LoadViewMatrices() {
    const ViewCamera* cam = GameCamera();
    if (!cam) return;
    const Matrix44& V = cam->mV;
    const Matrix44& P = cam->mVP;
    const float sphere[3][4] = {{0.5f * V[0][0], 0.5f * V[1][0], 0.5f * V[2][0], 0.5f},
                                {-0.5f * V[0][1], -0.5f * V[1][1], -0.5f * V[2][1], 0.5f},
                                {0, 0, 0, 0}};
    GXLoadTexMtxImm(sphere, GX_TEXMTX0, GX_MTX2x4);
    const float screen[3][4] = {{P[0][0], P[1][0], P[2][0], P[3][0]},
                                {P[0][1], P[1][1], P[2][1], P[3][1]},
                                {P[0][3], P[1][3], P[2][3], P[3][3]}};
    GXLoadTexMtxImm(screen, GX_TEXMTX1, GX_MTX3x4);
}

void LoadOffsetMatrix(float x, float y) {
    const float post[3][4] = {{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, 1, 0}};
    GXLoadTexMtxImm(post, GX_PTTEXMTX0, GX_MTX3x4);
}

}  // namespace

void SelectCamera(eCAMERAIDX index) {
    if (GfxMan) GfxMan->SetCurrentCameraIndex(index);
}

const ViewCamera* GameCamera() { return GfxMan ? &GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1] : nullptr; }
void BlendOn() { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET); }
void BlendOff() { GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET); }

// ---- Shared helpers ----

bool SamplerPair::Set(uint32_t mip, uint32_t min, uint32_t mag, uint32_t u, uint32_t v, float minMip, float maxMip,
                      uint32_t anisotropy) {
    renderengine::SamplerState::Parameters p{};
    p.addressU = u, p.addressV = v;
    p.minFilter = min, p.magFilter = mag, p.mipFilter = mip;
    p.minMipLevel = minMip, p.maxMipLevel = maxMip, p.mipMapLodBias = 0.0f;
    p.biasClamp = 1, p.doEdgeLod = 1, p.maxAnisotropy = anisotropy;
    if (!state) {
        resource = renderengine::AllocateRenderResource(renderengine::SamplerState::GetResourceDescriptor(p));
        if (!resource.m_baseResources[0]) {
            OSReport("Deferred: no memory for a layer sampler\n");
            resource = zt::Resource();
            return false;
        }
    }
    state = renderengine::SamplerState::Initialize(resource, p);
    return state != nullptr;
}

void SamplerPair::Free() {
    if (state) Device::UnbindEverywhere(state);
    if (resource.m_baseResources[0]) renderengine::FreeRenderResource(resource);
    resource = zt::Resource();
    state = nullptr;
}

float FullChain(const renderengine::Texture* texture) {
    return texture && texture->m_numMipLevels > 0 ? float(texture->m_numMipLevels - 1) : 0.0f;
}

renderengine::Texture* OrDefault(renderengine::Texture* texture) { return texture ? texture : RenderUtil::s_pTexture; }

// ---- Common ----

void CommonLayerComponent::Init() {
    if (m_VPSResource.m_baseResources[0]) return;
    m_VPSResource =
        renderengine::AllocateRenderResource(renderengine::VertexProgramState::GetResourceDescriptor(m_VPSParams));
}

void CommonLayerComponent::UnInit() {
    if (m_pVPS) Device::UnbindEverywhere(m_pVPS);
    if (m_VPSResource.m_baseResources[0]) renderengine::FreeRenderResource(m_VPSResource);
    m_VPSResource = zt::Resource();
    m_pVPS = nullptr;
}

void CommonLayerComponent::SetVertexShader(const renderengine::ProgramBuffer* program,
                                           const CommonPacketComponent* packet) {
    m_VPSParams.m_vertexProgram = program;
    m_VPSParams.m_vertexDescriptor = packet->m_pVertexDescriptor;
    if (!m_VPSResource.m_baseResources[0]) return;
    m_pVPS = renderengine::VertexProgramState::Initialize(m_VPSResource, m_VPSParams);
    Device::SetState(m_pVPS);
}

void CommonLayerComponent::RenderPacket(const CommonPacketComponent* packet) const {
    if (packet->m_bIsIndexed) {
        if (packet->m_DrawParams.m_pDrawIndexedParameters) Device::Draw(*packet->m_DrawParams.m_pDrawIndexedParameters);
    } else if (packet->m_DrawParams.m_pDrawParameters) {
        Device::Draw(*packet->m_DrawParams.m_pDrawParameters);
    }
}

// ---- Diffuse and detail ----

void DiffuseLayerComponent::Init(int32_t texId) {
    m_iTexID = texId;
    m_DiffuseSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
}

void DiffuseLayerComponent::UnInit() { m_DiffuseSampler.Free(); }

void DiffuseLayerComponent::SetDiffuseTexture(const DiffusePacketComponent* packet) {
    const renderengine::Texture* t = OrDefault(packet->m_pDiffuseTexture);
    const bool w2 = PowerOfTwo(t->m_width), h2 = PowerOfTwo(t->m_height);
    const bool chain = w2 && h2;
    m_DiffuseSampler.Set(chain ? kLinear : kNone, kLinear, kLinear, w2 ? kWrap : kClamp, h2 ? kWrap : kClamp,
                         chain ? FullChain(t) : 0.0f, 0.0f, 2);
    const renderengine::Texture* bound = nullptr;
    Bind(t, m_DiffuseSampler.state, m_iTexID, &bound);
}

void DiffuseLayerComponent::ResetDiffuseTexture(const DiffusePacketComponent* packet) {
    const renderengine::Texture* bound = OrDefault(packet->m_pDiffuseTexture);
    Unbind(m_iTexID, &bound);
}

void DetailLayerComponent::Init(int32_t texId) {
    m_iTexID = texId;
    m_DetailSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
}

void DetailLayerComponent::UnInit() { m_DetailSampler.Free(); }

void DetailLayerComponent::SetDetailTexture(const DetailPacketComponent* packet) {
    const renderengine::Texture* t = OrDefault(packet->m_pDetailTexture);
    m_DetailSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(t), 0.0f, 0);
    const renderengine::Texture* bound = nullptr;
    Bind(t, m_DetailSampler.state, m_iTexID, &bound);
    const float tiling = s_UseDetailTiling ? s_DetailTiling : packet->m_DetailTiling;
    const float m[3][4] = {{tiling, 0, 0, 0}, {0, tiling, 0, 0}, {0, 0, 0, 0}};
    GXLoadTexMtxImm(m, TexMtxId(2), GX_MTX2x4);
}

void DetailLayerComponent::ResetDetailTexture(const DetailPacketComponent* packet) {
    const renderengine::Texture* bound = OrDefault(packet->m_pDetailTexture);
    Unbind(m_iTexID, &bound);
}

// ---- Light map ----

void LightMapLayerComponent::Init(int32_t texId, int32_t tevStage, int32_t indTexStage, int32_t rampTexId) {
    UpdateStageIDs(texId, tevStage, indTexStage, rampTexId);
    m_LightMapSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
}

void LightMapLayerComponent::UnInit() { m_LightMapSampler.Free(); }

void LightMapLayerComponent::UpdateStageIDs(int32_t texId, int32_t tevStage, int32_t indTexStage, int32_t rampTexId) {
    m_iTexID = texId, m_iTevStage = tevStage, m_iIndTexStage = indTexStage, m_iColorRampTexID = rampTexId;
}

void LightMapLayerComponent::SetLightMapStates() const {
    const float m[2][3] = {{0, 0.5f, 0}, {0, 0, 0}};
    GXSetIndTexMtx(GX_ITM_0, m, 2);
    GXSetIndTexCoordScale(GXIndTexStageID(m_iIndTexStage), GX_ITS_1, GX_ITS_1);
    GXSetTevIndirect(GXTevStageID(m_iTevStage), GXIndTexStageID(m_iIndTexStage), GX_ITF_8, GX_ITB_NONE, GX_ITM_0,
                     GX_ITW_0, GX_ITW_0, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
}

void LightMapLayerComponent::ResetLightMapStates() const { GXSetTevDirect(GXTevStageID(m_iTevStage)); }

void LightMapLayerComponent::SetLightMapTexture(const LightMapPacketComponent* packet) {
    const renderengine::Texture* t = OrDefault(packet->m_pLightMapTexture);
    m_LightMapSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, FullChain(t), 0.0f, 0);
    Bind(t, m_LightMapSampler.state, m_iTexID, &m_pBoundLightMap);
    Bind(OrDefault(s_pGlobalColorRamp), s_pGlobalColorRampSamplerState, m_iColorRampTexID, &m_pBoundRamp);
}

void LightMapLayerComponent::ResetLightMapTexture(const LightMapPacketComponent*) {
    Unbind(m_iTexID, &m_pBoundLightMap);
    Unbind(m_iColorRampTexID, &m_pBoundRamp);
}

void LightMapLayerComponent::UpdateAttributes(renderengine::Texture* colorRamp) {
    s_pGlobalColorRamp = colorRamp;
    MakeSampler(&s_pGlobalColorRampSamplerState, &s_GlobalColorRampSamplerStateResource,
                renderengine::FILTERMODE_LINEAR, GX_REPEAT, "colour ramp");
}

void LightMapLayerComponent::ReleaseAttributes() {
    FreeSampler(&s_pGlobalColorRampSamplerState, &s_GlobalColorRampSamplerStateResource);
}

// ---- Specular ----

void SpecularLayerComponent::Init(int32_t lightTexId, renderengine::Texture* lightTex, int32_t maskTexId,
                                  int32_t indTevStage, int32_t indTexStage, int32_t normalOffsetTexId) {
    m_pLightTex = lightTex;
    m_LightSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 0);
    m_SpecNormalOffsetTexSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 0);
    m_MaskSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    UpdateStageIDs(lightTexId, maskTexId, indTevStage, indTexStage, normalOffsetTexId);
}

void SpecularLayerComponent::UnInit() {
    m_LightSampler.Free();
    m_MaskSampler.Free();
    m_SpecNormalOffsetTexSampler.Free();
}

void SpecularLayerComponent::UpdateStageIDs(int32_t lightTexId, int32_t maskTexId, int32_t indTevStage,
                                            int32_t indTexStage, int32_t normalOffsetTexId) {
    m_iLightTexID = lightTexId, m_iMaskTexID = maskTexId, m_iIndTevStage = indTevStage;
    m_iIndTexStage = indTexStage, m_iSpecNormalOffsetTexID = normalOffsetTexId;
}

void SpecularLayerComponent::SetSpecularStates() {
    Bind(OrDefault(m_pLightTex), m_LightSampler.state, m_iLightTexID, &m_pBoundLight);
    LoadViewMatrices();
    LoadOffsetMatrix(s_SpecOffset.x, s_SpecOffset.y);
    const GXTevStageID stage = GXTevStageID(m_iIndTevStage);
    const GXIndTexStageID ind = GXIndTexStageID(m_iIndTexStage);
    if (m_iSpecNormalOffsetTexID >= 0) {
        const float m[2][3] = {{0, 0, 0.125f}, {0, 0.125f, 0}};
        GXSetIndTexMtx(GX_ITM_1, m, 1);
        GXSetTevIndirect(stage, ind, GX_ITF_8, GX_ITB_NONE, GX_ITM_1, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE,
                         GX_ITBA_OFF);
    } else {
        GXSetTevIndirect(stage, ind, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_TRUE, GX_FALSE,
                         GX_ITBA_OFF);
        GXSetIndTexCoordScale(ind, GX_ITS_1, GX_ITS_1);
    }
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP1);
}

int SpecularLayerComponent::ChooseChannel(float power) {
    const float powers[3] = {s_SpecPower.x, s_SpecPower.y, s_SpecPower.z};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(power - powers[i]) < std::fabs(power - powers[best])) best = i;
    return best;
}

void SpecularLayerComponent::SetSpecularTexture(const SpecularPacketComponent* packet) {
    static constexpr GXTevColorChan kSwapSelect[4] = {GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA};
    const GXTevColorChan c = kSwapSelect[ChooseChannel(packet->m_SpecPower)];
    GXSetTevSwapModeTable(GX_TEV_SWAP1, c, c, c, c);
    const renderengine::Texture* mask = OrDefault(packet->m_pLightTexture);
    m_MaskSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(mask), 0.0f, 0);
    Bind(mask, m_MaskSampler.state, m_iMaskTexID, &m_pBoundMask);
    if (m_iSpecNormalOffsetTexID >= 0) {
        m_SpecNormalOffsetTexSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 0);
        Bind(OrDefault(s_pSpecNormalOffsetTexture), m_SpecNormalOffsetTexSampler.state, m_iSpecNormalOffsetTexID,
             &m_pBoundNormalOffset);
    }
}

void SpecularLayerComponent::ResetSpecularTexture(const SpecularPacketComponent*) {
    Unbind(m_iMaskTexID, &m_pBoundMask);
    if (m_iSpecNormalOffsetTexID >= 0) Unbind(m_iSpecNormalOffsetTexID, &m_pBoundNormalOffset);
}

void SpecularLayerComponent::ResetSpecularStates() {
    Unbind(m_iLightTexID, &m_pBoundLight);
    GXSetNumIndStages(0);
    GXSetTevDirect(GXTevStageID(m_iIndTevStage));
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GXTevStageID(m_iIndTevStage), GX_TEV_SWAP0, GX_TEV_SWAP0);
}

// ---- Reflection ----

void ReflectionLayerComponent::Init(int32_t texId, int32_t maskTexId, int32_t indTevStage, int32_t indTexStage) {
    m_ReflectionSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_ReflectionMaskSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    UpdateStageIDs(texId, maskTexId, indTevStage, indTexStage);
}

void ReflectionLayerComponent::UnInit() {
    m_ReflectionSampler.Free();
    m_ReflectionMaskSampler.Free();
}

void ReflectionLayerComponent::UpdateStageIDs(int32_t texId, int32_t maskTexId, int32_t indTevStage,
                                              int32_t indTexStage) {
    m_iTexID = texId, m_iMaskTexID = maskTexId, m_iIndTevStage = indTevStage, m_iIndTexStage = indTexStage;
}

void ReflectionLayerComponent::SetReflectionStates() const {
    LoadViewMatrices();
    LoadOffsetMatrix(s_vNormalOffset.x, -s_vNormalOffset.y);
    GXSetTevIndirect(GXTevStageID(m_iIndTevStage), GXIndTexStageID(m_iIndTexStage), GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF,
                     GX_ITW_OFF, GX_ITW_OFF, GX_TRUE, GX_FALSE, GX_ITBA_OFF);
}

void ReflectionLayerComponent::ResetReflectionStates() const { GXSetTevDirect(GXTevStageID(m_iIndTevStage)); }

void ReflectionLayerComponent::SetReflectionTexture(const ReflectionPacketComponent* packet) {
    const renderengine::Texture* t = OrDefault(s_pReflectionTexture);
    const bool chain = PowerOfTwo(t->m_width) && PowerOfTwo(t->m_height);
    m_ReflectionSampler.Set(chain ? kLinear : kNone, kLinear, kLinear, kClamp, kClamp, chain ? FullChain(t) : 0.0f,
                            0.0f, 0);
    Bind(t, m_ReflectionSampler.state, m_iTexID, &m_pBoundReflection);
    const renderengine::Texture* mask = OrDefault(packet->m_pReflectionMaskTexture);
    m_ReflectionMaskSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, FullChain(mask), 0.0f, 0);
    Bind(mask, m_ReflectionMaskSampler.state, m_iMaskTexID, &m_pBoundMask);
}

void ReflectionLayerComponent::ResetReflectionTexture(const ReflectionPacketComponent*) {
    Unbind(m_iTexID, &m_pBoundReflection);
    Unbind(m_iMaskTexID, &m_pBoundMask);
}

// ---- Shadow ----

void ShadowLayerComponent::Init(int32_t shadowMapTexId, int32_t maskTexId, int32_t maskBiasKonst,
                                int32_t projectionMatrixSlot, int32_t planeMatrixSlot) {
    m_iShadowMapTexID = shadowMapTexId, m_iShadowMaskTexID = maskTexId, m_iShadowMaskBiasKonstID = maskBiasKonst;
    m_iShadowProjectionMatrixSlotID = projectionMatrixSlot, m_iShadowHipsMatrixSlotID = planeMatrixSlot;
}

void ShadowLayerComponent::SetConstants(uint8_t bias) const {
    GXSetTevKColor(GXTevKColorID(m_iShadowMaskBiasKonstID), GXColor{bias, bias, bias, bias});
    GXSetTevKColor(GX_KCOLOR3, GXColor{RenderUtil::ColourByte(s_vShadowColor.x), RenderUtil::ColourByte(s_vShadowColor.y),
                                       RenderUtil::ColourByte(s_vShadowColor.z), 0xFF});
}

void ShadowLayerComponent::SetShadowMapStates() const {
    GXLoadTexMtxImm(s_mtxShadowProjection, TexMtxId(m_iShadowProjectionMatrixSlotID), GX_MTX3x4);
    const RenderUtil::Plane& p = s_ShadowPlane;
    const float plane[3][4] = {{p.a, p.b, p.c, p.d}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}};
    GXLoadTexMtxImm(plane, TexMtxId(m_iShadowHipsMatrixSlotID), GX_MTX2x4);
    SetConstants(0x11);
}

void ShadowLayerComponent::SetShadowMapStates(const float m[4][4]) const {
    const float g[3][4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                           {m[0][1], m[1][1], m[2][1], m[3][1]},
                           {m[0][2], m[1][2], m[2][2], m[3][2]}};
    float projection[3][4];
    PSMTXConcat(s_mtxShadowProjection, g, projection);
    GXLoadTexMtxImm(projection, TexMtxId(m_iShadowProjectionMatrixSlotID), GX_MTX3x4);
    const RenderUtil::Plane& p = s_ShadowPlane;
    const float plane[3][4] = {{p.a, p.b, p.c, p.d}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.5f}};
    float placed[3][4];
    PSMTXConcat(plane, g, placed);
    GXLoadTexMtxImm(placed, TexMtxId(m_iShadowHipsMatrixSlotID), GX_MTX2x4);
    SetConstants(0x0F);
}

void ShadowLayerComponent::SetShadowMapTextures() {
    Bind(OrDefault(s_pShadowMap), s_pShadowMapSamplerState, m_iShadowMapTexID, &m_pBoundMap);
    Bind(OrDefault(s_pShadowMask), s_pShadowMaskSamplerState, m_iShadowMaskTexID, &m_pBoundMask);
}

void ShadowLayerComponent::ResetShadowMapTextures() {
    Unbind(m_iShadowMapTexID, &m_pBoundMap);
    Unbind(m_iShadowMaskTexID, &m_pBoundMask);
}

void ShadowLayerComponent::UpdateAttributes(const RenderUtil::Plane& plane, const float projection[3][4],
                                            renderengine::Texture* shadowMap, renderengine::Texture* shadowMask,
                                            const Vector4& shadowColor) {
    s_ShadowPlane = plane;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) s_mtxShadowProjection[r][c] = projection[r][c];
    s_pShadowMap = shadowMap;
    s_pShadowMask = shadowMask;
    s_vShadowColor = shadowColor;
    MakeSampler(&s_pShadowMapSamplerState, &s_ShadowMapSamplerStateResource, renderengine::FILTERMODE_LINEAR,
                GX_CLAMP, "shadow map");
    MakeSampler(&s_pShadowMaskSamplerState, &s_ShadowMaskSamplerStateResource, renderengine::FILTERMODE_NONE,
                GX_CLAMP, "shadow mask");
}

void ShadowLayerComponent::ReleaseAttributes() {
    FreeSampler(&s_pShadowMapSamplerState, &s_ShadowMapSamplerStateResource);
    FreeSampler(&s_pShadowMaskSamplerState, &s_ShadowMaskSamplerStateResource);
}

// ---- Transform ----

void TransformLayerComponent::SetTransform(const TransformPacketComponent* packet) {
    if (!GfxMan) return;
    m_ViewCam = &GfxMan->mCameras[GfxMan->mCurrentCam];
    std::memcpy(m_ViewRestore, m_ViewCam->mV, sizeof m_ViewRestore);
    Matrix44 view;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += packet->m_transform[r][k] * m_ViewRestore[k][c];
            view[r][c] = sum;
        }
    m_ViewCam->SetViewMatrix(view);
}

void TransformLayerComponent::ResetTransform(const TransformPacketComponent*) {
    if (m_ViewCam) m_ViewCam->SetViewMatrix(m_ViewRestore);
}

// ---- Water ----

void WaterLayerComponent::Init(int32_t lightTexId, int32_t diffuseTexId) {
    m_iLightTexID = lightTexId, m_iDiffuseTexID = diffuseTexId;
    m_LightSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
    m_DiffuseSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 0);
}

void WaterLayerComponent::UnInit() {
    m_LightSampler.Free();
    m_DiffuseSampler.Free();
}

void WaterLayerComponent::SetWaterTextures() {
    Device::SetResource(OrDefault(s_tWaterParams.texture[0]), 0);
    Device::SetResource(OrDefault(s_tWaterParams.texture[1]), 1);
    m_LightSampler.Set(kLinear, kLinear, kLinear, kClamp, kClamp, 0, 0, 1);
    if (m_iLightTexID >= 0) Device::SetState(m_LightSampler.state, uint32_t(m_iLightTexID));
    m_DiffuseSampler.Set(kLinear, kLinear, kLinear, kWrap, kWrap, 0, 0, 2);
    if (m_iDiffuseTexID >= 0) Device::SetState(m_DiffuseSampler.state, uint32_t(m_iDiffuseTexID));
}

void WaterLayerComponent::ResetWaterTextures() {
    if (m_iLightTexID >= 0) Device::DisableSamplerState(uint32_t(m_iLightTexID));
    if (m_iDiffuseTexID >= 0) Device::DisableSamplerState(uint32_t(m_iDiffuseTexID));
    Device::UnSetResource(OrDefault(s_tWaterParams.texture[0]));
    Device::UnSetResource(OrDefault(s_tWaterParams.texture[1]));
}

}  // namespace Vyk::Render::Deferred
