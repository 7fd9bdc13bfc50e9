#include "code/fe/GameUI.h"

#include <atomic>

#include "scaffold/CallTrace.h"

namespace Vyk {

namespace {
std::atomic<int32_t> sLiveUIs{0};
}

IGameUI::IGameUI() { ++sLiveUIs; }
IGameUI::~IGameUI() { --sLiveUIs; }
int32_t IGameUI::GetLiveCount() { return sLiveUIs.load(); }

PlayerUI::PlayerUI(int32_t player, int32_t controller, CommandManager*, cLocationManager*, ISessionMarker*)
    : mPlayer(player), mController(controller) {
    CallTrace("PlayerUI::PlayerUI");
}

void PlayerUI::OnReset(bool full, int32_t value) {
    CallTrace("PlayerUI::OnReset");
    mLastResetFull = full;
    mLastResetValue = value;
}

PartyPlayUI::PartyPlayUI(CommandManager*, cLocationManager*) { CallTrace("PartyPlayUI::PartyPlayUI"); }

void PartyPlayUI::OnReset(bool, int32_t) { CallTrace("PartyPlayUI::OnReset"); }

}  // namespace Vyk
