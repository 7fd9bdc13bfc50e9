#include "code/fe/hud2/HUDServices.h"

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::HUD {

bool InCutscene() {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* nis = sim ? sim->GetNISManager() : nullptr;
    return nis && nis->IsInNIS();
}

bool MainChallengeRuns() { return ActivityManager::GetMainChallenge() != nullptr; }

const ::ChallengeRuntime::cActivity* MainChallenge() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    return challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
}

}  // namespace Vyk::HUD
