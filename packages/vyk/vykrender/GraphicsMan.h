#pragma once
// The game's graphics manager, as far as the boot needs it: the render mode chosen for the
// console's video settings and the font manager it creates. The render device behind it comes
// with the renderer.

#include <cstdint>

#include "dizov/SingletonHolder.h"

struct GXRenderModeObj;

namespace assman {
class cAssetRegistry;
class cAssetLoader;
class cAssetManager;
}  // namespace assman

namespace Vyk::Render {

struct tGraphicsManParameters {
    assman::cAssetRegistry* assetRegistry = nullptr;
    assman::cAssetLoader* assetLoader = nullptr;
    assman::cAssetManager* assetManager = nullptr;
    void* shaderMan = nullptr;
    const char* missingTextureName = nullptr;
    bool enableScreenshots = false;
};

class WiiGraphicsMan {
public:
    explicit WiiGraphicsMan(const tGraphicsManParameters& params) : mParams(params) {}

    // The mode for the TV format and the progressive and 60 Hz settings.
    static void GetRenderMode(GXRenderModeObj* out);

    void Init();  // creates the font-manager singleton
    void Purge() {}
    bool IsInitialised() const { return mInitialised; }
    bool IsWideScreen() const { return mWideScreen; }
    const tGraphicsManParameters& GetParameters() const { return mParams; }

private:
    tGraphicsManParameters mParams;
    bool mInitialised = false;
    bool mWideScreen = false;
};

// The one graphics manager, null until GraphicsManCreate.
extern WiiGraphicsMan* GfxMan;
// Null when memory is short; a second call keeps the first manager.
WiiGraphicsMan* GraphicsManCreate(const tGraphicsManParameters& params);

}  // namespace Vyk::Render
