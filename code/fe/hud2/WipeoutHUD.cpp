#include "code/fe/hud2/WipeoutHUD.h"

#include <cstdio>

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUDServices.h"
#include "platform/os/OSReport.h"
#include "code/pres/Presentation.h"
#include "code/pres/PresentationSingletons.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"

namespace Vyk::HUD {

namespace {

// The hall-of-meat event of party play, the credits or a replay: no bail indicator over them.
bool WipeoutHidden() {
    if (const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>())
        if (game->mEventType == BE::PartyPlayEventType_HallOfMeat) return true;
    if (const EndgameManager* endgame = dizov::SingletonHolder<EndgameManager>::Get())
        if (endgame->GetEndgameState() == EndgameManager::ENDGAME_STATE_CREDITS_ROLLING) return true;
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    const PresSkaterRecord* skater = pres ? pres->GetLocalSkaterRecord() : nullptr;
    return skater && skater->mInReplay;
}

int32_t PresentedWipeout() {
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    const PresSkaterRecord* skater = pres ? pres->GetLocalSkaterRecord() : nullptr;
    return skater ? skater->mWipeoutState : 0;
}

}  // namespace

WipeoutHUD::WipeoutHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_WipeoutHUD, false) {}

void WipeoutHUD::Show(bool visible) {
    if (visible == mVisible) return;
    State(visible ? 1 : 0);
    mVisible = visible;
    OSReport(visible ? "HUD: the wipeout indicator shows\n" : "HUD: the wipeout indicator hides\n");
}

void WipeoutHUD::CheckWipeout() {
    if (WipeoutHidden()) {
        Show(false);
        return;
    }
    const bool allowed = CanShow();
    if (allowed) {
        const bool wipingOut = PresentedWipeout() != 0;
        if (wipingOut && !mVisible) Show(true);
        else if (!wipingOut && mVisible) Show(false);
    }
    if (!allowed && mVisible) Show(false);
}

void WipeoutHUD::Update(unsigned long delta) {
    OvoHUDComponent::Update(delta);
    CheckWipeout();
    if (mState == 0) {
        State(0);
        mState = kNoRequest;
    } else if (mState == 1) {
        char speed[64];
        std::snprintf(speed, sizeof speed, "%f", double(mSpeed));
        const char* const arguments[1] = {speed};
        CallFunction(FE::eASCall(38), 1, arguments);  // WipeoutHUD_PlayAnimation
        mState = kNoRequest;
    }
    if (InCutscene()) Show(false);
}

IntentionalWipeoutHUD::IntentionalWipeoutHUD()
    : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_IntentionalWipeoutHUD, false) {}

void IntentionalWipeoutHUD::Show(bool visible) {
    if (visible == mVisible) return;
    if (visible) {
        SetScreenState(0);
        if (mData) mData->MakeDirty();
    } else {
        SetScreenState(1);
    }
    mVisible = visible;
}

void IntentionalWipeoutHUD::Update(unsigned long) {
    const bool allowed = CanShow();
    if (mVisible) {
        if (!allowed) Show(false);
    } else if (allowed && mData && mData->IsDirty()) {
        Show(true);
    }
}

}  // namespace Vyk::HUD
