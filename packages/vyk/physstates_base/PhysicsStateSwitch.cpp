#include "physstates_base/PhysicsStateSwitch.h"

#include "physdata/ProcessedPhysIn.h"
#include "physstates_base/PhysicalPlayerStateChanger.h"
#include "physstates_base/PhysicsState.h"

namespace Vyk::Physics {

int PhysicsStateSwitch::SlotOf(ePhysicsState state) {
    const int32_t s = state;
    if (s >= 100 && s <= 104) return s - 100;
    if (s == 200 || s == 201) return 5 + (s - 200);
    if (s == 300) return 7;
    if (s >= 400 && s <= 404) return 8 + (s - 400);
    if (s >= 600 && s <= 602) return 13 + (s - 600);
    return -1;
}

void CheckForStateChange(PhysicsStateSwitch& sw, PhysicalPlayerStateChanger& changer) {
    const ePhysicsState current = sw.mCurrentState ? sw.mCurrentState->GetType() : PHYSICS_STATE_INVALID;
    const ePhysicsState suggested = changer.CalcSuggestedState(current);
    if (suggested == current) return;
    // A state entered after a jump must not see that jump again.
    sw.mFramesSinceJump = PhysicsStateSwitch::kFramesSinceJumpAfterChange;
    SetPhysicsState(sw, suggested);
}

void SetPhysicsState(PhysicsStateSwitch& sw, ePhysicsState state) {
    sw.mStateCount = 0;
    sw.mStateTimer = 0.0f;
    if (ProcessedPhysIn* p = sw.mProcessedPhysIn) {
        p->mStateTimer = 0.0f;
        p->mLastPhysicsState = sw.mCurrentState ? sw.mCurrentState->GetType() : PHYSICS_STATE_INVALID;
        p->mNextPhysicsState = state;
        p->mCurrentPhysicsState = state;
    }
    if (sw.mCurrentState) sw.mCurrentState->Exit();
    const int slot = PhysicsStateSwitch::SlotOf(state);
    if (slot >= 0 && sw.mStates[slot]) sw.mCurrentState = sw.mStates[slot];
    if (sw.mCurrentState) sw.mCurrentState->Enter();
}

}  // namespace Vyk::Physics
