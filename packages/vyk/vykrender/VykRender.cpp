#include "dizov/MemCategoryMap.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/TextureMan.h"

template <> const char* dizov::SingletonHolder<Vyk::Render::cFontManager>::sName = "Vyk::Render::TheFontManager";
template <> const char* dizov::SingletonHolder<TextureMan>::sName = "TheTextureMan";

namespace Vyk::Render {

WiiGraphicsMan* GfxMan = nullptr;

void WiiGraphicsMan::GetRenderMode(GXRenderModeObj* out) {
    const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() == 1;
    switch (VIGetTvFormat()) {
    case VI_PAL:
        *out = SCGetEuRgb60Mode() == 1 ? (progressive ? GXEurgb60Hz480Prog : GXEurgb60Hz480IntDf) : GXPal528IntDf;
        break;
    case VI_EURGB60: *out = progressive ? GXEurgb60Hz480Prog : GXEurgb60Hz480IntDf; break;
    case VI_MPAL: *out = progressive ? GXMpal480Prog : GXMpal480IntDf; break;
    default: *out = progressive ? GXNtsc480Prog : GXNtsc480IntDf; break;
    }
}

void WiiGraphicsMan::Init() {
    mWideScreen = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
    dizov::SingletonHolder<cFontManager>::Create(dizov::kMemCategory_System);
    mInitialised = true;
}

WiiGraphicsMan* GraphicsManCreate(const tGraphicsManParameters& params) {
    if (GfxMan) return GfxMan;
    void* p = ::operator new[](sizeof(WiiGraphicsMan), dizov::kMemCategory_System, "GraphicsMan", 1,
                               alignof(WiiGraphicsMan), 0);
    GfxMan = p ? new (p) WiiGraphicsMan(params) : nullptr;
    return GfxMan;
}

void cFontManager::Init(cVykAssetManager* assetManager, const void* vertexProgramState, const void* pixelProgram) {
    mAssetManager = assetManager;
    mVertexProgramState = vertexProgramState;
    mPixelProgram = pixelProgram;
}

}  // namespace Vyk::Render

namespace Vyk::RenderUtil {

namespace {
const tProgramState kFontVertexProgram{"font vertex program"};
const tProgramState kPixelProgram{"screen pixel program"};
bool sInitialised = false;
}  // namespace

const tProgramState* s_PixelProgram = nullptr;

void InitRenderUtil() {
    sInitialised = true;
    s_PixelProgram = &kPixelProgram;
}
void DeInitRenderUtil() {
    sInitialised = false;
    s_PixelProgram = nullptr;
}
bool IsRenderUtilInitialised() { return sInitialised; }
const tProgramState* GetFontVertexProgramState() { return sInitialised ? &kFontVertexProgram : nullptr; }

}  // namespace Vyk::RenderUtil

void TextureMan::Init(assman::cAssetRegistry* registry, const char* missingTextureName) {
    mRegistry = registry;
    mMissingTextureAssetID = missingTextureName ? assman::cAssetID(missingTextureName) : assman::cAssetID(0);
}
