#include "code/fe/hud2/GatePassedHUD.h"

#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/CentralHUD.h"

namespace Vyk::HUD {

GatePassedHUD::GatePassedHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_GatePassedHUD, false) {}

void GatePassedHUD::SendCheckpointMsg(bool playerLeads, const char* text) {
    const char* const texts[2] = {playerLeads ? "true" : "false", text ? text : ""};
    CallFunction(FE::eASCall_GatePassedHUD_DisplayCheckpointMsg, 2, texts);
    DelayTrickTrialMsg();
}

void GatePassedHUD::DisplayCheckpointMsg(bool playerLeads, const char* text) {
    if (mWaitTicks == 0) {
        SendCheckpointMsg(playerLeads, text);
        return;
    }
    CopyHUDText(mCheckpointMsg, sizeof mCheckpointMsg, text);
    mPlayerLeads = playerLeads;
    mDelayedCheckpointMessage = true;
}

void GatePassedHUD::DisplayGatePassedBonus(const char* text) {
    const char* const texts[1] = {text ? text : ""};
    CallFunction(FE::eASCall_GatePassedHUD_DisplayGatePassedBonus, 1, texts);
}

void GatePassedHUD::DelayTrickTrialMsg() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    auto* central = fe ? static_cast<CentralHUD*>(fe->GetHUDManager()->GetComponent(CentralHUD::kHUDName)) : nullptr;
    if (central) central->mDelayedCentralMessageTicks = kCentralHoldTicks;
}

void GatePassedHUD::Update(unsigned long) {
    if (mWaitTicks - 1 > 0) {
        --mWaitTicks;
        return;
    }
    mWaitTicks = 0;
    if (!mDelayedCheckpointMessage) return;
    mDelayedCheckpointMessage = false;
    SendCheckpointMsg(mPlayerLeads, mCheckpointMsg);
}

}  // namespace Vyk::HUD
