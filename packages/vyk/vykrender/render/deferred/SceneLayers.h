#pragma once
// The layers of the scene that is not baked into the static world: the two water layers (one set
// of shared water parameters a frame, two scrolling coordinate sets), the opaque and blended sky,
// the dynamic objects with their tints, specular term and planar shadow, and the dynamic-object
// regions. They report to LayerTrace like the world layers, so the frame order stays observable.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/Packets.h"

namespace Vyk::Render::Deferred {

// How far the two water layers' coordinates have scrolled: each call of either layer's Render
// adds the frame's step, so a frame drawing both advances them twice. Never reset or wrapped.
extern tFloat2 translateTex1, translateTex2;

class WaterLayer : public CommonLayerComponent, public WaterLayerComponent {
public:
    static constexpr const char* kName = "WaterLayer";
    void Init();
    void UnInit();
    void Render(WaterPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
};

class WaterLightMappedLayer : public CommonLayerComponent, public LightMapLayerComponent, public WaterLayerComponent {
public:
    static constexpr const char* kName = "WaterLightMappedLayer";
    void Init();
    void UnInit();
    void Render(WaterLightMappedPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
};

// The sky: tested against depth, never writing it; the blended one also blends.
template <class P, bool kBlended>
class SkyLayerBase : public CommonLayerComponent, public DiffuseLayerComponent {
public:
    void Init();
    void UnInit();
    void Render(P** packets, uint32_t count);

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
};

class SkyLayer : public SkyLayerBase<SkyPacket, false> {
public:
    static constexpr const char* kName = "SkyLayer";
};

class SkyBlendedLayer : public SkyLayerBase<SkyBlendedPacket, true> {
public:
    static constexpr const char* kName = "SkyBlendedLayer";
};

// The planar shadow projection of a region: a world point moves along the light onto the plane
// y = height, and the region's rectangle (world x and z) maps onto [0, 1]². A light shorter than
// 1e-6, with |y| below that after normalising, or a region narrower than that, gives the zero
// matrix (every point at texel (0, 0)) instead of a division by zero.
void PlanarShadowTransform(const float light[3], const tFloat2& regionMin, const tFloat2& regionMax, float height,
                           float out[3][4]);

// The tint of a dynamic object from its selection state: selected over rollover over teleport
// (valid or invalid) over idle.
enum eDMOTint { kDMOTint_Idle, kDMOTint_Selected, kDMOTint_RollOver, kDMOTint_Invalid, kDMOTint_Valid, kNumDMOTints };
eDMOTint DMOTint(const DMOPacket& p);

class DMOLayer : public CommonLayerComponent,
                 public DiffuseLayerComponent,
                 public TransformLayerComponent,
                 public ShadowLayerComponent,
                 public SpecularLayerComponent {
public:
    static constexpr const char* kName = "DMOLayer";
    void Init();
    void UnInit();
    void Render(DMOPacket** packets, uint32_t count);
    static void UpdateAttributes(const tDMOParams& params);

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
    SamplerPair m_ShadowSampler;
    SamplerPair m_ColorRampSampler;

    static inline Vector4 s_IdleDMOColor{};
    static inline Vector4 s_SelectedDMOColor{};
    static inline Vector4 s_RollOverDMOColor{};
    static inline Vector4 s_InvalidDMOPositionColor{};
    static inline Vector4 s_ValidDMOPositionColor{};
    static inline renderengine::Texture* s_pColorRamp = nullptr;
};

class DMORegionLayer : public CommonLayerComponent, public DiffuseLayerComponent {
public:
    static constexpr const char* kName = "DMORegionLayer";
    void Init();
    void UnInit();
    // Draws only while the region display is on; otherwise touches no state.
    void Render(DMORegionPacket** packets, uint32_t count);
    // Keeps the region's shadow texture and planar projection (drawn with the plain diffuse
    // program; the projection is there for a program that shows it).
    static void UpdateAttributes(bool visible, renderengine::Texture* shadowTexture, const Vector4& lightDirection,
                                 const tFloat2& regionMin, const tFloat2& regionMax, float height);

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
    SamplerPair m_ShadowSampler;

    static inline bool s_bVisible = false;
    static inline renderengine::Texture* s_pShadowTexture = nullptr;
    static inline float s_ShadowTransform[3][4] = {};
};

}  // namespace Vyk::Render::Deferred
