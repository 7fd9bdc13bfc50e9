#pragma once
// Sprite sheets: a texture arena holding one sheet of frames, each frame a plain colour, laid
// out `across` x `down` frames of `framePixels` square, frame 0 at the top left and the frames
// running row by row. A sprite template names the sheet by `name`.
#include <cstdint>
#include <string>
#include <vector>

#include "renderengine_base/RenderTypes.h"

namespace corvalo::tools::render {

// The colours of the frames, 0xRRGGBBAA, one per frame (across x down of them). A colour-indexed
// `format` (C4, C8) brings the sheet's palette, listed under the same name.
std::vector<uint8_t> SpriteSheetArena(uint32_t arenaId, const std::string& name, uint32_t across, uint32_t down,
                                      uint32_t framePixels, const std::vector<uint32_t>& colours, std::string& error,
                                      uint32_t format = renderengine::PIXELFORMAT_RGB565);

// The eight colours of the demo sheet (4 x 2), frame by frame.
const std::vector<uint32_t>& DemoSpriteColours();

}  // namespace corvalo::tools::render
