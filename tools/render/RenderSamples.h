#pragma once
// Sample arenas for tests and fuzz seeds: one object of each of the eighteen render types.
#include <cstdint>
#include <vector>

#include "tools/render/RenderResourceWriter.h"

namespace corvalo::tools::render {

// The vertex program the sample's program buffer names; a reader registers it to load the sample.
inline constexpr const char* kSampleProgram = "renderengine.sample.vertexProgram";

// Ids of the objects, in the order they are added.
struct EveryType {
    uint32_t texture, palette, indexedTexture, pixelBuffer, vertexBuffer, vertexList, indexBuffer, indexList,
        descriptor, program, mesh, sampler, blend, depth, raster, target, vertexProgram, draw, drawIndexed, clearColor,
        clearDepth, toc;
};

// Three vertices of position (float x 3) and colour (RGBA8) in one stream of stride 16.
std::vector<uint8_t> TriangleVertices();
renderengine::VertexDescriptor::Parameters PositionColor();
EveryType WriteEveryType(RenderResourceWriter& w);

}  // namespace corvalo::tools::render
