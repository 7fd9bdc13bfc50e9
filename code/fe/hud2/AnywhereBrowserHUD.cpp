#include "code/fe/hud2/AnywhereBrowserHUD.h"

#include "code/fe/FrontEndManager.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::HUD {

namespace {
FE::FrontEndManager* BrowserFrontEnd() { return dizov::SingletonHolder<FE::FrontEndManager>::Get(); }
}  // namespace

void AnywhereBrowserHUD::DisplayAnywhereBrowser(uint32_t count, const char* const* texts) {
    if (!texts) count = 0;
    if (count > kMaxTexts) count = kMaxTexts;
    CallFunction(FE::eASCall(58), count, texts);  // AnywhereBrowser_DisplayAnywhereBrowser
    mVisible = true;
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->SetPopUpActive(true);
}

void AnywhereBrowserHUD::PlayDisabledArrowsAnimation() {
    if (mArrowsDisabled) return;
    CallFunction(FE::eASCall(59), 0, nullptr);  // AnywhereBrowser_PlayDisabledArrowsAnimation
    mArrowsDisabled = true;
}

void AnywhereBrowserHUD::HideBrowser() {
    CallFunction(FE::eASCall(60), 0, nullptr);  // AnywhereBrowser_HideAnywhereBrowser
    mVisible = false;
    mArrowsDisabled = false;
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->mPopupActive = false;
}

void AnywhereBrowserHUD::ShowRules(int32_t challengeType) {
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->Show101(challengeType, -1, true, false);
}

void AnywhereBrowserHUD::Show(bool show) {
    Refresh();
    ShowByScreenState(show);
}

}  // namespace Vyk::HUD
