#pragma once
// The layer classes of the game view: the world layers (WorldLayers.h), the scene layers (water,
// sky, dynamic objects: SceneLayers.h), the overlays (indicators, letterbox, 3D HUD, transition:
// OverlayLayers.h) and the skater and its shadow (SkaterLayers.h). The post-effect layer is still a
// stand-in with its real name and its Init, UnInit and Render that draws nothing and reports to
// the layer observer (LayerTrace.h), so the renderer's order can be watched.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/OverlayLayers.h"
#include "vykrender/render/deferred/SceneLayers.h"
#include "vykrender/render/deferred/SkaterLayers.h"
#include "vykrender/render/deferred/WorldLayers.h"
#include "vykrender/render/deferred/Packets.h"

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

}  // namespace Vyk::Render::Deferred
