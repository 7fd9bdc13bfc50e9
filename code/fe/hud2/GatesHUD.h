#pragma once
// The race's gate counter. The scripts hand the counts to its screen directly; the component
// only shows and hides the screen as the front end allows. Main thread.

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class GatesHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "GatesHUD";
    GatesHUD();

    void Show(bool show) override;
    void Refresh() override {}
    void Update(unsigned long delta) override;
    void BindData(IHUDData* data) override { mData = data; }

    IHUDData* mData = nullptr;
};

}  // namespace Vyk::HUD
