#pragma once
// An activity controller with no challenges, for sub-controllers tested on their own.

#include "activitymanager/ActivityController.h"

namespace Vyk::Challenge {

class FakeActivityController : public IActivityController {
public:
    bool CanStartMainChallenge() override { return true; }
    bool StartMainChallenge(uint64_t) override { return false; }
    cActivity* GetMainChallenge() override { return nullptr; }
    const cActivity* GetMainChallenge() const override { return nullptr; }
    cActivity* GetChallenge(uint64_t) override { return nullptr; }
    bool IsChallengeRunning(uint64_t) override { return false; }
};

}  // namespace Vyk::Challenge
