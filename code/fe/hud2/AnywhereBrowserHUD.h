#pragma once
// The anywhere-challenge browser: one challenge's count, title, type, description, browsing
// direction and objective texts, the disabled-arrows animation when there is nothing to browse,
// and the rules page. While it shows, the front end counts a popup as active.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class AnywhereBrowserHUD : public OvoHUDComponent {
public:
    static constexpr uint32_t kMaxTexts = 11;  // count, title, type, description, direction, 3 x (own, kill)

    AnywhereBrowserHUD() : OvoHUDComponent("AnywhereBrowserHUD", FE::eVykFEScreenState_AnywhereBrowserHUD, false) {}

    // Call 58 with the texts (at most kMaxTexts); shows it and marks the front end's popup active.
    void DisplayAnywhereBrowser(uint32_t count, const char* const* texts);
    void PlayDisabledArrowsAnimation();     // call 59, once until the browser hides
    void HideBrowser();                     // call 60; hidden, the front end's popup inactive
    void ShowRules(int32_t challengeType);  // the challenge type's tutorial screen
    void Show(bool show) override;          // screen state 1, or 2 to hide
    void Refresh() override {}
    bool AreArrowsDisabled() const { return mArrowsDisabled; }

private:
    bool mArrowsDisabled = false;
};

}  // namespace Vyk::HUD
