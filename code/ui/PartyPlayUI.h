#pragma once
// The per-player UI of party play: one skater (player 0) shared by the party, driven by the
// controller of whichever player takes the turn. The turn changes with SetPlayer or the
// simulation's cMsgSetPlayer; a player outside 0-3 changes nothing. No session marker.

#include <cstdint>

#include "code/ui/PlayerUI.h"

class cMsgSetPlayer;

namespace Vyk {

class PartyPlayUI : public PlayerUI {
public:
    PartyPlayUI(CommandManager* commands, cLocationManager* spawner);

    void SetPlayer(int32_t index);
    void ReceiveSetPlayer(const cMsgSetPlayer& message);
    int32_t GetCurrentPlayer() const { return mCurrentPlayer; }

    int32_t mControllers[kMaxPlayers] = {};  // each party player's controller
    Postrel::SmartHandle mSetPlayerHandler;

private:
    int32_t mCurrentPlayer = 0;
};

}  // namespace Vyk
