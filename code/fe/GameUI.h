#pragma once
// The in-game user interface of the local players, as the game module drives it: one for the
// player, or one for party play. The HUD comes with the front end; until then a UI keeps the
// controller and player it was given and counts its updates.
#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk {

class ISessionMarker;
class CommandManager;
class cLocationManager;

class IGameUI {
public:
    virtual ~IGameUI();
    virtual int32_t GetControllerIndex() = 0;
    virtual int32_t GetPlayerIndex() = 0;
    virtual void Update() = 0;
    virtual void OnReset(bool full, int32_t value) = 0;

    static int32_t GetLiveCount();  // user interfaces that exist now

protected:
    IGameUI();
};

class PlayerUI : public IGameUI {
public:
    PlayerUI(int32_t player, int32_t controller, CommandManager* commands, cLocationManager* locations,
             ISessionMarker* marker);
    int32_t GetControllerIndex() override { return mController; }
    int32_t GetPlayerIndex() override { return mPlayer; }
    void Update() override { ++mUpdates; }
    void OnReset(bool full, int32_t value) override;
    uint32_t GetSubmitFlags() { return 0; }

    uint32_t mUpdates = 0;
    bool mLastResetFull = false;
    int32_t mLastResetValue = -1;

private:
    int32_t mPlayer;
    int32_t mController;
};

class PartyPlayUI : public IGameUI {
public:
    PartyPlayUI(CommandManager* commands, cLocationManager* locations);
    int32_t GetControllerIndex() override { return 0; }
    int32_t GetPlayerIndex() override { return 0; }
    void Update() override { ++mUpdates; }
    void OnReset(bool full, int32_t value) override;

    uint32_t mUpdates = 0;
};

}  // namespace Vyk
