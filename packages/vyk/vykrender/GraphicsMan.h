#pragma once
// The game's graphics manager, as far as the application needs it: the render mode chosen for the
// console's video settings, the font manager it creates, and frames: BeginFrame clears, EndFrame
// copies the picture out to one of its two frame buffers and shows it at the next retrace. The
// render device behind it comes with the renderer.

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

    void Init();   // creates the font-manager singleton and the frame buffers
    void Purge();  // gives the frame buffers back
    bool IsInitialised() const { return mInitialised; }
    bool IsWideScreen() const { return mWideScreen; }
    const tGraphicsManParameters& GetParameters() const { return mParams; }

    // The colour BeginFrame clears to, 0..1 per channel.
    void SetClearColor(float r, float g, float b, float a);
    uint32_t GetClearColor() const;  // 0xRRGGBBAA
    void BeginFrame(bool clear);
    void EndFrame();  // waits for the retrace that shows the frame; nothing shows without buffers
    void SetCurrentCameraIndex(int32_t index) { mCameraIndex = index; }
    int32_t GetCurrentCameraIndex() const { return mCameraIndex; }
    uint32_t GetFramesShown() const { return mFramesShown; }

private:
    tGraphicsManParameters mParams;
    bool mInitialised = false;
    bool mWideScreen = false;
    uint8_t mClear[4] = {0, 0, 0, 255};
    void* mFrameBuffers[2] = {nullptr, nullptr};
    uint32_t mFrameBufferSize = 0;
    int32_t mDrawIndex = 0;
    int32_t mCameraIndex = 0;
    uint32_t mFramesShown = 0;
};

// The one graphics manager, null until GraphicsManCreate.
extern WiiGraphicsMan* GfxMan;
// Null when memory is short; a second call keeps the first manager.
WiiGraphicsMan* GraphicsManCreate(const tGraphicsManParameters& params);

}  // namespace Vyk::Render
