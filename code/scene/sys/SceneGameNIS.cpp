// The cutscene machine's view of the game around it: the pause manager, the simulation's
// transition and NIS managers, the game back end, the presentation's pad 0 and the simulation's
// and challenges' broadcasters.
#include "code/input/InputManager.h"
#include "code/scene/sys/SceneManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/sim/TransitionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "event/Broadcaster.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Scene {

namespace {

Simulation* TheSceneSimulation() { return dizov::SingletonHolder<Simulation>::Get(); }

NISManager* TheSceneNISManager() {
    Simulation* sim = TheSceneSimulation();
    return sim ? sim->GetNISManager() : nullptr;
}

// A header-only notice to the simulation (queue 1).
template <typename Msg> void PostNewToSim() {
    Msg message;
    if (SimThreadBroadcaster* sim = dizov::SingletonHolder<SimThreadBroadcaster>::Get()) sim->Post(message);
}

}  // namespace

bool SceneGameNIS::IsSimPaused() const {
    PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get();
    return !pause || pause->IsPaused(kPAUSE_FLAG_SIM);
}

bool SceneGameNIS::HasFades() const {
    const Simulation* sim = TheSceneSimulation();
    return sim && sim->GetTransitionManager();
}

bool SceneGameNIS::IsBeginTransitionActive() const {
    Simulation* sim = TheSceneSimulation();
    const TransitionManager* transitions = sim ? sim->GetTransitionManager() : nullptr;
    return transitions && transitions->IsBeginTransitionActive();
}

void SceneGameNIS::SetSkaterAlpha(float alpha) {
    if (NISManager* nis = TheSceneNISManager()) nis->SetSkaterAlpha(alpha);
}

void SceneGameNIS::SetWaitForIntroNIS(bool wait) {
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetWaitForIntroNIS(wait);
}

void SceneGameNIS::HandOverSkaterTeleportWait() {
    NISManager* nis = TheSceneNISManager();
    if (!nis || !nis->IsWaitingForSkaterTeleport()) return;
    nis->ClearWaitForSkaterTeleport();
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetWaitForSkaterTeleport(true);
}

bool SceneGameNIS::IsSkipInputActive() const {
    Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get();
    Input::InputVYK* pad = input ? input->GetInputRecord(Input::kINPUT_PRES, 0) : nullptr;
    return pad && pad->getOvoNextValue() != 0.0f;
}

void SceneGameNIS::SkipNIS() {
    if (NISManager* nis = TheSceneNISManager()) nis->SkipNIS();
}

void SceneGameNIS::Send(NISNotice notice) {
    switch (notice) {
        case NISNotice::kLoadStart: return PostNewToSim<cMsgNISLoadStart>();
        case NISNotice::kLoadFinish: return PostNewToSim<cMsgNISLoadFinish>();
        case NISNotice::kUnloadStart: return PostNewToSim<cMsgNISUnloadStart>();
        case NISNotice::kMgrComplete: return PostNewToSim<cMsgNISMgrComplete>();
        case NISNotice::kLoadFinishChallenge: {
            cMsgNISLoadFinishChallenge m;
            if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem()) challenges->EventBroadcaster.Post(m);
            return;
        }
    }
}

::Events::Queues::ThreadSafeSinglePortBroadcaster* SceneGameSubtitles::GetSubtitleBroadcaster() const {
    return dizov::SingletonHolder<PresThreadBroadcaster>::Get();
}

bool SceneGameSubtitles::AreSubtitlesShown() const {
    if (const BE::ProfileBackEnd* profile = BE::BackEndManager::Get<BE::ProfileBackEnd>())
        if (profile->mSettingsData.mSubtitles == 1) return true;
    const NISManager* nis = TheSceneNISManager();
    return nis && nis->IsPlayingLevelIntroNIS();
}

}  // namespace Vyk::Scene
