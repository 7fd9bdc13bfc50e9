#pragma once
// The challenge layer's asset manager as the challenge system drives it: accepted challenges,
// the unload of everything at the end of a level (pumped until complete) and its update as the
// first sub-controller. Its loading of challenge assets comes with the challenge assets; until
// then nothing is loaded and every unload is complete at once. Simulation thread.

#include "activitymanager/ActivityController.h"

namespace Vyk::Challenge {

class cChallengeAssetManager : public IActivitySubController {
public:
    explicit cChallengeAssetManager(IActivityController& controller) : IActivitySubController(controller) {}

    virtual void ChallengeAccepted(cActivity*) {}
    virtual void UnloadAll() {}
    virtual bool IsAllUnloadComplete() { return true; }
    // The unloads still pending are given up (their entries dropped): the loader never answered.
    virtual void AbandonUnloads() {}
};

}  // namespace Vyk::Challenge
