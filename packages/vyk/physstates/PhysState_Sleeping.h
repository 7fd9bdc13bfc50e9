#pragma once
// State 600, the inert state the controller is built in; it does nothing.

#include "physstates_base/PhysicsState.h"

namespace Vyk::Physics {

class PhysState_Sleeping : public PhysicsState {
public:
    using PhysicsState::PhysicsState;

    void Update() override {}
    void Enter() override {}
    void Exit() override {}
    ePhysicsState GetType() const override { return PHYSICS_STATE_SLEEPING; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_SLEEPING"; }
    void GetSyncLog(SyncLog&) const override {}
};

}  // namespace Vyk::Physics
