#include "code/fe/hud2/TrickDisplayHUD.h"

#include "code/fe/FrontEndManager.h"
#include "vykhuddata/HUDData.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/TricksBackEnd.h"

namespace Vyk::HUD {

TrickDisplayHUD::TrickDisplayHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_TrickDisplay, false) {}

void TrickDisplayHUD::BindData(IHUDData* data) { mData = HUDDataCast<TrickDisplayHUDData>(data); }

void TrickDisplayHUD::Show(bool show) {
    if (show == mVisible) return;
    SetScreenState(show ? kScreenShow : kScreenHide);
    mVisible = show;
}

void TrickDisplayHUD::Refresh() { SetScreenState(kScreenRefresh); }

void TrickDisplayHUD::Update(unsigned long) {
    if (IsLoaded()) FollowFrontEnd();
}

void TrickDisplayHUD::SetMultiplierActive(bool active) {
    const char* const texts[1] = {active ? "1" : "0"};
    CallFunction(FE::eASCall_TrickDisplay_SetMultiplierActive, 1, texts);
}

float TrickDisplayHUD::GetTrickDisplaySequenceMultiplier() {
    const BE::TricksBackEnd* tricks = BE::BackEndManager::Get<BE::TricksBackEnd>();
    return tricks ? tricks->GetSequenceScoreMultiplier() : 0.0f;
}

const char* TrickDisplayHUD::GetTrickDisplayCurrentTrickName() const {
    if (mData) return mData->mCurrentTrickName;
    const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? fe->mTrickDispMan.GetCurrentTrickName() : "";
}

}  // namespace Vyk::HUD
