#pragma once
// The layer classes of the game view. The world layers are built (WorldLayers.h); every other
// layer is a stand-in with its real name and its Init, UnInit and Render that draws nothing and
// reports to the layer observer (LayerTrace.h) that it was initialised or asked to draw, and with
// how many packets, so the renderer's order can be watched until the concrete layers replace them.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/WorldLayers.h"
#include "vykrender/render/deferred/Packets.h"
#include "vykrender/render/deferred/PostFXLayers.h"

namespace Vyk::Render::Deferred {

template <class Self, class P>
class StandInLayer {
public:
    void Init() { LayerTrace::Init(Self::kName, nullptr); }
    void UnInit() {}
    void Render(P** packets, uint32_t count) {
        LayerTrace::Render(Self::kName, reinterpret_cast<void* const*>(packets), count);
    }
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
