#pragma once
// The menus' renderer. The UI runtime's drawing requests arrive as packets: those made before the
// frame's first skater or photo packet form the back UI layer, the rest the front one. Render
// draws back to front: the back UI, the photos, the front-end skater (drawn twice into the two
// halves of a 640 x 960 image, grabbed with a depth mask and composited into the right half of
// the screen) and the front UI.

#include <cstdint>

#include "ovo/OvoCXForm.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRenderInfo.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/render/deferred/Layer.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/Packets.h"
#include "vykrender/render/deferred/SkaterLayers.h"

namespace Vyk::Render::Deferred {

struct OvoPacketComponent {
    uint32_t m_RenderingUnit;  // 0: none
    void* m_String;            // null: none
    OvoRenderInfo m_RenderInfo;
    OvoCXForm m_CXForm;
    OvoMath::Mat44_t m_Matrix;
};
using OvoPacket = OvoPacketComponent;

struct PhotoPacket : CommonPacketComponent {
    int32_t m_x, m_y, m_w, m_h;                        // screen units
    float m_xFractionOfPhoto, m_yFractionOfPhoto;      // the centred part shown, 0 to 1
    const renderengine::Texture* m_photoTexture;
};

class OvoLayerComponent {
public:
    void UnInit() { m_OvoSampler.Free(); }
    // Clamped linear sampling of the UI texture, bound with it on slots 0 and 1.
    void SetOvoTexture(const OvoPacket* packet);
    void RenderPacket(const OvoPacket* packet) const;

    SamplerPair m_OvoSampler;
    const renderengine::Texture* m_pOvoTextureAsset = nullptr;
    OvoUserFunctions m_OvoUserFunctions;
};

class OvoLayer : public OvoLayerComponent {
public:
    void Render(OvoPacket** packets, uint32_t count);
    GXCullMode cullMode = GX_CULL_NONE;
};

class PhotoLayer : public CommonLayerComponent {
public:
    void Render(PhotoPacket** packets, uint32_t count);
};

class DeferredManFE {
public:
    static constexpr float sZScale = 0.01f;
    static constexpr float sZOffset = 0.0f;

    DeferredManFE() = default;
    DeferredManFE(const DeferredManFE&) = delete;
    DeferredManFE& operator=(const DeferredManFE&) = delete;

    void Init();
    void UnInit();
    void PurgePackets();
    static void InitSkaterScreenGrab();
    static void UnInitSkaterScreenGrab();
    void SetSkaterDoneRenderingCallback(void (*callback)()) { SkaterRenderingDoneCallback = callback; }
    SkaterPacket* CreateSkaterPacket();
    PhotoPacket* CreatePhotoPacket();
    OvoPacket* CreateOvoPacket();  // the back layer until a skater or photo packet exists
    void SetOvoUserFunctions(const OvoUserFunctions& functions);
    void SetOvoFontTexture(const renderengine::Texture* texture);
    void Render();
    // result = grab colour + frame x mask: the mask's red (the depth's top byte) is the alpha.
    static void RenderScreenSpaceQuadDiffAlpha(float x, float y, float width, float height,
                                               const renderengine::Texture& colour,
                                               const renderengine::Texture& mask);

    void (*SkaterRenderingDoneCallback)() = nullptr;
    Layer<OvoLayer, OvoPacket, 550> m_OvoBackLayer;
    Layer<SkaterLayer, SkaterPacket, 50> m_SkaterLayer;
    Layer<PhotoLayer, PhotoPacket, 16> m_PhotoLayer;
    Layer<OvoLayer, OvoPacket, 250> m_OvoFrontLayer;
    bool m_PostSkater = false;
    bool m_PostPhoto = false;

    static ScreenGrab s_ColorScreenGrabFullTop, s_ColorScreenGrabFullTopAlpha;
    static ScreenGrab s_ColorScreenGrabFullBottom, s_ColorScreenGrabFullBottomAlpha;

private:
    void SkaterPass();
};

}  // namespace Vyk::Render::Deferred
