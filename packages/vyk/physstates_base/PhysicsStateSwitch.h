#pragma once
// The controller's side of the state machine: its table of the sixteen state objects, the current
// one, and the step counters a switch resets. CheckForStateChange asks the state changer once a
// step (phase 2); SetPhysicsState switches at once, the old state's Exit and then the new one's
// Enter, with no queue. A value that names no state object keeps the current one.

#include <cstdint>

#include "phystypes/PhysicsStates.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysicsState;
class PhysicalPlayerStateChanger;

struct PhysicsStateSwitch {
    static constexpr int kNumStates = 16;
    static constexpr int32_t kFramesSinceJumpAfterChange = 100;

    // The slot of a state value in mStates (100-104, 200, 201, 300, 400-404, 600-602), or -1.
    static int SlotOf(ePhysicsState state);

    PhysicsState* mStates[kNumStates] = {};  // by SlotOf; owned by the controller
    PhysicsState* mCurrentState = nullptr;
    ProcessedPhysIn* mProcessedPhysIn = nullptr;
    int32_t mStateCount = 0;
    float mStateTimer = 0.0f;
    int32_t mFramesSinceJump = 0;
};

// Asks the changer for this step's state and switches when it differs from the current one.
void CheckForStateChange(PhysicsStateSwitch& sw, PhysicalPlayerStateChanger& changer);
void SetPhysicsState(PhysicsStateSwitch& sw, ePhysicsState state);

}  // namespace Vyk::Physics
