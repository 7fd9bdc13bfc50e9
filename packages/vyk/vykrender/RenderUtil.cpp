#include "vykrender/RenderUtil.h"

#include <cstring>

#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"

namespace Vyk::RenderUtil {

namespace {
bool sInitialised = false;
bool sProgramsBuilt = false;
constexpr uint32_t kCheckerSize = 64;

// A shared vertex-program state: its descriptor, program buffer and state blocks, and whether it
// has been built.
struct SharedState {
    renderengine::VertexDescriptor* descriptor = nullptr;
    renderengine::VertexProgramState* state = nullptr;
    zt::Resource descriptorBlock, stateBlock;
    bool built = false;
};
SharedState sFont, sFE, sSkin, sParticle;

void FreeBlock(zt::Resource& r) {
    renderengine::FreeRenderResource(r);
    r = zt::Resource();
}

bool CreateProgram(renderengine::ProgramFunction fn, uint32_t slot, renderengine::ProgramBuffer::Type type,
                   renderengine::ProgramBuffer** slots, zt::Resource* blocks) {
    using renderengine::ProgramBuffer;
    if (slot >= kNumProgramSlots) return false;
    ProgramBuffer::Parameters p;
    p.m_type = uint32_t(type);
    p.m_buffer = fn;
    zt::Resource block = renderengine::AllocateRenderResource(ProgramBuffer::GetResourceDescriptor(p));
    ProgramBuffer* pb = ProgramBuffer::Initialize(block, p);
    if (!pb) {
        FreeBlock(block);
        return false;
    }
    // A replaced buffer keeps its block: a state built earlier from the slot may still name it.
    slots[slot] = pb;
    blocks[slot] = block;
    return true;
}

// Builds the state on its first request: a descriptor of `elements`, a new buffer of the vertex
// function of material `program` in `slot`, and the state over both.
const renderengine::VertexProgramState* GetShared(SharedState& s, const renderengine::VertexDescriptor::ParameterElement* elements,
                                                  uint32_t count, uint32_t program, uint32_t slot) {
    using namespace renderengine;
    if (s.built) return s.state;
    const MaterialProgramPair* pair = FindMaterialProgram(program);
    if (!pair) return nullptr;
    VertexDescriptor::Parameters dp;
    for (uint32_t i = 0; i < count; ++i) dp.elements[i] = elements[i];
    s.descriptorBlock = AllocateRenderResource(VertexDescriptor::GetResourceDescriptor(dp));
    s.descriptor = VertexDescriptor::Initialize(s.descriptorBlock, dp);
    ProgramBuffer::RegisterProgram(pair->vertexName, pair->vertex);
    if (!s.descriptor || !CreateVertexProgram(pair->vertex, slot)) {
        OSReport("RenderUtil: no memory for the shared vertex-program state of slot %u\n", slot);
        FreeBlock(s.descriptorBlock);
        s.descriptor = nullptr;
        return nullptr;
    }
    VertexProgramState::Parameters sp;
    sp.m_vertexProgram = s_VertexProgram[slot];
    sp.m_vertexDescriptor = s.descriptor;
    s.stateBlock = AllocateRenderResource(VertexProgramState::GetResourceDescriptor(sp));
    s.state = VertexProgramState::Initialize(s.stateBlock, sp);
    if (!s.state) {
        OSReport("RenderUtil: no memory for the shared vertex-program state of slot %u\n", slot);
        FreeBlock(s.stateBlock);
        FreeBlock(s.descriptorBlock);
        s.descriptor = nullptr;
        return nullptr;
    }
    s.built = true;
    return s.state;
}

renderengine::VertexDescriptor::ParameterElement Element(uint32_t type, uint32_t format, uint32_t offset,
                                                         uint8_t attributeType = renderengine::ATTRIBUTETYPE_DIRECT,
                                                         uint8_t stream = 0, uint8_t frac = 0) {
    renderengine::VertexDescriptor::ParameterElement e;
    e.attributeType = attributeType;
    e.type = type;
    e.format = format;
    e.offset = offset;
    e.stream = stream;
    e.frac = frac;
    return e;
}

const renderengine::VertexDescriptor::ParameterElement kPositionAndUv[2] = {
    Element(renderengine::ELEMENTTYPE_POS, renderengine::VERTEXFORMAT_FLOAT3, 0),
    Element(renderengine::ELEMENTTYPE_TEX0, renderengine::VERTEXFORMAT_FLOAT2, 12)};

}  // namespace

renderengine::Texture* s_pTexture = nullptr;
zt::Resource s_texResource;
renderengine::SamplerState* s_pSamplerState = nullptr;
zt::Resource s_samplerResource;
renderengine::SamplerState* s_pClampSamplerState = nullptr;
zt::Resource s_clampSamplerResource;
renderengine::ProgramBuffer* s_VertexProgram[kNumProgramSlots] = {};
renderengine::ProgramBuffer* s_PixelProgram[kNumProgramSlots] = {};
zt::Resource s_VertexProgramResource[kNumProgramSlots];
zt::Resource s_PixelProgramResource[kNumProgramSlots];
renderengine::VertexDescriptor* s_SkinVertexDescriptor = nullptr;

bool CreateTexture(renderengine::Texture** out, zt::Resource* resource, uint32_t width, uint32_t height,
                   uint32_t format, bool renderTarget) {
    using renderengine::Texture;
    Texture::Parameters p;
    p.type = Texture::TYPE_2D;
    p.format = format;
    p.flags = renderTarget ? Texture::FLAG_INVALIDATE : 0;
    p.width = width;
    p.height = height;
    p.mipLevels = 1;
    *resource = renderengine::AllocateRenderResource(Texture::GetResourceDescriptor(p));
    *out = Texture::Initialize(*resource, p);
    if (!*out) {
        renderengine::FreeRenderResource(*resource);
        *resource = zt::Resource();
        return false;
    }
    if (format == renderengine::PIXELFORMAT_I8 || format == renderengine::PIXELFORMAT_Z8) return true;
    // Checkerboard of whole 32-byte tiles: set where tile column + tile row is odd.
    const uint32_t bpp = renderengine::BitsPerPixel(format);
    const uint32_t tileW = bpp == 4 ? 8 : bpp == 8 ? 8 : 4, tileH = bpp == 4 ? 8 : 4;
    const uint32_t cols = (width + tileW - 1) / tileW, rows = (height + tileH - 1) / tileH;
    const uint32_t tileBytes = bpp == 32 ? 64 : 32;  // RGBA8 tiles are two 32-byte halves
    uint8_t* px = (*out)->GetPixelData();
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < cols; ++c)
            std::memset(px + (size_t(r) * cols + c) * tileBytes, ((r + c) & 1) ? 0xFF : 0x00, tileBytes);
    DCFlushRange(px, rows * cols * tileBytes);
    return true;
}

bool CreateSampler(renderengine::SamplerState** out, zt::Resource* resource, uint32_t mipFilter, uint32_t minFilter,
                   uint32_t magFilter, uint32_t addressU, uint32_t addressV, int32_t minMip, int32_t maxMip) {
    using renderengine::SamplerState;
    SamplerState::Parameters p{};
    p.addressU = addressU, p.addressV = addressV;
    p.minFilter = minFilter, p.magFilter = magFilter, p.mipFilter = mipFilter;
    p.minMipLevel = float(minMip), p.maxMipLevel = float(maxMip), p.mipMapLodBias = 0.0f;
    p.biasClamp = 0, p.doEdgeLod = 0, p.maxAnisotropy = 0;
    *resource = renderengine::AllocateRenderResource(SamplerState::GetResourceDescriptor(p));
    *out = SamplerState::Initialize(*resource, p);
    if (!*out) {
        renderengine::FreeRenderResource(*resource);
        *resource = zt::Resource();
        return false;
    }
    return true;
}

bool CreateVertexProgram(renderengine::ProgramFunction fn, uint32_t slot) {
    return CreateProgram(fn, slot, renderengine::ProgramBuffer::TYPE_VERTEX, s_VertexProgram, s_VertexProgramResource);
}

bool CreatePixelProgram(renderengine::ProgramFunction fn, uint32_t slot) {
    return CreateProgram(fn, slot, renderengine::ProgramBuffer::TYPE_PIXEL, s_PixelProgram, s_PixelProgramResource);
}

// Shaders are fixed functions here: nothing to reload.
static void ReloadShaders() {}

void InitRenderUtil() {
    if (!s_pTexture && !CreateTexture(&s_pTexture, &s_texResource, kCheckerSize, kCheckerSize,
                                      renderengine::PIXELFORMAT_RGB565, false))
        OSReport("RenderUtil: no memory for the default texture\n");
    if (!s_pSamplerState &&
        !CreateSampler(&s_pSamplerState, &s_samplerResource, renderengine::FILTERMODE_LINEAR,
                       renderengine::FILTERMODE_LINEAR, renderengine::FILTERMODE_LINEAR, GX_REPEAT, GX_REPEAT, 0, 0))
        OSReport("RenderUtil: no memory for the default sampler\n");
    if (!s_pClampSamplerState &&
        !CreateSampler(&s_pClampSamplerState, &s_clampSamplerResource, renderengine::FILTERMODE_LINEAR,
                       renderengine::FILTERMODE_LINEAR, renderengine::FILTERMODE_LINEAR, GX_CLAMP, GX_CLAMP, 0, 0))
        OSReport("RenderUtil: no memory for the clamping sampler\n");
    ReloadShaders();
    // The slots live for the run: a later InitRenderUtil (after DeInitRenderUtil) keeps them.
    if (!sProgramsBuilt) {
        bool all = true;
        for (const MaterialProgramPair& p : kMaterialPrograms) {
            renderengine::ProgramBuffer::RegisterProgram(p.vertexName, p.vertex);
            renderengine::ProgramBuffer::RegisterProgram(p.pixelName, p.pixel);
            // A shared state requested before InitRenderUtil has already filled its slot.
            const bool vertex = s_VertexProgram[p.slot] || CreateVertexProgram(p.vertex, p.slot);
            if (!vertex || !(s_PixelProgram[p.slot] || CreatePixelProgram(p.pixel, p.slot))) {
                OSReport("RenderUtil: no program buffer for material slot %u\n", p.slot);
                all = false;
            }
        }
        sProgramsBuilt = all;
        if (const renderengine::VertexProgramState* skin = GetSkinVertexProgramState()) (void)skin->GetParameters();
    }
    sInitialised = true;
}

void DeInitRenderUtil() {
    if (s_pTexture) s_pTexture->Release();
    renderengine::FreeRenderResource(s_texResource);
    renderengine::FreeRenderResource(s_samplerResource);
    renderengine::FreeRenderResource(s_clampSamplerResource);
    s_texResource = s_samplerResource = s_clampSamplerResource = zt::Resource();
    s_pClampSamplerState = nullptr;
    s_pTexture = nullptr;
    s_pSamplerState = nullptr;
    sInitialised = false;
}

bool IsRenderUtilInitialised() { return sInitialised; }

const renderengine::VertexProgramState* GetFontVertexProgramState() { return GetShared(sFont, kPositionAndUv, 2, 0, 0); }

const renderengine::VertexProgramState* GetFEVertexProgramState() { return GetShared(sFE, kPositionAndUv, 2, 1, 1); }

const renderengine::VertexProgramState* GetSkinVertexProgramState() {
    using namespace renderengine;
    // Positions and normals share stream 0 (24 bytes a vertex); the UVs are 1.15 fixed point in
    // stream 1. All three are 16-bit indexed.
    const VertexDescriptor::ParameterElement skin[3] = {
        Element(ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0, ATTRIBUTETYPE_INDEX16, 0),
        Element(ELEMENTTYPE_NRM, VERTEXFORMAT_FLOAT3, 12, ATTRIBUTETYPE_INDEX16, 0),
        Element(ELEMENTTYPE_TEX0, VERTEXFORMAT_SHORT2, 0, ATTRIBUTETYPE_INDEX16, 1, 15)};
    const VertexProgramState* s = GetShared(sSkin, skin, 3, 2, 4);  // the lit-mesh program
    s_SkinVertexDescriptor = sSkin.descriptor;
    return s;
}

const renderengine::VertexProgramState* GetParticleVertexProgramState() {
    using namespace renderengine;
    // The particle vertex: position, RGBA4 colour, u and v as bytes (255 = 1, less one 256th).
    const VertexDescriptor::ParameterElement particle[3] = {
        Element(ELEMENTTYPE_POS, VERTEXFORMAT_FLOAT3, 0), Element(ELEMENTTYPE_CLR0, VERTEXFORMAT_COLOR_RGBA4, 12),
        Element(ELEMENTTYPE_TEX0, VERTEXFORMAT_UBYTE2, 14, ATTRIBUTETYPE_DIRECT, 0, 8)};
    return GetShared(sParticle, particle, 3, 8, 8);  // texture times vertex colour
}

namespace {
uint32_t sSafeZoneCalls = 0;
}  // namespace

void RenderSafeZone() { ++sSafeZoneCalls; }
uint32_t GetSafeZoneCalls() { return sSafeZoneCalls; }

}  // namespace Vyk::RenderUtil
