#include "code/wii/challenge/LevelChallengeManagers.h"

#include <cstring>

#include "activity/Activity.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Challenge {

namespace {

constexpr int32_t kStatusWon = 2;
constexpr int32_t kStatusKilled = 4;
constexpr int32_t kFlowKill = 4;  // eChallengeFlow_Kill

// The level being played: none (and anything that names no level) stands for London.
int32_t LevelBeingPlayed() {
    const int32_t level = BE::GameBackEnd::sGameInfo.gameLevel;
    if (level < 0 || level >= LevelChallengeState::kNumLevels) {
        OSReport("challenge: game level %d names no level; London is used\n", level);
        return BE::eLevel_London;
    }
    return level == BE::eLevel_Invalid ? int32_t(BE::eLevel_London) : level;
}

}  // namespace

void LevelChallengeState::Load(IActivityController& controller, cProgressionManager& progression, int32_t challengeType) {
    CurrentLevel = LevelBeingPlayed();
    uint64_t found = kNoKey;
    for (uint64_t key : progression.GetAllChallenges()) {
        const cActivity* activity = controller.GetChallenge(key);
        if (!activity || !activity->GlobalData.GetCollectionPtr()) continue;
        if (activity->GetChallengeType() != challengeType) continue;
        if (int32_t(activity->GlobalData.ChallengeMap()) != CurrentLevel) continue;
        found = key;
        // The record's name as the career closes it by; a longer one is cut to fit.
        const char* name = activity->GetName() ? activity->GetName() : "";
        std::strncpy(CurrentLevelName, name, sizeof(CurrentLevelName) - 1);
        CurrentLevelName[sizeof(CurrentLevelName) - 1] = '\0';
        break;
    }
    if (found == kNoKey) {
        Running = 0;
        Key = kNoKey;
        return;
    }
    Key = found;
    const int32_t status = progression.ChallengeCompletionStatus(Key);
    Completed[CurrentLevel] = status == kStatusWon || status == kStatusKilled;
    Running = 1;
}

void LevelChallengeState::MarkComplete(cProgressionManager& progression) {
    Completed[CurrentLevel] = 1;
    if (!HasChallenge()) return;
    OSReport("challenge: level %d's \"%s\" is complete; the career closes it\n", int(CurrentLevel), CurrentLevelName);
    progression.CloseChallenge(CurrentLevelName, kFlowKill);
}

bool cLevelChallengeManager::IsCompleted(int32_t level) const {
    return level >= 0 && level < LevelChallengeState::kNumLevels && mState.Completed[level];
}

void cOwnTheLotManager::RunMainActivity(cActivity*) {
    if (mState.HasChallenge()) mState.Running = 0;
}

void cOwnTheLotManager::CompleteChallenge(cActivity*, bool) {
    if (mState.HasChallenge()) mState.Running = 1;
}

}  // namespace Vyk::Challenge
