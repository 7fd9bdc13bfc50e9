#pragma once
// Small drawing helpers shared by the boot, the front end and the debug screens. The render
// states they hand out belong to the render device, which does not exist yet: they are empty
// records that only say the helpers were initialised.

namespace Vyk::RenderUtil {

struct tProgramState {
    const char* mName;
};

void InitRenderUtil();
void DeInitRenderUtil();
bool IsRenderUtilInitialised();
const tProgramState* GetFontVertexProgramState();  // null before InitRenderUtil
extern const tProgramState* s_PixelProgram;        // null before InitRenderUtil

}  // namespace Vyk::RenderUtil
