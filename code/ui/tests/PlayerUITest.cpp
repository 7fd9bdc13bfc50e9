// The per-player UI over the real simulation: its messages into commands, the controller's
// rumble, the session marker's input and popup, and party play's shared skater.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/OverlayHUDs.h"
#include "code/input/InputManager.h"
#include "code/input/Vibration.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/ui/PartyPlayUI.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "command/CommandManager.h"
#include "dizov/SingletonHolder.h"
#include "input/InputVYK.h"
#include "locations/LocationManager.h"
#include "scaffold/InputDevices.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using dizov::SingletonHolder;
using Vyk::CommandMatrix;

CommandMatrix At(float x, float y, float z) {
    CommandMatrix m = Vyk::IdentityCommandMatrix();
    m.wAxis = {x, y, z};
    return m;
}

// Receiver 1 of a command manager of the test's own: what the UI sends, in order.
struct CommandLog : Vyk::ICommandReceiver {
    void OnCommand(const Vyk::Command& command) override { got.push_back(command); }
    uint32_t GetReceiverID() const override { return Vyk::kSkaterManagerReceiverID; }
    std::vector<Vyk::Command> got;
};

// A pad with one motor and no buttons: the input manager gives each channel a vibration over one.
class QuietPad : public Vyk::Input::cPadDevice {
public:
    int SampleButtons(float*, int, uint8_t) override { return 0; }
    void UpdateActuators() override {}
    int NumActuators() override { return 1; }
    void SetActuator(int, float) override {}
};

struct MarkerLog {
    std::vector<int32_t> players;
    void On(const cMsgSetMarker& m) { players.push_back(m.fPlayerID); }
};

class PlayerUITest : public challenge_test::ChallengeSimTest {
public:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        LoadLevel();
        inputs = SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(inputs, nullptr);
        Vyk::Input::cPadDevice* pads[] = {new QuietPad, new QuietPad, new QuietPad, new QuietPad};
        inputs->InitWithDevices(pads, 4);
        commands.RegisterReceiver(&log);
        fe = SingletonHolder<Vyk::FE::FrontEndManager>::Get();
        popup = static_cast<Vyk::HUD::SessionMarkerHUD*>(fe->GetHUDManager()->GetComponent("SessionMarkerHUD"));
        ASSERT_NE(popup, nullptr);
        ResetPopup();
        players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
        ASSERT_NE(players, nullptr);
        markers.Set(sim.AddHandler<cMsgSetMarker, MarkerLog, MarkerLog>(&markerLog, &MarkerLog::On, 0));
    }
    void TearDown() override {
        markers.Release();
        commands.UnregisterReceiver(&log);
        SingletonHolder<Vyk::Input::InputManager>::Destroy();
        ChallengeSimTest::TearDown();
    }
    // The popup closed, unrestricted, with no state asked.
    void ResetPopup() {
        popup->ReceiveSequenceCompleteMsg(cMsgSequenceComplete(0, 0, 0, 0, 0, 0, false, 0));
        if (popup->IsVisible()) {
            popup->mState = 1;
            popup->ClosePopup();
            popup->Update(16);
        }
        popup->SetScreenState(-1);
    }
    // The popup asked to open, as shown by its own update.
    void OpenPopup(int32_t state) {
        popup->SetScreenState(state);
        popup->Update(0);
    }
    // The popup opens and closes at its update, which the HUD runs once a frame after the UI's.
    void Frame(Vyk::PlayerUI& ui) {
        ui.Update();
        popup->Update(16);
    }
    // The HUD announces it is ready, as the front end does once its groups have loaded.
    void HUDReady() {
        cMsgHUDReady ready;
        Challenges().EventBroadcaster.Post(ready);
        Challenges().EventBroadcaster.Dispatch();
    }
    void Press(int32_t controller, Vyk::Input::tInputValues values) {
        inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, controller)->SetValues(values);
    }
    Vyk::Input::Vibration& Rumble(int32_t controller) { return *inputs->GetVibration(controller); }

    Vyk::Input::InputManager* inputs = nullptr;
    Vyk::CommandManager commands;
    CommandLog log;
    Vyk::FE::FrontEndManager* fe = nullptr;
    Vyk::HUD::SessionMarkerHUD* popup = nullptr;
    Vyk::BE::PlayersBackEnd* players = nullptr;
    Vyk::SessionMarker marker;
    MarkerLog markerLog;
    Postrel::SmartHandle markers;
};

TEST_F(PlayerUITest, PlayerMessagesBecomeCommandsToTheSkaterManagerAtOnce) {
    Vyk::PlayerUI ui(1, 1, &commands, simulation->GetLocationManager(), &marker);
    players->SetPlayerStance(1, true);
    Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Get();
    pause->Clear();
    pause->Push(Vyk::kPAUSE_STATE_MANUALCAM);
    const uint32_t paused = pause->GetStackDepth();

    cMsgTeleport origin(At(0, 0, 0));
    sim.Post(origin);
    sim.Dispatch();
    EXPECT_TRUE(log.got.empty()) << "a teleport to the origin names no place";
    EXPECT_EQ(pause->GetStackDepth(), paused);

    cMsgTeleport teleport(At(3, 1, -2));
    cMsgSpawnPlayer spawn;
    cMsgUnspawnPlayer unspawn;
    cMsgPinPlayer pin(true);
    sim.Post(teleport);
    sim.Post(spawn);
    sim.Post(unspawn);
    sim.Post(pin);
    sim.Dispatch();
    ASSERT_EQ(log.got.size(), 4u);
    for (const Vyk::Command& c : log.got) EXPECT_EQ(c.mReceiverID, Vyk::kSkaterManagerReceiverID);
    EXPECT_EQ(pause->GetStackDepth(), paused - 1) << "the manual camera's pause is lifted";

    Vyk::PlayerTeleportData moved;
    ASSERT_EQ(log.got[0].mType, Vyk::kCommand_PlayerTeleport);
    log.got[0].GetData(moved);
    EXPECT_EQ(moved.mPlayerIndex, 1);
    EXPECT_EQ(moved.mFootForward, Vyk::Skater::FOOTFORWARD_LEFT) << "a regular stance leads with the left foot";
    EXPECT_EQ(moved.mWhere.wAxis.x, 3.0f);
    EXPECT_EQ(moved.mWhere.wAxis.z, -2.0f);

    Vyk::PlayerSpawnData spawned;
    ASSERT_EQ(log.got[1].mType, Vyk::kCommand_PlayerSpawn);
    log.got[1].GetData(spawned);
    EXPECT_EQ(spawned.mPlayerIndex, 1);
    const CommandMatrix spot = simulation->GetLocationManager()->GetSpawnLocation(1);
    EXPECT_EQ(spawned.mWhere.wAxis.x, spot.wAxis.x);
    EXPECT_EQ(spawned.mWhere.wAxis.z, spot.wAxis.z);

    Vyk::PlayerUnSpawnData gone;
    ASSERT_EQ(log.got[2].mType, Vyk::kCommand_PlayerUnSpawn);
    log.got[2].GetData(gone);
    EXPECT_EQ(gone.mPlayerIndex, 1);
    EXPECT_EQ(gone.mDisconnected, 0);

    Vyk::PlayerPinData pinned;
    ASSERT_EQ(log.got[3].mType, Vyk::kCommand_PlayerPin);
    log.got[3].GetData(pinned);
    EXPECT_EQ(pinned.mPlayerIndex, 1);
    EXPECT_EQ(pinned.mPin, 1);
    pause->Clear();
}

TEST_F(PlayerUITest, RumbleReachesOnlyThisPlayersController) {
    Vyk::PlayerUI ui(1, 2, &commands, nullptr, nullptr);
    struct Case {
        int32_t player;
        bool reaches;
    };
    const Case cases[] = {{1, true}, {0, false}, {3, false}, {7, false}, {-1, false}};
    for (const Case& c : cases) {
        Rumble(2).Reset();
        cMsgRumble base(0.5f, 0.9f, 2.0f, c.player);
        cMsgRumbleChannel channel(0.25f, 0.0f, 1.0f, 3, c.player);
        sim.Post(base);
        sim.Post(channel);
        sim.Dispatch();
        EXPECT_EQ(Rumble(2).GetBaseStrength(), c.reaches ? 0.5f : 0.0f) << c.player;
        EXPECT_EQ(Rumble(2).GetChannelStrength(3), c.reaches ? 0.25f : 0.0f) << c.player;
        EXPECT_EQ(Rumble(1).GetBaseStrength(), 0.0f) << "the player's own controller only";
    }
    cMsgRumbleChannel outside(0.25f, 0.0f, 1.0f, 9, 1);
    sim.Post(outside);
    sim.Dispatch();  // a channel the pad does not have changes nothing
    cMsgRumbleState off(false);
    sim.Post(off);
    sim.Dispatch();
    EXPECT_FALSE(Rumble(2).IsEnabled());
    cMsgRumbleState on(true);
    cMsgRumbleReset reset(true);
    sim.Post(on);
    cMsgRumble base(0.5f, 0.9f, 2.0f, 1);
    sim.Post(base);
    sim.Post(reset);
    sim.Dispatch();
    EXPECT_TRUE(Rumble(2).IsEnabled());
    EXPECT_EQ(Rumble(2).GetBaseStrength(), 0.0f) << "the reset came after the rumble";
}

TEST_F(PlayerUITest, TheMarkersMessagesAndTheSpawnStanceReachTheMarker) {
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    cMsgSetSessionMarker set(At(4, 0, 4), Vyk::Skater::FOOTFORWARD_LEFT);
    cMsgSetSpawnStance stance(Vyk::Skater::FOOTFORWARD_LEFT);
    cMsgEnableUseMarker noUse(false);
    sim.Post(set);
    sim.Post(stance);
    sim.Post(noUse);
    sim.Dispatch();
    EXPECT_TRUE(marker.IsSessionMarkerValid());
    EXPECT_EQ(marker.mSessionMarker.wAxis.x, 4.0f);
    EXPECT_EQ(ui.mFootForward, Vyk::Skater::FOOTFORWARD_LEFT);
    EXPECT_FALSE(marker.IsUseAllowed());
    cMsgEnableSetMarker noSet(false);
    cMsgClearSessionMarker clear;
    sim.Post(noSet);
    sim.Post(clear);
    sim.Dispatch();
    EXPECT_FALSE(marker.IsSetAllowed());
    EXPECT_FALSE(marker.IsSessionMarkerValid());
}

// Use pressed with the popup closed opens the popup in the state the marker's permissions choose.
TEST_F(PlayerUITest, TheUseButtonOpensThePopupInTheStateOfTheMarker) {
    struct Case {
        bool use, set, valid, restricted;
        int32_t state;  // -1: none asked
    };
    const Case cases[] = {
        {true, true, true, false, 1},  {false, true, false, false, 2}, {true, true, false, false, 2},
        {true, false, true, false, 4}, {true, true, true, true, 4},    {false, false, true, false, -1},
        {true, false, false, false, -1},
    };
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    HUDReady();
    ASSERT_EQ(ui.mSessionMarkerHUD, popup);
    Vyk::Input::tInputValues use;
    use.mSessionMarkerUse = true;
    for (const Case& c : cases) {
        ResetPopup();
        if (c.restricted) popup->ReceiveSequenceBeginMsg(cMsgSequenceBegin(0));
        marker.mCanUse = c.use;
        marker.mCanSet = c.set;
        marker.mValid = c.valid;
        Press(0, use);
        ui.Update();
        EXPECT_EQ(popup->GetRequestedState(), c.state) << c.use << c.set << c.valid << c.restricted;
    }
    Press(0, {});
}

TEST_F(PlayerUITest, AnUntouchedPopupClosesItselfAtTheHundredAndTwentiethUpdate) {
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    HUDReady();
    popup->SetScreenState(2);
    popup->Update(16);
    ASSERT_TRUE(popup->IsVisible());
    for (int i = 1; i < Vyk::PlayerUI::kSMPopupIdleMaxTicks; ++i) Frame(ui);
    EXPECT_TRUE(popup->IsVisible()) << "open for 119 updates";
    Frame(ui);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(ui.mSMPopupIdleTicks, 0);
    for (int i = 0; i < 200; ++i) ui.Update();
    EXPECT_EQ(ui.mSMPopupIdleTicks, 0) << "the counter runs only while the popup shows";
}

TEST_F(PlayerUITest, SettingAndUsingTheMarkerGoThroughTheSimulationQueue) {
    Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mMustSetDefaultSessionMarker = false;
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    HUDReady();
    const Vyk::Actor* actor = simulation->GetSkaterManager()->FindByIndex(0);
    ASSERT_NE(actor, nullptr) << "the level's skater";
    // Set with the popup open: the marker at the skater's respawn transform, the popup closed.
    popup->SetScreenState(2);
    popup->Update(16);
    Vyk::Input::tInputValues set;
    set.mSessionMarkerSet = true;
    Press(0, set);
    Frame(ui);
    EXPECT_TRUE(marker.IsSessionMarkerValid());
    EXPECT_FLOAT_EQ(marker.mSessionMarker.wAxis.y, actor->CalcRespawnTransform().wAxis.y);
    EXPECT_EQ(popup->GetRequestedState(), 3);
    popup->Update(0);
    EXPECT_FALSE(popup->IsVisible());
    sim.Dispatch();
    EXPECT_EQ(markerLog.players, std::vector<int32_t>{0});

    // Use twice: the first opens the popup, the second goes to the marker through a teleport.
    marker.mSessionMarker = At(5, 0, 6);
    marker.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    Vyk::Input::tInputValues use;
    use.mSessionMarkerUse = true;
    Press(0, use);
    Frame(ui);
    EXPECT_EQ(popup->mState, 1);
    Frame(ui);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(popup->mState, 0);
    EXPECT_TRUE(log.got.empty()) << "not before the queue is dispatched";
    sim.Dispatch();
    EXPECT_EQ(ui.mFootForward, Vyk::Skater::FOOTFORWARD_LEFT);
    ASSERT_EQ(log.got.size(), 1u);
    Vyk::PlayerTeleportData moved;
    log.got[0].GetData(moved);
    EXPECT_EQ(moved.mWhere.wAxis.x, 5.0f);
    EXPECT_EQ(moved.mWhere.wAxis.z, 6.0f);
    Press(0, {});
}

TEST_F(PlayerUITest, TheBackEndsDefaultMarkerIsSetOnceAndTheRequestCleared) {
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    game->mSessionMarkerLocation = At(7, 0, 8);
    game->mMustSetDefaultSessionMarker = true;
    ui.Update();
    EXPECT_FALSE(game->mMustSetDefaultSessionMarker);
    EXPECT_EQ(game->mSessionMarkerLocation.wAxis.x, 0.0f) << "back to identity";
    EXPECT_EQ(marker.mSessionMarker.wAxis.x, 7.0f);
    sim.Dispatch();
    EXPECT_EQ(markerLog.players, std::vector<int32_t>{0});
}

TEST_F(PlayerUITest, TheSessionMarkerPopupIsLookedUpAgainWhenTheHUDIsReady) {
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    EXPECT_EQ(ui.mSessionMarkerHUD, nullptr) << "no HUD yet";
    HUDReady();
    EXPECT_EQ(ui.mSessionMarkerHUD, popup);
    fe->mHUDReady = true;
    Vyk::PlayerUI later(0, 0, &commands, nullptr, &marker);
    EXPECT_EQ(later.mSessionMarkerHUD, popup) << "made after the announcement";
    fe->mHUDReady = false;
}

TEST_F(PlayerUITest, PartyPlayDrivesSkaterZeroWithTheCurrentPlayersController) {
    for (int32_t p = 0; p < 4; ++p) players->SetPlayerControllerIndex(p, 3 - p);
    players->SetPlayerStance(2, true);
    Vyk::PartyPlayUI ui(&commands, nullptr);
    EXPECT_EQ(ui.GetControllerIndex(), 3);
    cMsgSetPlayer second(2);
    sim.Post(second);
    sim.Dispatch();
    EXPECT_EQ(ui.GetPlayerIndex(), 0);
    EXPECT_EQ(ui.GetControllerIndex(), 1);
    EXPECT_EQ(players->mActivePlayerIndex, 2);
    EXPECT_EQ(ui.mFootForward, Vyk::Skater::FOOTFORWARD_LEFT);
    for (int32_t outside : {4, -1, 100}) {
        cMsgSetPlayer ignored(outside);
        sim.Post(ignored);
        sim.Dispatch();
        EXPECT_EQ(ui.GetControllerIndex(), 1) << outside;
        EXPECT_EQ(players->mActivePlayerIndex, 2) << outside;
    }
    cMsgRumble rumble(0.5f, 0.0f, 1.0f, 0);
    cMsgPinPlayer pin(true);
    sim.Post(rumble);
    sim.Post(pin);
    sim.Dispatch();
    EXPECT_EQ(Rumble(1).GetBaseStrength(), 0.5f) << "skater 0's rumble on the current player's controller";
    EXPECT_EQ(Rumble(3).GetBaseStrength(), 0.0f);
    ASSERT_EQ(log.got.size(), 1u);
    Vyk::PlayerPinData pinned;
    log.got[0].GetData(pinned);
    EXPECT_EQ(pinned.mPlayerIndex, 0);
}

TEST_F(PlayerUITest, AResetWithoutTheSpawnerUsesTheBreadcrumbsOrFallsBackToIt) {
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    ui.OnReset(false, 0);
    EXPECT_EQ(ui.mResetPlayer, 1);
    EXPECT_EQ(ui.mUseLocationSpawner, 0) << "the level's skater has breadcrumbs";
    ui.OnReset(false, 3);
    EXPECT_EQ(ui.mUseLocationSpawner, 1) << "no skater 3: back to the spawner";
    ui.OnReset(true, 0);
    EXPECT_EQ(ui.mUseLocationSpawner, 1);
    EXPECT_EQ(ui.GetSubmitFlags(), 1u) << "no ghost";
}

// Every button of each open popup, pressed on the update after the popup opened: what reaches the
// marker, the simulation queue and the popup. State 1 offers setting and going back, 2 setting
// and 4 going back (also during a trick sequence, when setting is refused); close shuts any of
// them and an open popup left alone shuts itself.
TEST_F(PlayerUITest, EachButtonOfAnOpenPopupAnswersAsItsStateOffers) {
    enum Button { kSet, kUse, kClose, kNone };
    enum Outcome { kStaysOpen, kClosed, kMarkerSet, kWentBack };
    struct Case {
        int32_t state;
        bool set, valid, restricted;
        Button button;
        Outcome outcome;
    };
    const Case cases[] = {
        {1, true, true, false, kSet, kMarkerSet},     {1, true, true, false, kUse, kWentBack},
        {1, true, true, false, kClose, kClosed},      {1, true, true, false, kNone, kClosed},
        {2, true, false, false, kSet, kMarkerSet},    {2, true, false, false, kUse, kStaysOpen},
        {2, true, false, false, kClose, kClosed},     {2, true, false, false, kNone, kClosed},
        {4, false, true, false, kSet, kStaysOpen},    {4, false, true, false, kUse, kWentBack},
        {4, false, true, false, kClose, kClosed},     {4, false, true, false, kNone, kClosed},
        {4, true, true, true, kSet, kStaysOpen},      {4, true, true, true, kUse, kWentBack},
        {4, true, true, true, kClose, kClosed},       {4, true, true, true, kNone, kClosed},
    };
    Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>()->mMustSetDefaultSessionMarker = false;
    Vyk::PlayerUI ui(0, 0, &commands, nullptr, &marker);
    HUDReady();
    const Vyk::Actor* actor = simulation->GetSkaterManager()->FindByIndex(0);
    ASSERT_NE(actor, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.restricted ? " restricted" : "") << " button " << c.button);
        ResetPopup();
        if (c.restricted) popup->ReceiveSequenceBeginMsg(cMsgSequenceBegin(0));
        marker.mCanUse = c.state != 2;
        marker.mCanSet = c.set;
        marker.mValid = c.valid;
        marker.mSessionMarker = At(5, 0, 6);
        Vyk::Input::tInputValues use;
        use.mSessionMarkerUse = true;
        Press(0, use);
        Frame(ui);
        Press(0, {});
        ASSERT_TRUE(popup->IsVisible());
        ASSERT_EQ(popup->GetRequestedState(), c.state);
        sim.Dispatch();
        log.got.clear();
        markerLog.players.clear();

        Vyk::Input::tInputValues pressed;
        pressed.mSessionMarkerSet = c.button == kSet;
        pressed.mSessionMarkerUse = c.button == kUse;
        pressed.mSessionMarkerClose = c.button == kClose;
        Press(0, pressed);
        Frame(ui);
        Press(0, {});
        // Left alone, the popup shuts at the 120th update; the buttons answer at once.
        const int more = c.button == kNone ? Vyk::PlayerUI::kSMPopupIdleMaxTicks - 1 : 0;
        for (int i = 0; i < more; ++i) Frame(ui);
        sim.Dispatch();

        EXPECT_EQ(popup->IsVisible(), c.outcome == kStaysOpen);
        EXPECT_EQ(markerLog.players, c.outcome == kMarkerSet ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        if (c.outcome == kMarkerSet)
            EXPECT_FLOAT_EQ(marker.mSessionMarker.wAxis.y, actor->CalcRespawnTransform().wAxis.y) << "set where the skater is";
        else
            EXPECT_EQ(marker.mSessionMarker.wAxis.x, 5.0f) << "the marker left as it was";
        ASSERT_EQ(log.got.size(), c.outcome == kWentBack ? 1u : 0u);
        if (c.outcome == kWentBack) {
            Vyk::PlayerTeleportData moved;
            log.got[0].GetData(moved);
            EXPECT_EQ(moved.mWhere.wAxis.x, 5.0f);
            EXPECT_EQ(moved.mWhere.wAxis.z, 6.0f);
        }
        log.got.clear();
    }
}

}  // namespace
