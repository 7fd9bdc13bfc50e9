#pragma once
// Immediate drawing: small primitive lists sent straight into the command stream, outside the
// layered renderer. The drawer owns eight vertex set-ups (by which of normals, colours and
// texture coordinates are present) and two pixel set-ups (plain and textured), built once.

#include <cstdint>

#include "dizov/tRGBA.h"
#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "vykrender/ViewMan.h"
#include "ztcore/Resource.h"

class cInstanceScope;

namespace Vyk::Render {

struct DummyForRWRes {
    renderengine::VertexDescriptor* vertexDescriptorBackup = nullptr;
    zt::Resource vertexDescriptorResource;
};

struct VertexProgramStateAndDescriptor {
    DummyForRWRes vdDummy;
    renderengine::VertexProgramState* vertexProgramState = nullptr;
    zt::Resource vertexProgramStateResource;
    renderengine::ProgramBuffer* vertexProgramBuffer = nullptr;
    zt::Resource vertexProgramBufferResource;
};

class SimpleDraw {
public:
    enum ePrimType : uint32_t {
        PRIMTYPE_INVALID = 0,
        PRIMTYPE_QUAD_LIST = 0x80,
        PRIMTYPE_TRI_LIST = 0x90,
        PRIMTYPE_TRI_STRIP = 0x98,
        PRIMTYPE_TRI_FAN = 0xA0,
        PRIMTYPE_LINE_LIST = 0xA8,
        PRIMTYPE_LINE_STRIP = 0xB0,
    };
    enum eIndexMode : uint32_t { INDEXMODE_INVALID = 0, INDEXMODE_NON_INDEXED = 1, INDEXMODE_INDEXED16 = 2, INDEXMODE_INDEXED32 = 3 };
    static constexpr uint32_t kMaxVertices = 0xFFFF;  // GXBegin's count is 16 bits

    struct DescriptorInitializer {
        uint32_t useNormals = 0, useColours = 0, useUVs = 0;
        bool initialized = false;
    };

    class DrawParameters {
    public:
        DrawParameters(ePrimType prim, uint32_t vertexCount, const Vector4* vertices, eIndexMode indexMode,
                       uint32_t indexCount, const uint32_t* indices, const Vector4* normals, const dizov::tRGBA* colours,
                       dizov::tRGBA sharedColour, const Matrix44 mat, const float (*uvs)[2],
                       const renderengine::Texture* texture, const renderengine::Palette* palette);
        void SetCustomScope(const cInstanceScope* scope, bool useNormals, bool useColours, bool useUVs);
        // False, with a report and nothing sent, for 65536 vertices or more, an index at or past
        // the vertex count, or a missing array.
        bool Draw();

        ePrimType primitiveType;
        uint32_t vertexCount;
        const Vector4* vertices;
        eIndexMode indexMode;
        uint32_t indexCount;
        const uint32_t* indices;
        const Vector4* normals;
        const dizov::tRGBA* colours;
        dizov::tRGBA sharedColour;
        Matrix44 mat;
        Matrix44 matTranspose;
        const float (*uvs)[2];
        const renderengine::Texture* texture;
        const renderengine::Texture* texture1 = nullptr;
        const renderengine::Texture* texture2 = nullptr;
        const renderengine::Palette* palette;
        const cInstanceScope* customScope = nullptr;
        VertexProgramStateAndDescriptor customDescriptor;
        DescriptorInitializer init;
    };

    class Line : public DrawParameters {
    public:
        Line(const Vector4& a, const Vector4& b, const dizov::tRGBA& colour, const Matrix44 mat);
        Vector4 m_linePosList[2];
    };
    class LineList : public DrawParameters {
    public:
        LineList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    };
    class TriList : public DrawParameters {
    public:
        TriList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    };
    class QuadList : public DrawParameters {
    public:
        QuadList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    };
    class QuadListTextured : public DrawParameters {
    public:
        QuadListTextured(uint32_t count, const Vector4* v, const float (*uvs)[2], const renderengine::Texture* texture,
                         const dizov::tRGBA& colour, const Matrix44 mat);
    };
    class QuadListTexturedPalettized : public DrawParameters {
    public:
        QuadListTexturedPalettized(uint32_t count, const Vector4* v, const float (*uvs)[2],
                                   const renderengine::Texture* texture, const renderengine::Palette* palette,
                                   const dizov::tRGBA& colour, const Matrix44 mat);
    };

    static bool Draw_Line(const Vector4& a, const Vector4& b, const dizov::tRGBA& colour, const Matrix44 mat);
    static bool Draw_LineList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    static bool Draw_TriList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    static bool Draw_QuadList(uint32_t count, const Vector4* v, const dizov::tRGBA& colour, const Matrix44 mat);
    static bool Draw_QuadListTextured(uint32_t count, const Vector4* v, const float (*uvs)[2],
                                      const renderengine::Texture* texture, const dizov::tRGBA& colour,
                                      const Matrix44 mat, const cInstanceScope* scope = nullptr, bool normals = false,
                                      bool colours = false, bool useUVs = true);
    static bool Draw_QuadListTexturedPalettized(uint32_t count, const Vector4* v, const float (*uvs)[2],
                                                const renderengine::Texture* texture,
                                                const renderengine::Palette* palette, const dizov::tRGBA& colour,
                                                const Matrix44 mat);

    // The singleton, built on first use (null when its blocks cannot be had), and its end.
    static SimpleDraw* Get();
    static void Destroy();
    static const Matrix44& Identity();

    bool Build();
    void Free();

    VertexProgramStateAndDescriptor m_vertexDescriptor[2][2][2];
    renderengine::ProgramBuffer* m_pixelProgramBuffer[2] = {};
    zt::Resource m_pixelProgramBufferResource[2];
};

namespace Debug {
inline void InitDebugDraw() {}
}  // namespace Debug

}  // namespace Vyk::Render
