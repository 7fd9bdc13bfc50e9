#pragma once
// A UI movie's ".geo" geometry and the shapes and rendering units built from it. The file is
// big-endian with offsets from its first byte; every count and offset is checked against the
// file's size before anything is built, so a damaged file gives no shapes rather than a read out
// of bounds. Shapes, units and their vertex arrays are allocated in the FE category and live as
// long as the movie's host record.

#include <cstdint>

#include "dizov/tRGBA.h"
#include "ovo/OvoRenderInfo.h"
#include "ztcore/Endian.h"

namespace renderengine {
class Texture;
}

namespace Vyk::FE {

// On-disc records.
struct OvoGeoHeader {
    char Header[4];  // tag, not checked
    zt::core::be<int32_t> NumShapes;
    // zt::core::be<uint32_t> pShapes[NumShapes];
};
static_assert(sizeof(OvoGeoHeader) == 8);

struct OvoGeoShapeRecord {
    zt::core::be<int32_t> ID;
    zt::core::be<int32_t> NumElements;
    // zt::core::be<uint32_t> ppRenderingElements[NumElements];
};
static_assert(sizeof(OvoGeoShapeRecord) == 8);

enum eOvoRenderType : uint32_t {
    OVORENDERTYPE_LINE = 0,
    OVORENDERTYPE_SOLID = 1,
    OVORENDERTYPE_TEXTURECLAMPED = 2,
    OVORENDERTYPE_TEXTUREWRAPPED = 3,
};

struct OvoGeoElementRecord {
    zt::core::be<uint32_t> Type;
    zt::core::be<float> r, g, b, a;
    zt::core::be<int32_t> OvoTextureID;
    zt::core::be<float> TextureMatrix[6];  // a, b, c, d, tx, ty
    zt::core::be<int32_t> NumPrims;
    // zt::core::be<float> pData[...]: (x, y) pairs
};
static_assert(sizeof(OvoGeoElementRecord) == 52);

// The colour and alpha textures a textured unit draws with.
struct tOvoTextureInfo {
    const renderengine::Texture* color_texture = nullptr;
    const renderengine::Texture* alpha_texture = nullptr;
};

struct tOvoVectorStrip {
    uint32_t NumVerts = 0;
    float (*pPositions)[4] = nullptr;
    float (*pDrawUVs)[2] = nullptr;  // textured units only
};

// Where a unit's transformed triangles go: the drawing integration's device drawing by default;
// tests may record instead.
struct OvoUnitDrawTarget {
    // `count` vertices (a triangle list) in one colour.
    void (*solid)(uint32_t count, const float (*vertices)[4], const dizov::tRGBA& colour) = nullptr;
    // Six vertices with texture coordinates, the colour and alpha textures of `info`.
    void (*textured)(const tOvoTextureInfo& info, const float (*vertices)[4], const float (*uvs)[2],
                     const dizov::tRGBA& colour, bool wrap) = nullptr;
};
extern OvoUnitDrawTarget gOvoUnitDrawTarget;

class OvoRenderingUnit {
public:
    static constexpr float ZDepth = -100.0f;

    virtual ~OvoRenderingUnit() = default;
    virtual void Draw(const OvoMath::Mat44_t& vertexMatrix, const dizov::tRGBA& colourScale,
                      const dizov::tRGBA& colourTranslate, bool overrideDepth, float depth) const = 0;
    eOvoRenderType m_type = OVORENDERTYPE_SOLID;
};

class OvoVectorUnit : public OvoRenderingUnit {
public:
    static constexpr uint32_t kMaxTriangles = 12;  // the drawing buffer; larger strips draw in batches
    ~OvoVectorUnit() override;
    bool Init(const OvoGeoElementRecord& e, const zt::core::be<float>* data);
    void Draw(const OvoMath::Mat44_t& vertexMatrix, const dizov::tRGBA& colourScale, const dizov::tRGBA& colourTranslate,
              bool overrideDepth, float depth) const override;

    int32_t m_numStrips = 1;
    tOvoVectorStrip* m_pStrips = nullptr;
    dizov::tRGBA m_colour;
};

class OvoTextureUnit : public OvoRenderingUnit {
public:
    static constexpr uint32_t kVertices = 6;
    ~OvoTextureUnit() override;
    bool Init(const OvoGeoElementRecord& e, const zt::core::be<float>* data);
    void Draw(const OvoMath::Mat44_t& vertexMatrix, const dizov::tRGBA& colourScale, const dizov::tRGBA& colourTranslate,
              bool overrideDepth, float depth) const override;
    // Binds both textures and works out the texture coordinates; false (nothing kept) when
    // either texture is missing.
    bool SetGameTextureInfo(const tOvoTextureInfo* info);
    void ClearGameTextureInfo();

    tOvoVectorStrip m_strip;
    dizov::tRGBA m_colour;
    int32_t m_ovoTextureID = 0;
    float m_textureTransform[4][4] = {};
    const tOvoTextureInfo* m_pTextureInfo = nullptr;
};

enum eOvoShapeType : int32_t { eOvoShapeType_None = 0, eOvoShapeType_Geometry = 1, eOvoShapeType_Texture = 2 };

class OvoShape {
public:
    virtual ~OvoShape();
    void Draw(const OvoMath::Mat44_t& vertexMatrix, const dizov::tRGBA& colourScale, const dizov::tRGBA& colourTranslate,
              bool overrideDepth, float depth) const;
    bool BindTexture(int32_t textureId, const tOvoTextureInfo* info);

    int32_t ID = 0;
    eOvoShapeType Type = eOvoShapeType_Geometry;
    int32_t NumUnits = 0;
    OvoRenderingUnit** ppRenderingUnits = nullptr;  // null entries for line elements
};

class OvoGeometryInfo {
public:
    // The shapes of a geometry image of `size` bytes; null when the file is damaged (a count or
    // offset outside the file, a record that does not fit) or memory runs out.
    static OvoGeometryInfo* Build(const void* image, uint32_t size);
    virtual ~OvoGeometryInfo();
    OvoShape* GetGEO(int32_t id) const;  // first shape of that id, in file order
    // Hands the textures to every textured unit of that texture id; true when one took them.
    // Handles of the runtime (-1000..1000) and records missing a texture are ignored.
    bool BindTexture(int32_t textureId, const tOvoTextureInfo* info);
    // Every textured unit holding `info` lets it go (it is being freed) and draws nothing.
    void UnbindTexture(const tOvoTextureInfo* info);

    int32_t NumShapes = 0;
    OvoShape* pShapes = nullptr;
};

// Any element type: the factory's unit, or null for types that draw nothing.
OvoRenderingUnit* OvoGenerateUnit(const OvoGeoElementRecord& e, const zt::core::be<float>* data);

// Draws six vertices (stage units, then `toScreen`) with the colour texture and the alpha of the
// alpha texture's green, times `colour`, blended; false when a texture or the device is missing.
// A wrapped unit's textures repeat past their edges, a clamped one's repeat their edge texels.
bool OvoDrawTextures(const renderengine::Texture* colourTexture, const renderengine::Texture* alphaTexture,
                     const float (*vertices)[4], const float (*uvs)[2], const dizov::tRGBA& colour,
                     const float (&toScreen)[4][4], bool wrapped = true);

// The texture matrix of an (a, b, c, d, tx, ty) matrix: rows (a b 0 0) (c d 0 0) (0 0 1 0) (tx ty 0 1).
void OvoSetTextureMatrix(float out[4][4], const float m[6]);

}  // namespace Vyk::FE
