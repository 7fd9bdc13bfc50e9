#include "code/ui/PartyPlayUI.h"

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "scaffold/CallTrace.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

PartyPlayUI::PartyPlayUI(CommandManager* commands, cLocationManager* spawner)
    : PlayerUI(0, 0, commands, spawner, nullptr) {
    CallTrace("PartyPlayUI::PartyPlayUI");
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* sim = SimBroadcaster())
        mSetPlayerHandler.Set(
            sim->AddHandler<cMsgSetPlayer, PartyPlayUI, PartyPlayUI>(this, &PartyPlayUI::ReceiveSetPlayer, 0));
    if (const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>())
        for (int32_t i = 0; i < kMaxPlayers; ++i) mControllers[i] = players->GetPlayerControllerIndex(i);
    SetPlayer(0);
}

void PartyPlayUI::SetPlayer(int32_t index) {
    if (index < 0 || index >= kMaxPlayers) return;
    mCurrentPlayer = index;
    mPlayerIndex = 0;  // the party shares one skater
    mControllerIndex = mControllers[index];
    BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    if (players) players->mActivePlayerIndex = index;
    mFootForward = players && players->IsPlayerStanceRegular(index) ? Skater::FOOTFORWARD_LEFT : Skater::FOOTFORWARD_RIGHT;
}

void PartyPlayUI::ReceiveSetPlayer(const cMsgSetPlayer& message) { SetPlayer(message.fPlayerIndex); }

}  // namespace Vyk
