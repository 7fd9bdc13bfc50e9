#pragma once
// State 200, free flight: the world moves the board. The state turns the body towards the landing
// normal the trajectory selector suggests, spins it with the input, holds the board on its jump
// velocity for the first steps after a jump and, every seventh step, asks the selector for a
// flight to follow (the known-air state takes over once it has one).

#include <cstdint>
#include <optional>

#include "physstates/PhysState_AirTuning.h"
#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysState_PhysicsAir : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr int32_t kQueryInterval = 7;       // steps between trajectory queries
    static constexpr int32_t kJumpCorrectionSteps = 12;  // steps after a jump the board is held on it

    using PhysicsState::PhysicsState;

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_PHYSICS_AIR; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_PHYSICS_AIR"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    void LaunchTrajectorySelector();
    float CalculateBodySpinSpeed() const;  // rad/s
    void UpdateSkateboard();
    Vec3 CalcVelFromJump(int32_t framesSinceJump) const;
    void AddCOMCorrection();

    // Tests fix the tuning; otherwise it is read from the vault as each step (or switch) begins.
    void UseTuning(const AirFlightTuning& tuning) {
        mFixedTuning = tuning;
        mTuning = tuning;
    }

    const Vec3& GetLandingNormal() const { return mLandingNormal; }
    float GetTimeInState() const { return mTimeInState; }
    float GetStartY() const { return mStartY; }
    float GetMaxY() const { return mMaxY; }
    bool HasReachedApex() const { return mReachedApex; }
    bool CameFromKnownAir() const { return mCameFromKnownAir; }
    int32_t GetTrajectoryTimer() const { return mTrajectoryTimer; }

private:
    void ReadTuning();

    Vec3 mLandingNormal{0.0f, 1.0f, 0.0f};
    float mTimeInState = 0.0f;
    float mStartY = 0.0f;
    float mMaxY = 0.0f;
    bool mReachedApex = false;
    bool mCameFromKnownAir = false;
    int32_t mTrajectoryTimer = 0;
    std::optional<AirFlightTuning> mFixedTuning;
    AirFlightTuning mTuning = DefaultAirFlightTuning();
};

}  // namespace Vyk::Physics
