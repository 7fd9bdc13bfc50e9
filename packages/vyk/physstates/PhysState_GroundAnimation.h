#pragma once
// State 103, the animation moves the board (a prepared jump, a pitched board): the board follows
// the animated pose while the feet and brakes still act, and a ground jump launches it.

#include "physdata/InputRecords.h"
#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysState_GroundAnimation : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    PhysState_GroundAnimation(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                              Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector);

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_GROUND_ANIMATION; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_GROUND_ANIMATION"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog&) const override {}

    void UpdateSkateboard();

    bool JumpedThisFrame() const { return mJumpedThisFrame; }
    const Vec3& GetJumpVel() const { return mJumpVel; }
    const SkateboardJumpInfo& GetJumpInfo() const { return mJumpInfo; }

private:
    SkateboardJumpInfo mJumpInfo;
    bool mJumpedThisFrame = false;
    Vec3 mJumpVel{0.0f, 0.0f, 0.0f};
};

}  // namespace Vyk::Physics
