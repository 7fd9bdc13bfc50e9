#pragma once
// State 102, a revert: after a short delay the board spins about its vertical axis on the ground,
// at a rate set by the angle still to turn, until it faces the other way (or has turned wrong).

#include <optional>

#include "physstates/PhysicsStatesTuning.h"
#include "physstates_base/PhysicsState.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class Pumping;

class PhysState_RevertGround : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr float kWrongTurnAbortAngle = 4.5f;  // rad still to turn: more than a half turn the wrong way

    PhysState_RevertGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                           Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                           Pumping* pumping);

    void Update() override;
    void Enter() override;
    void Exit() override {}
    ePhysicsState GetType() const override { return PHYSICS_STATE_REVERT_GROUND; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_REVERT_GROUND"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog&) const override {}

    void UpdateSkateboard();
    Vec3 CalcRevertTorque();

    void UseTuning(const RevertTuning& tuning) { mFixedTuning = tuning; }
    bool IsReverting() const { return mIsReverting; }
    bool HasStarted() const { return mHasStarted; }
    float GetDirectionScalar() const { return mDirectionScalar; }
    float GetRevertDirection() const { return mRevertDirection; }
    const Vec3& GetVelStart() const { return mVelStart; }
    float GetTimeInState() const { return mTimeInState; }
    float GetRemainingAngle() const { return mRemainingAngle; }

private:
    RevertTuning Tuning() const;

    Attrib::Gen::physics_revert mAttribs;
    Pumping* mPumping;
    Vec3 mVelStart{0.0f, 0.0f, 0.0f};
    float mRevertDirection = 0.0f;
    float mDirectionScalar = 1.0f;
    float mTimeInState = 0.0f;
    bool mIsReverting = false;
    bool mHasStarted = false;
    float mRemainingAngle = 0.0f;  // the last torque's angle still to turn, for the tests
    std::optional<RevertTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
