#pragma once
// State 101, a powerslide: the board turns across its travel, steered towards the slide angle by
// a proportional-derivative displacement, while the powerslide force brakes it.

#include <optional>

#include "physstates/PhysicsStatesTuning.h"
#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysState_SlideGround : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    PhysState_SlideGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                          Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector);

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_SLIDE_GROUND; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_SLIDE_GROUND"; }
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    void UpdateSkateboard();
    // The steering displacement of this step (before it is applied), in world space.
    Vec3 CalcSlideSteer() const;

    // Tests fix the tuning; otherwise the ground classes and the ridden surface's collection.
    void UseTuning(const GroundStateTuning& ground, const SlideSurfaceTuning& surface) {
        mFixedGround = ground;
        mFixedSurface = surface;
    }
    float GetTargetSpeed() const { return mTargetSpeed; }

private:
    GroundStateTuning Ground() const;
    SlideSurfaceTuning Surface() const;

    float mTargetSpeed = 0.0f;
    bool BoardIsFlipped = false;
    float mPushScalar = 1.0f;
    float mDampedTurn = 0.0f;
    std::optional<GroundStateTuning> mFixedGround;
    std::optional<SlideSurfaceTuning> mFixedSurface;
};

}  // namespace Vyk::Physics
