#pragma once
// The player's skater, which the world's light maps cannot light: the skater layer loads a sun,
// a specular light, a sky-and-floor hemisphere light and a rim light from its first packet and
// draws every mesh with them; the shadow layer draws the silhouette from the shadow camera into
// the frame buffer's top-left corner, copies it into the 128 × 128 shadow map and blurs the map
// with a separable six-tap filter. Both report to LayerTrace like the world layers.

#include <cstdint>

#include "platform/gx/GX.h"
#include "renderengine_base/Resources.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/Packets.h"

namespace Vyk::Render::Deferred {

// The colours SetupLights derives from a packet, as the processor's bytes.
struct tSkaterColours {
    GXColor sun, sky, floor, specular, rim, shadow;
};
tSkaterColours SkaterColours(const SkaterPacket& p);

class SkaterLayer : public CommonLayerComponent, public DiffuseLayerComponent {
public:
    static constexpr const char* kName = "SkaterLayer";
    void Init();
    void UnInit();
    // With no packets nothing is drawn and no state is touched.
    void Render(SkaterPacket** packets, uint32_t count);
    void SetupLights(const SkaterPacket* packet);
    // The packet's specular map on m_iSpecularTexID (the default texture when it has none).
    void SetSpecularTexture(const SkaterPacket* packet);
    // Depth only (compare always, colour writes off) for m_bForceZWrite, else the usual modes.
    static void SetZMode(const SkaterPacket* packet);

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
    int32_t m_iSpecularTexID = 1;
    SamplerPair m_SpecularSampler;

private:
    const renderengine::Texture* m_pBoundSpecular = nullptr;
};

class SkaterShadowLayer : public CommonLayerComponent {
public:
    static constexpr const char* kName = "SkaterShadowLayer";
    // The weights of the blur's six taps (offsets −3, −2, −1, 1, 2, 3 half-texels).
    static constexpr float kBlurWeights[6] = {0.4f, 0.5f, 0.7f, 0.7f, 0.5f, 0.4f};
    static constexpr float kBlurOffsets[6] = {-3, -2, -1, 1, 2, 3};
    // The blur quad's width factor under the screen camera: 854 / 640 in widescreen.
    static constexpr float kWideFactor = 1.334375f;

    void Init(ScreenGrab* shadowMap);
    void UnInit() { CommonLayerComponent::UnInit(); }
    // The copy, the blur and the clearing copy run also with no packets.
    void Render(SkaterShadowPacket** packets, uint32_t count);
    void SetRenderStates();
    void ResetRenderStates();
    // Horizontal pass from `source`, copied to `destination`, vertical pass from that, copied
    // again with clearing. Skipped when either grab has no texture.
    void RenderGaussianBlurred(ScreenGrab* source, ScreenGrab* destination);
    // The grey constant of tap i: 255 × weight / (sum of weights), toward zero.
    static uint8_t BlurConstant(int tap);

    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;
    ScreenGrab* m_pShadowMap = nullptr;
};

}  // namespace Vyk::Render::Deferred
