#pragma once
// The challenge layer's asset manager: a challenge's own assets, the loading screen shown while
// they stream, accepted challenges, and the unload of everything at the end of a level (as the
// challenge system's first sub-controller). Challenges carry no asset lists of their own yet, so
// a load or unload completes as soon as it is asked for; the manager keeps one record per
// challenge (by the hash of its name) so that the scripts' polls, the acceptance and the loading
// screen answer as they will once assets stream. Simulation thread only.

#include <cstdint>

#include "activitymanager/ActivityController.h"
#include "code/sim/TransitionManager.h"

namespace Vyk::Challenge {

class cChallengeAssetManager : public IActivitySubController {
public:
    static constexpr uint32_t kMaxRecords = 32;

    struct tAssetLoadRecord {
        uint32_t mNameHash = 0;
        bool mLoaded = false;
        bool mUnloaded = false;
        bool mAccepted = false;
    };

    explicit cChallengeAssetManager(IActivityController& controller) : IActivitySubController(controller) {}

    // The loading screen is begun and ended on `transitions` (none: only recorded).
    void SetTransitionManager(ITransitionManager* transitions) { mTransitions = transitions; }

    virtual void ChallengeAccepted(cActivity* activity);  // marks its record accepted; null does nothing
    virtual void UnloadAll() {}
    virtual bool IsAllUnloadComplete() { return true; }
    // The unloads still pending are given up (their entries dropped): the loader never answered.
    virtual void AbandonUnloads() {}

    void LoadChallengeAssets(const cActivity& activity);
    void UnloadChallengeAssets(const cActivity& activity);
    bool IsAssetLoadComplete(const cActivity& activity) const;    // false when never asked
    bool IsAssetUnloadComplete(const cActivity& activity) const;  // false when never asked
    void ActivateChallengeAssetLoadingScreen(const cActivity& activity, eTransitionEndParam end,
                                             eTransitionType type);
    void DeactivateChallengeAssetLoadingScreen(const cActivity& activity);

    // A refused record (the table is full) is reported; the challenge's polls then answer false.
    const tAssetLoadRecord* FindRecord(const char* challengeName) const;
    uint32_t GetRecordCount() const { return mCount; }
    bool IsLoadingScreenActive() const { return mScreenActive; }
    eTransitionType GetLoadingScreenType() const { return mScreenType; }
    eTransitionEndParam GetLoadingScreenEnd() const { return mScreenEnd; }
    uint32_t GetLoadingScreenActivations() const { return mActivations; }

private:
    tAssetLoadRecord* Record(const cActivity& activity, bool create);
    const tAssetLoadRecord* Find(uint32_t hash) const;

    ITransitionManager* mTransitions = nullptr;
    tAssetLoadRecord mRecords[kMaxRecords];
    uint32_t mCount = 0;
    bool mScreenActive = false;
    eTransitionType mScreenType = TRANSITION_TYPE_NONE;
    eTransitionEndParam mScreenEnd = TRANSITION_END_PARAM_NORMAL;
    uint32_t mActivations = 0;
};

}  // namespace Vyk::Challenge
