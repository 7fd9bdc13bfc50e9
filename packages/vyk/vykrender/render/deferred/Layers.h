#pragma once
// The layer classes of the game view. None of them draws yet: each is a stand-in with its real
// name and its Init, UnInit and Render, and reports to an observer (when one is set) that it was
// initialised or asked to draw, and with how many packets, so the renderer's order can be watched
// until the concrete layers replace them.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/Packets.h"

namespace Vyk::Render::Deferred {

class LayerObserver {
public:
    virtual ~LayerObserver() = default;
    virtual void OnLayerInit(const char* layer, const void* argument) = 0;
    virtual void OnLayerRender(const char* layer, void* const* packets, uint32_t count) = 0;
};

struct LayerTrace {
    static inline LayerObserver* s_pObserver = nullptr;  // main thread; null: nobody watches
    static void Init(const char* layer, const void* argument) {
        if (s_pObserver) s_pObserver->OnLayerInit(layer, argument);
    }
    static void Render(const char* layer, void* const* packets, uint32_t count) {
        if (s_pObserver) s_pObserver->OnLayerRender(layer, packets, count);
    }
};

template <class Self, class P>
class StandInLayer {
public:
    void Init() { LayerTrace::Init(Self::kName, nullptr); }
    void UnInit() {}
    void Render(P** packets, uint32_t count) {
        LayerTrace::Render(Self::kName, reinterpret_cast<void* const*>(packets), count);
    }
};

// A world layer whose specular (or detail) term reads the renderer's specular map.
template <class Self, class P>
class StandInTexturedLayer : public StandInLayer<Self, P> {
public:
    void Init(renderengine::Texture* lightTexture) {
        m_pLightTex = lightTexture;
        LayerTrace::Init(Self::kName, lightTexture);
    }
    renderengine::Texture* m_pLightTex = nullptr;
};

class WorldOpaqueLayer : public StandInLayer<WorldOpaqueLayer, WorldOpaquePacket> {
public:
    static constexpr const char* kName = "WorldOpaqueLayer";
};

class WorldBlendedLayer : public StandInLayer<WorldBlendedLayer, WorldBlendedPacket> {
public:
    static constexpr const char* kName = "WorldBlendedLayer";
};

class WorldAlphaTestedLayer : public StandInLayer<WorldAlphaTestedLayer, WorldAlphaTestedPacket> {
public:
    static constexpr const char* kName = "WorldAlphaTestedLayer";
};

class WorldOpaqueLightMappedLayer : public StandInLayer<WorldOpaqueLightMappedLayer, WorldOpaqueLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldOpaqueLightMappedLayer";
};

class WorldBlendedLightMappedLayer : public StandInLayer<WorldBlendedLightMappedLayer, WorldBlendedLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldBlendedLightMappedLayer";
};

class WorldAlphaTestedLightMappedLayer : public StandInLayer<WorldAlphaTestedLightMappedLayer, WorldAlphaTestedLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldAlphaTestedLightMappedLayer";
};

class WorldOpaqueSpecularLightMappedLayer : public StandInTexturedLayer<WorldOpaqueSpecularLightMappedLayer, WorldOpaqueSpecularLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldOpaqueSpecularLightMappedLayer";
};

class WorldBlendedSpecularLightMappedLayer : public StandInTexturedLayer<WorldBlendedSpecularLightMappedLayer, WorldBlendedSpecularLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldBlendedSpecularLightMappedLayer";
};

class WorldAlphaTestedSpecularLightMappedLayer : public StandInTexturedLayer<WorldAlphaTestedSpecularLightMappedLayer, WorldAlphaTestedSpecularLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldAlphaTestedSpecularLightMappedLayer";
};

class WorldOpaqueReflectionLightMappedLayer : public StandInLayer<WorldOpaqueReflectionLightMappedLayer, WorldOpaqueReflectionLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldOpaqueReflectionLightMappedLayer";
};

class WorldBlendedReflectionLightMappedLayer : public StandInLayer<WorldBlendedReflectionLightMappedLayer, WorldBlendedReflectionLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldBlendedReflectionLightMappedLayer";
};

class WorldOpaqueDetailSpecularLightMappedLayer : public StandInTexturedLayer<WorldOpaqueDetailSpecularLightMappedLayer, WorldOpaqueDetailSpecularLightMappedPacket> {
public:
    static constexpr const char* kName = "WorldOpaqueDetailSpecularLightMappedLayer";
};

class SkaterLayer : public StandInLayer<SkaterLayer, SkaterPacket> {
public:
    static constexpr const char* kName = "SkaterLayer";
};

class SkyLayer : public StandInLayer<SkyLayer, SkyPacket> {
public:
    static constexpr const char* kName = "SkyLayer";
};

class SkyBlendedLayer : public StandInLayer<SkyBlendedLayer, SkyBlendedPacket> {
public:
    static constexpr const char* kName = "SkyBlendedLayer";
};

class Hud3DLayer : public StandInLayer<Hud3DLayer, Hud3DPacket> {
public:
    static constexpr const char* kName = "Hud3DLayer";
};

class TransitionLayer : public StandInLayer<TransitionLayer, TransitionPacket> {
public:
    static constexpr const char* kName = "TransitionLayer";
};

class TheaterScreenLayer : public StandInLayer<TheaterScreenLayer, TheaterScreenPacket> {
public:
    static constexpr const char* kName = "TheaterScreenLayer";
};

class WaterLayer : public StandInLayer<WaterLayer, WaterPacket> {
public:
    static constexpr const char* kName = "WaterLayer";
};

class WaterLightMappedLayer : public StandInLayer<WaterLightMappedLayer, WaterLightMappedPacket> {
public:
    static constexpr const char* kName = "WaterLightMappedLayer";
};

class SkaterShadowLayer : public StandInLayer<SkaterShadowLayer, SkaterShadowPacket> {
public:
    static constexpr const char* kName = "SkaterShadowLayer";
    void Init(ScreenGrab* shadowMap) {
        m_pShadowMap = shadowMap;
        LayerTrace::Init(kName, shadowMap);
    }
    ScreenGrab* m_pShadowMap = nullptr;
};

class PostFXLayer : public StandInLayer<PostFXLayer, PostFXPacket> {
public:
    static constexpr const char* kName = "PostFXLayer";
    struct PostFXLayerParams {
        ScreenGrab* m_pColorScreenGrabRestoreHalf;
        ScreenGrab* m_pColorScreenGrabHalf;
        ScreenGrab* m_pColorScreenGrabQuarter;
        ScreenGrab* m_pIntensityScreenGrab;
        ScreenGrab* m_pDepthScreenGrab;
    };
    void Init(PostFXLayerParams params) {
        m_Params = params;
        LayerTrace::Init(kName, &m_Params);
    }
    PostFXLayerParams m_Params{};
};

class DMOLayer : public StandInLayer<DMOLayer, DMOPacket> {
public:
    static constexpr const char* kName = "DMOLayer";
    static void UpdateAttributes(const tDMOParams& params) {
        s_IdleDMOColor = params.idleDMOColor;
        s_SelectedDMOColor = params.selectedDMOColor;
        s_RollOverDMOColor = params.rollOverDMOColor;
        s_InvalidDMOPositionColor = params.invalidDMOPositionColor;
        s_ValidDMOPositionColor = params.validDMOPositionColor;
        s_pColorRamp = params.pColorRamp;
    }
    static inline Vector4 s_IdleDMOColor{};
    static inline Vector4 s_SelectedDMOColor{};
    static inline Vector4 s_RollOverDMOColor{};
    static inline Vector4 s_InvalidDMOPositionColor{};
    static inline Vector4 s_ValidDMOPositionColor{};
    static inline renderengine::Texture* s_pColorRamp = nullptr;
};

class DMORegionLayer : public StandInLayer<DMORegionLayer, DMORegionPacket> {
public:
    static constexpr const char* kName = "DMORegionLayer";
    // The region's planar shadow projection is built from the light and the region with the
    // dynamic-object layer; until then only the inputs are kept.
    static void UpdateAttributes(bool visible, renderengine::Texture* shadowTexture, const Vector4& lightDirection,
                                 const tFloat2& regionMin, const tFloat2& regionMax, float height) {
        s_bVisible = visible;
        s_pShadowTexture = shadowTexture;
        s_vLightDirection = lightDirection;
        s_vRegionMin = regionMin;
        s_vRegionMax = regionMax;
        s_fHeight = height;
    }
    static inline bool s_bVisible = false;
    static inline renderengine::Texture* s_pShadowTexture = nullptr;
    static inline float s_ShadowTransform[3][4] = {};
    static inline Vector4 s_vLightDirection{};
    static inline tFloat2 s_vRegionMin{};
    static inline tFloat2 s_vRegionMax{};
    static inline float s_fHeight = 0.0f;
};

class VILayer : public StandInLayer<VILayer, VIPacket> {
public:
    static constexpr const char* kName = "VILayer";
    static inline uint8_t s_AlphaAnimation = 0;
    static inline renderengine::Texture* s_pAlphaTexture = nullptr;
};

}  // namespace Vyk::Render::Deferred
