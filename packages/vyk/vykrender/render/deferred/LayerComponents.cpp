#include "vykrender/render/deferred/LayerComponents.h"

#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "vykrender/RenderUtil.h"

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

}  // namespace

void LightMapLayerComponent::UpdateAttributes(renderengine::Texture* colorRamp) {
    s_pGlobalColorRamp = colorRamp;
    MakeSampler(&s_pGlobalColorRampSamplerState, &s_GlobalColorRampSamplerStateResource,
                renderengine::FILTERMODE_LINEAR, GX_REPEAT, "colour ramp");
}

void LightMapLayerComponent::ReleaseAttributes() {
    FreeSampler(&s_pGlobalColorRampSamplerState, &s_GlobalColorRampSamplerStateResource);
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

}  // namespace Vyk::Render::Deferred
