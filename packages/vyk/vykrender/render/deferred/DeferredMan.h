#pragma once
// The layered renderer of the game view: 25 fixed-capacity layers of packets that the presentation
// fills in its first stage and that Render draws in a fixed order in its second; the screen grabs
// the shadow, reflection and post-effect passes copy the frame into; the generated lighting
// textures; and three drawing callbacks of the presentation. Main thread only.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/Plane.h"
#include "vykrender/ScreenGrab.h"
#include "vykrender/ViewMan.h"
#include "vykrender/render/deferred/Layer.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "vykrender/render/deferred/Layers.h"
#include "vykrender/render/deferred/Packets.h"
#include "ztcore/Resource.h"

namespace Vyk::Render::Deferred {

class DeferredMan;

using RenderCallback = void (*)();
// A world factory: the renderer, then the components of the new packet (null where it has no such
// component, all null when no packet was had).
using PacketFactory = void(DeferredMan* renderer, CommonPacketComponent*& common, DiffusePacketComponent*& diffuse,
                           LightMapPacketComponent*& lightMap, SpecularPacketComponent*& specular,
                           SortingPacketComponent*& sorting, ReflectionPacketComponent*& reflection,
                           DetailPacketComponent*& detail, ShadowPacketComponent*& shadow);
using PacketDispatchFunc = PacketFactory*;

struct PacketDispatchHashRegistry {
    int32_t fourcc;  // the first four characters of a material name as a big-endian word
    PacketDispatchFunc pDispatchFunc;
};

class DeferredMan {
public:
    static constexpr uint32_t kGrabWidth = 640;
    static constexpr uint32_t kGrabHeight = 480;
    static constexpr uint32_t kRampWidth = 512;
    static constexpr uint32_t kRampHeight = 4;
    static constexpr uint32_t kRegistryEntries = 19;

    DeferredMan() = default;  // empty layers, nothing allocated
    ~DeferredMan();
    DeferredMan(const DeferredMan&) = delete;
    DeferredMan& operator=(const DeferredMan&) = delete;

    void Init();
    void UnInit();

    // The grabs live from the boot phase to its purge, apart from while a movie has borrowed their
    // container: the container's swap callbacks release and re-create them.
    static void InitScreenGrabs();
    static void UnInitScreenGrabs();
    static void AllocateToMemContainer();
    static void ReleaseFromMemContainer();
    static ScreenGrab* GetScreenGrab() { return &s_DepthScreenGrabFull; }  // the grab the loading screen shares

    void PurgePackets();
    void Sort();
    void Render(bool skipSkater);

    SkaterShadowPacket* CreateSkaterShadowPacket() { return m_SkaterShadowLayer.GetNewPacket(); }
    SkaterPacket* CreateSkaterPacket() { return m_SkaterLayer.GetNewPacket(); }
    DMOPacket* CreateDMOPacket() { return m_DMOLayer.GetNewPacket(); }
    VIPacket* CreateVIPacket() { return m_VILayer.GetNewPacket(); }
    Hud3DPacket* CreateHud3DPacket() { return m_Hud3DLayer.GetNewPacket(); }
    PostFXPacket* CreatePostFXPacket() { return m_PostFXLayer.GetNewPacket(); }
    TransitionPacket* CreateTransitionPacket() { return m_TransitionLayer.GetNewPacket(); }
    TheaterScreenPacket* CreateTheaterScreenPacket() { return m_TheaterScreenLayer.GetNewPacket(); }

    // Each takes a packet from its layer; NewJumboTronPacket is NewWorldOpaquePacket by another name.
    static PacketFactory NewWorldOpaquePacket;
    static PacketFactory NewWorldBlendedPacket;
    static PacketFactory NewWorldOpaqueLMPacket;
    static PacketFactory NewWorldBlendedLMPacket;
    static PacketFactory NewWorldOpaqueSPCLMPacket;
    static PacketFactory NewWorldBlendedSPCLMPacket;
    static PacketFactory NewSkyPacket;
    static PacketFactory NewSkyBlendedPacket;
    static PacketFactory NewWorldAlphaTestedPacket;
    static PacketFactory NewWorldAlphaTestedLMPacket;
    static PacketFactory NewWorldAlphaTestedSPCLMPacket;
    static PacketFactory NewWorldOpaqueEnvLMPacket;
    static PacketFactory NewWorldBlendedEnvLMPacket;
    static PacketFactory NewWorldOpaqueDTLSPCLMPacket;
    static PacketFactory NewDMORegionPacket;
    static PacketFactory NewJumboTronPacket;
    static PacketFactory NewWaterPacket;
    static PacketFactory NewWaterLMPacket;

    // Chooses the factory from the material name's first four characters (a name shorter than
    // that, or none, gets an opaque world packet) and gives the new packet's texture channels the
    // default texture. All eight outputs are null when the packet buffer is exhausted.
    void CreatePacketComponents(const char* name, CommonPacketComponent*& common, DiffusePacketComponent*& diffuse,
                                LightMapPacketComponent*& lightMap, SpecularPacketComponent*& specular,
                                SortingPacketComponent*& sorting, ReflectionPacketComponent*& reflection,
                                DetailPacketComponent*& detail, ShadowPacketComponent*& shadow);

    // The frame's lighting attributes, before Render. The ramp is rebuilt only when one of its
    // five inputs changed.
    void UpdateAttributes(const Vector4& lightMapDarkColor, const Vector4& lightMapMidLeftColor,
                          const Vector4& lightMapMidRightColor, float lightMapMidDelta,
                          const Vector4& lightMapLightColor, const Vector4& dmoRegionLightDirection,
                          const Vector4& sunPosition, bool useSingleSpecPower, float singleSpecPower,
                          const Vector4& specPower, const tFloat2& specOffset, bool useDetailTiling, float detailTiling,
                          const tFloat2& reflectionNormalOffset, bool dmoRegionVisible, const tDMOParams& dmoParams,
                          uint8_t viAlphaAnimation, renderengine::Texture* viAlphaTexture,
                          const tWaterParams& waterParams, renderengine::Texture** cubeTextures,
                          renderengine::Texture* specNormalOffsetTexture, const RenderUtil::Plane& shadowPlane,
                          const float shadowProjection[3][4], const Vector4& shadowColor,
                          renderengine::Texture* dmoRegionShadowTexture, const tFloat2& dmoRegionMin,
                          const tFloat2& dmoRegionMax, float dmoRegionHeight);

    void SetSkaterDoneRenderingCallback(RenderCallback cb) { SkaterRenderingDoneCallback = cb; }
    void SetParticleRenderCallback(RenderCallback cb) { ParticleRenderCallback = cb; }
    void SetSpritesRenderCallback(RenderCallback cb) { SpritesRenderCallback = cb; }
    void SetViewportOffset(float x, float y) {
        m_fOffsetX = x;
        m_fOffsetY = y;
    }

    // The generated lighting textures: the hemisphere lists are built by Init and freed by
    // UnInit; each Render first draws the specular map (lights 5 to 7, one shininess per channel)
    // and the sphere map (the seven cube textures of UpdateAttributes; without them the pass
    // only clears its region) into the frame's top-left corner and copies them into their grabs.
    // The passes still report to the layer observer.
    void InitSpecTexture();
    void InitMapSphereTexture();
    void UninitSpecTexture();
    void UninitMapSphereTexture();
    void RenderSpecTexture();
    void RenderMapSphereTexture();
    // The hemisphere lists: S slices by T stacks, one fan and T − 1 strips of position and
    // normal, and the bytes set aside for one (a multiple of 32).
    static constexpr uint32_t kHemisphereSlices = 30, kHemisphereStacks = 30;
    static constexpr uint32_t kCubeTextures = 7;  // +X, −X, +Y, −Y, +Z, −Z and the face mask
    static uint32_t HemisphereVertexCount();
    static uint32_t HemisphereListEstimate();
    void UpdateLightMapColorRamp(const Vector4& dark, const Vector4& midLeft, const Vector4& midRight, float midDelta,
                                 const Vector4& light);

    static const PacketDispatchHashRegistry packetDispatchHashRegistry[kRegistryEntries];

    renderengine::Texture* m_pLightMapColorRamp = nullptr;
    zt::Resource m_pLightMapColorRampResource;
    Vector4 m_vPrevLightMapDarkColor{};
    Vector4 m_vPrevLightMapMidLeftColor{};
    Vector4 m_vPrevLightMapMidRightColor{};
    Vector4 m_vPrevLightMapLightColor{};
    float m_fPrevLightMapMidDelta = 0.0f;

    Layer<WorldOpaqueLayer, WorldOpaquePacket, 200> m_WorldOpaqueLayer;
    Layer<WorldBlendedLayer, WorldBlendedPacket, 100> m_WorldBlendedLayer;
    Layer<WorldAlphaTestedLayer, WorldAlphaTestedPacket, 100> m_WorldAlphaTestedLayer;
    Layer<WorldOpaqueLightMappedLayer, WorldOpaqueLightMappedPacket, 225> m_WorldOpaqueLightMappedLayer;
    Layer<WorldBlendedLightMappedLayer, WorldBlendedLightMappedPacket, 100> m_WorldBlendedLightMappedLayer;
    Layer<WorldAlphaTestedLightMappedLayer, WorldAlphaTestedLightMappedPacket, 100> m_WorldAlphaTestedLightMappedLayer;
    Layer<WorldOpaqueSpecularLightMappedLayer, WorldOpaqueSpecularLightMappedPacket, 200>
        m_WorldOpaqueSpecularLightMappedLayer;
    Layer<WorldBlendedSpecularLightMappedLayer, WorldBlendedSpecularLightMappedPacket, 100>
        m_WorldBlendedSpecularLightMappedLayer;
    Layer<WorldAlphaTestedSpecularLightMappedLayer, WorldAlphaTestedSpecularLightMappedPacket, 100>
        m_WorldAlphaTestedSpecularLightMappedLayer;
    Layer<WorldOpaqueReflectionLightMappedLayer, WorldOpaqueReflectionLightMappedPacket, 200>
        m_WorldOpaqueReflectionLightMappedLayer;
    Layer<WorldBlendedReflectionLightMappedLayer, WorldBlendedReflectionLightMappedPacket, 100>
        m_WorldBlendedReflectionLightMappedLayer;
    Layer<WorldOpaqueDetailSpecularLightMappedLayer, WorldOpaqueDetailSpecularLightMappedPacket, 100>
        m_WorldOpaqueDetailSpecularLightMappedLayer;
    Layer<SkaterShadowLayer, SkaterShadowPacket, 25> m_SkaterShadowLayer;
    Layer<SkaterLayer, SkaterPacket, 25> m_SkaterLayer;
    Layer<PostFXLayer, PostFXPacket, 1> m_PostFXLayer;
    Layer<SkyLayer, SkyPacket, 50> m_SkyLayer;
    Layer<SkyBlendedLayer, SkyBlendedPacket, 50> m_SkyBlendedLayer;
    Layer<DMOLayer, DMOPacket, 100> m_DMOLayer;
    Layer<DMORegionLayer, DMORegionPacket, 10> m_DMORegionLayer;
    Layer<VILayer, VIPacket, 100> m_VILayer;
    Layer<Hud3DLayer, Hud3DPacket, 16> m_Hud3DLayer;
    Layer<TransitionLayer, TransitionPacket, 5> m_TransitionLayer;
    Layer<TheaterScreenLayer, TheaterScreenPacket, 1> m_TheaterScreenLayer;
    Layer<WaterLayer, WaterPacket, 25> m_WaterLayer;
    Layer<WaterLightMappedLayer, WaterLightMappedPacket, 25> m_WaterLightMappedLayer;

    renderengine::Texture* m_pShadowMask = nullptr;  // written by the presentation every frame
    Vector4 m_SpecSunPosition{};
    Vector4 m_SpecPower{};
    void* m_SpecDisplayList = nullptr;
    uint32_t m_SpecDisplayListSize = 0;
    void* m_SphereDisplayList = nullptr;
    uint32_t m_SphereDisplayListSize = 0;
    renderengine::Texture** m_pCubeTextures = nullptr;  // six cube faces and a face mask

private:
    static bool BuildHemisphereList(bool reflection, void** list, uint32_t* size);
    static void FreeHemisphereList(void** list, uint32_t* size);
    void DrawSphereMapFaces();

public:
    RenderCallback SkaterRenderingDoneCallback = nullptr;
    RenderCallback ParticleRenderCallback = nullptr;
    RenderCallback SpritesRenderCallback = nullptr;
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    bool m_bEnableScissorOffset = false;

    static inline DeferredMan* m_pInstance = nullptr;  // the initialised renderer, else null

    static ScreenGrab s_IntensityScreenGrabFull;     // 640 x 480 I8
    static ScreenGrab s_DepthScreenGrabFull;         // 640 x 480 Z16
    static ScreenGrab s_ColorScreenGrabRestoreHalf;  // 320 x 240 RGBA8
    static ScreenGrab s_ColorScreenGrabHalf;         // 320 x 240 RGBA8
    static ScreenGrab s_ColorScreenGrabQuarter;      // 160 x 120 RGBA8
    static ScreenGrab s_ColorScreenGrabThumbnail;    // 96 x 72 RGBA8
    static ScreenGrab s_ShadowMap;                   // 128 x 128 I4
    static ScreenGrab s_SpecMap;                     // 64 x 64 RGB565
    static ScreenGrab s_SphereMap;                   // shares the restore grab's block and texture

private:
    template <class L> void HandOut(L& layer, CommonPacketComponent*& common, DiffusePacketComponent*& diffuse,
                                    LightMapPacketComponent*& lightMap, SpecularPacketComponent*& specular,
                                    SortingPacketComponent*& sorting, ReflectionPacketComponent*& reflection,
                                    DetailPacketComponent*& detail, ShadowPacketComponent*& shadow);
};

}  // namespace Vyk::Render::Deferred
