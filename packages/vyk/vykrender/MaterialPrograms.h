#pragma once
// The material set-up functions: one vertex and one pixel function per material of the game,
// each a fixed sequence of lighting-channel, texture-coordinate, indirect and texture-environment
// register writes. The render device runs the bound vertex function, then the pixel function,
// when a draw begins; the layers set the per-draw constants, matrices and lights around them.

#include <cstdint>

#include "renderengine_base/Resources.h"

namespace Vyk::RenderUtil {

inline constexpr uint32_t kNumProgramSlots = 25;

struct MaterialProgramPair {
    uint32_t slot;
    const char* vertexName;
    renderengine::ProgramFunction vertex;
    const char* pixelName;
    renderengine::ProgramFunction pixel;
};

// The 25 pairs in the order InitRenderUtil creates them (not slot order: the shadow comes before
// the skater, the detail variants before the environment ones).
extern const MaterialProgramPair kMaterialPrograms[kNumProgramSlots];

// The pair of a slot, or null past the table.
const MaterialProgramPair* FindMaterialProgram(uint32_t slot);

}  // namespace Vyk::RenderUtil
