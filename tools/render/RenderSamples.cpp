#include "tools/render/RenderSamples.h"

namespace corvalo::tools::render {

using namespace renderengine;
using zt::core::be;

std::vector<uint8_t> TriangleVertices() {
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

VertexDescriptor::Parameters PositionColor() {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_FLOAT3;
    p.elements[1].type = ELEMENTTYPE_CLR0, p.elements[1].format = VERTEXFORMAT_COLOR_RGBA8;
    return p;
}

EveryType WriteEveryType(RenderResourceWriter& w) {
    EveryType ids{};
    TextureRecord tex;
    std::string error;
    std::vector<uint32_t> rgba(8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint32_t(i * 0x08102040u) | 0xFF;
    EncodeTexture(PIXELFORMAT_RGB565, 8, 4, rgba, true, tex, error);
    ids.texture = w.AddTexture(tex);
    ids.palette = w.AddPalette(PIXELFORMAT_RGB5A3, {0x801F, 0xFFE0, 0x7C00, 0x0000});
    ids.indexedTexture = w.AddTexture(IndexedTexture(PIXELFORMAT_C8, 8, 4, std::vector<uint8_t>(32, 1)));
    PixelBuffer::Parameters pb;
    pb.type = PixelBuffer::TYPE_RENDERTARGET, pb.width = 640, pb.height = 480, pb.format = PIXELFORMAT_RGB8_Z24;
    ids.pixelBuffer = w.AddPixelBuffer(pb);
    ids.vertexBuffer = w.AddVertexBuffer(TriangleVertices());
    ids.vertexList = w.AddVertexList(std::vector<uint8_t>(29, 0));
    ids.indexBuffer = w.AddIndexBuffer(16, {0, 1, 2});
    ids.indexList = w.AddIndexList({0, 0, 0, 1, 0, 2}, 3);
    ids.descriptor = w.AddVertexDescriptor(PositionColor());
    ids.program = w.AddProgramBuffer(ProgramBuffer::TYPE_VERTEX, kSampleProgram);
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
    ids.target = w.AddRenderTargetState(ids.pixelBuffer, kNullId);
    ids.vertexProgram = w.AddVertexProgramState(ids.descriptor, ids.program);
    ids.draw = w.AddDraw(0, 3, PRIMITIVETYPE_TRIANGLES);
    ids.drawIndexed = w.AddDrawIndexed(0, 3, PRIMITIVETYPE_TRIANGLES);
    ids.clearColor = w.AddClearColor(1, 2, 3, 4);
    ids.clearDepth = w.AddClearDepth(0.25f);
    ids.toc = w.AddTextureTable({{"card", ids.texture}, {"ramp", ids.indexedTexture}});
    return ids;
}

}  // namespace corvalo::tools::render
