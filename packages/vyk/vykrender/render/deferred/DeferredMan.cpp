#include "vykrender/render/deferred/DeferredMan.h"

#include <type_traits>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Helpers.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "ztmath/Scalar.h"

namespace Vyk::Render::Deferred {

namespace {

Qe::Allocator::ICoreAllocator* RenderAllocator() {
    return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_Render);
}

// A grab's texture, or the default texture while the grab has none (its block could not be had,
// or a movie has borrowed the container).
renderengine::Texture* TextureOf(const ScreenGrab& grab) {
    return grab.IsInitialized() && grab.GetTexture() ? grab.GetTexture() : RenderUtil::s_pTexture;
}

template <class C, class P> C* ComponentOf(P* packet) {
    if constexpr (std::is_base_of_v<C, P>)
        return packet;
    else
        return nullptr;
}


bool Differs(const Vector4& a, const Vector4& b) { return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w; }

int32_t Code(const char* name) {
    return int32_t(uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
                   uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3])));
}

constexpr int32_t FourCC(const char (&code)[5]) {
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                   uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

bool sGrabCallbacksRegistered = false;

}  // namespace

// ---- Packet memory ----

bool LayerMemory::InitBuffer(unsigned long bytes) {
    UninitBuffer();
    if (bytes > 0xFFFFFFFFul) return false;
    m_buffer = static_cast<uint8_t*>(RenderAllocator()->Alloc(bytes, "Layer buffer", 1, 32, 0));
    m_size = m_buffer ? uint32_t(bytes) : 0;
    if (!m_buffer) OSReport("LayerMemory: no memory for a %lu-byte packet buffer\n", bytes);
    return m_buffer != nullptr;
}

void LayerMemory::UninitBuffer() {
    if (m_buffer) RenderAllocator()->Free(m_buffer, m_size);
    m_buffer = nullptr;
    m_size = 0;
}

// ---- Screen grabs ----

ScreenGrab DeferredMan::s_IntensityScreenGrabFull;
ScreenGrab DeferredMan::s_DepthScreenGrabFull;
ScreenGrab DeferredMan::s_ColorScreenGrabRestoreHalf;
ScreenGrab DeferredMan::s_ColorScreenGrabHalf;
ScreenGrab DeferredMan::s_ColorScreenGrabQuarter;
ScreenGrab DeferredMan::s_ColorScreenGrabThumbnail;
ScreenGrab DeferredMan::s_ShadowMap;
ScreenGrab DeferredMan::s_SpecMap;
ScreenGrab DeferredMan::s_SphereMap;

void DeferredMan::InitScreenGrabs() {
    AllocateToMemContainer();
    if (sGrabCallbacksRegistered) return;
    sGrabCallbacksRegistered = dizov::XAllocator::Instance()->RegisterContainerCategorySwapCallbacks(
        dizov::kMemCategory_Mem1Container_PostFX, AllocateToMemContainer, ReleaseFromMemContainer);
}

void DeferredMan::UnInitScreenGrabs() { ReleaseFromMemContainer(); }

void DeferredMan::AllocateToMemContainer() {
    using namespace renderengine;
    s_IntensityScreenGrabFull.Init(kGrabWidth, kGrabHeight, PIXELFORMAT_I8, nullptr, true);
    s_DepthScreenGrabFull.Init(kGrabWidth, kGrabHeight, PIXELFORMAT_Z16, nullptr, true);
    s_ColorScreenGrabRestoreHalf.Init(kGrabWidth / 2, kGrabHeight / 2, PIXELFORMAT_RGBA8, nullptr, true);
    s_ColorScreenGrabHalf.Init(kGrabWidth / 2, kGrabHeight / 2, PIXELFORMAT_RGBA8, nullptr, true);
    s_ColorScreenGrabQuarter.Init(kGrabWidth / 4, kGrabHeight / 4, PIXELFORMAT_RGBA8, nullptr, true);
    s_ColorScreenGrabThumbnail.Init(96, 72, PIXELFORMAT_RGBA8, nullptr, true);
    s_ShadowMap.Init(128, 128, PIXELFORMAT_I4, nullptr, true);
    s_SphereMap.Init(kGrabWidth / 2, kGrabHeight / 2, PIXELFORMAT_RGBA8, &s_ColorScreenGrabRestoreHalf, true);
    s_SpecMap.Init(64, 64, PIXELFORMAT_RGB565, nullptr, true);
    if (!Device::GetDefaultBackBuffer()) return;  // no frame to copy before the device runs
    // The intensity copy clears the frame buffer, so it comes last; the thumbnail is only ever
    // filled by the screenshot.
    s_DepthScreenGrabFull.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_ColorScreenGrabRestoreHalf.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_ColorScreenGrabHalf.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_ColorScreenGrabQuarter.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_ShadowMap.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_SphereMap.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_SpecMap.Update(0, 0, false, false, PIXELFORMAT_NA);
    s_IntensityScreenGrabFull.Update(0, 0, false, true, PIXELFORMAT_NA);
}

void DeferredMan::ReleaseFromMemContainer() {
    using namespace renderengine;
    if (Device::GetDefaultBackBuffer()) {
        ScreenGrab* copied[] = {&s_IntensityScreenGrabFull, &s_DepthScreenGrabFull, &s_ColorScreenGrabRestoreHalf,
                                &s_ColorScreenGrabHalf,     &s_ColorScreenGrabQuarter, &s_ShadowMap,
                                &s_SphereMap,               &s_SpecMap};
        for (ScreenGrab* grab : copied) grab->Update(0, 0, false, false, PIXELFORMAT_NA);
        // The copies (and any draw still reading a grab) finish before their memory goes.
        GXDrawDone();
    }
    // The sphere map first: it shares the restore grab's block. The thumbnail goes too, so the
    // whole container is free for the movie; its picture is lost.
    ScreenGrab* released[] = {&s_SphereMap,           &s_IntensityScreenGrabFull, &s_DepthScreenGrabFull,
                              &s_ColorScreenGrabRestoreHalf, &s_ColorScreenGrabHalf, &s_ColorScreenGrabQuarter,
                              &s_ColorScreenGrabThumbnail,   &s_ShadowMap,          &s_SpecMap};
    for (ScreenGrab* grab : released) grab->Release();
}

// ---- Life cycle ----

DeferredMan::~DeferredMan() {
    if (m_pInstance == this) UnInit();
}

void DeferredMan::Init() {
    m_pInstance = this;
    m_bEnableScissorOffset = false;
    m_fOffsetX = m_fOffsetY = 0.0f;
    InitSpecTexture();
    InitMapSphereTexture();
    m_SkaterShadowLayer.Init(&s_ShadowMap);
    m_SkaterLayer.Init();
    m_WorldOpaqueLayer.Init();
    m_WorldBlendedLayer.Init();
    m_WorldAlphaTestedLayer.Init();
    m_WorldOpaqueLightMappedLayer.Init();
    m_WorldBlendedLightMappedLayer.Init();
    m_WorldAlphaTestedLightMappedLayer.Init();
    m_WorldOpaqueSpecularLightMappedLayer.Init(TextureOf(s_SpecMap));
    m_WorldBlendedSpecularLightMappedLayer.Init(TextureOf(s_SpecMap));
    m_WorldAlphaTestedSpecularLightMappedLayer.Init(TextureOf(s_SpecMap));
    m_WorldOpaqueReflectionLightMappedLayer.Init();
    m_WorldBlendedReflectionLightMappedLayer.Init();
    m_WorldOpaqueDetailSpecularLightMappedLayer.Init(TextureOf(s_SpecMap));
    m_PostFXLayer.Init({&s_ColorScreenGrabRestoreHalf, &s_ColorScreenGrabHalf, &s_ColorScreenGrabQuarter,
                        &s_IntensityScreenGrabFull, &s_DepthScreenGrabFull});
    m_SkyLayer.Init();
    m_SkyBlendedLayer.Init();
    m_DMOLayer.Init();
    m_DMORegionLayer.Init();
    m_VILayer.Init();
    m_Hud3DLayer.Init();
    m_WaterLayer.Init();
    m_WaterLightMappedLayer.Init();
    if (!m_pLightMapColorRamp &&
        !RenderUtil::CreateTexture(&m_pLightMapColorRamp, &m_pLightMapColorRampResource, kRampWidth, kRampHeight,
                                   renderengine::PIXELFORMAT_RGBA8, false)) {
        OSReport("DeferredMan: no memory for the light-map colour ramp\n");
        m_pLightMapColorRamp = nullptr;
    }
    m_vPrevLightMapDarkColor = m_vPrevLightMapMidLeftColor = {0.0f, 0.0f, 0.0f, 255.0f};
    m_vPrevLightMapMidRightColor = m_vPrevLightMapLightColor = {0.0f, 0.0f, 0.0f, 255.0f};
    m_fPrevLightMapMidDelta = 0.33f;
    // The ramp matches the inputs stored as last used (black), so a first frame with those inputs
    // does not light-map through the new texture's checkerboard.
    UpdateLightMapColorRamp(m_vPrevLightMapDarkColor, m_vPrevLightMapMidLeftColor, m_vPrevLightMapMidRightColor,
                            m_fPrevLightMapMidDelta, m_vPrevLightMapLightColor);
}

void DeferredMan::UnInit() {
    UninitSpecTexture();
    UninitMapSphereTexture();
    m_SkaterShadowLayer.UnInit();
    m_SkaterLayer.UnInit();
    m_WorldOpaqueLayer.UnInit();
    m_WorldBlendedLayer.UnInit();
    m_WorldAlphaTestedLayer.UnInit();
    m_WorldOpaqueLightMappedLayer.UnInit();
    m_WorldBlendedLightMappedLayer.UnInit();
    m_WorldAlphaTestedLightMappedLayer.UnInit();
    m_WorldOpaqueSpecularLightMappedLayer.UnInit();
    m_WorldBlendedSpecularLightMappedLayer.UnInit();
    m_WorldAlphaTestedSpecularLightMappedLayer.UnInit();
    m_WorldOpaqueReflectionLightMappedLayer.UnInit();
    m_WorldBlendedReflectionLightMappedLayer.UnInit();
    m_WorldOpaqueDetailSpecularLightMappedLayer.UnInit();
    m_PostFXLayer.UnInit();
    m_SkyLayer.UnInit();
    m_SkyBlendedLayer.UnInit();
    m_DMOLayer.UnInit();
    m_DMORegionLayer.UnInit();
    m_VILayer.UnInit();
    m_Hud3DLayer.UnInit();
    m_WaterLayer.UnInit();
    m_WaterLightMappedLayer.UnInit();
    ShadowLayerComponent::ReleaseAttributes();
    LightMapLayerComponent::ReleaseAttributes();
    if (LightMapLayerComponent::s_pGlobalColorRamp == m_pLightMapColorRamp)
        LightMapLayerComponent::s_pGlobalColorRamp = nullptr;
    if (m_pLightMapColorRamp) {
        m_pLightMapColorRamp->Release();
        renderengine::FreeRenderResource(m_pLightMapColorRampResource);
    }
    m_pLightMapColorRamp = nullptr;
    m_pLightMapColorRampResource = zt::Resource();
    if (m_pInstance == this) m_pInstance = nullptr;
}

// ---- Per frame ----

void DeferredMan::PurgePackets() {
    m_WorldOpaqueLayer.Empty();
    m_WorldBlendedLayer.Empty();
    m_WorldAlphaTestedLayer.Empty();
    m_WorldOpaqueLightMappedLayer.Empty();
    m_WorldBlendedLightMappedLayer.Empty();
    m_WorldAlphaTestedLightMappedLayer.Empty();
    m_WorldOpaqueSpecularLightMappedLayer.Empty();
    m_WorldBlendedSpecularLightMappedLayer.Empty();
    m_WorldAlphaTestedSpecularLightMappedLayer.Empty();
    m_WorldOpaqueReflectionLightMappedLayer.Empty();
    m_WorldBlendedReflectionLightMappedLayer.Empty();
    m_WorldOpaqueDetailSpecularLightMappedLayer.Empty();
    m_SkaterShadowLayer.Empty();
    m_SkaterLayer.Empty();
    m_PostFXLayer.Empty();
    m_SkyLayer.Empty();
    m_SkyBlendedLayer.Empty();
    m_DMOLayer.Empty();
    m_DMORegionLayer.Empty();
    m_VILayer.Empty();
    m_Hud3DLayer.Empty();
    m_TransitionLayer.Empty();
    m_TheaterScreenLayer.Empty();
    m_WaterLayer.Empty();
    m_WaterLightMappedLayer.Empty();
}

void DeferredMan::Sort() {
    m_WorldBlendedLayer.Sort();
    m_WorldBlendedLightMappedLayer.Sort();
    m_WorldBlendedSpecularLightMappedLayer.Sort();
    m_WorldBlendedReflectionLightMappedLayer.Sort();
    m_VILayer.Sort();
    m_SkyBlendedLayer.Sort();
}

void DeferredMan::Render(bool skipSkater) {
    using zt::math::fpu::detail::TruncToInt32;
    if (m_bEnableScissorOffset) GXSetScissorBoxOffset(TruncToInt32(m_fOffsetX), TruncToInt32(m_fOffsetY));
    RenderSpecTexture();
    RenderMapSphereTexture();
    if (!skipSkater) {
        SelectCamera(CAMERAIDX_SHADOWMAP);
        m_SkaterShadowLayer.Render();
    }
    SelectCamera(CAMERAIDX_GAMEVIEWPORT1);
    m_WorldOpaqueLayer.Render();
    m_WorldOpaqueLightMappedLayer.Render();
    m_WorldOpaqueSpecularLightMappedLayer.Render();
    m_WorldOpaqueReflectionLightMappedLayer.Render();
    m_WorldOpaqueDetailSpecularLightMappedLayer.Render();
    m_DMOLayer.Render();
    m_DMORegionLayer.Render();
    m_SkyLayer.Render();
    m_SkyBlendedLayer.Render();
    m_WaterLayer.Render();
    m_WaterLightMappedLayer.Render();
    // Depth after texturing, so alpha-tested texels are discarded before they write depth.
    GXSetZCompLoc(GX_FALSE);
    m_WorldAlphaTestedLayer.Render();
    m_WorldAlphaTestedLightMappedLayer.Render();
    m_WorldAlphaTestedSpecularLightMappedLayer.Render();
    if (SpritesRenderCallback) SpritesRenderCallback();
    GXSetZCompLoc(GX_TRUE);
    m_WorldBlendedLayer.Render();
    m_WorldBlendedLightMappedLayer.Render();
    m_WorldBlendedSpecularLightMappedLayer.Render();
    m_WorldBlendedReflectionLightMappedLayer.Render();
    m_VILayer.Render();
    if (!skipSkater) {
        m_SkaterLayer.Render();
        if (SkaterRenderingDoneCallback) SkaterRenderingDoneCallback();
    }
    if (ParticleRenderCallback) ParticleRenderCallback();
    if (m_bEnableScissorOffset) GXSetScissorBoxOffset(0, 0);
    m_PostFXLayer.Render();
    m_TheaterScreenLayer.Render();
    m_Hud3DLayer.Render();
    m_TransitionLayer.Render();
}

// ---- World packets ----

template <class L>
void DeferredMan::HandOut(L& layer, CommonPacketComponent*& common, DiffusePacketComponent*& diffuse,
                          LightMapPacketComponent*& lightMap, SpecularPacketComponent*& specular,
                          SortingPacketComponent*& sorting, ReflectionPacketComponent*& reflection,
                          DetailPacketComponent*& detail, ShadowPacketComponent*& shadow) {
    using P = typename L::PacketType;
    P* p = layer.GetNewPacket();
    common = ComponentOf<CommonPacketComponent>(p);
    diffuse = ComponentOf<DiffusePacketComponent>(p);
    lightMap = ComponentOf<LightMapPacketComponent>(p);
    specular = ComponentOf<SpecularPacketComponent>(p);
    sorting = ComponentOf<SortingPacketComponent>(p);
    reflection = ComponentOf<ReflectionPacketComponent>(p);
    detail = ComponentOf<DetailPacketComponent>(p);
    shadow = ComponentOf<ShadowPacketComponent>(p);
}

void DeferredMan::NewWorldOpaquePacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldOpaqueLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldBlendedPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldBlendedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldOpaqueLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldOpaqueLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldBlendedLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldBlendedLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldOpaqueSPCLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldOpaqueSpecularLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldBlendedSPCLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldBlendedSpecularLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewSkyPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_SkyLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewSkyBlendedPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_SkyBlendedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldAlphaTestedPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldAlphaTestedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldAlphaTestedLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldAlphaTestedLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldAlphaTestedSPCLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldAlphaTestedSpecularLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldOpaqueEnvLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldOpaqueReflectionLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldBlendedEnvLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldBlendedReflectionLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWorldOpaqueDTLSPCLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WorldOpaqueDetailSpecularLightMappedLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewDMORegionPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_DMORegionLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWaterPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WaterLayer, c, d, l, s, k, e, t, h);
}

void DeferredMan::NewWaterLMPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    r->HandOut(r->m_WaterLightMappedLayer, c, d, l, s, k, e, t, h);
}

// An opaque world packet under another name: CreatePacketComponents gives it the frame's half-size
// copy as its default texture.
void DeferredMan::NewJumboTronPacket(DeferredMan* r, CommonPacketComponent*& c, DiffusePacketComponent*& d,
    LightMapPacketComponent*& l, SpecularPacketComponent*& s, SortingPacketComponent*& k,
    ReflectionPacketComponent*& e, DetailPacketComponent*& t, ShadowPacketComponent*& h) {
    NewWorldOpaquePacket(r, c, d, l, s, k, e, t, h);
}

const PacketDispatchHashRegistry DeferredMan::packetDispatchHashRegistry[kRegistryEntries] = {
    {FourCC("inva"), NewWorldOpaquePacket},           {FourCC("dbld"), NewWorldBlendedPacket},
    {FourCC("dslb"), NewWorldBlendedSPCLMPacket},     {FourCC("dilm"), NewWorldOpaqueLMPacket},
    {FourCC("dslm"), NewWorldOpaqueSPCLMPacket},      {FourCC("diff"), NewWorldOpaquePacket},
    {FourCC("dlbl"), NewWorldBlendedLMPacket},        {FourCC("ddsl"), NewWorldOpaqueDTLSPCLMPacket},
    {FourCC("sbox"), NewSkyPacket},                   {FourCC("sbbl"), NewSkyBlendedPacket},
    {FourCC("diat"), NewWorldAlphaTestedPacket},      {FourCC("dalm"), NewWorldAlphaTestedLMPacket},
    {FourCC("dasl"), NewWorldAlphaTestedSPCLMPacket}, {FourCC("delm"), NewWorldOpaqueEnvLMPacket},
    {FourCC("delb"), NewWorldBlendedEnvLMPacket},     {FourCC("dmor"), NewDMORegionPacket},
    {FourCC("jumb"), NewJumboTronPacket},             {FourCC("wafx"), NewWaterPacket},
    {FourCC("wflm"), NewWaterLMPacket},
};

void DeferredMan::CreatePacketComponents(const char* name, CommonPacketComponent*& common,
                                         DiffusePacketComponent*& diffuse, LightMapPacketComponent*& lightMap,
                                         SpecularPacketComponent*& specular, SortingPacketComponent*& sorting,
                                         ReflectionPacketComponent*& reflection, DetailPacketComponent*& detail,
                                         ShadowPacketComponent*& shadow) {
    PacketDispatchFunc factory = NewWorldOpaquePacket;
    // The name is read only up to its terminator: a shorter one (or none) matches nothing.
    if (name && name[0] && name[1] && name[2] && name[3]) {
        const int32_t code = Code(name);
        for (const PacketDispatchHashRegistry& entry : packetDispatchHashRegistry) {
            if (entry.fourcc == code) {
                factory = entry.pDispatchFunc;
                break;
            }
        }
    }
    factory(this, common, diffuse, lightMap, specular, sorting, reflection, detail, shadow);
    if (!common) return;  // the buffer is exhausted: every output is null
    renderengine::Texture* const fallback = RenderUtil::s_pTexture;
    if (diffuse)
        diffuse->m_pDiffuseTexture = factory == NewJumboTronPacket ? TextureOf(s_ColorScreenGrabHalf) : fallback;
    if (lightMap) lightMap->m_pLightMapTexture = fallback;
    if (specular) specular->m_pLightTexture = fallback;
    if (detail) detail->m_pDetailTexture = fallback;
    if (reflection) reflection->m_pReflectionTexture = reflection->m_pReflectionMaskTexture = fallback;
    if (shadow) shadow->m_bIsShadowReceiver = true;
}

// ---- Attributes ----

void DeferredMan::UpdateAttributes(
    const Vector4& lightMapDarkColor, const Vector4& lightMapMidLeftColor, const Vector4& lightMapMidRightColor,
    float lightMapMidDelta, const Vector4& lightMapLightColor, const Vector4& dmoRegionLightDirection,
    const Vector4& sunPosition, bool useSingleSpecPower, float singleSpecPower, const Vector4& specPower,
    const tFloat2& specOffset, bool useDetailTiling, float detailTiling, const tFloat2& reflectionNormalOffset,
    bool dmoRegionVisible, const tDMOParams& dmoParams, uint8_t viAlphaAnimation, renderengine::Texture* viAlphaTexture,
    const tWaterParams& waterParams, renderengine::Texture** cubeTextures,
    renderengine::Texture* specNormalOffsetTexture, const RenderUtil::Plane& shadowPlane,
    const float shadowProjection[3][4], const Vector4& shadowColor, renderengine::Texture* dmoRegionShadowTexture,
    const tFloat2& dmoRegionMin, const tFloat2& dmoRegionMax, float dmoRegionHeight) {
    LightMapLayerComponent::UpdateAttributes(m_pLightMapColorRamp ? m_pLightMapColorRamp : RenderUtil::s_pTexture);
    SpecularLayerComponent::s_SunPosition = sunPosition;
    SpecularLayerComponent::s_SpecPower = specPower;
    SpecularLayerComponent::s_SpecOffset = specOffset;
    SpecularLayerComponent::s_pSpecNormalOffsetTexture = specNormalOffsetTexture;
    DetailLayerComponent::s_UseDetailTiling = useDetailTiling;
    DetailLayerComponent::s_DetailTiling = detailTiling;
    ReflectionLayerComponent::s_vNormalOffset = reflectionNormalOffset;
    ReflectionLayerComponent::s_pReflectionTexture = TextureOf(s_SphereMap);
    VILayer::s_AlphaAnimation = viAlphaAnimation;
    VILayer::s_pAlphaTexture = viAlphaTexture;
    WaterLayerComponent::s_tWaterParams = waterParams;
    DMORegionLayer::UpdateAttributes(dmoRegionVisible, dmoRegionShadowTexture, dmoRegionLightDirection, dmoRegionMin,
                                     dmoRegionMax, dmoRegionHeight);
    DMOLayer::UpdateAttributes(dmoParams);
    ShadowLayerComponent::UpdateAttributes(shadowPlane, shadowProjection, TextureOf(s_ShadowMap), m_pShadowMask,
                                           shadowColor);
    m_SpecSunPosition = sunPosition;
    m_SpecPower = useSingleSpecPower ? Vector4{singleSpecPower, singleSpecPower, singleSpecPower, singleSpecPower}
                                     : specPower;
    m_pCubeTextures = cubeTextures;
    if (Differs(lightMapDarkColor, m_vPrevLightMapDarkColor) ||
        Differs(lightMapMidLeftColor, m_vPrevLightMapMidLeftColor) ||
        Differs(lightMapMidRightColor, m_vPrevLightMapMidRightColor) ||
        Differs(lightMapLightColor, m_vPrevLightMapLightColor) || lightMapMidDelta != m_fPrevLightMapMidDelta) {
        UpdateLightMapColorRamp(lightMapDarkColor, lightMapMidLeftColor, lightMapMidRightColor, lightMapMidDelta,
                                lightMapLightColor);
        m_vPrevLightMapDarkColor = lightMapDarkColor;
        m_vPrevLightMapMidLeftColor = lightMapMidLeftColor;
        m_vPrevLightMapMidRightColor = lightMapMidRightColor;
        m_vPrevLightMapLightColor = lightMapLightColor;
        m_fPrevLightMapMidDelta = lightMapMidDelta;
    }
}

// The generated lighting textures are in LightingTextures.cpp.

}  // namespace Vyk::Render::Deferred
