#include "code/ui/PlayerUI.h"

#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/OverlayHUDs.h"
#include "code/input/InputManager.h"
#include "code/input/Vibration.h"
#include "code/sim/SessionMarker.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "command/CommandManager.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "input/InputVYK.h"
#include "interfaces/SkaterInterfaces.h"
#include "locations/LocationManager.h"
#include "scaffold/CallTrace.h"
#include "scaffold/PauseMan.h"
#include "skater/SkaterLibrary.h"
#include "vykbreadcrumb/BreadCrumbManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk {

namespace {

}  // namespace

// The simulation's broadcaster (queue 1); before the simulation exists, the application's.
::Events::Queues::ThreadSafeSinglePortBroadcaster* PlayerUI::SimBroadcaster() {
    if (const Simulation* sim = dizov::SingletonHolder<Simulation>::Get())
        if (::Events::Queues::ThreadSafeSinglePortBroadcaster* broadcaster = sim->GetBroadcaster()) return broadcaster;
    return dizov::SingletonHolder<SimThreadBroadcaster>::Get();
}

namespace {

ISkaterManager* Skaters() { return Skater::gpSkaterManager; }
HUD::HUDManager2* HUDManager() {
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    return fe ? fe->GetHUDManager() : nullptr;
}

template <typename Msg> void PostSim(Msg& message) {
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* sim = PlayerUI::SimBroadcaster()) sim->Post(message);  // under the broadcaster's mutex
}

bool IsAtOrigin(const CommandMatrix& m) { return m.wAxis.x == 0.0f && m.wAxis.y == 0.0f && m.wAxis.z == 0.0f; }

// The stance the player spawns and teleports in: left foot forward for a regular stance.
Skater::FootForward StanceFoot(int32_t player) {
    const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    return players && players->IsPlayerStanceRegular(player) ? Skater::FOOTFORWARD_LEFT : Skater::FOOTFORWARD_RIGHT;
}

}  // namespace

PlayerUI::PlayerUI(int32_t player, int32_t controller, CommandManager* commands, cLocationManager* spawner,
                   ISessionMarker* marker)
    : mPlayerIndex(player), mControllerIndex(controller), mCommandManager(commands), mSpawner(spawner), mSessionMarker(marker) {
    CallTrace("PlayerUI::PlayerUI");
    using P = PlayerUI;
    if (::Events::Queues::ThreadSafeSinglePortBroadcaster* sim = SimBroadcaster()) {
        mTeleportHandler.Set(sim->AddHandler<cMsgTeleport, P, P>(this, &P::ReceiveTeleport, 0));
        mSpawnHandler.Set(sim->AddHandler<cMsgSpawnPlayer, P, P>(this, &P::ReceiveSpawnPlayer, 0));
        mUnspawnHandler.Set(sim->AddHandler<cMsgUnspawnPlayer, P, P>(this, &P::ReceiveUnspawnPlayer, 0));
        mPinHandler.Set(sim->AddHandler<cMsgPinPlayer, P, P>(this, &P::ReceivePinPlayer, 0));
        mRumbleHandler.Set(sim->AddHandler<cMsgRumble, P, P>(this, &P::ReceiveRumble, 0));
        mRumbleChannelHandler.Set(sim->AddHandler<cMsgRumbleChannel, P, P>(this, &P::ReceiveRumbleChannel, 0));
        mRumbleStateHandler.Set(sim->AddHandler<cMsgRumbleState, P, P>(this, &P::ReceiveRumbleState, 0));
        mRumbleResetHandler.Set(sim->AddHandler<cMsgRumbleReset, P, P>(this, &P::ReceiveRumbleReset, 0));
        mSetSessionMarkerHandler.Set(sim->AddHandler<cMsgSetSessionMarker, P, P>(this, &P::ReceiveSetSessionMarker, 0));
        mClearSessionMarkerHandler.Set(
            sim->AddHandler<cMsgClearSessionMarker, P, P>(this, &P::ReceiveClearSessionMarker, 0));
        mSetSpawnStanceHandler.Set(sim->AddHandler<cMsgSetSpawnStance, P, P>(this, &P::ReceiveSetSpawnStance, 0));
        mEnableUseMarkerHandler.Set(sim->AddHandler<cMsgEnableUseMarker, P, P>(this, &P::ReceiveEnableUseMarker, 0));
        mEnableSetMarkerHandler.Set(sim->AddHandler<cMsgEnableSetMarker, P, P>(this, &P::ReceiveEnableSetMarker, 0));
    }
    if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem())
        mHUDReadyHandler.Set(challenges->EventBroadcaster.AddHandler<cMsgHUDReady, P, P>(this, &P::ReceiveHUDReady, 0));
    // A UI made after the HUD's readiness was announced (a later reset) would never hear it.
    if (const FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get(); fe && fe->mHUDReady)
        InitHUDElements();
}

void PlayerUI::OnReset(bool useLocationSpawner, int32_t playerIndex) {
    CallTrace("PlayerUI::OnReset");
    mUseLocationSpawner = useLocationSpawner ? 1 : 0;
    mResetPlayer = 1;
    if (useLocationSpawner) return;
    ISkaterManager* skaters = Skaters();
    Actor* actor = skaters ? skaters->FindByIndex(playerIndex) : nullptr;
    Skater::BreadCrumbManager* crumbs = actor ? actor->GetBreadCrumbSystem() : nullptr;
    if (!crumbs) {
        mUseLocationSpawner = 1;
        return;
    }
    mLastLocation = crumbs->GetSuggestedRespawnPosition().transform;
}

uint32_t PlayerUI::GetSubmitFlags() {
    const SkaterManager* skaters = nullptr;
    if (const Simulation* sim = dizov::SingletonHolder<Simulation>::Get()) skaters = sim->GetSkaterManager();
    // The game spawns no ghosts, so the local player never submits as one.
    const bool ghost = skaters && skaters->GetLocalIndex() == mPlayerIndex && skaters->HasGhost();
    return ghost ? 2u : 1u;
}

void PlayerUI::InitHUDElements() {
    HUD::HUDManager2* hud = HUDManager();
    mSessionMarkerHUD = hud ? static_cast<HUD::SessionMarkerHUD*>(hud->GetComponent("SessionMarkerHUD")) : nullptr;
}

Input::Vibration* PlayerUI::GetVibration() const {
    Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get();
    return input ? input->GetVibration(mControllerIndex) : nullptr;
}

void PlayerUI::DoCommand(const Command& command) {
    if (mCommandManager) mCommandManager->DoCommand(command, true);
}

// ---- messages ----

void PlayerUI::ReceiveTeleport(const cMsgTeleport& message) {
    if (IsAtOrigin(message.fTransform)) return;  // no place given
    PlayerTeleportData data;
    data.mPlayerIndex = mPlayerIndex;
    data.mFootForward = StanceFoot(mPlayerIndex);
    data.mWhere = message.fTransform;
    DoCommand(Command(kSkaterManagerReceiverID, data));
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get()) pause->Pull(kPAUSE_STATE_MANUALCAM);
}

void PlayerUI::ReceiveSpawnPlayer(const cMsgSpawnPlayer&) {
    PlayerSpawnData data;
    data.mPlayerIndex = mPlayerIndex;
    if (mSpawner) data.mWhere = mSpawner->GetSpawnLocation(mPlayerIndex);
    DoCommand(Command(kSkaterManagerReceiverID, data));
}

void PlayerUI::ReceiveUnspawnPlayer(const cMsgUnspawnPlayer&) {
    PlayerUnSpawnData data;
    data.mPlayerIndex = mPlayerIndex;
    data.mDisconnected = 0;
    DoCommand(Command(kSkaterManagerReceiverID, data));
}

void PlayerUI::ReceivePinPlayer(const cMsgPinPlayer& message) {
    PlayerPinData data;
    data.mPlayerIndex = mPlayerIndex;
    data.mPin = message.fPin ? 1 : 0;
    DoCommand(Command(kSkaterManagerReceiverID, data));
}

void PlayerUI::ReceiveRumble(const cMsgRumble& message) {
    if (IsForOtherPlayer(message.fPlayerId)) return;
    if (Input::Vibration* vibration = GetVibration())
        vibration->SetBaseRumble(message.fLowFrequency, message.fHighFrequency, message.fDecayRate);
}

void PlayerUI::ReceiveRumbleChannel(const cMsgRumbleChannel& message) {
    if (IsForOtherPlayer(message.fPlayerId)) return;
    if (message.fChannel < 0 || message.fChannel >= int32_t(Input::Vibration::kNumChannels)) return;
    if (Input::Vibration* vibration = GetVibration())
        vibration->SetRumble(message.fLowFrequency, message.fHighFrequency, message.fDecayRate, uint32_t(message.fChannel));
}

void PlayerUI::ReceiveRumbleState(const cMsgRumbleState& message) {
    if (Input::Vibration* vibration = GetVibration()) vibration->SetEnabled(message.fEnabledState);
}

void PlayerUI::ReceiveRumbleReset(const cMsgRumbleReset&) {
    if (Input::Vibration* vibration = GetVibration()) vibration->Reset();
}

void PlayerUI::ReceiveSetSessionMarker(const cMsgSetSessionMarker& message) {
    if (mSessionMarker) mSessionMarker->SetSessionMarker(message.fTransform, message.fFootForward, true);
}

void PlayerUI::ReceiveClearSessionMarker(const cMsgClearSessionMarker&) {
    if (mSessionMarker) mSessionMarker->ClearSessionMarker();
}

void PlayerUI::ReceiveSetSpawnStance(const cMsgSetSpawnStance& message) { mFootForward = message.fFootForward; }

void PlayerUI::ReceiveEnableUseMarker(const cMsgEnableUseMarker& message) {
    if (mSessionMarker) mSessionMarker->EnableUseMarker(message.fUseMarker);
}

void PlayerUI::ReceiveEnableSetMarker(const cMsgEnableSetMarker& message) {
    if (mSessionMarker) mSessionMarker->EnableSetMarker(message.fSetMarker);
}

void PlayerUI::ReceiveHUDReady(const cMsgHUDReady&) { InitHUDElements(); }

// ---- the session marker ----

void PlayerUI::Update() {
    if (mSessionMarker) mSessionMarker->Update();
    Input::InputManager* inputs = dizov::SingletonHolder<Input::InputManager>::Get();
    const Input::InputVYK* input = inputs ? inputs->GetInputRecord(Input::kINPUT_SIM, mControllerIndex) : nullptr;
    FE::FrontEndManager* fe = dizov::SingletonHolder<FE::FrontEndManager>::Get();
    if (input && mSessionMarkerHUD && fe && fe->CanShowHUDComponent("SessionMarkerHUD")) {
        if (input->State(Input::kIS_SessionMarkerUse)) {
            UseASessionMarker();
        } else if (input->State(Input::kIS_SessionMarkerClose)) {
            if (mSessionMarkerHUD->IsVisible()) {
                mSessionMarkerHUD->ClosePopup();
                mSMPopupIdleTicks = 0;
            }
        } else if (mSessionMarkerHUD->IsVisible() && ++mSMPopupIdleTicks >= kSMPopupIdleMaxTicks) {
            mSessionMarkerHUD->ClosePopup();
            mSMPopupIdleTicks = 0;
        }
    }
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>(); game && game->mMustSetDefaultSessionMarker) {
        SetDefaultSessionMarker();
        game->mSessionMarkerLocation = IdentityCommandMatrix();
        game->mMustSetDefaultSessionMarker = false;
    }
    if (input && mSessionMarkerHUD && input->State(Input::kIS_SessionMarkerSet) && mSessionMarkerHUD->IsVisible() &&
        !mSessionMarkerHUD->IsRestricted())
        SetASessionMarker();
}

void PlayerUI::SetASessionMarker() {
    ISkaterManager* skaters = Skaters();
    const Actor* actor = skaters ? skaters->FindByIndex(mPlayerIndex) : nullptr;
    if (!mSessionMarker || !mSessionMarker->IsSetAllowed() || !actor) return;
    if (!mSessionMarker->SetSessionMarker(actor->CalcRespawnTransform(), actor->GetFootForwardWithFakie(), true)) return;
    if (mSessionMarkerHUD) mSessionMarkerHUD->ClosePopup();
    mSMPopupIdleTicks = 0;
    cMsgSetMarker set(mPlayerIndex);
    PostSim(set);
}

void PlayerUI::SetDefaultSessionMarker() {
    ISkaterManager* skaters = Skaters();
    const Actor* actor = skaters ? skaters->FindByIndex(mPlayerIndex) : nullptr;
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (!mSessionMarker || !mSessionMarker->IsSetAllowed() || !actor || !game) return;
    if (!mSessionMarker->SetSessionMarker(game->mSessionMarkerLocation, actor->GetFootForwardWithFakie(), true)) return;
    cMsgSetMarker set(mPlayerIndex);
    PostSim(set);
}

void PlayerUI::UseASessionMarker() {
    ISkaterManager* skaters = Skaters();
    const Actor* actor = skaters ? skaters->FindByIndex(mPlayerIndex) : nullptr;
    if (!actor || !mSessionMarker || !mSessionMarkerHUD) return;
    const bool use = mSessionMarker->IsUseAllowed();
    const bool set = mSessionMarker->IsSetAllowed();
    const bool valid = mSessionMarker->IsSessionMarkerValid();
    HUD::HUDManager2* hud = HUDManager();
    const auto* mover = hud ? static_cast<const HUD::MOIconHUD*>(hud->GetComponent("MOIconHUD")) : nullptr;
    if (!mSessionMarkerHUD->IsVisible()) {
        if (mover && mover->GetMOMode()) return;
        if (use && valid && mSessionMarkerHUD->bRestrictedUse) mSessionMarkerHUD->SetScreenState(4);
        else if (use && set && valid) mSessionMarkerHUD->SetScreenState(1);
        else if (set && !valid) mSessionMarkerHUD->SetScreenState(2);
        else if (use && !set && valid) mSessionMarkerHUD->SetScreenState(4);
        return;
    }
    if (!use || !valid) return;
    CommandMatrix where = IdentityCommandMatrix();
    Skater::FootForward foot = Skater::FOOTFORWARD_RIGHT;
    if (mSessionMarker->GetSessionMarker(where, &foot)) {
        cMsgSetSpawnStance stance(foot);
        PostSim(stance);
        cMsgTeleport teleport(where);
        PostSim(teleport);
    }
    mSessionMarkerHUD->ClosePopup();
    mSMPopupIdleTicks = 0;
}

}  // namespace Vyk
