#pragma once
// The challenge layer's asset manager: a challenge's own world data (its hulls, arena files
// "data\content\missions\<name>.rg2"), loaded when it starts or runs as a global activity, one
// challenge at a time and one hull at a time, and unloaded hull by hull in reverse when it ends.
// `cMsgChallengeAssetLoadComplete` on the "Challenge" port reports a load done; a loading screen
// may cover it. The first sub-controller of the challenge system. The hulls are asked of a hull
// loader, which answers later through AssetAdded, AssetMissing and AssetRemoved; without one every
// hull counts as missing and every unload as done. Simulation thread only.

#include <cstdint>
#include <map>

#include "activitymanager/ActivityController.h"
#include "assman/AssetID.h"
#include "code/sim/TransitionManager.h"

namespace Vyk::Challenge {

class cChallengeAssetManager;
class cChallengeEventBroadcaster;
class IChallengeAILoader;
class IChallengeCharacterLoader;

// Where the hulls come from (the game's arena loader).
class IChallengeHullLoader {
public:
    virtual ~IChallengeHullLoader() = default;
    // The hull's asset id; the answer follows with the requester's AssetAdded or AssetMissing.
    virtual assman::cAssetID LoadHull(const char* fileName, cChallengeAssetManager& requester) = 0;
    // False: refused (the hull counts as unloaded). Otherwise AssetRemoved follows.
    virtual bool UnloadHull(assman::cAssetID id, cChallengeAssetManager& requester) = 0;
};

enum eChallengeLoadState : int32_t {
    eChallengeLoadState_LoadNotStarted = 0,
    eChallengeLoadState_WaitingForChallengeHull = 1,
    eChallengeLoadState_AllChallengeHullsLoaded = 2,
    eChallengeLoadState_RemoveLivingWorldChallengeCharactersNotStarted = 3,
    eChallengeLoadState_RemoveLivingWorldChallengeCharacters = 4,
    eChallengeLoadState_WaitingForSkaterModels = 5,
    eChallengeLoadState_WaitingForAIPaths = 6,
    eChallengeLoadState_LoadCompleteNotify = 7,
    eChallengeLoadState_LoadComplete = 8,
    eChallengeLoadState_UnloadNotStarted = 9,
    eChallengeLoadState_WaitingForChallengeHullUnload = 10,
    eChallengeLoadState_AllChallengeHullsUnloaded = 11,
    eChallengeLoadState_UnloadComplete = 12,
};

class cChallengeAssetManager : public IActivitySubController {
public:
    static constexpr uint32_t kMaxLoadInfos = 16;
    static constexpr int32_t kMaxChallengeHulls = 4;
    static constexpr uint32_t kMaxHullFileName = 256;  // characters with the terminator
    // The challenge's asset-load mode: accepted once its hulls are in, or not loaded as a global activity.
    static constexpr int32_t kAssetLoadMode_AcceptWhenLoaded = 1;
    static constexpr int32_t kAssetLoadMode_NotForGlobal = 2;

    struct tChallengeLoadInfo {
        cActivity* Activity = nullptr;
        eChallengeLoadState State = eChallengeLoadState_LoadNotStarted;
        int32_t NumChallengeHulls = 0;
        int32_t ChallengeHullIndex = -1;
        uint8_t ChallengeAccepted = 0;
        uint8_t RequestedUnload = 0;
        assman::cAssetID ChallengeHullAssetID[kMaxChallengeHulls] = {assman::kNullAssetID, assman::kNullAssetID,
                                                                     assman::kNullAssetID, assman::kNullAssetID};
    };

    // Any service may be missing (tests): no message is posted, the AI steps complete, every hull
    // is missing.
    explicit cChallengeAssetManager(IActivityController& controller, cChallengeEventBroadcaster* port = nullptr,
                                    IChallengeAILoader* ai = nullptr, IChallengeCharacterLoader* characters = nullptr,
                                    IChallengeHullLoader* hulls = nullptr);

    void SetTransitionManager(ITransitionManager* transitions) { mTransitions = transitions; }
    void SetHullLoader(IChallengeHullLoader* hulls) { mHulls = hulls; }

    // Sub-controller hooks: a main challenge (and a global one unless its mode says not) loads;
    // a shutdown, the main challenge's completion and the game unload unload.
    void GameLoad(uint32_t flags) override { mGameTypeFlags = flags; }
    void GameUnload(cActivity* mainActivity) override;
    void RunMainActivity(cActivity* activity) override;
    void RunGlobalActivity(cActivity* activity) override;
    void ShutdownActivity(cActivity* activity) override;
    void CompleteChallenge(cActivity* activity, bool isMain) override;
    void Update(const cTriggerTester* tester) override;

    virtual void ChallengeAccepted(cActivity* activity);  // the entry's flag; null or no entry does nothing
    virtual void UnloadAll();
    virtual bool IsAllUnloadComplete() { return LoadInfoList.empty(); }
    // The unloads still pending are given up (their entries dropped): the loader never answered.
    virtual void AbandonUnloads();

    // A 17th challenge is refused with cMsgChallengeAssetLoadComplete posted at once, so that its
    // script goes on.
    void LoadChallengeAssets(const cActivity& activity);
    void UnloadChallengeAssets(const cActivity& activity);
    bool IsAssetLoadComplete(const cActivity& activity) const;    // true without an entry
    bool IsAssetUnloadComplete(const cActivity& activity) const;  // true without an entry
    void ActivateChallengeAssetLoadingScreen(const cActivity& activity, eTransitionEndParam end, eTransitionType type);
    void DeactivateChallengeAssetLoadingScreen(const cActivity& activity);

    // The hull loader's answers for the request it serves.
    void AssetAdded(assman::cAssetID id);
    void AssetMissing(assman::cAssetID id);
    void AssetRemoved(assman::cAssetID id);

    // The hull file of the list's element `index` (the activity's name when the list is empty):
    // false, with "" in `out`, for a name that is not a plain file name (no "..", root, device or
    // folder) or too long.
    static bool GenerateChallengeHullFileName(const cActivity& activity, int32_t index, char (&out)[kMaxHullFileName]);
    static int32_t NumberOfRequiredChallengeHulls(const cActivity& activity);  // at most 4 (more reported)

    // Inspection.
    const tChallengeLoadInfo* FindLoadInfo(const char* challengeName) const;
    uint32_t GetLoadInfoCount() const { return uint32_t(LoadInfoList.size()); }
    int32_t GetNumAllocatedAssets() const { return NumAllocatedAssets; }
    const cActivity* GetLoadScreenActivity() const { return LoadScreenActivity; }
    bool IsLoadingScreenActive() const { return LoadScreenActivity != nullptr; }
    eTransitionType GetLoadingScreenType() const { return mScreenType; }
    eTransitionEndParam GetLoadingScreenEnd() const { return mScreenEnd; }

private:
    static uint32_t KeyOf(const cActivity& activity);
    tChallengeLoadInfo* Find(const cActivity& activity);
    const tChallengeLoadInfo* Find(const cActivity& activity) const;
    void Advance(tChallengeLoadInfo& info);  // one state of the update
    void StartChallengeHullLoad(tChallengeLoadInfo& info);
    void HullArrived();                      // a hull came or is missing: the next, or all in
    void StartChallengeHullUnload(tChallengeLoadInfo& info);
    void PostLoadComplete(const cActivity& activity);
    bool IsAiChallenge(cActivity* activity) const;

    std::map<uint32_t, tChallengeLoadInfo> LoadInfoList;
    tChallengeLoadInfo* ActiveLoadInfo = nullptr;
    tChallengeLoadInfo* ActiveUnloadInfo = nullptr;
    int32_t NumAllocatedAssets = 0;  // simulation thread only in this build
    cActivity* LoadScreenActivity = nullptr;
    uint32_t mGameTypeFlags = 0;
    cChallengeEventBroadcaster* mChallengeBroadcaster;
    IChallengeAILoader* mAILoader;
    IChallengeCharacterLoader* mCharacterLoader;
    IChallengeHullLoader* mHulls;
    ITransitionManager* mTransitions = nullptr;
    eTransitionType mScreenType = TRANSITION_TYPE_NONE;
    eTransitionEndParam mScreenEnd = TRANSITION_END_PARAM_NORMAL;
    uint32_t mAnswers = 0;  // hull answers so far: tells a request answered at once from a pending one
    bool mReportedFull = false;
};

}  // namespace Vyk::Challenge
