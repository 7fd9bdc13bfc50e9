#pragma once
// The trick and score display. What it shows comes from the trick display manager and the
// tricks back end through the "Tricks" methods; the component shows and hides its screen as the
// front end allows, once its screen has loaded. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class TrickDisplayHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "TrickDisplayHUD";
    static constexpr int32_t kScreenRefresh = 1;
    static constexpr int32_t kScreenShow = 2;
    static constexpr int32_t kScreenHide = 3;

    TrickDisplayHUD();

    void Show(bool show) override;
    void Refresh() override;
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override;

    void ShowTrickDisplay(bool show) { Show(show); }
    void SetMultiplierActive(bool active);
    static float GetTrickDisplaySequenceMultiplier();  // the tricks back end's; 0 without one
    // The trick display manager's composed name (packed text); empty without a front end.
    static const char* GetTrickDisplayCurrentTrickName();

    IHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
