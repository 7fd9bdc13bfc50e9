#pragma once
// Render packets: plain records that the presentation fills while it builds a frame and the layers
// read while they draw it. They have no constructors: LayerMemory hands out raw memory, so whoever
// fills a packet writes every field its layer reads. A packet class derives from its components in
// the order given, then adds its own fields.
//
// kConsoleSize is the size the console's 4-byte pointers gave each class. The host's 8-byte
// pointers make packets larger; the application scales the packet buffer by the largest ratio
// (kLayerBufferBytes below), so that a frame that fitted the console's buffer fits ours.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/ViewMan.h"

namespace Vyk::Render::Deferred {

struct tFloat2 {
    float x, y;
};

struct CommonPacketComponent {
    renderengine::VertexBuffer* m_pVB;
    renderengine::IndexBuffer* m_pIB;
    renderengine::VertexDescriptor* m_pVertexDescriptor;
    bool m_bIsIndexed;
    union {
        renderengine::DrawIndexedParameters* m_pDrawIndexedParameters;  // when m_bIsIndexed
        renderengine::DrawParameters* m_pDrawParameters;                // otherwise
    } m_DrawParams;
};

struct DiffusePacketComponent {
    renderengine::Texture* m_pDiffuseTexture;
};

struct LightMapPacketComponent {
    uint32_t m_uiIllumChannel;
    renderengine::Texture* m_pLightMapTexture;
};

struct SpecularPacketComponent {
    renderengine::Texture* m_pLightTexture;
    float m_SpecPower;
};

// The key is read as unsigned: ascending keys are drawn first (far to near).
struct SortingPacketComponent {
    int32_t m_key;
};

struct ReflectionPacketComponent {
    renderengine::Texture* m_pReflectionTexture;
    renderengine::Texture* m_pReflectionMaskTexture;
};

struct DetailPacketComponent {
    renderengine::Texture* m_pDetailTexture;
    float m_DetailTiling;
};

struct ShadowPacketComponent {
    bool m_bIsShadowReceiver;
};

struct TransformPacketComponent {
    float m_transform[4][4];  // affine, row-vector form
};

struct SimpleColorPacketComponent {
    struct {
        uint8_t r, g, b, a;
    } m_Color;
};

struct WorldOpaquePacket : CommonPacketComponent, DiffusePacketComponent {
    static constexpr uint32_t kConsoleSize = 24;
};
struct WorldAlphaTestedPacket : CommonPacketComponent, DiffusePacketComponent {
    static constexpr uint32_t kConsoleSize = 24;
};
struct SkyPacket : CommonPacketComponent, DiffusePacketComponent {
    static constexpr uint32_t kConsoleSize = 24;
};
struct DMORegionPacket : CommonPacketComponent, DiffusePacketComponent {
    static constexpr uint32_t kConsoleSize = 24;
};
struct WorldBlendedPacket : CommonPacketComponent, DiffusePacketComponent, SortingPacketComponent {
    static constexpr uint32_t kConsoleSize = 28;
};
struct SkyBlendedPacket : CommonPacketComponent, DiffusePacketComponent, SortingPacketComponent {
    static constexpr uint32_t kConsoleSize = 28;
};
struct WorldOpaqueLightMappedPacket : CommonPacketComponent,
                                      DiffusePacketComponent,
                                      LightMapPacketComponent,
                                      ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 36;
};
struct WorldBlendedLightMappedPacket : CommonPacketComponent,
                                       DiffusePacketComponent,
                                       LightMapPacketComponent,
                                       SortingPacketComponent,
                                       ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 40;
};
struct WorldAlphaTestedLightMappedPacket : CommonPacketComponent, DiffusePacketComponent, LightMapPacketComponent {
    static constexpr uint32_t kConsoleSize = 32;
};
struct WorldOpaqueSpecularLightMappedPacket : CommonPacketComponent,
                                              DiffusePacketComponent,
                                              LightMapPacketComponent,
                                              SpecularPacketComponent,
                                              ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 44;
};
struct WorldBlendedSpecularLightMappedPacket : CommonPacketComponent,
                                               DiffusePacketComponent,
                                               LightMapPacketComponent,
                                               SpecularPacketComponent,
                                               SortingPacketComponent,
                                               ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 48;
};
struct WorldAlphaTestedSpecularLightMappedPacket : CommonPacketComponent,
                                                   DiffusePacketComponent,
                                                   LightMapPacketComponent,
                                                   SpecularPacketComponent {
    static constexpr uint32_t kConsoleSize = 40;
};
struct WorldOpaqueReflectionLightMappedPacket : CommonPacketComponent,
                                                DiffusePacketComponent,
                                                LightMapPacketComponent,
                                                ReflectionPacketComponent,
                                                ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 44;
};
struct WorldBlendedReflectionLightMappedPacket : CommonPacketComponent,
                                                 DiffusePacketComponent,
                                                 LightMapPacketComponent,
                                                 ReflectionPacketComponent,
                                                 SortingPacketComponent,
                                                 ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 48;
};
struct WorldOpaqueDetailSpecularLightMappedPacket : CommonPacketComponent,
                                                    DiffusePacketComponent,
                                                    LightMapPacketComponent,
                                                    SpecularPacketComponent,
                                                    DetailPacketComponent,
                                                    ShadowPacketComponent {
    static constexpr uint32_t kConsoleSize = 52;
};
struct WaterPacket : CommonPacketComponent {
    static constexpr uint32_t kConsoleSize = 20;
};
struct WaterLightMappedPacket : CommonPacketComponent, LightMapPacketComponent {
    static constexpr uint32_t kConsoleSize = 28;
};
struct VIPacket : CommonPacketComponent,
                  DiffusePacketComponent,
                  SimpleColorPacketComponent,
                  TransformPacketComponent,
                  SortingPacketComponent {
    static constexpr uint32_t kConsoleSize = 96;
};

struct DMOPacket : CommonPacketComponent, DiffusePacketComponent, TransformPacketComponent, SpecularPacketComponent {
    static constexpr uint32_t kConsoleSize = 172;
    bool mIsSelected;
    bool mIsRollOver;
    bool mIsTeleportMode;
    bool mIsValidTeleportPosition;
    renderengine::Texture* m_pShadowTexture;
    float m_ShadowTransform[3][4];
    Vector4 mSunSpecColor;
    float mfSunSpecularAmount;
    // The planar shadow projection of a region (SceneLayers.h, PlanarShadowTransform).
    void SetShadowTransform(const float light[3], const tFloat2& regionMin, const tFloat2& regionMax, float height);
};

struct SkaterShadowPacket : CommonPacketComponent {
    static constexpr uint32_t kConsoleSize = 44;
    float m_fLeft, m_fRight, m_fTop, m_fBottom;
    uint8_t m_cShadowColorScale;
    renderengine::VertexBuffer* m_pUVBuffer;
    void SetBoundingBox(float left, float right, float top, float bottom) {
        m_fLeft = left, m_fRight = right, m_fTop = top, m_fBottom = bottom;
    }
};

struct SkaterPacket : CommonPacketComponent, DiffusePacketComponent {
    static constexpr uint32_t kConsoleSize = 176;
    float m_vSkaterPosition[3];
    Vector4 m_vSunColor;
    Vector4 m_vSunSpecularColor;
    Vector4 m_vSunPosition;
    Vector4 m_vSkyColor;
    Vector4 m_vFloorColor;
    float m_fShadowScale;
    eCAMERAIDX m_eCameraIndex;
    bool m_bForceZWrite;
    uint8_t m_fSkaterOpacity;
    float m_fSunSpecularPower;
    float m_fSunSpecularAmount;
    Vector4 m_vRimColor;
    Vector4 m_vRimPosition;
    renderengine::VertexBuffer* m_pUVBuffer;
    renderengine::Texture* m_pSpecularTexture;
};

enum eShapeTypes : int32_t { kShapeType_Plane = 0, kShapeType_Box = 1, kShapeType_Sphere = 2, kShapeType_Num = 3 };

struct Hud3DPacket : CommonPacketComponent {
    static constexpr uint32_t kConsoleSize = 136;
    float m_ViewportParams[6];
    eShapeTypes m_ShapeType;
    Vector4 m_Color;
    float m_Matrix[4][4];
    renderengine::Texture* m_pDiffuseTexture;
    renderengine::Palette* m_pDiffusePalette;
    void SetViewportParams(float x, float y, float width, float height, float nearZ, float farZ) {
        m_ViewportParams[0] = x, m_ViewportParams[1] = y, m_ViewportParams[2] = width;
        m_ViewportParams[3] = height, m_ViewportParams[4] = nearZ, m_ViewportParams[5] = farZ;
    }
};

struct TransitionPacket {
    static constexpr uint32_t kConsoleSize = 20;
    Vector4 m_vColor;
    float m_fDelta;
};

struct TheaterScreenPacket {
    static constexpr uint32_t kConsoleSize = 4;
    float m_fDelta;
};

// One per frame: which post-effects run, with which parameters.
struct PostFXPacket {
    static constexpr uint32_t kConsoleSize = 168;
    bool m_bRenderBloom;
    uint8_t m_bloomAmount;
    uint8_t m_bloomThreshold;
    uint8_t m_bloomTechnique;
    bool m_bRenderStylized;
    bool m_bRenderStylizedColorized;
    float m_stylizedColorizedDepthPower;
    float m_stylizedColorizedDepthShift;
    renderengine::Texture* m_pStylizedColorizedDepthRemapTexture;
    Vector4 m_stylizedColorizedColor;
    bool m_bRenderDOF;
    float m_depthOfFieldDepthPower;
    float m_depthOfFieldDepthShift;
    renderengine::Texture* m_pDepthOfFieldDepthRemapTexture;
    bool m_bRenderFishEye;
    bool m_bRenderWipeout;
    uint8_t m_wipeoutAmount;
    renderengine::Texture* m_pWipeoutNoiseTexture;
    float m_fWipeoutAnimDelta;
    bool m_bRenderVignette;
    renderengine::Texture* m_pVignetteTexture;
    Vector4 m_vVignetteColor;
    bool m_bTakePhoto;
    bool m_bRenderPhoto;
    renderengine::Texture* m_pPhotoTexture;
    renderengine::Texture* m_pPhotoBGTexture;
    renderengine::Palette* m_pPhotoBGPalette;
    float m_photoBBoxScale;
    float m_photoBBoxScaleX;
    float m_photoBBoxScaleY;
    float m_photoNoiseClarify;
    float m_photoNoiseScale;
    float m_photoZoomLimit;
    bool m_whiteBG;
    float m_flashAlpha;
    float m_photoAlpha;
    float m_photoAngle;
    float m_vBBMin[3];
    float m_vBBMax[3];
};

// The post-effect layer's sub-effect packets, one of each at most per frame.
struct PostFXBloomPacket {
    static constexpr uint32_t kConsoleSize = 3;
    uint8_t m_bloomThreshold;
    uint8_t m_bloomAmount;
    uint8_t m_bloomTechnique;
};

struct PostFXDepthOfFieldPacket {
    static constexpr uint32_t kConsoleSize = 12;
    float m_depthShift;
    float m_depthPower;
    renderengine::Texture* m_pDepthRemapTexture;
};

struct PostFXStylizedPacket {
    static constexpr uint32_t kConsoleSize = 32;
    bool m_bEnableColorization;
    float m_depthShift;
    uint8_t m_depthPower;
    renderengine::Texture* m_pDepthRemapTexture;
    Vector4 m_vColorizeTargetColor;
};

struct PostFXVignettePacket {
    static constexpr uint32_t kConsoleSize = 20;
    renderengine::Texture* m_pVignetteTexture;
    Vector4 m_vColor;
};

struct PostFXWipeoutPacket {
    static constexpr uint32_t kConsoleSize = 12;
    uint8_t m_amount;
    renderengine::Texture* m_pTexNoise;
    float m_fNoiseAnimDelta;
};

struct PostFXPhotoPacket {
    static constexpr uint32_t kConsoleSize = 28;
    renderengine::Texture* m_pPhotoTexture;
    renderengine::Texture* m_pPhotoBGTexture;
    renderengine::Palette* m_pPhotoBGPalette;
    float m_flashAlpha;
    float m_photoAlpha;
    float m_photoAngle;
    bool m_whiteBG;
};

namespace detail {

// Bytes the host needs for `consoleBytes` of packets of type P, rounded up.
template <class P> constexpr uint64_t ScaledBytes(uint64_t consoleBytes) {
    return (consoleBytes * sizeof(P) + P::kConsoleSize - 1) / P::kConsoleSize;
}
template <class... P> constexpr uint64_t LargestScaledBytes(uint64_t consoleBytes) {
    uint64_t largest = consoleBytes;
    ((largest = ScaledBytes<P>(consoleBytes) > largest ? ScaledBytes<P>(consoleBytes) : largest), ...);
    return largest;
}

}  // namespace detail

// The console's packet buffer, and ours: scaled by the packet class that grew most, in whole 4 KiB
// pages.
inline constexpr uint32_t kConsoleLayerBufferBytes = 0x19000;
inline constexpr uint32_t kLayerBufferBytes = uint32_t(
    (detail::LargestScaledBytes<
         WorldOpaquePacket, WorldAlphaTestedPacket, SkyPacket, DMORegionPacket, WorldBlendedPacket, SkyBlendedPacket,
         WorldOpaqueLightMappedPacket, WorldBlendedLightMappedPacket, WorldAlphaTestedLightMappedPacket,
         WorldOpaqueSpecularLightMappedPacket, WorldBlendedSpecularLightMappedPacket,
         WorldAlphaTestedSpecularLightMappedPacket, WorldOpaqueReflectionLightMappedPacket,
         WorldBlendedReflectionLightMappedPacket, WorldOpaqueDetailSpecularLightMappedPacket, WaterPacket,
         WaterLightMappedPacket, VIPacket, DMOPacket, SkaterShadowPacket, SkaterPacket, Hud3DPacket, TransitionPacket,
         TheaterScreenPacket, PostFXPacket, PostFXBloomPacket, PostFXDepthOfFieldPacket, PostFXStylizedPacket,
         PostFXVignettePacket, PostFXWipeoutPacket, PostFXPhotoPacket>(kConsoleLayerBufferBytes) +
     4095) /
    4096 * 4096);

}  // namespace Vyk::Render::Deferred
