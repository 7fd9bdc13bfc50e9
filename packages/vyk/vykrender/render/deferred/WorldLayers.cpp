#include "vykrender/render/deferred/WorldLayers.h"

#include <type_traits>

#include "platform/gx/GX.h"
#include "renderengine_base/Device.h"
#include "vykrender/RenderUtil.h"

namespace Vyk::Render::Deferred {

using renderengine::Device;

namespace {
constexpr tLightMapStages kLMReceiver{1, 2, 0, 7}, kLMOther{1, 0, 0, 7};
constexpr tSpecularStages kNoSpecular{2, 3, 0, 1, -1};
constexpr tReflectionStages kNoReflection{2, 3, 0, 1};
}  // namespace

// Per layer: name, blending class, receiver and other pairs, then light-map, specular and reflection
// stages (receiver first) and whether the specular or reflection term is set before the light map.
const tWorldLayerDesc kWorldOpaque{"WorldOpaqueLayer", eBlendClass::kOpaque, 6, 6, {}, {}, {}, false};
const tWorldLayerDesc kWorldBlended{"WorldBlendedLayer", eBlendClass::kBlended, 6, 6, {}, {}, {}, false};
const tWorldLayerDesc kWorldAlphaTested{"WorldAlphaTestedLayer", eBlendClass::kAlphaTested, 6, 6, {}, {}, {}, false};
const tWorldLayerDesc kWorldOpaqueLightMapped{"WorldOpaqueLightMappedLayer", eBlendClass::kOpaque, 9, 10,
                                              {kLMReceiver, kLMOther}, {kNoSpecular, kNoSpecular},
                                              {kNoReflection, kNoReflection}, false};
const tWorldLayerDesc kWorldBlendedLightMapped{"WorldBlendedLightMappedLayer", eBlendClass::kBlended, 9, 10,
                                               {kLMReceiver, kLMOther}, {kNoSpecular, kNoSpecular},
                                               {kNoReflection, kNoReflection}, false};
const tWorldLayerDesc kWorldAlphaTestedLightMapped{"WorldAlphaTestedLightMappedLayer", eBlendClass::kAlphaTested, 10,
                                                   10, {kLMOther, kLMOther}, {kNoSpecular, kNoSpecular},
                                                   {kNoReflection, kNoReflection}, false};
const tWorldLayerDesc kWorldOpaqueSpecularLightMapped{"WorldOpaqueSpecularLightMappedLayer", eBlendClass::kOpaque, 11,
                                                      12, {kLMReceiver, kLMOther},
                                                      {{2, 3, 3, 1, 4}, {2, 3, 1, 1, 4}},
                                                      {kNoReflection, kNoReflection}, false};
const tWorldLayerDesc kWorldBlendedSpecularLightMapped{"WorldBlendedSpecularLightMappedLayer", eBlendClass::kBlended,
                                                       11, 12, {kLMReceiver, kLMOther},
                                                       {{2, 3, 3, 1, 4}, {2, 3, 1, 1, 4}},
                                                       {kNoReflection, kNoReflection}, true};
const tWorldLayerDesc kWorldAlphaTestedSpecularLightMapped{"WorldAlphaTestedSpecularLightMappedLayer",
                                                           eBlendClass::kAlphaTested, 12, 12, {kLMOther, kLMOther},
                                                           {{2, 3, 2, 1, 4}, {2, 3, 2, 1, 4}},
                                                           {kNoReflection, kNoReflection}, false};
const tWorldLayerDesc kWorldOpaqueReflectionLightMapped{"WorldOpaqueReflectionLightMappedLayer", eBlendClass::kOpaque,
                                                        13, 14, {kLMReceiver, kLMOther}, {kNoSpecular, kNoSpecular},
                                                        {{2, 3, 4, 1}, {2, 3, 2, 1}}, false};
const tWorldLayerDesc kWorldBlendedReflectionLightMapped{"WorldBlendedReflectionLightMappedLayer",
                                                         eBlendClass::kBlended, 13, 14, {kLMReceiver, kLMOther},
                                                         {kNoSpecular, kNoSpecular}, {{2, 3, 4, 1}, {2, 3, 2, 1}},
                                                         true};
const tWorldLayerDesc kWorldOpaqueDetailSpecularLightMapped{"WorldOpaqueDetailSpecularLightMappedLayer",
                                                            eBlendClass::kOpaque, 15, 16, {kLMReceiver, kLMOther},
                                                            {{2, 3, 4, 1, -1}, {2, 3, 2, 1, -1}},
                                                            {kNoReflection, kNoReflection}, false};

void BeginBlendClass(eBlendClass c) {
    switch (c) {
        case eBlendClass::kOpaque:
            GXSetCullMode(GX_CULL_FRONT);
            break;
        case eBlendClass::kBlended:
            GXSetCullMode(GX_CULL_NONE);
            GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
            break;
        case eBlendClass::kAlphaTested:
            GXSetCullMode(GX_CULL_NONE);
            GXSetAlphaCompare(GX_GEQUAL, 100, GX_AOP_AND, GX_ALWAYS, 0);
            break;
    }
}

void EndBlendClass(eBlendClass c) {
    GXSetCullMode(GX_CULL_FRONT);
    if (c == eBlendClass::kBlended) {
        GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    } else if (c == eBlendClass::kAlphaTested) {
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    }
}

// ---- Shared parts ----

void WorldLayerBase::InitBase() {
    CommonLayerComponent::Init();
    DiffuseLayerComponent::Init(0);
}

void WorldLayerBase::UnInitBase() {
    CommonLayerComponent::UnInit();
    DiffuseLayerComponent::UnInit();
}

void WorldLayerBase::SelectPair(uint32_t pair) {
    m_pVS = pair < RenderUtil::kNumProgramSlots ? RenderUtil::s_VertexProgram[pair] : nullptr;
    m_pPS = pair < RenderUtil::kNumProgramSlots ? RenderUtil::s_PixelProgram[pair] : nullptr;
}

void WorldLayerBase::BindStreams(const CommonPacketComponent* p) const {
    Device::SetResource(m_pPS);
    Device::SetResource(p->m_pVB, 0);
    Device::SetResource(p->m_pIB);
}

// ---- Plain diffuse layers ----

template <class P>
void WorldDiffuseLayer<P>::Init() {
    InitBase();
    SelectPair(m_pDesc->receiverPair);
    LayerTrace::Init(m_pDesc->name, nullptr);
}

template <class P>
void WorldDiffuseLayer<P>::Render(P** packets, uint32_t count) {
    const eBlendClass blend = m_pDesc->blend;
    LayerTrace::Render(m_pDesc->name, reinterpret_cast<void* const*>(packets), count);
    BeginBlendClass(blend);
    for (uint32_t i = 0; i < count; ++i) {
        P* p = packets[i];
        BindStreams(p);
        SetDiffuseTexture(p);
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        ResetDiffuseTexture(p);
    }
    EndBlendClass(blend);
}

// ---- Light-mapped layers ----

template <class P, bool kSpecular, bool kReflection, bool kDetail, bool kShadow>
void WorldLightMappedLayer<P, kSpecular, kReflection, kDetail, kShadow>::Init(renderengine::Texture* specularMap) {
    const tWorldLayerDesc& desc = *m_pDesc;
    InitBase();
    const tLightMapStages& lm = desc.lightMap[0];
    LightMapLayerComponent::Init(lm.tex, lm.tev, lm.ind, lm.ramp);
    if constexpr (kSpecular) {
        const tSpecularStages& s = desc.specular[0];
        SpecularLayerComponent::Init(s.light, specularMap, s.mask, s.tev, s.ind, s.normalOffset);
    }
    if constexpr (kReflection) {
        const tReflectionStages& r = desc.reflection[0];
        ReflectionLayerComponent::Init(r.tex, r.mask, r.tev, r.ind);
    }
    if constexpr (kDetail) DetailLayerComponent::Init(4);
    if constexpr (kShadow) ShadowLayerComponent::Init(5, 6, 2, 9, 8);
    SelectPair(desc.receiverPair);
    LayerTrace::Init(desc.name, specularMap);
}

template <class P, bool kSpecular, bool kReflection, bool kDetail, bool kShadow>
void WorldLightMappedLayer<P, kSpecular, kReflection, kDetail, kShadow>::UnInit() {
    UnInitBase();
    LightMapLayerComponent::UnInit();
    if constexpr (kSpecular) SpecularLayerComponent::UnInit();
    if constexpr (kReflection) ReflectionLayerComponent::UnInit();
    if constexpr (kDetail) DetailLayerComponent::UnInit();
}

template <class P, bool kSpecular, bool kReflection, bool kDetail, bool kShadow>
void WorldLightMappedLayer<P, kSpecular, kReflection, kDetail, kShadow>::Render(P** packets, uint32_t count) {
    const tWorldLayerDesc& d = *m_pDesc;
    LayerTrace::Render(d.name, reinterpret_cast<void* const*>(packets), count);
    BeginBlendClass(d.blend);
    for (uint32_t i = 0; i < count; ++i) {
        P* p = packets[i];
        // Receivers and other packets: each packet sets its own pair and stages, so nothing of
        // the previous packet's choice carries over.
        int v = 0;
        if constexpr (kShadow) v = p->m_bIsShadowReceiver ? 0 : 1;
        SelectPair(v == 0 ? d.receiverPair : d.otherPair);
        const tLightMapStages& lm = d.lightMap[v];
        LightMapLayerComponent::UpdateStageIDs(lm.tex, lm.tev, lm.ind, lm.ramp);
        if constexpr (kSpecular) {
            const tSpecularStages& s = d.specular[v];
            SpecularLayerComponent::UpdateStageIDs(s.light, s.mask, s.tev, s.ind, s.normalOffset);
        }
        if constexpr (kReflection) {
            const tReflectionStages& r = d.reflection[v];
            ReflectionLayerComponent::UpdateStageIDs(r.tex, r.mask, r.tev, r.ind);
        }
        Device::SetResource(m_pPS);
        if (!d.termFirst) SetLightMapStates();
        if constexpr (kSpecular) SetSpecularStates();
        if constexpr (kReflection) SetReflectionStates();
        if (d.termFirst) SetLightMapStates();
        if constexpr (kShadow) SetShadowMapStates();
        Device::SetResource(p->m_pVB, 0);
        Device::SetResource(p->m_pIB);
        SetDiffuseTexture(p);
        SetLightMapTexture(p);
        if constexpr (kSpecular) SetSpecularTexture(p);
        if constexpr (kReflection) SetReflectionTexture(p);
        if constexpr (kDetail) SetDetailTexture(p);
        if constexpr (kShadow) SetShadowMapTextures();
        SetVertexShader(m_pVS, p);
        RenderPacket(p);
        if constexpr (kDetail) ResetDetailTexture(p);
        ResetDiffuseTexture(p);
        ResetLightMapTexture(p);
        if constexpr (kSpecular) ResetSpecularTexture(p);
        if constexpr (kReflection) ResetReflectionTexture(p);
        if constexpr (kShadow) ResetShadowMapTextures();
        if constexpr (kReflection) ResetReflectionStates();
        ResetLightMapStates();
        if constexpr (kSpecular) ResetSpecularStates();
    }
    EndBlendClass(d.blend);
}

template class WorldDiffuseLayer<WorldOpaquePacket>;
template class WorldDiffuseLayer<WorldBlendedPacket>;
template class WorldDiffuseLayer<WorldAlphaTestedPacket>;
template class WorldLightMappedLayer<WorldOpaqueLightMappedPacket, false, false, false, true>;
template class WorldLightMappedLayer<WorldBlendedLightMappedPacket, false, false, false, true>;
template class WorldLightMappedLayer<WorldAlphaTestedLightMappedPacket, false, false, false, false>;
template class WorldLightMappedLayer<WorldOpaqueSpecularLightMappedPacket, true, false, false, true>;
template class WorldLightMappedLayer<WorldBlendedSpecularLightMappedPacket, true, false, false, true>;
template class WorldLightMappedLayer<WorldAlphaTestedSpecularLightMappedPacket, true, false, false, false>;
template class WorldLightMappedLayer<WorldOpaqueReflectionLightMappedPacket, false, true, false, true>;
template class WorldLightMappedLayer<WorldBlendedReflectionLightMappedPacket, false, true, false, true>;
template class WorldLightMappedLayer<WorldOpaqueDetailSpecularLightMappedPacket, true, false, true, true>;

}  // namespace Vyk::Render::Deferred
