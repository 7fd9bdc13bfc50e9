#pragma once
// Small drawing helpers shared by the boot, the front end and the debug screens. The render
// states they hand out belong to the render device, which does not exist yet: they are empty
// records that only say the helpers were initialised.

#include <cstdint>

struct GXTexObj;

namespace Vyk::RenderUtil {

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

// A quad in screen pixels ((0, 0) top left, 480 lines high, `screenWidth` wide), textured with
// `texture` (or plain when null) times `rgba`, drawn at once with identity matrices.
void RenderScreenSpaceQuad(float x0, float y0, float x1, float y1, uint32_t rgba, const GXTexObj* texture,
                           float screenWidth);

}  // namespace Vyk::RenderUtil
