#include "code/fe/hud2/OvoHUDComponent.h"

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDManager2.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"
#include "vykovoint/OvoIntegration.h"

namespace Vyk::HUD {

namespace {
FE::FrontEndManager* FrontEnd() { return dizov::SingletonHolder<FE::FrontEndManager>::Get(); }
}  // namespace

OvoHUDComponent::OvoHUDComponent(const char* name, FE::eVykFEScreenState screen, bool preloaded)
    : mName(name ? name : ""), mFlashScreen(screen), mIsPreloaded(preloaded) {}

OvoHUDComponent::~OvoHUDComponent() {
    if (mOpenedScreenId < 0) return;
    if (FE::FrontEndManager* fe = FrontEnd()) fe->DestroyScreen(mOpenedScreenId);
    mOpenedScreenId = -1;
}

void OvoHUDComponent::Load() {
    mScreenCallBack.SetCallBackObject(this);
    mScreenCallBack.SetLoadedCallBack(&OvoHUDComponent::OnScreenLoadedCallBack);
    mFramesSinceHUDVisible = -1;
    FE::FrontEndManager* fe = FrontEnd();
    if (!fe) return;
    if (mOpenedScreenId >= 0) fe->DestroyScreen(mOpenedScreenId);  // a load already asked for
    mOpenedScreenId = fe->OpenScreen(mFlashScreen, &mScreenCallBack, FE::HUD_SCREEN_LAYER);
    if (mOpenedScreenId < 0) OSReport("HUD: the screen of \"%s\" could not be opened\n", mName);
}

void OvoHUDComponent::OnScreenLoadedCallBack(int32_t screenId, void* object) {
    auto* self = static_cast<OvoHUDComponent*>(object);
    if (!self) return;
    self->mScreenId = screenId;
    self->mOpenedScreenId = screenId;
    if (FE::FrontEndManager* fe = FrontEnd()) fe->GetHUDManager()->OnComponentLoaded(self->GetName());
    self->Show(self->mShowScreenOnLoad);
    self->ScreenLoaded();
}

void OvoHUDComponent::Unload() {
    Show(false);
    ScreenUnloading();
    FE::FrontEndManager* fe = FrontEnd();
    if (fe && mOpenedScreenId >= 0) fe->DestroyScreen(mOpenedScreenId);
    mOpenedScreenId = -1;
    mScreenId = -1;
    mFramesSinceHUDVisible = -1;
    if (fe) fe->GetHUDManager()->OnComponentUnloaded(mName);
}

void OvoHUDComponent::Update(unsigned long) {
    if (mVisible) mFramesSinceHUDVisible = 0;
    else if (mFramesSinceHUDVisible < kFramesAfterHidden) ++mFramesSinceHUDVisible;
}

void OvoHUDComponent::SetScreenState(int32_t state) {
    if (mScreenId < 0) return;
    OSReport("HUD: %s screen state %d\n", mName, int(state));
    if (FE::FrontEndManager* fe = FrontEnd()) fe->SetScreenState(mScreenId, state);
}

void OvoHUDComponent::CallFunction(FE::eASCall index, uint32_t count, const char* const* arguments) {
    if (FE::OvoIntegration* ovo = dizov::SingletonHolder<FE::OvoIntegration>::Get())
        ovo->CallFunction(index, false, count, arguments);
}

bool OvoHUDComponent::CanShow() const {
    FE::FrontEndManager* fe = FrontEnd();
    return fe && fe->CanShowHUDComponent(mName);
}

void OvoHUDComponent::FollowFrontEnd() {
    const bool allowed = CanShow();
    if (mVisible && !allowed) Show(false);
    else if (!mVisible && allowed) Show(true);
}

void OvoHUDComponent::ShowByScreenState(bool show) {
    if (show == mVisible) return;
    SetScreenState(show ? 1 : 2);
    mVisible = show;
}

}  // namespace Vyk::HUD
