#include "code/fe/hud2/SignUpHUD.h"

#include "activity/Activity.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/CentralHUD.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::HUD {

namespace {

Challenge::cChallengeSignUpManager* SignUpManager() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    return challenges ? challenges->GetSignUpManager() : nullptr;
}

}  // namespace

SignUpHUD::SignUpHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_SignUpHUD, false) {}

void SignUpHUD::BindData(IHUDData* data) { mData = data; }
IHUDData* SignUpHUD::GetData() { return mData; }

void SignUpHUD::SetLoaded(bool loaded) {
    mIsLoaded = loaded;
    if (Challenge::cChallengeSignUpManager* signUp = SignUpManager()) signUp->SignUpHudLoaded(loaded);
}

void SignUpHUD::Show(bool show) {
    if (show == mVisible) return;
    if (show) RefreshChallengeName();
    SetScreenState(show ? kScreenShow : kScreenHide);
    mVisible = show;
}

void SignUpHUD::RefreshChallengeName() {
    const Challenge::cChallengeSignUpManager* signUp = SignUpManager();
    const ChallengeRuntime::cActivity* offered = signUp ? signUp->GetSignUpChallenge() : nullptr;
    const char* title = offered ? offered->GlobalData.Title().get() : nullptr;
    if (!title && offered && offered->GetChallengeData()) title = offered->GetChallengeData()->Title().get();
    CopyHUDText(mChallengeNameBuf, kNameSize, title);
}

void SignUpHUD::Update(unsigned long delta) {
    OvoHUDComponent::Update(delta);
    const bool allowed = CanShow();
    Challenge::cChallengeSignUpManager* signUp = SignUpManager();
    if (mVisible && !allowed) {
        Show(false);
        if (signUp) signUp->SetCurrentState(Challenge::cChallengeSignUpManager::Idle);
        mWasPreviouslyVisible = true;
    } else if (!mVisible && allowed && mWasPreviouslyVisible) {
        mWasPreviouslyVisible = false;
        if (signUp) signUp->UpdateState(Challenge::cChallengeSignUpManager::TriggerFired);
    }
}

}  // namespace Vyk::HUD
