#pragma once
// The front-end module: the menus. Its load brings in the front end's root UI movie; every pass
// it delivers both threads' messages, releases arenas the asset manager let go, updates the front
// end and draws it, and grabs the picture the loading screen will show. While it is current it
// also runs the presentation's asset callbacks, since no presentation exists then.

#include <cstdint>

#include "eventsys/Postrel.h"
#include "scaffold/AppModule.h"

class cMsgAssetPresCallback;

namespace Vyk {

class SimThreadBroadcaster;
class PresThreadBroadcaster;
namespace FE {
class OvoIntegration;
class FrontEndManager;
}  // namespace FE

class FEModule : public AppModule {
public:
    FEModule();  // the singletons; creates the animation database manager and subscribes
    ~FEModule() override = default;  // the subscription goes with mCallbackHandle

    int32_t GetType() override { return AppModuleType::kFrontEnd; }
    void Load() override;
    void Purge() override;
    void GainFocus() override;
    bool LoseFocus() override;
    bool PreUpdate(bool) override { return true; }
    void Update() override;
    bool Render(float milliseconds) override;

    void ReceiveCallbackMsg(const cMsgAssetPresCallback& message);

    // The video gamma setting (5 to 20) for a screen brightness of 0..1; false for a value below
    // 0 or not a number, which leave the gamma as it is.
    static bool GammaForBrightness(float brightness, uint32_t* gamma);
    static void RenderBrightnessQuad();  // sets the gamma from the current profile

    bool unloadApt = false;  // not used
    int32_t mCnt = 0;        // not used
    FE::OvoIntegration* m_pApt = nullptr;
    FE::FrontEndManager* m_pFEManager = nullptr;
    SimThreadBroadcaster* mSimBroadcaster = nullptr;
    PresThreadBroadcaster* mPresBroadcaster = nullptr;
    Postrel::SmartHandle mCallbackHandle;
};

}  // namespace Vyk
