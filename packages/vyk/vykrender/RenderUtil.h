#pragma once
// Rendering utilities shared by the boot, the front end and immediate drawing: the default
// texture (a 64 x 64 RGB565 checkerboard standing for any missing texture) and default sampler,
// texture and sampler makers, and the screen-space quad. The per-material program slots and the
// shared vertex-program states are not built yet: the font state handed out is an empty record.

#include <cstdint>

#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "ztcore/Resource.h"

struct GXTexObj;

namespace Vyk::RenderUtil {

extern renderengine::Texture* s_pTexture;             // null outside InitRenderUtil .. DeInitRenderUtil
extern zt::Resource s_texResource;
extern renderengine::SamplerState* s_pSamplerState;  // linear, wrapping, level 0 only
extern zt::Resource s_samplerResource;

// A one-level texture in a render-category block; every format but I8 and Z8 gets the
// checkerboard in level 0. False when the block cannot be had.
bool CreateTexture(renderengine::Texture** out, zt::Resource* resource, uint32_t width, uint32_t height,
                   uint32_t format, bool renderTarget);
bool CreateSampler(renderengine::SamplerState** out, zt::Resource* resource, uint32_t mipFilter, uint32_t minFilter,
                   uint32_t magFilter, uint32_t addressU, uint32_t addressV, int32_t minMip, int32_t maxMip);

struct tProgramState {
    const char* mName;
};

void InitRenderUtil();
void DeInitRenderUtil();
bool IsRenderUtilInitialised();
const tProgramState* GetFontVertexProgramState();  // null before InitRenderUtil
extern const tProgramState* s_PixelProgram;        // null before InitRenderUtil

// The TV's safe-zone guides, a debugging aid; the game draws them only when asked, and nothing
// asks yet, so the call is only counted.
void RenderSafeZone();
uint32_t GetSafeZoneCalls();

}  // namespace Vyk::RenderUtil
