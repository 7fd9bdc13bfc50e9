#pragma once
// State 602: waits for the place the skater is to be moved to (an external reset, asked for from
// the actor) and reports it; the controller's next input phase performs the move.

#include <cstdint>

#include "physstates_base/PhysicsState.h"

namespace Vyk::Physics {

class PhysOutConditioners;

class PhysState_Teleporting : public PhysicsState {
public:
    PhysState_Teleporting(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                          Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                          PhysOutConditioners* conditioners);

    void Update() override;
    void Enter() override { Reset(); }
    void Exit() override {}
    ePhysicsState GetType() const override { return PHYSICS_STATE_TELEPORTING; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_TELEPORTING"; }
    void FillPhysOut(PhysOut* out) const override;
    void GetSyncLog(SyncLog& log) const override;

    void Reset();
    // Where a finished teleport puts the skater: the reported transform turned upright about its
    // heading (identity orientation when its forward axis is vertical) and lifted 0.1 m. The
    // controller's move calls it with the transform this state reported.
    static Mat UprightTeleportTransform(const Mat& reported);
    static constexpr float kTeleportLift = 0.1f;  // m

    bool IsTeleportReady() const { return mTeleportReady; }
    bool IsDataAcquired() const { return mDataAcquired; }
    const Mat& GetResetTransform() const { return mResetTransform; }
    PhysOutConditioners* GetOutputConditioners() const { return mPhysOutConditioners; }

private:
    Mat mResetTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    PhysOutConditioners* mPhysOutConditioners;
    uint32_t mTeleportReady : 1;
    uint32_t mDataAcquired : 1;
};

}  // namespace Vyk::Physics
