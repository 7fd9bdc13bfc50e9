#pragma once
// Stops and restarts the simulation for the in-game screens: the plain challenge pause state, and
// a separate one for contests so that either can be lifted alone. Pausing also stops every
// controller's vibration. While a main challenge runs the pause menu is closed; completing the
// challenge lifts the plain pause and opens it again. Simulation thread.

#include "activitymanager/ActivityController.h"

namespace Vyk::Challenge {

class cChallengePauseManager : public IActivitySubController {
public:
    explicit cChallengePauseManager(IActivityController& controller) : IActivitySubController(controller) {}

    static void PauseSimulation();
    static void UnpauseSimulation();
    static void PauseSimulationForContest();
    static void UnpauseSimulationForContest();

    void GameUnload(cActivity* mainActivity) override;
    void RunMainActivity(cActivity* activity) override;
    void CompleteChallenge(cActivity* activity, bool isMain) override;
};

}  // namespace Vyk::Challenge
