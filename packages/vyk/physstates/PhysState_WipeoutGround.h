#pragma once
// State 300, the fall: the skeleton goes limp as a ragdoll whose drives fade, the board takes its
// wipeout set-up, an impulse may push the board for a few steps, a fall prediction estimates when
// the body meets the world, and the state decides when the skater is put back (a teleport request).

#include <cstdint>
#include <optional>

#include "physstates/PhysicsStatesTuning.h"
#include "physstates_base/PhysicsState.h"
#include "physutility/Predictor.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class PhysState_WipeoutGround : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr int32_t kImpulseSteps = 21;
    static constexpr float kUserResetDelay = 1.6f;          // s before a player's reset counts
    static constexpr float kPredictionRadius = 0.3f;        // m
    static constexpr float kPredictionDuration = 2.0f;      // s
    static constexpr float kPredictionMaxError = 1.0f;
    static constexpr float kNoCollisionTime = 3.40282347e+38f;

    PhysState_WipeoutGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                            Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector);
    ~PhysState_WipeoutGround() override;  // withdraws a fall prediction still in flight

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_WIPEOUT_GROUND; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_WIPEOUT_GROUND"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    void Reset();
    void ManageRecovery();
    void UpdateWipeoutImpulse();

    void UseTuning(const WipeoutStateTuning& tuning) { mFixedTuning = tuning; }

    // What the steps keep, for the tests.
    float GetTimeInState() const { return mTimeInState; }
    float GetEndDriveWeight() const { return mDynamicEndDriveWeight; }
    float GetControlledDriveWeight() const { return mDynamicControlledDriveWeight; }
    // This step's three drive shares (start, end, controlled) and the angular hook strength.
    const float* GetLastDriveWeights() const { return mLastWeights; }
    float GetLastHookStrength() const { return mLastHookStrength; }
    int32_t GetImpulseFrames() const { return mWipeoutImpulseFrames; }
    bool IsWipeoutOver() const { return mIsWipeoutOver; }
    bool IsTeleportRequested() const { return mRequestTeleport; }
    bool IsRespawnPrevented() const { return mPreventManualRespawn; }
    bool HasEverComeToRest() const { return mHaveEverComeToRest; }
    bool IsUserResetAllowed() const { return mEnoughTimeElapsedForUserReset; }
    float GetEstimatedTimeToCollision() const { return mEstimatedTimeToCollision; }
    const PredictionFuture& GetCollisionPrediction() const { return mCollisionPrediction; }

private:
    WipeoutStateTuning Tuning() const;
    void CancelPrediction();

    Attrib::Gen::physics_wipeout mAttributes;
    float mTimeInState = 0.0f;
    Vec3 mWipeoutDirection{0.0f, 0.0f, 0.0f};
    Vec3 mWipeoutImpulse{0.0f, 0.0f, 0.0f};
    bool mIsWipeoutOver = false;
    bool mRequestTeleport = false;
    bool mIsImpulseForWipeout = false;
    float mTimeInWipeoutOver = 0.0f;
    float mDynamicEndDriveWeight = 0.0f;
    float mDynamicControlledDriveWeight = 0.0f;
    int32_t mWipeoutImpulseFrames = 0;
    bool mPreventManualRespawn = false;
    bool mResetButtonEverPressed = false;
    bool mHaveEverComeToRest = false;
    bool mEnoughTimeElapsedForUserReset = false;
    PredictionFuture mCollisionPrediction;
    float mEstimatedTimeToCollision = kNoCollisionTime;
    float mLastWeights[3] = {};
    float mLastHookStrength = 0.0f;
    std::optional<WipeoutStateTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
