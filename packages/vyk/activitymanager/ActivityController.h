#pragma once
// The faces of the activity manager: the controller that challenge sub-systems ask about the
// main challenge, the sub-controller interface through which the manager tells each sub-system
// of every activity event (each hook does nothing by default), and the career progression's
// answer to whether a challenge is open. Simulation thread only.

#include <cstdint>

#include "ztphysics_base/collision/AABBox.h"

namespace ChallengeRuntime {
class cActivity;
}

namespace Vyk {
class cLocationManager;
class cTriggerTester;
}  // namespace Vyk

namespace Vyk::Challenge {

using ChallengeRuntime::cActivity;

class IActivityController {
public:
    virtual ~IActivityController() = default;
    virtual bool CanStartMainChallenge() = 0;
    virtual bool StartMainChallenge(uint64_t collectionKey) = 0;  // false (reported) for an unknown key
    virtual cActivity* GetMainChallenge() = 0;
    virtual const cActivity* GetMainChallenge() const = 0;
    virtual cActivity* GetChallenge(uint64_t collectionKey) = 0;  // null when unknown
    virtual bool IsChallengeRunning(uint64_t collectionKey) = 0;  // false when unknown
};

class IActivityProgressionInterface {
public:
    virtual ~IActivityProgressionInterface() = default;
    virtual bool IsChallengeActive(uint64_t collectionKey) = 0;
};

class IActivitySubController {
public:
    explicit IActivitySubController(IActivityController& mainController) : MainController(mainController) {}
    virtual ~IActivitySubController() = default;
    IActivitySubController(const IActivitySubController&) = delete;
    IActivitySubController& operator=(const IActivitySubController&) = delete;

    virtual void Init(cLocationManager*, const zt::collision::AABBox&) {}
    virtual void SetWorldBBox(const zt::collision::AABBox&) {}  // the loaded world's, once known
    virtual void DeInit() {}
    virtual void GameLoad(uint32_t) {}                          // load flags
    virtual void GameUnload(cActivity*) {}                      // the main activity or null
    virtual bool IsUnloadComplete() { return true; }
    virtual void RunMainActivity(cActivity*) {}
    virtual void RunGlobalActivity(cActivity*) {}
    virtual void ShutdownActivity(cActivity*) {}                // the activity is about to be reset
    virtual void SuspendGlobalActivity(cActivity*) {}
    virtual void ResumeGlobalActivity(cActivity*) {}
    virtual bool AreGlobalActivitiesSuspended() { return false; }
    virtual bool CanStartMainChallenge() { return true; }
    virtual void CompleteChallenge(cActivity*, bool) {}         // activity, whether it was the main one
    virtual void LoadingReset() {}
    virtual void Update(const cTriggerTester*) {}               // every step; the tester may be null
    virtual void DebugDraw() {}
    virtual void ReevaluateActivityPrereqs(uint32_t) {}         // load flags
    virtual bool AddActivity(cActivity*) { return false; }      // true: the sub-system keeps it
    virtual void RemoveActivity(cActivity*) {}

protected:
    IActivityController& MainController;
};

}  // namespace Vyk::Challenge
