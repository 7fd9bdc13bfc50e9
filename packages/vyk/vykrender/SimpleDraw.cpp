#include "vykrender/SimpleDraw.h"

#include <cstring>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "ztmath/Scalar.h"

namespace Vyk::Render {

namespace {

using renderengine::Device;
using renderengine::ProgramBuffer;

// ---- The set-up functions ----

void OneColourChannel() {
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
}
void NoTexGen() {
    OneColourChannel();
    GXSetNumTexGens(0);
}
void OneTexGen() {
    OneColourChannel();
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}

// The eight vertex programs differ only in the attributes their descriptor carries.
void simpledraw_p_scVertexShaderProgram() { NoTexGen(); }
void simpledraw_p_sc_uvVertexShaderProgram() { OneTexGen(); }
void simpledraw_p_cVertexShaderProgram() { NoTexGen(); }
void simpledraw_p_c_uvVertexShaderProgram() { OneTexGen(); }
void simpledraw_p_n_scVertexShaderProgram() { NoTexGen(); }
void simpledraw_p_n_sc_uvVertexShaderProgram() { OneTexGen(); }
void simpledraw_p_n_cVertexShaderProgram() { NoTexGen(); }
void simpledraw_p_n_c_uvVertexShaderProgram() { OneTexGen(); }

void StageOps() {
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
}
void simpledrawPixelShaderProgram() {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    StageOps();
}
void simpledraw_tPixelShaderProgram() {
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    StageOps();
}

struct NamedProgram {
    const char* name;
    renderengine::ProgramFunction fn;
};
// [n][c][u]
const NamedProgram kVertexPrograms[2][2][2] = {
    {{{"simpledraw_p_scVertexShaderProgram", simpledraw_p_scVertexShaderProgram},
      {"simpledraw_p_sc_uvVertexShaderProgram", simpledraw_p_sc_uvVertexShaderProgram}},
     {{"simpledraw_p_cVertexShaderProgram", simpledraw_p_cVertexShaderProgram},
      {"simpledraw_p_c_uvVertexShaderProgram", simpledraw_p_c_uvVertexShaderProgram}}},
    {{{"simpledraw_p_n_scVertexShaderProgram", simpledraw_p_n_scVertexShaderProgram},
      {"simpledraw_p_n_sc_uvVertexShaderProgram", simpledraw_p_n_sc_uvVertexShaderProgram}},
     {{"simpledraw_p_n_cVertexShaderProgram", simpledraw_p_n_cVertexShaderProgram},
      {"simpledraw_p_n_c_uvVertexShaderProgram", simpledraw_p_n_c_uvVertexShaderProgram}}}};
const NamedProgram kPixelPrograms[2] = {{"simpledrawPixelShaderProgram", simpledrawPixelShaderProgram},
                                        {"simpledraw_tPixelShaderProgram", simpledraw_tPixelShaderProgram}};

void RegisterOnce(const NamedProgram& p) {
    if (!ProgramBuffer::IsRegisteredProgram(ProgramBuffer::ProgramId(p.name))) ProgramBuffer::RegisterProgram(p.name, p.fn);
}

template <class T>
T* Build(zt::Resource& r, const typename T::Parameters& p) {
    r = renderengine::AllocateRenderResource(T::GetResourceDescriptor(p));
    return T::Initialize(r, p);
}

void FreeBlock(zt::Resource& r) {
    renderengine::FreeRenderResource(r);
    r = zt::Resource();
}

uint8_t Channel(float v) { return uint8_t(zt::math::fpu::detail::TruncToInt32(v * 255.0f)); }
// Per-vertex colours as the descriptor's 8-bit element: saturated, so 1.0 stays 255.
uint8_t Saturated(float v) {
    const int32_t i = zt::math::fpu::detail::TruncToInt32(v * 255.0f);
    return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

SimpleDraw* sInstance = nullptr;
alignas(SimpleDraw) unsigned char sStorage[sizeof(SimpleDraw)];
Matrix44 sIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

}  // namespace

// ---- The drawer ----

SimpleDraw* SimpleDraw::Get() {
    if (sInstance) return sInstance;
    auto* d = new (sStorage) SimpleDraw();
    if (!d->Build()) {
        OSReport("SimpleDraw: its set-ups could not be built\n");
        d->Free();
        d->~SimpleDraw();
        return nullptr;
    }
    sInstance = d;
    return sInstance;
}

void SimpleDraw::Destroy() {
    if (!sInstance) return;
    sInstance->Free();
    sInstance->~SimpleDraw();
    sInstance = nullptr;
}

const Matrix44& SimpleDraw::Identity() { return sIdentity; }

bool SimpleDraw::Build() {
    using namespace renderengine;
    for (int n = 0; n < 2; ++n)
        for (int c = 0; c < 2; ++c)
            for (int u = 0; u < 2; ++u) {
                RegisterOnce(kVertexPrograms[n][c][u]);
                ProgramBuffer::Parameters p;
                p.m_type = ProgramBuffer::TYPE_VERTEX;
                p.m_buffer = kVertexPrograms[n][c][u].fn;
                VertexProgramStateAndDescriptor& s = m_vertexDescriptor[n][c][u];
                s.vertexProgramBuffer = ::Vyk::Render::Build<ProgramBuffer>(s.vertexProgramBufferResource, p);
                if (!s.vertexProgramBuffer) return false;
            }
    for (int t = 0; t < 2; ++t) {
        RegisterOnce(kPixelPrograms[t]);
        ProgramBuffer::Parameters p;
        p.m_type = ProgramBuffer::TYPE_PIXEL;
        p.m_buffer = kPixelPrograms[t].fn;
        m_pixelProgramBuffer[t] = ::Vyk::Render::Build<ProgramBuffer>(m_pixelProgramBufferResource[t], p);
        if (!m_pixelProgramBuffer[t]) return false;
    }
    static const int kOrder[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (const auto& o : kOrder) {
        const int n = o[0], c = o[1], u = o[2];
        VertexDescriptor::Parameters vp;
        uint32_t i = 0, offset = 0;
        vp.elements[i].type = ELEMENTTYPE_POS, vp.elements[i].format = VERTEXFORMAT_FLOAT3, vp.elements[i++].offset = 0;
        if (n) vp.elements[i].type = ELEMENTTYPE_NRM, vp.elements[i].format = VERTEXFORMAT_FLOAT3,
               vp.elements[i++].offset = offset += 16;
        if (c) vp.elements[i].type = ELEMENTTYPE_CLR0, vp.elements[i].format = VERTEXFORMAT_COLOR_RGBA8,
               vp.elements[i++].offset = offset += 16;
        if (u) vp.elements[i].type = ELEMENTTYPE_TEX0, vp.elements[i].format = VERTEXFORMAT_FLOAT2,
               vp.elements[i++].offset = offset += 16;
        VertexProgramStateAndDescriptor& s = m_vertexDescriptor[n][c][u];
        s.vdDummy.vertexDescriptorBackup = ::Vyk::Render::Build<VertexDescriptor>(s.vdDummy.vertexDescriptorResource, vp);
        if (!s.vdDummy.vertexDescriptorBackup) return false;
        VertexProgramState::Parameters sp;
        sp.m_vertexProgram = s.vertexProgramBuffer;
        sp.m_vertexDescriptor = s.vdDummy.vertexDescriptorBackup;
        s.vertexProgramState = ::Vyk::Render::Build<VertexProgramState>(s.vertexProgramStateResource, sp);
        if (!s.vertexProgramState) return false;
    }
    return true;
}

void SimpleDraw::Free() {
    for (auto& a : m_vertexDescriptor)
        for (auto& b : a)
            for (VertexProgramStateAndDescriptor& s : b) {
                FreeBlock(s.vertexProgramStateResource);
                FreeBlock(s.vdDummy.vertexDescriptorResource);
                FreeBlock(s.vertexProgramBufferResource);
                s = VertexProgramStateAndDescriptor();
            }
    for (int t = 0; t < 2; ++t) {
        FreeBlock(m_pixelProgramBufferResource[t]);
        m_pixelProgramBuffer[t] = nullptr;
    }
}

// ---- Draw records ----

SimpleDraw::DrawParameters::DrawParameters(ePrimType prim, uint32_t count, const Vector4* v, eIndexMode mode,
                                           uint32_t nIndices, const uint32_t* idx, const Vector4* nrm,
                                           const dizov::tRGBA* clr, dizov::tRGBA shared, const Matrix44 m,
                                           const float (*uv)[2], const renderengine::Texture* tex,
                                           const renderengine::Palette* pal)
    : primitiveType(prim), vertexCount(count), vertices(v), indexMode(mode), indexCount(nIndices), indices(idx),
      normals(nrm), colours(clr), sharedColour(shared), uvs(uv), texture(tex), palette(pal) {
    std::memcpy(mat, m, sizeof mat);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matTranspose[c][r] = mat[r][c];
}

void SimpleDraw::DrawParameters::SetCustomScope(const cInstanceScope* scope, bool n, bool c, bool u) {
    customScope = scope;
    init.useNormals = n, init.useColours = c, init.useUVs = u;
    init.initialized = false;
}

bool SimpleDraw::DrawParameters::Draw() {
    SimpleDraw* d = SimpleDraw::Get();
    if (!d || !GfxMan || !GfxMan->mV) return false;
    const bool indexed = indexMode != INDEXMODE_NON_INDEXED;
    const uint32_t count = indexed ? indexCount : vertexCount;
    // GXBegin's count is 16 bits: a larger draw would lose vertices or desynchronise the stream.
    if (count > kMaxVertices) {
        OSReport("SimpleDraw: a draw of %u vertices is refused (at most %u)\n", count, kMaxVertices);
        return false;
    }
    if (!vertices || (indexed && count && !indices)) {
        OSReport("SimpleDraw: a draw without its vertices or indices is refused\n");
        return false;
    }
    if (indexed)
        for (uint32_t i = 0; i < count; ++i)
            if (indices[i] >= vertexCount) {
                OSReport("SimpleDraw: index %u of %u vertices is refused\n", indices[i], vertexCount);
                return false;
            }

    // 1-2: the set-ups.
    const VertexProgramStateAndDescriptor* vs;
    if (!customScope) {
        vs = &d->m_vertexDescriptor[normals != nullptr][colours != nullptr][uvs != nullptr];
    } else {
        if (!init.initialized) {
            customDescriptor = d->m_vertexDescriptor[init.useNormals != 0][init.useColours != 0][init.useUVs != 0];
            init.initialized = true;
        }
        vs = &customDescriptor;
    }
    Device::SetState(vs->vertexProgramState);
    Device::SetResource(d->m_pixelProgramBuffer[uvs != nullptr]);

    // 3: textures.
    const renderengine::Texture* tex = texture ? texture : RenderUtil::s_pTexture;
    Device::SetResource(tex, 0);
    if (RenderUtil::s_pSamplerState) Device::SetState(RenderUtil::s_pSamplerState, 0);
    if (palette) Device::SetResource(palette, 0);

    // 4: the transform before the current camera's view, in the processor's form.
    Matrix44 mv;
    const Matrix44& view = *GfxMan->mV;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            mv[r][c] = mat[r][0] * view[0][c] + mat[r][1] * view[1][c] + mat[r][2] * view[2][c] + mat[r][3] * view[3][c];
    float m34[3][4];
    ToDeviceMatrix(mv, m34);
    GXLoadPosMtxImm(m34, GX_PNMTX0);

    // 5: the shared colour.
    if (!colours) {
        const GXColor c{Channel(sharedColour.x), Channel(sharedColour.y), Channel(sharedColour.z), Channel(sharedColour.w)};
        GXSetChanMatColor(GX_COLOR0A0, c);
        GXSetChanAmbColor(GX_COLOR0A0, c);
        GXSetChanMatColor(GX_COLOR1A1, c);
        GXSetChanAmbColor(GX_COLOR1A1, c);
        GXSetTevColor(GX_TEVREG0, c);
        GXSetTevColor(GX_TEVREG1, c);
        GXSetTevColor(GX_TEVREG2, c);
    }

    // 6-7: the vertices.
    renderengine::Device::DirectDraw::Parameters dp;
    dp.m_primType = primitiveType;
    renderengine::Device::DirectDraw::BatchIterator it;
    bool ok = Device::BeginDirectDraw(dp, &it, false);
    if (ok) {
        GXBegin(GXPrimitive(primitiveType), GX_VTXFMT0, uint16_t(count));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = indexed ? indices[i] : i;
            GXPosition3f32(vertices[v].x, vertices[v].y, vertices[v].z);
            if (normals) GXNormal3f32(normals[v].x, normals[v].y, normals[v].z);
            if (colours) GXColor4u8(Saturated(colours[v].x), Saturated(colours[v].y), Saturated(colours[v].z), Saturated(colours[v].w));
            if (uvs) GXTexCoord2f32(uvs[v][0], uvs[v][1]);
        }
        GXEnd();
    }

    // 8: unbind.
    Device::UnSetResource(tex);
    if (palette) Device::UnSetResource(palette);
    return ok;
}

namespace {
const dizov::tRGBA& Col(const dizov::tRGBA& c) { return c; }
}  // namespace

SimpleDraw::Line::Line(const Vector4& a, const Vector4& b, const dizov::tRGBA& colour, const Matrix44 m)
    : DrawParameters(PRIMTYPE_LINE_LIST, 2, nullptr, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, Col(colour), m,
                     nullptr, nullptr, nullptr),
      m_linePosList{a, b} {
    vertices = m_linePosList;  // once its two points are in place
}
SimpleDraw::LineList::LineList(uint32_t n, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 m)
    : DrawParameters(PRIMTYPE_LINE_LIST, n, v, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, colour, m, nullptr,
                     nullptr, nullptr) {}
SimpleDraw::TriList::TriList(uint32_t n, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 m)
    : DrawParameters(PRIMTYPE_TRI_LIST, n, v, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, colour, m, nullptr,
                     nullptr, nullptr) {}
SimpleDraw::QuadList::QuadList(uint32_t n, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 m)
    : DrawParameters(PRIMTYPE_QUAD_LIST, n, v, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, colour, m, nullptr,
                     nullptr, nullptr) {}
SimpleDraw::QuadListTextured::QuadListTextured(uint32_t n, const Vector4* v, const float (*uv)[2],
                                               const renderengine::Texture* t, const dizov::tRGBA& colour,
                                               const Matrix44 m)
    : DrawParameters(PRIMTYPE_QUAD_LIST, n, v, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, colour, m, uv, t,
                     nullptr) {}
SimpleDraw::QuadListTexturedPalettized::QuadListTexturedPalettized(uint32_t n, const Vector4* v, const float (*uv)[2],
                                                                   const renderengine::Texture* t,
                                                                   const renderengine::Palette* pal,
                                                                   const dizov::tRGBA& colour, const Matrix44 m)
    : DrawParameters(PRIMTYPE_QUAD_LIST, n, v, INDEXMODE_NON_INDEXED, 0, nullptr, nullptr, nullptr, colour, m, uv, t,
                     pal) {}

bool SimpleDraw::Draw_Line(const Vector4& a, const Vector4& b, const dizov::tRGBA& c, const Matrix44 m) {
    return Line(a, b, c, m).Draw();
}
bool SimpleDraw::Draw_LineList(uint32_t n, const Vector4* v, const dizov::tRGBA& c, const Matrix44 m) {
    return LineList(n, v, c, m).Draw();
}
bool SimpleDraw::Draw_TriList(uint32_t n, const Vector4* v, const dizov::tRGBA& c, const Matrix44 m) {
    return TriList(n, v, c, m).Draw();
}
bool SimpleDraw::Draw_QuadList(uint32_t n, const Vector4* v, const dizov::tRGBA& c, const Matrix44 m) {
    return QuadList(n, v, c, m).Draw();
}
bool SimpleDraw::Draw_QuadListTextured(uint32_t n, const Vector4* v, const float (*uv)[2], const renderengine::Texture* t,
                                       const dizov::tRGBA& c, const Matrix44 m, const cInstanceScope* scope, bool nrm,
                                       bool clr, bool useUVs) {
    QuadListTextured q(n, v, uv, t, c, m);
    if (scope) q.SetCustomScope(scope, nrm, clr, useUVs);
    return q.Draw();
}
bool SimpleDraw::Draw_QuadListTexturedPalettized(uint32_t n, const Vector4* v, const float (*uv)[2],
                                                 const renderengine::Texture* t, const renderengine::Palette* pal,
                                                 const dizov::tRGBA& c, const Matrix44 m) {
    return QuadListTexturedPalettized(n, v, uv, t, pal, c, m).Draw();
}

}  // namespace Vyk::Render
