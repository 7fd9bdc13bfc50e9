#pragma once
// Transform and lighting of one vertex, as the transform unit does them: position to clip space,
// the two colour channels lit, and the texture coordinates generated.

#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRaster.h"

namespace platform::gx::raster {

using Vertex = GpRasteriser::Vertex;

Vertex TransformVertex(const GpState& s, const GpVertex& in, int numColors, int numTexGens);

}  // namespace platform::gx::raster
