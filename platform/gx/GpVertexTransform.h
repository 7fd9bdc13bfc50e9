#pragma once
// Transform and lighting of one vertex, as the transform unit does them: position to clip space,
// the two colour channels lit, and the texture coordinates generated.

#include <cstdint>

#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRaster.h"

namespace platform::gx::raster {

using Vertex = GpRasteriser::Vertex;

// What the transform reads from the registers, decoded once for a draw: the matrix indices the
// vertices do not give, the projection, the colour channels with their lights and the texture
// coordinate generators. Only the matrices stay in the register file, since a vertex may choose
// its own.
struct TransformSetup {
    struct Channel {  // the colour or the alpha part of one colour channel
        bool enabled = false, matFromVertex = false, ambFromVertex = false, attnOn = false, spot = false;
        uint32_t lights = 0;     // bit per light
        uint32_t diffuseFn = 0;
    };
    struct Light {
        float color[4];          // RGBA, 0 to 255
        float a0, a1, a2, k0, k1, k2;
        float pos[3], dir[3];
    };
    struct Gen {
        uint32_t type = 0, src = 0, bumpFrom = 0, bumpLight = 0;
        bool inputForm = false, proj = false, normalize = false;
        uint32_t mtx = 0;        // the matrix when the vertex gives no index
        uint32_t post = 0;       // post-transform matrix row
    };
    uint32_t posMtx = 0;         // the position matrix when the vertex gives no index
    float proj[6];
    bool ortho = false;
    int numColors = 0, numTexGens = 0;
    Channel chan[2][2];          // [channel][colour, alpha]
    float material[2][4], ambient[2][4];
    uint32_t usedLights = 0;     // lights some enabled channel adds up
    Light lights[8];
    Gen gens[8];
};

TransformSetup MakeTransformSetup(const GpState& s, int numColors, int numTexGens);
// Every field of `out` is written.
void TransformVertex(const TransformSetup& t, const GpState& s, const GpVertex& in, Vertex& out);

// One vertex alone, its set-up made for it.
Vertex TransformVertex(const GpState& s, const GpVertex& in, int numColors, int numTexGens);

}  // namespace platform::gx::raster
