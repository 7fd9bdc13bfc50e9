#pragma once
// The twelve world layers: the static world's packets by blending class (opaque, alpha-tested,
// blended) and shading model (diffuse, light-mapped, specular, reflection, detail-specular). Each
// is built from the layer components and a material program pair; layers with a shadow
// component choose the pair and TEV stages per packet from m_bIsShadowReceiver.
//
// Fixed slots for every world layer: diffuse 0; light map 1 and colour ramp 7; specular map (or
// reflection) 2 and the packet's mask 3; detail 4; shadow map 5, shadow mask 6, mask bias in
// constant colour 2, shadow matrices 9 and 8.
//
// The layers still report their Init and Render to LayerTrace, so the frame order stays
// observable while the other layers are stand-ins.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "vykrender/render/deferred/LayerComponents.h"
#include "vykrender/render/deferred/LayerTrace.h"
#include "vykrender/render/deferred/Packets.h"

namespace Vyk::Render::Deferred {

enum class eBlendClass { kOpaque, kBlended, kAlphaTested };

// The blending class's GX modes, set once before a layer's packets and restored after them.
void BeginBlendClass(eBlendClass c);
void EndBlendClass(eBlendClass c);

struct tLightMapStages {
    int32_t tex, tev, ind, ramp;
};
struct tSpecularStages {
    int32_t light, mask, tev, ind, normalOffset;
};
struct tReflectionStages {
    int32_t tex, mask, tev, ind;
};

// What every world layer has: the common and diffuse components and the packet's programs.
class WorldLayerBase : public CommonLayerComponent, public DiffuseLayerComponent {
public:
    renderengine::ProgramBuffer* m_pVS = nullptr;
    renderengine::ProgramBuffer* m_pPS = nullptr;

protected:
    void InitBase();
    void UnInitBase();
    void SelectPair(uint32_t pair);
    void BindStreams(const CommonPacketComponent* p) const;
};

// The light-mapped family. Flags say which components the layer has; a layer with a shadow
// component chooses per packet between the receiver's (first) and the other packets' set.
struct tWorldLayerDesc {
    const char* name;
    eBlendClass blend;
    uint32_t receiverPair, otherPair;
    tLightMapStages lightMap[2];
    tSpecularStages specular[2];
    tReflectionStages reflection[2];
    bool termFirst;  // blended specular and reflection layers set that term's states before the light map
};

// The three plain diffuse layers (pair 6): pixel program, buffers and the diffuse texture.
template <class P>
class WorldDiffuseLayer : public WorldLayerBase {
public:
    explicit WorldDiffuseLayer(const tWorldLayerDesc& desc) : m_pDesc(&desc) {}
    void Init();
    void UnInit() { UnInitBase(); }
    void Render(P** packets, uint32_t count);

private:
    const tWorldLayerDesc* m_pDesc;
};

template <class P, bool kSpecular, bool kReflection, bool kDetail, bool kShadow>
class WorldLightMappedLayer : public WorldLayerBase,
                              public LightMapLayerComponent,
                              public SpecularLayerComponent,
                              public ReflectionLayerComponent,
                              public DetailLayerComponent,
                              public ShadowLayerComponent {
public:
    explicit WorldLightMappedLayer(const tWorldLayerDesc& desc) : m_pDesc(&desc) {}
    // The specular map is given to the layers with a specular component.
    void Init(renderengine::Texture* specularMap = nullptr);
    void UnInit();
    void Render(P** packets, uint32_t count);

private:
    const tWorldLayerDesc* m_pDesc;
};

extern const tWorldLayerDesc kWorldOpaque, kWorldBlended, kWorldAlphaTested, kWorldOpaqueLightMapped, kWorldBlendedLightMapped, kWorldAlphaTestedLightMapped,
    kWorldOpaqueSpecularLightMapped, kWorldBlendedSpecularLightMapped, kWorldAlphaTestedSpecularLightMapped,
    kWorldOpaqueReflectionLightMapped, kWorldBlendedReflectionLightMapped, kWorldOpaqueDetailSpecularLightMapped;

#define CORVALO_WORLD_DIFFUSE_LAYER(Name, Packet, Desc)  \
    class Name : public WorldDiffuseLayer<Packet> {      \
    public:                                              \
        static constexpr const char* kName = #Name;      \
        Name() : WorldDiffuseLayer(Desc) {}              \
    };
CORVALO_WORLD_DIFFUSE_LAYER(WorldOpaqueLayer, WorldOpaquePacket, kWorldOpaque)
CORVALO_WORLD_DIFFUSE_LAYER(WorldBlendedLayer, WorldBlendedPacket, kWorldBlended)
CORVALO_WORLD_DIFFUSE_LAYER(WorldAlphaTestedLayer, WorldAlphaTestedPacket, kWorldAlphaTested)
#undef CORVALO_WORLD_DIFFUSE_LAYER

#define CORVALO_WORLD_LM_LAYER(Name, Packet, Specular, Refl, Detail, Shadow, Desc)              \
    class Name : public WorldLightMappedLayer<Packet, Specular, Refl, Detail, Shadow> {        \
    public:                                                                                 \
        static constexpr const char* kName = #Name;                                         \
        Name() : WorldLightMappedLayer(Desc) {}                                             \
    };
CORVALO_WORLD_LM_LAYER(WorldOpaqueLightMappedLayer, WorldOpaqueLightMappedPacket, false, false, false, true,
                       kWorldOpaqueLightMapped)
CORVALO_WORLD_LM_LAYER(WorldBlendedLightMappedLayer, WorldBlendedLightMappedPacket, false, false, false, true,
                       kWorldBlendedLightMapped)
CORVALO_WORLD_LM_LAYER(WorldAlphaTestedLightMappedLayer, WorldAlphaTestedLightMappedPacket, false, false, false,
                       false, kWorldAlphaTestedLightMapped)
CORVALO_WORLD_LM_LAYER(WorldOpaqueSpecularLightMappedLayer, WorldOpaqueSpecularLightMappedPacket, true, false, false,
                       true, kWorldOpaqueSpecularLightMapped)
CORVALO_WORLD_LM_LAYER(WorldBlendedSpecularLightMappedLayer, WorldBlendedSpecularLightMappedPacket, true, false,
                       false, true, kWorldBlendedSpecularLightMapped)
CORVALO_WORLD_LM_LAYER(WorldAlphaTestedSpecularLightMappedLayer, WorldAlphaTestedSpecularLightMappedPacket, true,
                       false, false, false, kWorldAlphaTestedSpecularLightMapped)
CORVALO_WORLD_LM_LAYER(WorldOpaqueReflectionLightMappedLayer, WorldOpaqueReflectionLightMappedPacket, false, true,
                       false, true, kWorldOpaqueReflectionLightMapped)
CORVALO_WORLD_LM_LAYER(WorldBlendedReflectionLightMappedLayer, WorldBlendedReflectionLightMappedPacket, false, true,
                       false, true, kWorldBlendedReflectionLightMapped)
CORVALO_WORLD_LM_LAYER(WorldOpaqueDetailSpecularLightMappedLayer, WorldOpaqueDetailSpecularLightMappedPacket, true,
                       false, true, true, kWorldOpaqueDetailSpecularLightMapped)
#undef CORVALO_WORLD_LM_LAYER

}  // namespace Vyk::Render::Deferred
