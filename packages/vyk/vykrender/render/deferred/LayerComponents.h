#pragma once
// The shared, per-frame state of the layer components: what the layered renderer's attribute
// update writes once a frame before drawing. The components' drawing operations come with the
// concrete layers; until then only these statics and the shared samplers of the light-map and
// shadow components exist.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "vykrender/Plane.h"
#include "vykrender/ViewMan.h"
#include "vykrender/render/deferred/Packets.h"
#include "ztcore/Resource.h"

namespace Vyk::Render::Deferred {

class CommonLayerComponent {};

class LightMapLayerComponent {
public:
    // The ramp all light-mapped layers colour their light maps through; the shared sampler is
    // made the first time (again after ReleaseAttributes).
    static void UpdateAttributes(renderengine::Texture* colorRamp);
    static void ReleaseAttributes();

    static inline renderengine::Texture* s_pGlobalColorRamp = nullptr;
    static inline renderengine::SamplerState* s_pGlobalColorRampSamplerState = nullptr;
    static inline zt::Resource s_GlobalColorRampSamplerStateResource;
};

class SpecularLayerComponent {
public:
    static inline Vector4 s_SpecPower{};
    static inline tFloat2 s_SpecOffset{};
    static inline renderengine::Texture* s_pSpecNormalOffsetTexture = nullptr;
    static inline Vector4 s_SunPosition{};
};

class DetailLayerComponent {
public:
    static inline bool s_UseDetailTiling = false;
    static inline float s_DetailTiling = 0.0f;
};

class ReflectionLayerComponent {
public:
    static inline renderengine::Texture* s_pReflectionTexture = nullptr;
    static inline tFloat2 s_vNormalOffset{};
};

class ShadowLayerComponent {
public:
    // Stores the frame's shadow set-up; each shared sampler is made the first time.
    static void UpdateAttributes(const RenderUtil::Plane& plane, const float projection[3][4],
                                 renderengine::Texture* shadowMap, renderengine::Texture* shadowMask,
                                 const Vector4& shadowColor);
    static void ReleaseAttributes();

    static inline renderengine::Texture* s_pShadowMap = nullptr;
    static inline renderengine::Texture* s_pShadowMask = nullptr;
    static inline renderengine::SamplerState* s_pShadowMapSamplerState = nullptr;
    static inline zt::Resource s_ShadowMapSamplerStateResource;
    static inline renderengine::SamplerState* s_pShadowMaskSamplerState = nullptr;
    static inline zt::Resource s_ShadowMaskSamplerStateResource;
    static inline RenderUtil::Plane s_ShadowPlane{};
    static inline float s_mtxShadowProjection[3][4] = {};
    static inline Vector4 s_vShadowColor{};
};

// The water of a frame: two textures (slots 0 and 1), three colours, lookup scales and the two
// layers' scroll steps. Deliberately no initialisers: the attribute update sets it every frame.
struct tWaterParams {
    renderengine::Texture* texture[2];
    Vector4 color[3];
    float scale[3];
    tFloat2 translate[2];
};

class WaterLayerComponent {
public:
    static inline tWaterParams s_tWaterParams{};
};

// The dynamic objects' tints of a frame and the ramp their shading is looked up in.
struct tDMOParams {
    Vector4 idleDMOColor;
    Vector4 selectedDMOColor;
    Vector4 rollOverDMOColor;
    Vector4 invalidDMOPositionColor;
    Vector4 validDMOPositionColor;
    renderengine::Texture* pColorRamp;
};

}  // namespace Vyk::Render::Deferred
