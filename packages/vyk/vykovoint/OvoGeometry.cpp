#include "vykovoint/OvoGeometry.h"

#include <cstring>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "renderengine_base/Resources.h"

namespace Vyk::FE {

OvoUnitDrawTarget gOvoUnitDrawTarget;

namespace {

using zt::core::be;

template <typename T> T* NewArray(uint32_t n, const char* tag) {
    return n ? new (dizov::kMemCategory_FE, tag, 0) T[n] : nullptr;
}

// Unit colour times the scale plus the translation, per channel.
dizov::tRGBA Combine(const dizov::tRGBA& c, const dizov::tRGBA& scale, const dizov::tRGBA& translate) {
    return c * scale + translate;
}

// Vertex times the row-vector matrix; z replaced by `depth` when asked.
void Transform(const float in[4], const OvoMath::Mat44_t& m, bool overrideDepth, float depth, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
    if (overrideDepth) out[2] = depth;
}

bool FillPositions(tOvoVectorStrip& strip, uint32_t count, const be<float>* data) {
    strip.NumVerts = count;
    strip.pPositions = NewArray<float[4]>(count, "OvoVertices");
    if (count && !strip.pPositions) return false;
    for (uint32_t i = 0; i < count; ++i) {
        strip.pPositions[i][0] = data[2 * i];
        strip.pPositions[i][1] = data[2 * i + 1];
        strip.pPositions[i][2] = OvoRenderingUnit::ZDepth;
        strip.pPositions[i][3] = 1.0f;
    }
    return true;
}

// Bytes an element's vertex data takes, by type; 0 for types whose data is not read.
uint64_t VertexBytes(const OvoGeoElementRecord& e) {
    switch (uint32_t(e.Type)) {
        case OVORENDERTYPE_SOLID: return int32_t(e.NumPrims) < 0 ? ~uint64_t(0) : uint64_t(int32_t(e.NumPrims)) * 6 * 4;
        case OVORENDERTYPE_TEXTURECLAMPED:
        case OVORENDERTYPE_TEXTUREWRAPPED: return OvoTextureUnit::kVertices * 2 * 4;
        default: return 0;
    }
}

}  // namespace

void OvoSetTextureMatrix(float out[4][4], const float m[6]) {
    const float rows[4][4] = {{m[0], m[1], 0, 0}, {m[2], m[3], 0, 0}, {0, 0, 1, 0}, {m[4], m[5], 0, 1}};
    std::memcpy(out, rows, sizeof rows);
}

// ---- Solid units ----

OvoVectorUnit::~OvoVectorUnit() {
    for (int32_t i = 0; m_pStrips && i < m_numStrips; ++i) dizov::Free(m_pStrips[i].pPositions);
    dizov::Free(m_pStrips);
}

bool OvoVectorUnit::Init(const OvoGeoElementRecord& e, const be<float>* data) {
    m_type = OVORENDERTYPE_SOLID;
    m_colour = dizov::tRGBA(e.r, e.g, e.b, e.a);
    m_pStrips = NewArray<tOvoVectorStrip>(1, "OvoVectorStrip");
    if (!m_pStrips) return false;
    m_numStrips = 1;
    return FillPositions(m_pStrips[0], uint32_t(int32_t(e.NumPrims)) * 3, data);
}

void OvoVectorUnit::Draw(const OvoMath::Mat44_t& vm, const dizov::tRGBA& scale, const dizov::tRGBA& translate,
                         bool overrideDepth, float depth) const {
    const dizov::tRGBA colour = Combine(m_colour, scale, translate);
    if (colour.A() <= 0.0f || !gOvoUnitDrawTarget.solid) return;
    // The fixed drawing buffer holds 12 triangles; a longer strip is drawn 12 at a time.
    float buffer[kMaxTriangles * 3][4];
    for (int32_t s = 0; s < m_numStrips; ++s) {
        const tOvoVectorStrip& strip = m_pStrips[s];
        for (uint32_t first = 0; first < strip.NumVerts; first += kMaxTriangles * 3) {
            const uint32_t n = strip.NumVerts - first < kMaxTriangles * 3 ? strip.NumVerts - first : kMaxTriangles * 3;
            for (uint32_t i = 0; i < n; ++i) Transform(strip.pPositions[first + i], vm, overrideDepth, depth, buffer[i]);
            gOvoUnitDrawTarget.solid(n, buffer, colour);
        }
    }
}

// ---- Textured units ----

OvoTextureUnit::~OvoTextureUnit() {
    dizov::Free(m_strip.pPositions);
    dizov::Free(m_strip.pDrawUVs);
}

bool OvoTextureUnit::Init(const OvoGeoElementRecord& e, const be<float>* data) {
    m_type = OVORENDERTYPE_TEXTURECLAMPED == uint32_t(e.Type) ? OVORENDERTYPE_TEXTURECLAMPED : OVORENDERTYPE_TEXTUREWRAPPED;
    m_colour = dizov::tRGBA(e.r, e.g, e.b, e.a);
    m_ovoTextureID = e.OvoTextureID;
    float m[6];
    for (int i = 0; i < 6; ++i) m[i] = e.TextureMatrix[i];
    OvoSetTextureMatrix(m_textureTransform, m);
    m_strip.pDrawUVs = NewArray<float[2]>(kVertices, "OvoTextureUVs");
    if (!m_strip.pDrawUVs) return false;
    std::memset(m_strip.pDrawUVs, 0, sizeof(float[2]) * kVertices);
    return FillPositions(m_strip, kVertices, data);
}

bool OvoTextureUnit::SetGameTextureInfo(const tOvoTextureInfo* info) {
    if (!info || !info->color_texture || !info->alpha_texture) return false;
    const float w = info->color_texture->m_width ? float(info->color_texture->m_width) : 1.0f;
    const float h = info->color_texture->m_height ? float(info->color_texture->m_height) : 1.0f;
    // Shape coordinates to texture pixels, then to 0..1 of the colour texture. The matrix is
    // rebuilt from the unscaled one each time, so binding again does not scale twice.
    float t[4][4];
    std::memcpy(t, m_textureTransform, sizeof t);
    if (m_pTextureInfo) {
        const float ow = m_pTextureInfo->color_texture->m_width ? float(m_pTextureInfo->color_texture->m_width) : 1.0f;
        const float oh = m_pTextureInfo->color_texture->m_height ? float(m_pTextureInfo->color_texture->m_height) : 1.0f;
        for (int r : {0, 1, 3}) t[r][0] *= ow, t[r][1] *= oh;
    }
    for (int r : {0, 1, 3}) t[r][0] /= w, t[r][1] /= h;
    std::memcpy(m_textureTransform, t, sizeof t);
    m_pTextureInfo = info;
    for (uint32_t i = 0; i < m_strip.NumVerts; ++i) {
        const float x = m_strip.pPositions[i][0], y = m_strip.pPositions[i][1];
        m_strip.pDrawUVs[i][0] = x * t[0][0] + y * t[1][0] + t[3][0];
        m_strip.pDrawUVs[i][1] = x * t[0][1] + y * t[1][1] + t[3][1];
    }
    return true;
}

// The unscaled texture matrix comes back, so a later binding scales it afresh.
void OvoTextureUnit::ClearGameTextureInfo() {
    if (!m_pTextureInfo) return;
    const float w = m_pTextureInfo->color_texture->m_width ? float(m_pTextureInfo->color_texture->m_width) : 1.0f;
    const float h = m_pTextureInfo->color_texture->m_height ? float(m_pTextureInfo->color_texture->m_height) : 1.0f;
    for (int r : {0, 1, 3}) m_textureTransform[r][0] *= w, m_textureTransform[r][1] *= h;
    m_pTextureInfo = nullptr;
}

void OvoTextureUnit::Draw(const OvoMath::Mat44_t& vm, const dizov::tRGBA& scale, const dizov::tRGBA& translate,
                          bool overrideDepth, float depth) const {
    if (!m_pTextureInfo || !gOvoUnitDrawTarget.textured) return;
    const dizov::tRGBA colour = Combine(m_colour, scale, translate);
    if (colour.A() <= 0.0f) return;
    float buffer[kVertices][4];
    for (uint32_t i = 0; i < kVertices; ++i) Transform(m_strip.pPositions[i], vm, overrideDepth, depth, buffer[i]);
    gOvoUnitDrawTarget.textured(*m_pTextureInfo, buffer, m_strip.pDrawUVs, colour, m_type == OVORENDERTYPE_TEXTUREWRAPPED);
}

OvoRenderingUnit* OvoGenerateUnit(const OvoGeoElementRecord& e, const be<float>* data) {
    switch (uint32_t(e.Type)) {
        case OVORENDERTYPE_SOLID: {
            auto* u = new (dizov::kMemCategory_FE, "OvoVectorUnit", 0) OvoVectorUnit;
            if (u && !u->Init(e, data)) dizov::Delete(u), u = nullptr;
            return u;
        }
        case OVORENDERTYPE_TEXTURECLAMPED:
        case OVORENDERTYPE_TEXTUREWRAPPED: {
            auto* u = new (dizov::kMemCategory_FE, "OvoTextureUnit", 0) OvoTextureUnit;
            if (u && !u->Init(e, data)) dizov::Delete(u), u = nullptr;
            return u;
        }
        default: return nullptr;
    }
}

// ---- Shapes ----

OvoShape::~OvoShape() {
    for (int32_t i = 0; ppRenderingUnits && i < NumUnits; ++i) dizov::Delete(ppRenderingUnits[i]);
    dizov::Free(ppRenderingUnits);
}

void OvoShape::Draw(const OvoMath::Mat44_t& vm, const dizov::tRGBA& scale, const dizov::tRGBA& translate,
                    bool overrideDepth, float depth) const {
    if (scale.A() <= 0.0f) return;
    for (int32_t i = 0; i < NumUnits; ++i)
        if (ppRenderingUnits[i]) ppRenderingUnits[i]->Draw(vm, scale, translate, overrideDepth, depth);
}

bool OvoShape::BindTexture(int32_t textureId, const tOvoTextureInfo* info) {
    bool taken = false;
    for (int32_t i = 0; i < NumUnits; ++i) {
        OvoRenderingUnit* u = ppRenderingUnits[i];
        if (!u || u->m_type == OVORENDERTYPE_SOLID || u->m_type == OVORENDERTYPE_LINE) continue;
        auto* t = static_cast<OvoTextureUnit*>(u);
        if (t->m_ovoTextureID == textureId && t->SetGameTextureInfo(info)) taken = true;
    }
    return taken;
}

OvoGeometryInfo::~OvoGeometryInfo() {
    for (int32_t i = 0; pShapes && i < NumShapes; ++i) pShapes[i].~OvoShape();
    dizov::Free(pShapes);
}

OvoShape* OvoGeometryInfo::GetGEO(int32_t id) const {
    for (int32_t i = 0; i < NumShapes; ++i)
        if (pShapes[i].ID == id) return &pShapes[i];
    return nullptr;
}

bool OvoGeometryInfo::BindTexture(int32_t textureId, const tOvoTextureInfo* info) {
    if (!info || !info->color_texture || !info->alpha_texture) return false;
    bool taken = false;
    for (int32_t i = 0; i < NumShapes; ++i) taken = pShapes[i].BindTexture(textureId, info) || taken;
    return taken;
}

void OvoGeometryInfo::UnbindTexture(const tOvoTextureInfo* info) {
    if (!info) return;
    for (int32_t s = 0; s < NumShapes; ++s)
        for (int32_t i = 0; i < pShapes[s].NumUnits; ++i) {
            OvoRenderingUnit* u = pShapes[s].ppRenderingUnits[i];
            if (!u || u->m_type == OVORENDERTYPE_SOLID || u->m_type == OVORENDERTYPE_LINE) continue;
            auto* t = static_cast<OvoTextureUnit*>(u);
            if (t->m_pTextureInfo == info) t->ClearGameTextureInfo();
        }
}

OvoGeometryInfo* OvoGeometryInfo::Build(const void* image, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || size < sizeof(OvoGeoHeader)) return nullptr;
    // Every record is checked before one object is made.
    auto fits = [&](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    auto word = [&](uint64_t offset) { return uint32_t(*reinterpret_cast<const be<uint32_t>*>(bytes + offset)); };
    if (reinterpret_cast<uintptr_t>(bytes) % 4) return nullptr;  // the fields are read in place
    const auto& header = *reinterpret_cast<const OvoGeoHeader*>(bytes);
    const int32_t numShapes = header.NumShapes;
    if (numShapes < 0 || !fits(sizeof header, uint64_t(numShapes) * 4)) return nullptr;
    for (int32_t s = 0; s < numShapes; ++s) {
        const uint32_t so = word(sizeof header + 4u * uint32_t(s));
        if (so == 0) continue;
        if (so % 4 || !fits(so, sizeof(OvoGeoShapeRecord))) return nullptr;
        const auto& shape = *reinterpret_cast<const OvoGeoShapeRecord*>(bytes + so);
        const int32_t n = shape.NumElements;
        if (n < 0 || !fits(so + sizeof shape, uint64_t(n) * 4)) return nullptr;
        for (int32_t e = 0; e < n; ++e) {
            const uint32_t eo = word(so + sizeof shape + 4u * uint32_t(e));
            if (eo == 0) continue;
            if (eo % 4 || !fits(eo, sizeof(OvoGeoElementRecord))) return nullptr;
            const auto& element = *reinterpret_cast<const OvoGeoElementRecord*>(bytes + eo);
            if (!fits(eo + sizeof element, VertexBytes(element))) return nullptr;
        }
    }

    auto* info = new (dizov::kMemCategory_FE, "OvoGeometryInfo", 0) OvoGeometryInfo;
    if (!info) return nullptr;
    if (numShapes) {
        void* shapes = new (dizov::kMemCategory_FE, "OvoShape", 0) uint8_t[sizeof(OvoShape) * uint32_t(numShapes)];
        if (!shapes) return dizov::Delete(info), nullptr;
        info->pShapes = static_cast<OvoShape*>(shapes);
    }
    bool ok = true;
    for (int32_t s = 0; s < numShapes; ++s) {
        OvoShape* shape = ::new (&info->pShapes[s]) OvoShape;
        info->NumShapes = s + 1;
        const uint32_t so = word(sizeof header + 4u * uint32_t(s));
        if (so == 0) {
            shape->Type = eOvoShapeType_None;
            continue;
        }
        const auto& record = *reinterpret_cast<const OvoGeoShapeRecord*>(bytes + so);
        shape->ID = record.ID;
        const int32_t n = record.NumElements;
        if (n == 0) continue;
        shape->ppRenderingUnits = NewArray<OvoRenderingUnit*>(uint32_t(n), "OvoShapeUnits");
        if (!shape->ppRenderingUnits) {
            ok = false;
            break;
        }
        shape->NumUnits = n;
        for (int32_t e = 0; e < n; ++e) {
            const uint32_t eo = word(so + sizeof record + 4u * uint32_t(e));
            shape->ppRenderingUnits[e] = nullptr;
            if (eo == 0) continue;
            const auto& element = *reinterpret_cast<const OvoGeoElementRecord*>(bytes + eo);
            const auto* data = reinterpret_cast<const be<float>*>(bytes + eo + sizeof element);
            shape->ppRenderingUnits[e] = OvoGenerateUnit(element, data);
            const uint32_t type = element.Type;
            if (!shape->ppRenderingUnits[e] && type >= OVORENDERTYPE_SOLID && type <= OVORENDERTYPE_TEXTUREWRAPPED)
                ok = false;  // out of memory
        }
        if (!ok) break;
    }
    if (!ok) return dizov::Delete(info), nullptr;
    return info;
}

}  // namespace Vyk::FE
