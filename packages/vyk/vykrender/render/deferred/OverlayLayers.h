#pragma once
// The layers drawn over the scene: the visual indicators (tinted, blended models sorted far to
// near, one fading value and alpha texture a frame), and the overlay pass's letterbox bars, 3D HUD
// planes in their own viewports and the full-screen transition colour. They report to LayerTrace
// like the world layers, so the frame order stays observable.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ViewMan.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/Packets.h"

namespace Vyk::Render::Deferred {

class VILayer : public CommonLayerComponent,
                public DiffuseLayerComponent,
                public SimpleColorLayerComponent,
                public TransformLayerComponent {
public:
    static constexpr const char* kName = "VILayer";
    void Init();
    void UnInit();
    // The layer-wide states run also for no packets, so the defaults are always restored.
    void Render(VIPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
    SamplerPair m_AlphaSampler;

    static inline uint8_t s_AlphaAnimation = 0;
    static inline renderengine::Texture* s_pAlphaTexture = nullptr;

private:
    const renderengine::Texture* m_pBoundAlpha = nullptr;
};

// The screen's width in screen-space units: 854 in widescreen, else 640.
float ScreenSpaceWidth();

class TransitionLayer {
public:
    static constexpr const char* kName = "TransitionLayer";
    void Init() { LayerTrace::Init(kName, nullptr); }
    void UnInit() {}
    // Only the first packet is drawn: one colour over the whole screen at its opacity.
    void Render(TransitionPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();
};

class TheaterScreenLayer {
public:
    static constexpr const char* kName = "TheaterScreenLayer";
    static constexpr float kBarLines = 88.0f;
    void Init() { LayerTrace::Init(kName, nullptr); }
    void UnInit() {}
    // Two black bars of 88 × the first packet's delta lines at the top and bottom.
    void Render(TheaterScreenPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();
};

class Hud3DLayer : public CommonLayerComponent {
public:
    static constexpr const char* kName = "Hud3DLayer";
    void Init() {
        CommonLayerComponent::Init();
        LayerTrace::Init(kName, nullptr);
    }
    void UnInit() { CommonLayerComponent::UnInit(); }
    // Each packet in its own viewport under camera 7; the camera found is selected again after.
    void Render(Hud3DPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();
    // Only planes are drawn; boxes and spheres have no drawing.
    void RenderShape(const Hud3DPacket* packet);

    float m_ViewportParams[6] = {};
    eCAMERAIDX m_OldCamera = CAMERAIDX_ORTHO_SCREENSPACE;
};

}  // namespace Vyk::Render::Deferred
