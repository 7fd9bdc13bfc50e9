#include "code/wii/memcard/SaveNotices.h"

#include <atomic>

#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "scaffold/GameModule.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::MemCard {

namespace {
std::atomic<int> sProfileLoads{0};
std::atomic<int> sProfileChanges{0};
std::atomic<int> sReplayLoads{0};
}

void AnnounceProfileLoaded(bool succeeded) {
    if (succeeded) ++sProfileLoads;
    ++sProfileChanges;
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    if (!challenges || !challenges->IsInitialized()) return;
    if (succeeded)
        if (auto* pres = challenges->GetPresentationBroadcaster()) {
            cMsgProfileLoadComplete loaded;
            pres->Post(loaded);
        }
    // Another profile's chapters: the cached open chapter belongs to the one before.
    challenges->GetProgressionManager().SwitchProfile();
    challenges->GetProgressionManager().UpdateOpenChallenges();
}

void AnnounceCACLoaded() {
    Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    if (!challenges || !challenges->IsInitialized()) return;
    cMsgCACLoadComplete loaded;
    challenges->EventBroadcaster.Post(loaded);
}

int AnnouncedProfileLoads() { return sProfileLoads.load(); }
int AnnouncedProfileChanges() { return sProfileChanges.load(); }

void AnnounceReplayLoaded() {
    ++sReplayLoads;
    if (GameModule* game = GameModule::sRunning) game->ReplayLoaded();
}

int AnnouncedReplayLoads() { return sReplayLoads.load(); }

}  // namespace Vyk::MemCard
