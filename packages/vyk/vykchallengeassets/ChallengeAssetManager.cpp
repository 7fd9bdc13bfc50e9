#include "vykchallengeassets/ChallengeAssetManager.h"

#include <cstdio>
#include <cstring>

#include "activity/Activity.h"
#include "challenge/ActivitySubControllers.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "scaffold/HashName.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztcore/CoreUtil.h"

namespace Vyk::Challenge {

namespace {

constexpr const char* kHullFormat = "data\\content\\missions\\%s.rg2";

int32_t AssetLoadModeOf(const cActivity& activity) {
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    return data ? int32_t(data->AssetLoadMode()) : 0;
}

// Hull names are data: only a plain file name makes a hull file.
bool PlainFileName(const char* name) {
    if (!name || !*name || std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

}  // namespace

cChallengeAssetManager::cChallengeAssetManager(IActivityController& controller, cChallengeEventBroadcaster* port,
                                               IChallengeAILoader* ai, IChallengeCharacterLoader* characters,
                                               IChallengeHullLoader* hulls)
    : IActivitySubController(controller), mChallengeBroadcaster(port), mAILoader(ai), mCharacterLoader(characters), mHulls(hulls) {}

uint32_t cChallengeAssetManager::KeyOf(const cActivity& activity) { return GetHashValue32(activity.GetName()); }

cChallengeAssetManager::tChallengeLoadInfo* cChallengeAssetManager::Find(const cActivity& activity) {
    auto it = LoadInfoList.find(KeyOf(activity));
    return it == LoadInfoList.end() ? nullptr : &it->second;
}

const cChallengeAssetManager::tChallengeLoadInfo* cChallengeAssetManager::Find(const cActivity& activity) const {
    auto it = LoadInfoList.find(KeyOf(activity));
    return it == LoadInfoList.end() ? nullptr : &it->second;
}

const cChallengeAssetManager::tChallengeLoadInfo* cChallengeAssetManager::FindLoadInfo(const char* challengeName) const {
    auto it = LoadInfoList.find(GetHashValue32(challengeName));
    return it == LoadInfoList.end() ? nullptr : &it->second;
}

int32_t cChallengeAssetManager::NumberOfRequiredChallengeHulls(const cActivity& activity) {
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    const int32_t listed = data ? int32_t(data->Num_RequiredChallengeHulls()) : 0;
    if (listed > kMaxChallengeHulls)
        OSReport("cChallengeAssetManager: \"%s\" lists %d hulls; the first %d load\n", activity.GetName(), listed,
                 kMaxChallengeHulls);
    return listed == 0 ? 1 : (listed > kMaxChallengeHulls ? kMaxChallengeHulls : listed);
}

bool cChallengeAssetManager::GenerateChallengeHullFileName(const cActivity& activity, int32_t index,
                                                           char (&out)[kMaxHullFileName]) {
    out[0] = '\0';
    const Attrib::Gen::challenges* data = activity.GetChallengeData();
    const char* name = activity.GetName();
    if (data && data->Num_RequiredChallengeHulls() > 0) {
        ptr32<const char> listed;
        name = index >= 0 && data->RequiredChallengeHulls(listed, uint32_t(index)) ? listed.get() : nullptr;
    }
    if (!PlainFileName(name)) return false;
    char raw[kMaxHullFileName];
    const int n = std::snprintf(raw, sizeof(raw), kHullFormat, name);
    if (n < 0 || size_t(n) >= sizeof(raw) || !datapath::ConvertSlashes(raw, out)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void cChallengeAssetManager::PostLoadComplete(const cActivity& activity) {
    if (!mChallengeBroadcaster) return;
    cMsgChallengeAssetLoadComplete done(activity.GetUniqueID());
    mChallengeBroadcaster->Post(done);  // under the broadcaster's mutex
}

bool cChallengeAssetManager::IsAiChallenge(cActivity* activity) const {
    return mAILoader && mAILoader->IsActivityAnAiChallenge(activity);
}

void cChallengeAssetManager::LoadChallengeAssets(const cActivity& activity) {
    CallTrace("cChallengeAssetManager::LoadChallengeAssets");
    const uint32_t key = KeyOf(activity);
    if (LoadInfoList.count(key)) return;
    if (LoadInfoList.size() >= kMaxLoadInfos) {
        if (!mReportedFull)
            OSReport("cChallengeAssetManager: %u challenges load already; \"%s\" loads nothing\n", kMaxLoadInfos,
                     activity.GetName());
        mReportedFull = true;
        PostLoadComplete(activity);  // its script goes on as if it had loaded
        return;
    }
    tChallengeLoadInfo& info = LoadInfoList[key];
    info.Activity = const_cast<cActivity*>(&activity);
    info.NumChallengeHulls = NumberOfRequiredChallengeHulls(activity);
}

void cChallengeAssetManager::UnloadChallengeAssets(const cActivity& activity) {
    CallTrace("cChallengeAssetManager::UnloadChallengeAssets");
    tChallengeLoadInfo* info = Find(activity);
    if (!info) return;
    info->RequestedUnload = 1;
    switch (info->State) {
    case eChallengeLoadState_LoadNotStarted:
        info->State = eChallengeLoadState_UnloadComplete;  // nothing was loaded
        break;
    case eChallengeLoadState_AllChallengeHullsLoaded:
    case eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted:
    case eChallengeLoadState_RemoveLivingWorldChallengeCharacters:
        info->State = eChallengeLoadState_UnloadNotStarted;
        if (ActiveLoadInfo == info) ActiveLoadInfo = nullptr;
        break;
    default:
        break;  // a hull in flight unloads once it has arrived; the later states go on in the update
    }
}

void cChallengeAssetManager::UnloadAll() {
    CallTrace("cChallengeAssetManager::UnloadAll");
    for (auto& [key, info] : LoadInfoList) UnloadChallengeAssets(*info.Activity);
}

void cChallengeAssetManager::AbandonUnloads() {
    OSReport("cChallengeAssetManager: %u challenges' assets dropped unanswered\n", uint32_t(LoadInfoList.size()));
    LoadInfoList.clear();
    ActiveLoadInfo = ActiveUnloadInfo = nullptr;
}

bool cChallengeAssetManager::IsAssetLoadComplete(const cActivity& activity) const {
    const tChallengeLoadInfo* info = Find(activity);
    return !info || info->State == eChallengeLoadState_LoadCompleteNotify || info->State == eChallengeLoadState_LoadComplete;
}

bool cChallengeAssetManager::IsAssetUnloadComplete(const cActivity& activity) const {
    const tChallengeLoadInfo* info = Find(activity);
    return !info || info->State == eChallengeLoadState_UnloadComplete;
}

void cChallengeAssetManager::ChallengeAccepted(cActivity* activity) {
    CallTrace("cChallengeAssetManager::ChallengeAccepted");
    if (tChallengeLoadInfo* info = activity ? Find(*activity) : nullptr) info->ChallengeAccepted = 1;
}

void cChallengeAssetManager::ActivateChallengeAssetLoadingScreen(const cActivity& activity, eTransitionEndParam end,
                                                                 eTransitionType type) {
    CallTrace("cChallengeAssetManager::ActivateChallengeAssetLoadingScreen");
    LoadScreenActivity = const_cast<cActivity*>(&activity);
    mScreenType = type;
    mScreenEnd = end;
    if (mTransitions) mTransitions->BeginTransition(type, end);
}

void cChallengeAssetManager::DeactivateChallengeAssetLoadingScreen(const cActivity&) {
    CallTrace("cChallengeAssetManager::DeactivateChallengeAssetLoadingScreen");
    if (!LoadScreenActivity) return;
    if (mTransitions) mTransitions->EndTransition(false);
    LoadScreenActivity = nullptr;
}

void cChallengeAssetManager::GameUnload(cActivity* mainActivity) {
    if (mainActivity) UnloadChallengeAssets(*mainActivity);
}

void cChallengeAssetManager::RunMainActivity(cActivity* activity) {
    if (activity) LoadChallengeAssets(*activity);
}

void cChallengeAssetManager::RunGlobalActivity(cActivity* activity) {
    if (activity && AssetLoadModeOf(*activity) != kAssetLoadMode_NotForGlobal) LoadChallengeAssets(*activity);
}

void cChallengeAssetManager::ShutdownActivity(cActivity* activity) {
    if (activity) UnloadChallengeAssets(*activity);
}

void cChallengeAssetManager::CompleteChallenge(cActivity* activity, bool isMain) {
    if (activity && isMain) UnloadChallengeAssets(*activity);
}

void cChallengeAssetManager::Update(const cTriggerTester*) {
    for (auto it = LoadInfoList.begin(); it != LoadInfoList.end();) {
        tChallengeLoadInfo& info = it->second;
        if (info.State == eChallengeLoadState_UnloadComplete) {
            if (ActiveUnloadInfo == &info) ActiveUnloadInfo = nullptr;
            if (ActiveLoadInfo == &info) ActiveLoadInfo = nullptr;
            it = LoadInfoList.erase(it);
            continue;
        }
        Advance(info);
        ++it;
    }
}

void cChallengeAssetManager::Advance(tChallengeLoadInfo& info) {
    cActivity* activity = info.Activity;
    switch (info.State) {
    case eChallengeLoadState_LoadNotStarted:
        if (ActiveLoadInfo) break;
        ActiveLoadInfo = &info;
        ++info.ChallengeHullIndex;
        info.State = eChallengeLoadState_WaitingForChallengeHull;  // before the request: an answer may come at once
        StartChallengeHullLoad(info);
        break;
    case eChallengeLoadState_AllChallengeHullsLoaded:
        if (info.RequestedUnload) {
            info.State = eChallengeLoadState_UnloadNotStarted;
            if (ActiveLoadInfo == &info) ActiveLoadInfo = nullptr;
            break;
        }
        if (AssetLoadModeOf(*activity) == kAssetLoadMode_AcceptWhenLoaded || mGameTypeFlags == 1 || mGameTypeFlags == 2)
            info.ChallengeAccepted = 1;
        info.State = eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted;
        break;
    case eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted:
        if (!info.ChallengeAccepted) break;
        if (mCharacterLoader) mCharacterLoader->ForceCullChallengeSpawnedLivingWorld();
        info.State = eChallengeLoadState_RemoveLivingWorldChallengeCharacters;
        break;
    case eChallengeLoadState_RemoveLivingWorldChallengeCharacters:
        if (IsAiChallenge(activity)) mAILoader->SelectCharacters(activity);
        info.State = eChallengeLoadState_WaitingForSkaterModels;
        break;
    case eChallengeLoadState_WaitingForSkaterModels:
        if (mAILoader && !mAILoader->AreAllAssetsLoaded()) break;
        if (IsAiChallenge(activity) && mAILoader->GetStaticPathBinaryLoadingEnabled()) {
            mAILoader->LoadPaths(activity);
            info.State = eChallengeLoadState_WaitingForAIPaths;
        } else {
            info.State = eChallengeLoadState_LoadCompleteNotify;
        }
        break;
    case eChallengeLoadState_WaitingForAIPaths:
        if (!mAILoader || mAILoader->AreStaticAIPathsLoaded()) info.State = eChallengeLoadState_LoadCompleteNotify;
        break;
    case eChallengeLoadState_LoadCompleteNotify:
        if (ActiveLoadInfo == &info) ActiveLoadInfo = nullptr;
        PostLoadComplete(*activity);
        info.State = eChallengeLoadState_LoadComplete;
        break;
    case eChallengeLoadState_LoadComplete:
        if (ActiveLoadInfo == &info) ActiveLoadInfo = nullptr;
        if (LoadScreenActivity == activity) {
            if (mTransitions) mTransitions->EndTransition(false);
            LoadScreenActivity = nullptr;
        }
        if (info.RequestedUnload) info.State = eChallengeLoadState_UnloadNotStarted;
        break;
    case eChallengeLoadState_UnloadNotStarted:
        if (ActiveUnloadInfo) break;
        ActiveUnloadInfo = &info;
        info.State = eChallengeLoadState_WaitingForChallengeHullUnload;  // before the request, as for loads
        StartChallengeHullUnload(info);
        if (info.ChallengeHullIndex < 0) info.State = eChallengeLoadState_AllChallengeHullsUnloaded;
        break;
    case eChallengeLoadState_AllChallengeHullsUnloaded:
        info.State = eChallengeLoadState_UnloadComplete;
        break;
    default:
        break;  // 1 and 10 wait for the loader's answers
    }
}

void cChallengeAssetManager::StartChallengeHullLoad(tChallengeLoadInfo& info) {
    const int32_t index = info.ChallengeHullIndex;
    info.ChallengeHullAssetID[index] = assman::kNullAssetID;
    char file[kMaxHullFileName];
    if (!GenerateChallengeHullFileName(*info.Activity, index, file)) {
        OSReport("cChallengeAssetManager: hull %d of \"%s\" has no plain file name; it counts as missing\n", index,
                 info.Activity->GetName());
        AssetMissing(assman::kNullAssetID);
        return;
    }
    if (!mHulls) {
        AssetMissing(assman::kNullAssetID);
        return;
    }
    const uint32_t before = mAnswers;
    const assman::cAssetID id = mHulls->LoadHull(file, *this);
    if (mAnswers == before) info.ChallengeHullAssetID[index] = id;  // the answer comes later and finds it
}

void cChallengeAssetManager::HullArrived() {
    tChallengeLoadInfo& info = *ActiveLoadInfo;
    ++mAnswers;
    if (info.RequestedUnload) info.NumChallengeHulls = info.ChallengeHullIndex;  // no further hulls
    if (info.ChallengeHullIndex + 1 < info.NumChallengeHulls) {
        ++info.ChallengeHullIndex;
        StartChallengeHullLoad(info);
    } else {
        info.State = eChallengeLoadState_AllChallengeHullsLoaded;
    }
}

void cChallengeAssetManager::AssetAdded(assman::cAssetID id) {
    if (!ActiveLoadInfo || ActiveLoadInfo->State != eChallengeLoadState_WaitingForChallengeHull) return;
    ActiveLoadInfo->ChallengeHullAssetID[ActiveLoadInfo->ChallengeHullIndex] = id;
    ++NumAllocatedAssets;
    HullArrived();
}

void cChallengeAssetManager::AssetMissing(assman::cAssetID) {
    if (!ActiveLoadInfo || ActiveLoadInfo->State != eChallengeLoadState_WaitingForChallengeHull) return;
    ActiveLoadInfo->ChallengeHullAssetID[ActiveLoadInfo->ChallengeHullIndex] = assman::kNullAssetID;
    HullArrived();
}

// From the current index down: null ids are skipped, and an unload the loader refuses counts as
// done, so that the game's unload never waits on it.
void cChallengeAssetManager::StartChallengeHullUnload(tChallengeLoadInfo& info) {
    while (info.ChallengeHullIndex >= 0) {
        assman::cAssetID& id = info.ChallengeHullAssetID[info.ChallengeHullIndex];
        if (id == assman::kNullAssetID) {
            --info.ChallengeHullIndex;
            continue;
        }
        if (mHulls && mHulls->UnloadHull(id, *this)) return;
        OSReport("cChallengeAssetManager: a hull of \"%s\" could not be unloaded; it counts as unloaded\n",
                 info.Activity->GetName());
        id = assman::kNullAssetID;
        --NumAllocatedAssets;
        --info.ChallengeHullIndex;
    }
}

void cChallengeAssetManager::AssetRemoved(assman::cAssetID) {
    if (!ActiveUnloadInfo || ActiveUnloadInfo->State != eChallengeLoadState_WaitingForChallengeHullUnload) return;
    tChallengeLoadInfo& info = *ActiveUnloadInfo;
    if (info.ChallengeHullIndex < 0) return;
    info.ChallengeHullAssetID[info.ChallengeHullIndex] = assman::kNullAssetID;
    --NumAllocatedAssets;
    --info.ChallengeHullIndex;
    StartChallengeHullUnload(info);
    if (info.ChallengeHullIndex < 0) info.State = eChallengeLoadState_AllChallengeHullsUnloaded;
}

}  // namespace Vyk::Challenge
