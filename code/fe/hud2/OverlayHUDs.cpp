#include "code/fe/hud2/OverlayHUDs.h"

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDServices.h"
#include "code/fe/hud2/IconHUDs.h"
#include "code/input/InputManager.h"
#include "dizov/SingletonHolder.h"
#include "platform/os/OSReport.h"

namespace Vyk::HUD {

namespace {

bool BoardInputLive() {
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* board =
        inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, BalanceBoardTricksHUD::kBoardInputSlot) : nullptr;
    return board && board->IsActive();
}

// The movable-object mode, as the mode's icon knows it.
bool InMovableObjectMode() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    const auto* icon = fe ? static_cast<const MOIconHUD*>(fe->GetHUDManager()->GetComponent(MOIconHUD::kHUDName)) : nullptr;
    return icon && icon->GetMOMode();
}

}  // namespace

// ---- BalanceBoardTricksHUD ----

BalanceBoardTricksHUD::BalanceBoardTricksHUD()
    : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_BalanceBoardTricksHUD, false) {}

void BalanceBoardTricksHUD::Show(bool visible) {
    if (visible == mVisible) return;
    SetScreenState(visible ? 1 : 0);
    mVisible = visible;
}

void BalanceBoardTricksHUD::Update(unsigned long) {
    if (!BoardInputLive()) return;
    if (bLeftInput) {
        mIdleTicks = 0;
        bLeftInput = false;
        SetScreenState(3);
        Show(true);
    } else if (bRightInput) {
        mIdleTicks = 0;
        bRightInput = false;
        SetScreenState(2);
        Show(true);
    } else if (++mIdleTicks >= kIdleUpdates) {
        Show(false);
        mIdleTicks = 0;
    }
    if (mVisible && !CanShow()) Show(false);
}

// ---- CommentHUD ----

CommentHUD::CommentHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_CommentHUD, false) {}

void CommentHUD::UpdateState(int32_t kind) {
    mVisible = true;
    SetScreenState(kind);
}

void CommentHUD::Show(bool visible) {
    if (!visible) SetScreenState(0);
    mVisible = visible;
}

void CommentHUD::Update(unsigned long) {
    if (mVisible && (MainChallengeRuns() || InCutscene() || InMovableObjectMode())) Show(false);
}

// ---- SubtitleHUD ----

SubtitleHUD::SubtitleHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_SubtitleHUD, false) {}

void SubtitleHUD::ShowSubtitle(const char* text, const char* secondText) {
    const char* const arguments[2] = {text ? text : "", secondText ? secondText : ""};
    CallFunction(FE::eASCall(37), 2, arguments);  // SubtitleHUD_ShowSubtitle
    OSReport("HUD: subtitle \"%s\"\n", arguments[0]);
}

void SubtitleHUD::HideSubtitle() {
    SetScreenState(2);
    OSReport("HUD: subtitle hidden\n");
}

// ---- TutorialHUD ----

TutorialHUD::TutorialHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_TutorialHUD, false) {}

void TutorialHUD::Show(bool visible) {
    if (visible == mVisible) return;
    SetScreenState(visible ? 1 : 0);
    mVisible = visible;
}

void TutorialHUD::Update(unsigned long) {
    const bool allowed = CanShow();
    if (mVisible && !allowed) Show(false);
    else if (!mVisible && allowed) Show(true);
}

}  // namespace Vyk::HUD
