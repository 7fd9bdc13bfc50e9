#pragma once
// The trick and score display. What it shows comes from the trick display manager and the
// tricks back end through the "Tricks" methods; the component shows and hides its screen as the
// front end allows, once its screen has loaded. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class TrickDisplayHUDData;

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
    // The record's name, which the trick display manager writes at each refresh (packed text);
    // without a record the manager's own; empty without either.
    const char* GetTrickDisplayCurrentTrickName() const;

    TrickDisplayHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
