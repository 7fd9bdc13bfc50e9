#pragma once
// One player's link between gameplay messages and the player's commands, rumble and session
// marker: spawn, unspawn, teleport and pin messages of the simulation queue become commands to the
// skater manager (receiver 1), rumble messages drive the player's controller, and each update
// reads the session-marker actions of the player's input and runs the marker's popup. Handlers run
// when the simulation queue (or, for the HUD's readiness, the challenge queue) is dispatched on the
// main thread; what it sends goes through the broadcasters under their mutexes.

#include <cstdint>

#include "code/ui/IGameUI.h"
#include "command/Command.h"
#include "eventsys/Postrel.h"
#include "skater/FootForward.h"

class cMsgTeleport;
class cMsgSpawnPlayer;
class cMsgUnspawnPlayer;
class cMsgPinPlayer;
class cMsgRumble;
class cMsgRumbleChannel;
class cMsgRumbleState;
class cMsgRumbleReset;
class cMsgSetSessionMarker;
class cMsgClearSessionMarker;
class cMsgSetSpawnStance;
class cMsgEnableUseMarker;
class cMsgEnableSetMarker;
class cMsgHUDReady;

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {

class CommandManager;
class cLocationManager;
class ISessionMarker;
namespace Input {
class Vibration;
}
namespace HUD {
class SessionMarkerHUD;
}

class PlayerUI : public IGameUI {
public:
    static constexpr int32_t kMaxPlayers = 4;
    static constexpr int32_t kSMPopupIdleMaxTicks = 120;  // updates an untouched popup stays open

    // Registers the 13 gameplay handlers on the simulation broadcaster and the HUD-ready handler
    // on the challenge system's; a HUD already ready is looked up at once.
    PlayerUI(int32_t player, int32_t controller, CommandManager* commands, cLocationManager* spawner,
             ISessionMarker* marker);
    ~PlayerUI() override = default;  // the handles release the subscriptions
    PlayerUI(const PlayerUI&) = delete;
    PlayerUI& operator=(const PlayerUI&) = delete;

    int32_t GetControllerIndex() override { return mControllerIndex; }
    int32_t GetPlayerIndex() override { return mPlayerIndex; }
    void Update() override;  // the marker's own update, then its input and popup
    void OnReset(bool useLocationSpawner, int32_t playerIndex) override;
    uint32_t GetSubmitFlags() override;
    void InitHUDElements();  // the session-marker popup of the front end's HUD
    static ::Events::Queues::ThreadSafeSinglePortBroadcaster* SimBroadcaster();

    void ReceiveTeleport(const cMsgTeleport& message);
    void ReceiveSpawnPlayer(const cMsgSpawnPlayer& message);
    void ReceiveUnspawnPlayer(const cMsgUnspawnPlayer& message);
    void ReceivePinPlayer(const cMsgPinPlayer& message);
    void ReceiveRumble(const cMsgRumble& message);
    void ReceiveRumbleChannel(const cMsgRumbleChannel& message);
    void ReceiveRumbleState(const cMsgRumbleState& message);
    void ReceiveRumbleReset(const cMsgRumbleReset& message);
    void ReceiveSetSessionMarker(const cMsgSetSessionMarker& message);
    void ReceiveClearSessionMarker(const cMsgClearSessionMarker& message);
    void ReceiveSetSpawnStance(const cMsgSetSpawnStance& message);
    void ReceiveEnableUseMarker(const cMsgEnableUseMarker& message);
    void ReceiveEnableSetMarker(const cMsgEnableSetMarker& message);
    void ReceiveHUDReady(const cMsgHUDReady& message);

    void SetASessionMarker();
    void SetDefaultSessionMarker();
    void UseASessionMarker();

    int32_t mPlayerIndex;
    int32_t mControllerIndex;
    CommandManager* mCommandManager;
    cLocationManager* mSpawner;
    ISessionMarker* mSessionMarker;  // null in party play
    Postrel::SmartHandle mTeleportHandler, mSpawnHandler, mUnspawnHandler, mPinHandler, mRumbleHandler,
        mRumbleChannelHandler, mRumbleStateHandler, mRumbleResetHandler, mSetSessionMarkerHandler,
        mClearSessionMarkerHandler, mSetSpawnStanceHandler, mEnableUseMarkerHandler, mEnableSetMarkerHandler,
        mHUDReadyHandler;
    CommandMatrix mLastLocation = IdentityCommandMatrix();  // the respawn place chosen at the last reset
    Skater::FootForward mFootForward = Skater::FOOTFORWARD_RIGHT;
    uint8_t mHasFocus = 0;
    uint8_t mResetPlayer = 0;
    uint8_t mUseLocationSpawner = 1;
    uint8_t mHasToldFESessionMarkerCantBeUsed = 0;
    int32_t mExtraFramesOfSnow = 0;
    int32_t mSMPopupIdleTicks = 0;
    HUD::SessionMarkerHUD* mSessionMarkerHUD = nullptr;

protected:
    // A message about a player this UI does not drive, or about no player at all (outside 0-3).
    bool IsForOtherPlayer(int32_t player) const { return player < 0 || player >= kMaxPlayers || player != mPlayerIndex; }
    Input::Vibration* GetVibration() const;  // the controller's; null without an input manager
    void DoCommand(const Command& command);
};

}  // namespace Vyk
