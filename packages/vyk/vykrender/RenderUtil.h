#pragma once
// Rendering utilities shared by the boot, the layers, the front end and immediate drawing: the
// default texture (a 64 x 64 RGB565 checkerboard standing for any missing texture) and default
// sampler, texture and sampler makers, the 25 material program slots (MaterialPrograms.h) and the
// four shared vertex-program states (font, front end, skinned meshes, particles).

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "vykrender/MaterialPrograms.h"
#include "ztcore/Resource.h"

struct GXTexObj;

namespace Vyk::RenderUtil {

extern renderengine::Texture* s_pTexture;             // null outside InitRenderUtil .. DeInitRenderUtil
extern zt::Resource s_texResource;
extern renderengine::SamplerState* s_pSamplerState;  // linear, wrapping, level 0 only
extern zt::Resource s_samplerResource;
extern renderengine::SamplerState* s_pClampSamplerState;  // linear, the edge texel past the edges
extern zt::Resource s_clampSamplerResource;

// A one-level texture in a render-category block; every format but I8 and Z8 gets the
// checkerboard in level 0. False when the block cannot be had.
bool CreateTexture(renderengine::Texture** out, zt::Resource* resource, uint32_t width, uint32_t height,
                   uint32_t format, bool renderTarget);
bool CreateSampler(renderengine::SamplerState** out, zt::Resource* resource, uint32_t mipFilter, uint32_t minFilter,
                   uint32_t magFilter, uint32_t addressU, uint32_t addressV, int32_t minMip, int32_t maxMip);

// The material program slots, indexed by slot (MaterialPrograms.h), and their blocks. Filled by
// InitRenderUtil and kept for the rest of the run; a slot stays null when its block could not be
// had.
extern renderengine::ProgramBuffer* s_VertexProgram[kNumProgramSlots];
extern renderengine::ProgramBuffer* s_PixelProgram[kNumProgramSlots];
extern zt::Resource s_VertexProgramResource[kNumProgramSlots];
extern zt::Resource s_PixelProgramResource[kNumProgramSlots];
// A program buffer running `fn` (a registered program) in a render-category block, stored in the
// slot; a buffer already there keeps its block, as states built from it may still name it. False,
// the slot unchanged, when the block cannot be had, the function is not registered or the slot
// is past the table.
bool CreateVertexProgram(renderengine::ProgramFunction fn, uint32_t slot);
bool CreatePixelProgram(renderengine::ProgramFunction fn, uint32_t slot);

// Fills the default texture and sampler, then (once a run) registers and creates the 25 program
// pairs in their table's order and the skin state.
void InitRenderUtil();
// Gives back the default texture's and sampler's blocks; slots and shared states stay.
void DeInitRenderUtil();
bool IsRenderUtilInitialised();

// The shared vertex-program states, each built on its first request (null when its blocks cannot
// be had; a later request tries again). Each puts a new buffer of its program in its slot: the
// skin state's mesh program replaces the skater's vertex program in slot 4.
const renderengine::VertexProgramState* GetFontVertexProgramState();  // slot 0, position and one UV
const renderengine::VertexProgramState* GetFEVertexProgramState();    // slot 1, the same layout
const renderengine::VertexProgramState* GetSkinVertexProgramState();  // slot 4, indexed mesh streams
const renderengine::VertexProgramState* GetParticleVertexProgramState();  // slot 8, the 16-byte particle vertex
extern renderengine::VertexDescriptor* s_SkinVertexDescriptor;

// The TV's safe-zone guides, a debugging aid; the game draws them only when asked, and nothing
// asks yet, so the call is only counted.
void RenderSafeZone();
uint32_t GetSafeZoneCalls();

}  // namespace Vyk::RenderUtil
