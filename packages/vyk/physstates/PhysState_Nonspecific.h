#pragma once
// State 601, the board after a grind ended without a jump, balanced on an edge: kept upright and
// pressed down until the state changer sees it ride, fall or grind again; a jump leaves through
// the grind jumper.

#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class GrindJumper;

class PhysState_Nonspecific : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr float kSideJumpScalar = 0.7f;
    static constexpr float kVerticalJump = 2.5f;       // m/s
    static constexpr float kPlayerWeight = 40.0f;      // N, along -up
    static constexpr float kReckoningBlend = 0.98f;

    PhysState_Nonspecific(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                          Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                          GrindJumper* grindJumper);

    void Update() override;
    void Enter() override;
    void Exit() override {}
    ePhysicsState GetType() const override { return PHYSICS_STATE_NONSPECIFIC; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_NONSPECIFIC"; }
    void FillPhysOut(PhysOut* out) const override;
    void GetSyncLog(SyncLog&) const override {}

    void UpdateSkateboard();
    void ApplyPlayerWeight();

    bool JumpedThisFrame() const { return mJumpedThisFrame; }
    const Vec3& GetJumpVel() const { return mJumpVel; }

private:
    GrindJumper* mGrindJumper;
    bool mJumpedThisFrame = false;
    Vec3 mJumpVel{0.0f, 0.0f, 0.0f};
};

}  // namespace Vyk::Physics
