#pragma once
// The in-game user interface of the local players as the game module drives it: the game module
// makes one at each game reset (a PlayerUI, or a PartyPlayUI in party play), updates it once per
// front-end update and deletes it with the next reset or the game. Main thread.

#include <cstdint>

namespace Vyk {

class IGameUI {
public:
    virtual ~IGameUI();
    virtual int32_t GetControllerIndex() = 0;
    virtual int32_t GetPlayerIndex() = 0;
    virtual void Update() = 0;
    // useLocationSpawner false: the player comes back where its breadcrumbs suggest.
    virtual void OnReset(bool useLocationSpawner, int32_t playerIndex) = 0;
    virtual uint32_t GetSubmitFlags() = 0;  // 2: the local player with a ghost; else 1

    static int32_t GetLiveCount();  // user interfaces that exist now

protected:
    IGameUI();
};

}  // namespace Vyk
