#pragma once
// State 104, a path-following controller moves the board while the world around the skater is
// not loaded: no geometry to ride on, so the board is placed where the path says.

#include "physstates_base/PhysicsState.h"

namespace Vyk::Physics {

class PhysState_FollowPath : public PhysicsState {
public:
    using PhysicsState::PhysicsState;

    void Update() override;
    void Enter() override {}
    void Exit() override {}
    ePhysicsState GetType() const override { return PHYSICS_STATE_FOLLOW_PATH; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_FOLLOW_PATH"; }
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog&) const override {}
};

}  // namespace Vyk::Physics
