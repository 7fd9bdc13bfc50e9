#pragma once
// The base of every HUD component: one UI screen on the front end's "hud" layer, opened at Load and
// destroyed at Unload, driven through screen states and script calls. It keeps the component's
// visibility and counts the updates since it was last visible, so that the front end can go on
// playing a hidden screen's movie for a while (its outro) before it stops updating it.

#include <cstdint>

#include "code/fe/ScreenManager.h"
#include "vykhud/HUDInterfaces.h"

namespace Vyk::HUD {

class OvoHUDComponent : public IHUDComponent {
public:
    // Updates a hidden screen goes on being updated after it was last visible (and after a load).
    static constexpr int32_t kFramesAfterHidden = 60;

    OvoHUDComponent(const char* name, FE::eVykFEScreenState screen, bool preloaded);
    ~OvoHUDComponent() override;
    OvoHUDComponent(const OvoHUDComponent&) = delete;
    OvoHUDComponent& operator=(const OvoHUDComponent&) = delete;

    // Show and Refresh are each component's own.
    void Load() override;
    void Unload() override;
    bool IsPreloaded() const override { return mIsPreloaded; }
    // Counts updates since the component was last visible (up to kFramesAfterHidden). Components
    // whose screens the front end updates only while ShouldDoFEUpdate is true call it.
    void Update(unsigned long delta) override;
    void Render(unsigned long, const zt::math::fpu::Matrix44Template<float>&) override {}
    const char* GetName() const override { return mName; }
    IHUDData* GetData() override { return nullptr; }
    bool IsVisible() const override { return mVisible; }
    void BindData(IHUDData*) override {}
    bool ShouldDoFEUpdate() const override {
        return mFramesSinceHUDVisible >= 0 && mFramesSinceHUDVisible < kFramesAfterHidden;
    }
    virtual void SetLoaded(bool loaded) { mIsLoaded = loaded; }
    virtual bool IsLoaded() const { return mIsLoaded; }

    // The front end's report that the screen has loaded (object: the component).
    static void OnScreenLoadedCallBack(int32_t screenId, void* object);

    int32_t GetScreenId() const { return mScreenId; }
    int32_t GetFramesSinceHUDVisible() const { return mFramesSinceHUDVisible; }
    FE::eVykFEScreenState GetScreenTemplate() const { return mFlashScreen; }

protected:
    // Hands a state to the screen's script; nothing while no screen has loaded (states mean
    // nothing to a screen still loading).
    void SetScreenState(int32_t state);
    // Script function `index` of the UI with text arguments.
    static void CallFunction(FE::eASCall index, uint32_t count, const char* const* arguments);
    bool CanShow() const;  // the front end lets the component show now
    // The usual visibility rule: a shown component the front end does not allow hides, a hidden
    // one it allows shows.
    void FollowFrontEnd();
    // Show(b) as most components have it: screen state 1 (show) or 2 (hide) when b differs from
    // mVisible, which then takes b.
    void ShowByScreenState(bool show);
    // Hooks of the load and unload: after the screen's load has been reported and Show(
    // mShowScreenOnLoad) applied, and at Unload right after Show(false).
    virtual void ScreenLoaded() {}
    virtual void ScreenUnloading() {}

    const char* mName;
    FE::eVykFEScreenState mFlashScreen;
    int32_t mScreenId = -1;
    bool mVisible = false;
    bool mIsPreloaded;
    bool mIsLoaded = false;
    bool mShowScreenOnLoad = false;
    int32_t mFramesSinceHUDVisible = -1;
    FE::sScreenCallBack mScreenCallBack;

private:
    // The screen asked for at Load, loaded or not: destroyed at Unload and with the component,
    // so that no load report reaches a component that has gone.
    int32_t mOpenedScreenId = -1;
};

}  // namespace Vyk::HUD
