#pragma once
// An arena holding one object of each of the eighteen render types, written by our writer, and
// the loader that reads it as the game does.

#include <string>
#include <vector>

#include "didarez/Didarez.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tools/render/RenderResourceWriter.h"

namespace renderengine {

using corvalo::tools::render::RenderResourceWriter;

inline constexpr const char* kFixtureProgram = "renderengine.test.vertexProgram";
inline int gFixtureProgramCalls = 0;

inline void RegisterEverything() {
    RegisterArenaReadCallbacks();
    MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    ProgramBuffer::RegisterProgram(kFixtureProgram, [] { ++gFixtureProgramCalls; });
}

// Ids of the objects, in the order they are added.
struct EveryType {
    uint32_t texture, palette, indexedTexture, pixelBuffer, vertexBuffer, vertexList, indexBuffer, indexList,
        descriptor, program, mesh, sampler, blend, depth, raster, target, vertexProgram, draw, drawIndexed, clearColor,
        clearDepth, toc;
};

// Three vertices of position (float x 3) and colour (RGBA8) in one stream of stride 16.
inline std::vector<uint8_t> TriangleVertices() {
    std::vector<uint8_t> v;
    const float pos[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    for (int i = 0; i < 3; ++i) {
        for (float f : pos[i]) {
            be<float> b(f);
            const auto* p = reinterpret_cast<const uint8_t*>(&b);
            v.insert(v.end(), p, p + 4);
        }
        v.insert(v.end(), {uint8_t(80 * i), 200, 40, 255});
    }
    return v;
}

inline VertexDescriptor::Parameters PositionColor() {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_FLOAT3;
    p.elements[1].type = ELEMENTTYPE_CLR0, p.elements[1].format = VERTEXFORMAT_COLOR_RGBA8;
    return p;
}

inline EveryType WriteEveryType(RenderResourceWriter& w) {
    EveryType ids{};
    corvalo::tools::render::TextureRecord tex;
    std::string error;
    std::vector<uint32_t> rgba(8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint32_t(i * 0x08102040u) | 0xFF;
    corvalo::tools::render::EncodeTexture(PIXELFORMAT_RGB565, 8, 4, rgba, true, tex, error);
    ids.texture = w.AddTexture(tex);
    ids.palette = w.AddPalette(PIXELFORMAT_RGB5A3, {0x801F, 0xFFE0, 0x7C00, 0x0000});
    ids.indexedTexture = w.AddTexture(corvalo::tools::render::IndexedTexture(PIXELFORMAT_C8, 8, 4, std::vector<uint8_t>(32, 1)));
    PixelBuffer::Parameters pb;
    pb.type = PixelBuffer::TYPE_RENDERTARGET, pb.width = 640, pb.height = 480, pb.format = PIXELFORMAT_RGB8_Z24;
    ids.pixelBuffer = w.AddPixelBuffer(pb);
    ids.vertexBuffer = w.AddVertexBuffer(TriangleVertices());
    ids.vertexList = w.AddVertexList(std::vector<uint8_t>(29, 0));
    ids.indexBuffer = w.AddIndexBuffer(16, {0, 1, 2});
    ids.indexList = w.AddIndexList({0, 0, 0, 1, 0, 2}, 3);
    ids.descriptor = w.AddVertexDescriptor(PositionColor());
    ids.program = w.AddProgramBuffer(ProgramBuffer::TYPE_VERTEX, kFixtureProgram);
    ids.mesh = w.AddMeshHelper(ids.indexBuffer, {ids.vertexBuffer, ids.vertexList});
    SamplerState::Parameters sp{};
    sp.addressU = ADDRESSINGMODE_WRAP, sp.addressV = ADDRESSINGMODE_MIRROR, sp.minFilter = FILTERMODE_LINEAR;
    sp.magFilter = FILTERMODE_LINEAR, sp.mipFilter = FILTERMODE_LINEAR, sp.maxMipLevel = 3, sp.mipMapLodBias = -0.5f;
    ids.sampler = w.AddSamplerState(sp);
    BlendState::Parameters bp;
    bp.m_srcBlend = INPUT_ONE, bp.m_alphaRef0 = 9;
    ids.blend = w.AddBlendState(bp);
    DepthStencilState::Parameters dp;
    dp.m_zFunc = FUNCTION_GREATER, dp.m_zWriteEnable = 0;
    ids.depth = w.AddDepthStencilState(dp);
    ids.raster = w.AddRasterizerState(CULLMODE_BACK);
    ids.target = w.AddRenderTargetState(ids.pixelBuffer, corvalo::tools::render::kNullId);
    ids.vertexProgram = w.AddVertexProgramState(ids.descriptor, ids.program);
    ids.draw = w.AddDraw(0, 3, PRIMITIVETYPE_TRIANGLES);
    ids.drawIndexed = w.AddDrawIndexed(0, 3, PRIMITIVETYPE_TRIANGLES);
    ids.clearColor = w.AddClearColor(1, 2, 3, 4);
    ids.clearDepth = w.AddClearDepth(0.25f);
    ids.toc = w.AddTextureTable({{"card", ids.texture}, {"ramp", ids.indexedTexture}});
    return ids;
}

class RenderArenaTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RegisterEverything();
    }
    // Loads the file; null when loaded, else why not.
    const char* Load(const std::vector<uint8_t>& file) {
        loader.Unload();
        if (const char* why = loader.Place(file.data(), file.size())) return why;
        return loader.Fixup();
    }
    template <typename T> T* Object(uint32_t id) { return static_cast<T*>(loader.arena()->IdToObject(id)); }

    corvalo::tools::arena::ArenaFileLoader loader;
};

}  // namespace renderengine
