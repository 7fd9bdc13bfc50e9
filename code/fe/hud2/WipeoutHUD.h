#pragma once
// The two wipeout overlays of the free-skating HUD: the bail indicator, which follows the presented
// skater's wipeout, and the hall-of-meat display, which the scripts switch on and off through the
// front end's permission. Main thread.

#include <cstdint>

#include "code/fe/hud2/HUD2.h"
#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

// Screen "hudwipeout": state 1 shows it, 0 hides it; 38 plays the bail animation at a speed.
class WipeoutHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "WipeoutHUD";
    static constexpr int32_t kNoRequest = -1;

    WipeoutHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    // Every update: the base count, the wipeout check, then the request (0 hides the screen, 1
    // plays the animation at mSpeed; others wait); a cutscene hides it.
    void Update(unsigned long delta) override;
    // A state for the next update (the game back end asks 0 when it quits the level).
    void SetScreenState(int32_t state, float speed) {
        mState = state;
        mSpeed = speed;
    }
    int32_t GetRequestedState() const { return mState; }
    float GetSpeed() const { return mSpeed; }

private:
    void CheckWipeout();
    void State(int32_t state) { OvoHUDComponent::SetScreenState(state); }  // the request's name hides the base's

    int32_t mState = kNoRequest;
    float mSpeed = 0.0f;
};

// Screen "hudintentionalwipeout": state 0 shows it, 1 hides it. Its shown flag is its own (the
// base's stays false), and it shows only with a record bound that is dirty (records start dirty
// and each show marks them again).
class IntentionalWipeoutHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "IntentionalWipeoutHUD";

    IntentionalWipeoutHUD();
    void Show(bool visible) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override { mData = data; }
    bool IsShown() const { return mVisible; }
    IHUDData* GetBoundData() const { return mData; }

private:
    bool mVisible = false;  // hides the base's flag on purpose: the HUD reports itself hidden
    IHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
