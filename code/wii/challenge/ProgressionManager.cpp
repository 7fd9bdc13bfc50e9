#include "code/wii/challenge/ProgressionManager.h"

#include <algorithm>

#include "AttribSys/runtime/Key.h"
#include "scaffold/AttribSysUtils.h"
#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<cProgressionManager>::sName = "Vyk::TheProgressionManager";

void cProgressionManager::LoadBinaryData() {
    Vyk::CallTrace("cProgressionManager::LoadBinaryData");
    mLoaded = true;
}

void cProgressionManager::InitHandlers() { Vyk::CallTrace("cProgressionManager::InitHandlers"); }
void cProgressionManager::ShowCurrentObjective() {
    Vyk::CallTrace("cProgressionManager::ShowCurrentObjective");
    ++mObjectivesShown;
}
void cProgressionManager::UpdateOpenChallenges() { Vyk::CallTrace("cProgressionManager::UpdateOpenChallenges"); }

int32_t cProgressionManager::FindIndex(const char* challengeName) const {
    if (!challengeName || !challengeName[0]) return -1;
    return FindIndex(Attrib::StringToKey(challengeName));
}

int32_t cProgressionManager::FindIndex(uint64_t challengeKey) const {
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetLeafCollections(Attrib::StringToKey("challenges"), keys);
    const auto at = std::lower_bound(keys.begin(), keys.end(), challengeKey);
    return at != keys.end() && *at == challengeKey ? int32_t(at - keys.begin()) : -1;
}

void cProgressionManager::CloseChallenge(const char* challengeName, int32_t flow) {
    Vyk::CallTrace("cProgressionManager::CloseChallenge");
    mCloses.push_back(Close{challengeName ? Attrib::StringToKey(challengeName) : 0, flow});
    mCurrentChallengeStatus = flow;
}

bool cProgressionManager::CheckForMultiplayerUnlocks(bool showScreen) {
    Vyk::CallTrace("cProgressionManager::CheckForMultiplayerUnlocks");
    ++mMultiplayerPlayed;
    mUnlockScreenAsked = showScreen;
    return false;
}
