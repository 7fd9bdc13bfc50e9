#pragma once
// The start countdown: once shown with a record bound it shows the whole seconds left on its
// challenge timer (screen state 2 with each new value, "ui_countdown" for each but the first),
// then "ui_countdown_zero" at zero, and stops. It never counts as visible.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class CountdownHUDData;

class CountdownHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "CountdownHUD";

    CountdownHUD();
    // True with a record bound starts the countdown; otherwise it stops (screen state 1).
    void Show(bool show) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;  // while the countdown shows
    void BindData(IHUDData* data) override;
    void StartCountdown();

    int32_t GetCountdownVal() const { return mCountdownVal; }  // what the screen shows
    bool IsCountdownVisible() const { return mCountdownVisible; }

private:
    int32_t TimeLeft() const;  // whole seconds up, at least 0
    // A countdown started while the screen was still loading goes on once it has loaded: the
    // load's Show(false) would otherwise stop the countdown the script has just started.
    void ScreenLoaded() override;

    bool mStartPending = false;
    bool mCountdownVisible = false;
    int32_t mCountdownVal = 0;
    CountdownHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
