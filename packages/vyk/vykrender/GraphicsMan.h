#pragma once
// The graphics manager: the one object through which the game reaches the graphics processor. It
// chooses the render mode from the console's video settings, starts and stops the render device,
// owns the view cameras (its ViewMan base), keeps the frame-wide clear values, viewport and
// scissor, and brackets every frame with BeginFrame and EndFrame.

#include <cstdint>

#include "dizov/SingletonHolder.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "renderengine_base/States.h"
#include "vykrender/ViewMan.h"
#include "ztcore/Resource.h"

struct GXRenderModeObj;

namespace assman {
class cAssetRegistry;
class cAssetLoader;
class cAssetManager;
}  // namespace assman

namespace Vyk::Render {

class cFontManager;
class SimpleDraw;

struct tGraphicsManParameters {
    assman::cAssetRegistry* assetRegistry = nullptr;
    assman::cAssetLoader* assetLoader = nullptr;
    assman::cAssetManager* assetManager = nullptr;
    void* shaderMan = nullptr;
    const char* missingTextureName = nullptr;
    bool enableScreenshots = false;
};

class DeviceMan {
public:
    void Init() {}
    renderengine::Device* device = nullptr;  // never set: the device is all statics
};

template <class Console>
class GraphicsMan : public ViewMan, public DeviceMan {
public:
    GraphicsMan();
    virtual ~GraphicsMan() = default;

    bool Init();
    void Purge();
    // Selects a camera and loads it into the graphics processor.
    void SetCurrentCameraIndex(int32_t index);
    int32_t GetCurrentCameraIndex() const { return mCurrentCam; }

    bool IsInitialised() const { return mInitialized; }
    bool IsWideScreen() const { return mIsWidescreen; }
    // The colour the next frame is cleared to, 0..1 per channel, and back as 0xRRGGBBAA.
    void SetClearColor(float r, float g, float b, float a) { mClearColorParams.SetColor(r, g, b, a); }
    uint32_t GetClearColor() const;

    cFontManager* fontMan = nullptr;
    SimpleDraw* simpleDraw = nullptr;
    bool mInitialized = false;
    renderengine::ClearColorParameters mClearColorParams{};
    renderengine::ClearDepthStencilParameters mClearDepthStencilParams{};
    renderengine::ViewportParameters mViewportParams;
    renderengine::ScissorRectParameters mScissorRectParams;
};

class WiiGraphicsMan : public GraphicsMan<WiiGraphicsMan> {
public:
    explicit WiiGraphicsMan(const tGraphicsManParameters& params);

    // The mode for the console's TV format, cable, progressive and 60 Hz settings; callable before
    // any graphics manager exists. An unknown TV format stops the program.
    static void GetRenderMode(GXRenderModeObj* out);

    void BeginFrame(bool clear);
    void EndFrame();
    void Clear(bool);

    const tGraphicsManParameters& GetParameters() const { return mParams; }
    const GXRenderModeObj& GetRenderModeInUse() const { return m_renderMode; }
    uint32_t GetFramesShown() const { return mFramesShown; }

    uint8_t* m_pScreenshotWorkingBuffer = nullptr;
    zt::Resource mRasterizerStateResource;
    renderengine::RasterizerState* mRasterizerState = nullptr;
    GXRenderModeObj m_renderMode{};
    bool mScreenshotsEnabled = false;

private:
    friend class GraphicsMan<WiiGraphicsMan>;
    // The console's parts of GraphicsMan's Init and Purge. Init is false, with a report, when the
    // device does not start or a block it needs cannot be had; Purge drains, stops and releases
    // the device.
    bool ConsoleInit();
    void ConsolePurge();

    tGraphicsManParameters mParams;
    uint32_t mFramesShown = 0;
};

// The one graphics manager, null until GraphicsManCreate.
extern WiiGraphicsMan* GfxMan;
// False, with GfxMan null, when memory is short. A second call keeps the first manager.
bool GraphicsManCreate(const tGraphicsManParameters& params);

}  // namespace Vyk::Render
