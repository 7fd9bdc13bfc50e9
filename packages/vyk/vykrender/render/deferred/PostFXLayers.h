#pragma once
// The post-effect chain of the game view: the post-effect layer that turns the frame's one
// PostFXPacket into the packets of its six sub-effects (stylised look, depth of field, bloom,
// vignette, wipeout noise, photo display) and draws each at once, plus the photo capture. Every
// sub-effect works on the finished frame in the frame buffer, through the screen grabs.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/ViewMan.h"
#include "vykrender/render/deferred/Layer.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/Packets.h"
#include "ztcore/Resource.h"

namespace Vyk::Render::Deferred {

// The scale exponent the indirect matrices take, from a power truncated toward zero.
int8_t IndirectScaleExponent(int32_t power);

class PostFXBloomLayer {
public:
    struct PostFXBloomLayerParams {
        ScreenGrab* m_pColorScreenGrabRestoreHalf;
        ScreenGrab* m_pColorScreenGrabHalf;
        ScreenGrab* m_pColorScreenGrabQuarter;
    };
    void Init(const PostFXBloomLayerParams& params);
    void Render(PostFXBloomPacket** packets, uint32_t count);
    void RenderThresholdedScene(uint8_t threshold);
    void RenderBlurredScene();
    void RenderGaussianBlurred(ScreenGrab* source, ScreenGrab* destination);
    void RenderBloom(uint8_t amount, uint8_t threshold, uint8_t technique);

    ScreenGrab* m_pColorScreenGrabRestoreHalf = nullptr;
    ScreenGrab* m_pColorScreenGrabHalf = nullptr;
    ScreenGrab* m_pColorScreenGrabQuarter = nullptr;
    float m_fScreenWidth = 640.0f;
    float m_fScreenHeight = 480.0f;
};

class PostFXDepthOfFieldLayer {
public:
    struct PostFXDepthOfFieldLayerParams {
        ScreenGrab* m_pDepthScreenGrabFull;
        ScreenGrab* m_pColorScreenGrabHalf;
        ScreenGrab* m_pColorScreenGrabQuarter;
    };
    void Init(const PostFXDepthOfFieldLayerParams& params);
    void Render(PostFXDepthOfFieldPacket** packets, uint32_t count);
    void RenderDOF(float power, float shift, renderengine::Texture* remap);

    ScreenGrab* m_pDepthScreenGrabFull = nullptr;
    ScreenGrab* m_pColorScreenGrabFull = nullptr;
    ScreenGrab* m_pColorScreenGrabHalf = nullptr;
    ScreenGrab* m_pColorScreenGrabQuarter = nullptr;
    float m_fBufferWidth = 640.0f, m_fBufferHeight = 480.0f;
    float m_fScreenWidth = 640.0f, m_fScreenHeight = 480.0f;
    renderengine::Texture* m_pDepthRemapTexture = nullptr;
};

class PostFXStylizedLayer {
public:
    static constexpr uint32_t kRampWidth = 512, kRampHeight = 4;
    struct PostFXStylizedLayerParams {
        ScreenGrab* m_pIntensityScreenGrab;
        ScreenGrab* m_pDepthScreenGrab;
        Vector4 m_vColorizeTargetColor;
    };
    void Init(PostFXStylizedLayerParams params);
    void UnInit();
    void CreateColorRamp();
    void Render(PostFXStylizedPacket** packets, uint32_t count);
    void RenderColorize(uint8_t power, float shift, renderengine::Texture* remap);
    // Texel i (0..511) of the ramp for `colour`, as r, g, b, a bytes.
    static void RampTexel(const Vector4& colour, uint32_t i, uint8_t out[4]);

    ScreenGrab* m_pIntensityScreenGrab = nullptr;
    ScreenGrab* m_pDepthScreenGrab = nullptr;
    float m_fScreenWidth = 640.0f, m_fScreenHeight = 480.0f;
    Vector4 m_vColorizeTargetColor{};
    renderengine::Texture* m_pColorizationRamp = nullptr;
    zt::Resource m_pColorizationRampResource;
    uint32_t m_uiRampBuilds = 0;  // how often the ramp texture was written, for the checks
};

class PostFXVignetteLayer {
public:
    void Render(PostFXVignettePacket** packets, uint32_t count);
};

class PostFXWipeoutLayer {
public:
    struct PostFXWipeoutLayerParams {
        ScreenGrab* m_pIntensityScreenGrab;
    };
    void Render(PostFXWipeoutPacket** packets, uint32_t count);

    PostFXWipeoutLayerParams m_params{};
    Matrix44 m_mtxNoise{};
    float m_fNoiseDeltaAccumulation = 0.0f;
};

class PostFXPhotoLayer {
public:
    void Render(PostFXPhotoPacket** packets, uint32_t count);
    static inline Matrix44 s_mtxTexture{};
};

class PostFXLayer {
public:
    static constexpr const char* kName = "PostFXLayer";
    struct PostFXLayerParams {
        ScreenGrab* m_pColorScreenGrabRestoreHalf;
        ScreenGrab* m_pColorScreenGrabHalf;
        ScreenGrab* m_pColorScreenGrabQuarter;
        ScreenGrab* m_pIntensityScreenGrab;
        ScreenGrab* m_pDepthScreenGrab;
    };
    // The crop of the photo capture: zoom and offsets as fractions of the frame.
    struct PhotoCrop {
        float zoom, s0, t0;
    };

    void Init(PostFXLayerParams params);
    void UnInit();
    void Render(PostFXPacket** packets, uint32_t count);
    // The crop for a projected box (screen pixels) and the packet's scales and zoom limit.
    static PhotoCrop CropFor(float minX, float minY, float maxX, float maxY, const PostFXPacket& p);
    // Projects the packet's subject box through the game camera; the whole frame when a corner
    // lies behind the camera or projects to a non-finite place.
    PhotoCrop ProjectSubject(const PostFXPacket& p) const;

    Layer<PostFXBloomLayer, PostFXBloomPacket, 1> m_postFXBloomLayer;
    Layer<PostFXStylizedLayer, PostFXStylizedPacket, 1> m_postFXStylizedLayer;
    Layer<PostFXDepthOfFieldLayer, PostFXDepthOfFieldPacket, 1> m_postFXDepthOfFieldLayer;
    Layer<PostFXVignetteLayer, PostFXVignettePacket, 1> m_postFXVignetteLayer;
    Layer<PostFXPhotoLayer, PostFXPhotoPacket, 1> m_postFXPhotoLayer;
    Layer<PostFXWipeoutLayer, PostFXWipeoutPacket, 1> m_postFXWipeoutLayer;
    bool m_bBloomDisabled = false;
    ScreenGrab* m_pColorScreenGrabRestoreHalf = nullptr;
    ScreenGrab* m_pColorScreenGrabHalf = nullptr;
    ScreenGrab* m_pColorScreenGrabQuarter = nullptr;
    ScreenGrab* m_pIntensityScreenGrab = nullptr;
    ScreenGrab* m_pDepthScreenGrab = nullptr;
    PostFXLayerParams m_Params{};  // what Init was given, shown to the layer observer
    PhotoCrop m_lastCrop{1.0f, 0.0f, 0.0f};  // the crop of the last capture
    uint32_t m_uiCaptures = 0;               // captures that reached the photo texture

private:
    void CapturePhoto(const PostFXPacket& p);
};

}  // namespace Vyk::Render::Deferred
