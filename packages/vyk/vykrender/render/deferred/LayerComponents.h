#pragma once
// The layer components the concrete layers derive from: each owns one aspect of drawing a packet
// (the vertex program and draw call, one kind of texture and its sampler, or the texture
// matrices, indirect stages, swap tables and constant colours of one shading term). Slots,
// stages and registers are GX numbers; −1 marks an unused slot where stated. Samplers are
// re-initialised in their own blocks per packet, so drawing allocates nothing.
//
// The statics are the per-frame state the layered renderer's attribute update writes before
// drawing. A static texture still null (no attribute update yet) binds the default texture.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "vykrender/Plane.h"
#include "vykrender/ViewMan.h"
#include "vykrender/render/deferred/Packets.h"
#include "ztcore/Resource.h"

namespace Vyk::Render::Deferred {

// Sampler settings the layers name.
inline constexpr uint32_t kLinear = renderengine::FILTERMODE_LINEAR;
inline constexpr uint32_t kWrap = renderengine::ADDRESSINGMODE_WRAP;
inline constexpr uint32_t kClamp = renderengine::ADDRESSINGMODE_CLAMP;

void SelectCamera(eCAMERAIDX index);  // the render manager's current camera; nothing without one
const ViewCamera* GameCamera();       // the first game viewport's camera; null without a render manager
void BlendOn();                       // source alpha over the frame
void BlendOff();                      // no blending (the factors stay those of BlendOn)

// A sampler state and the block it lives in; re-initialising writes into the same block.
struct SamplerPair {
    renderengine::SamplerState* state = nullptr;
    zt::Resource resource;

    // {mip, min, mag filter; U, V addressing; minMipLevel, maxMipLevel; anisotropy}, bias 0,
    // bias clamp and edge LOD on. The block is taken the first time and reused after.
    bool Set(uint32_t mip, uint32_t min, uint32_t mag, uint32_t u, uint32_t v, float minMip, float maxMip,
             uint32_t anisotropy);
    void Free();
};

// Every level of a texture's chain: minMipLevel = levels − 1, maxMipLevel = 0.
float FullChain(const renderengine::Texture* texture);
// The texture, or the default texture for a static not yet set.
renderengine::Texture* OrDefault(renderengine::Texture* texture);

class CommonLayerComponent {
public:
    void Init();
    void UnInit();
    void SetVertexShader(const renderengine::ProgramBuffer* program, const CommonPacketComponent* packet);
    void RenderPacket(const CommonPacketComponent* packet) const;

    renderengine::VertexProgramState* m_pVPS = nullptr;
    renderengine::VertexProgramState::Parameters m_VPSParams;
    zt::Resource m_VPSResource;
};

class DiffuseLayerComponent {
public:
    void Init(int32_t texId);
    void UnInit();
    // The packet's texture with a sampler fitted to it: wrap on a power-of-two side, else clamp;
    // the full chain when both sides are powers of two, else the base level; anisotropy 2.
    void SetDiffuseTexture(const DiffusePacketComponent* packet);
    void ResetDiffuseTexture(const DiffusePacketComponent* packet);

    int32_t m_iTexID = 0;
    SamplerPair m_DiffuseSampler;
};

class DetailLayerComponent {
public:
    void Init(int32_t texId);
    void UnInit();
    // Binds the detail texture (full chain) and scales the mesh's coordinates by the tiling into
    // texture matrix 2.
    void SetDetailTexture(const DetailPacketComponent* packet);
    void ResetDetailTexture(const DetailPacketComponent* packet);

    int32_t m_iTexID = 0;
    SamplerPair m_DetailSampler;

    static inline bool s_UseDetailTiling = false;
    static inline float s_DetailTiling = 0.0f;
};

class LightMapLayerComponent {
public:
    void Init(int32_t texId, int32_t tevStage, int32_t indTexStage, int32_t rampTexId);
    void UnInit();
    void UpdateStageIDs(int32_t texId, int32_t tevStage, int32_t indTexStage, int32_t rampTexId);
    // The light map's intensity, read by the indirect stage, becomes the ramp coordinate of the
    // TEV stage (its own coordinates wrap to 0).
    void SetLightMapStates() const;
    void SetLightMapTexture(const LightMapPacketComponent* packet);
    void ResetLightMapTexture(const LightMapPacketComponent* packet);
    void ResetLightMapStates() const;

    // The ramp all light-mapped layers colour their light maps through; the shared sampler is
    // made the first time (again after ReleaseAttributes).
    static void UpdateAttributes(renderengine::Texture* colorRamp);
    static void ReleaseAttributes();

    int32_t m_iTevStage = 0;
    int32_t m_iTexID = 0;
    int32_t m_iColorRampTexID = 0;
    int32_t m_iIndTexStage = 0;
    SamplerPair m_LightMapSampler;

    static inline renderengine::Texture* s_pGlobalColorRamp = nullptr;
    static inline renderengine::SamplerState* s_pGlobalColorRampSamplerState = nullptr;
    static inline zt::Resource s_GlobalColorRampSamplerStateResource;

private:
    const renderengine::Texture* m_pBoundLightMap = nullptr;
    const renderengine::Texture* m_pBoundRamp = nullptr;
};

class SpecularLayerComponent {
public:
    void Init(int32_t lightTexId, renderengine::Texture* lightTex, int32_t maskTexId, int32_t indTevStage,
              int32_t indTexStage, int32_t normalOffsetTexId);
    void UnInit();
    void UpdateStageIDs(int32_t lightTexId, int32_t maskTexId, int32_t indTevStage, int32_t indTexStage,
                        int32_t normalOffsetTexId);
    void SetSpecularStates();
    // The channel of the specular map whose power is nearest the packet's (the first on ties),
    // broadcast by swap table 1; then the packet's mask and the shared normal offset.
    void SetSpecularTexture(const SpecularPacketComponent* packet);
    void ResetSpecularTexture(const SpecularPacketComponent* packet);
    void ResetSpecularStates();
    static int ChooseChannel(float power);

    int32_t m_iLightTexID = 0;
    renderengine::Texture* m_pLightTex = nullptr;
    SamplerPair m_LightSampler;
    int32_t m_iMaskTexID = 0;
    SamplerPair m_MaskSampler;
    int32_t m_iSpecNormalOffsetTexID = -1;
    SamplerPair m_SpecNormalOffsetTexSampler;
    int32_t m_iIndTevStage = 0;
    int32_t m_iIndTexStage = 0;

    static inline Vector4 s_SpecPower{};
    static inline tFloat2 s_SpecOffset{};
    static inline renderengine::Texture* s_pSpecNormalOffsetTexture = nullptr;
    static inline Vector4 s_SunPosition{};

private:
    const renderengine::Texture* m_pBoundLight = nullptr;
    const renderengine::Texture* m_pBoundMask = nullptr;
    const renderengine::Texture* m_pBoundNormalOffset = nullptr;
};

class ReflectionLayerComponent {
public:
    void Init(int32_t texId, int32_t maskTexId, int32_t indTevStage, int32_t indTexStage);
    void UnInit();
    void UpdateStageIDs(int32_t texId, int32_t maskTexId, int32_t indTevStage, int32_t indTexStage);
    void SetReflectionStates() const;
    void SetReflectionTexture(const ReflectionPacketComponent* packet);
    // Unbinds what SetReflectionTexture bound (the shared sphere map and the packet's mask), so no
    // slot keeps a grab that a movie's container swap releases.
    void ResetReflectionTexture(const ReflectionPacketComponent* packet);
    void ResetReflectionStates() const;

    int32_t m_iTexID = 0;
    SamplerPair m_ReflectionSampler;
    int32_t m_iMaskTexID = 0;
    SamplerPair m_ReflectionMaskSampler;
    int32_t m_iIndTevStage = 0;
    int32_t m_iIndTexStage = 0;

    static inline renderengine::Texture* s_pReflectionTexture = nullptr;
    static inline tFloat2 s_vNormalOffset{};

private:
    const renderengine::Texture* m_pBoundReflection = nullptr;
    const renderengine::Texture* m_pBoundMask = nullptr;
};

class ShadowLayerComponent {
public:
    void Init(int32_t shadowMapTexId, int32_t maskTexId, int32_t maskBiasKonst, int32_t projectionMatrixSlot,
              int32_t planeMatrixSlot);
    // World geometry: the projection into texture matrix 9, the plane distance into matrix 8,
    // mask bias 0x11 and the shadow colour in constant colour 3.
    void SetShadowMapStates() const;
    // A dynamic object: both matrices composed with its object-to-world matrix, mask bias 0x0F.
    void SetShadowMapStates(const float objectToWorld[4][4]) const;
    void SetShadowMapTextures();
    void ResetShadowMapTextures();

    // Stores the frame's shadow set-up; each shared sampler is made the first time.
    static void UpdateAttributes(const RenderUtil::Plane& plane, const float projection[3][4],
                                 renderengine::Texture* shadowMap, renderengine::Texture* shadowMask,
                                 const Vector4& shadowColor);
    static void ReleaseAttributes();

    int32_t m_iShadowMapTexID = 0;
    int32_t m_iShadowProjectionMatrixSlotID = 9;
    int32_t m_iShadowHipsMatrixSlotID = 8;
    int32_t m_iShadowMaskTexID = 0;
    int32_t m_iShadowMaskBiasKonstID = 0;

    static inline renderengine::Texture* s_pShadowMap = nullptr;
    static inline renderengine::Texture* s_pShadowMask = nullptr;
    static inline renderengine::SamplerState* s_pShadowMapSamplerState = nullptr;
    static inline zt::Resource s_ShadowMapSamplerStateResource;
    static inline renderengine::SamplerState* s_pShadowMaskSamplerState = nullptr;
    static inline zt::Resource s_ShadowMaskSamplerStateResource;
    static inline RenderUtil::Plane s_ShadowPlane{};
    static inline float s_mtxShadowProjection[3][4] = {};
    static inline Vector4 s_vShadowColor{};

private:
    void SetConstants(uint8_t bias) const;
    const renderengine::Texture* m_pBoundMap = nullptr;
    const renderengine::Texture* m_pBoundMask = nullptr;
};

class TransformLayerComponent {
public:
    // The current camera's view becomes the packet's transform times it (object to world to
    // view); ResetTransform puts the exact matrix back.
    void SetTransform(const TransformPacketComponent* packet);
    void ResetTransform(const TransformPacketComponent* packet);

    ViewCamera* m_ViewCam = nullptr;
    Matrix44 m_ViewRestore = {};
};

class SimpleColorLayerComponent {};

// The water of a frame: two textures (slots 0 and 1), three colours, lookup scales and the two
// layers' scroll steps. Deliberately no initialisers: the attribute update sets it every frame.
struct tWaterParams {
    renderengine::Texture* texture[2];
    Vector4 color[3];
    float scale[3];
    tFloat2 translate[2];
};

class WaterLayerComponent {
public:
    void Init(int32_t lightTexId, int32_t diffuseTexId);
    void UnInit();
    // The two textures of the frame's water in the fixed slots 0 and 1; the stored slots select
    // only the samplers (clamp, anisotropy 1; wrap, anisotropy 2).
    void SetWaterTextures();
    void ResetWaterTextures();

    int32_t m_iLightTexID = 0;
    int32_t m_iDiffuseTexID = 1;
    SamplerPair m_LightSampler;
    SamplerPair m_DiffuseSampler;

    static inline tWaterParams s_tWaterParams{};
};

// The dynamic objects' tints of a frame and the ramp their shading is looked up in.
struct tDMOParams {
    Vector4 idleDMOColor;
    Vector4 selectedDMOColor;
    Vector4 rollOverDMOColor;
    Vector4 invalidDMOPositionColor;
    Vector4 validDMOPositionColor;
    renderengine::Texture* pColorRamp;
};

}  // namespace Vyk::Render::Deferred
