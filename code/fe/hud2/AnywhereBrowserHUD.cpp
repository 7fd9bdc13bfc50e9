#include "code/fe/hud2/AnywhereBrowserHUD.h"

#include "code/fe/FrontEndManager.h"
#include "dizov/SingletonHolder.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::HUD {

namespace {

void CallBrowserScript(int32_t index, uint32_t count, const char* const* arguments) {
    if (FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get())
        ovo->CallFunction(FE::eASCall(index), false, count, arguments);
}

FE::FrontEndManager* BrowserFrontEnd() { return dizov::SingletonHolder<FE::FrontEndManager>::Get(); }

}  // namespace

void AnywhereBrowserHUD::DisplayAnywhereBrowser(uint32_t count, const char* const* texts) {
    if (!texts) count = 0;
    if (count > kMaxTexts) count = kMaxTexts;
    CallBrowserScript(58, count, texts);  // AnywhereBrowser_DisplayAnywhereBrowser
    SetVisible(true);
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->SetPopUpActive(true);
}

void AnywhereBrowserHUD::PlayDisabledArrowsAnimation() {
    if (mArrowsDisabled) return;
    CallBrowserScript(59, 0, nullptr);  // AnywhereBrowser_PlayDisabledArrowsAnimation
    mArrowsDisabled = true;
}

void AnywhereBrowserHUD::HideBrowser() {
    CallBrowserScript(60, 0, nullptr);  // AnywhereBrowser_HideAnywhereBrowser
    SetVisible(false);
    mArrowsDisabled = false;
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->mPopupActive = false;
}

void AnywhereBrowserHUD::ShowRules(int32_t challengeType) {
    if (FE::FrontEndManager* fe = BrowserFrontEnd()) fe->Show101(challengeType, -1, true, false);
}

void AnywhereBrowserHUD::Show(bool show) {
    SetVisible(show);
    mLastState = show ? 1 : 2;
}

}  // namespace Vyk::HUD
