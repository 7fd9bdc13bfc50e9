#pragma once
// The indicator that anywhere challenges are open on the level: the number of open photo
// challenges, film challenges or both, shown by the anywhere-challenge HUD manager and hidden by
// it (screen state 0).

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class AnywhereToggleHUD : public OvoHUDComponent {
public:
    AnywhereToggleHUD() : OvoHUDComponent("AnywhereToggleHUD", FE::eVykFEScreenState_AnywhereToggleHUD, false) {}

    void DisplayPhotoToggle(int32_t photos);                        // call 42
    void DisplayFilmToggle(int32_t films);                          // call 43
    void DisplayPhotoAndFilmToggle(int32_t photos, int32_t films);  // call 44
    void Show(bool show) override;  // true does nothing: one of the displays shows it
    void Refresh() override {}
};

}  // namespace Vyk::HUD
