#pragma once
// The race's checkpoint messages and gate bonuses. A checkpoint message holds back the central
// HUD's centred messages for kCentralHoldTicks updates; while this component's own wait runs
// (mWaitTicks, set by the scripts' added-time message) a checkpoint message waits, the last one
// replacing any before it. Main thread.

#include <cstdint>

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class GatePassedHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "GatePassedHUD";
    static constexpr uint32_t kMessageSize = 128;
    static constexpr int32_t kCentralHoldTicks = 50;

    GatePassedHUD();

    void Show(bool) override {}
    void Refresh() override {}
    void Update(unsigned long delta) override;

    void DisplayCheckpointMsg(bool playerLeads, const char* text);
    void DisplayGatePassedBonus(const char* text);
    void DelayTrickTrialMsg();  // the registered central HUD's centred messages wait

    int32_t mWaitTicks = 0;
    bool mDelayedCheckpointMessage = false;
    bool mPlayerLeads = false;
    char mCheckpointMsg[kMessageSize] = {};

private:
    void SendCheckpointMsg(bool playerLeads, const char* text);
};

}  // namespace Vyk::HUD
