#pragma once
// State 201, flight along the trajectory the selector chose. Each step the board is given the
// velocity that puts the deck on the flight (the error at entry fading out), the body turns to
// the predicted landing, flips and spins or turns itself to the landing heading, and a flight
// aimed at a rail starts the grind air adjust. Landing on the ground hands the board the
// flight's own velocity along the ground.

#include <cstdint>
#include <optional>

#include "physstates/PhysState_AirTuning.h"
#include "physstates_base/PhysicsState.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class GrindAirAdjust;
struct PredictionResults;

class PhysState_KnownAir : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    PhysState_KnownAir(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                       Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                       GrindAirAdjust* grindAirAdjust);

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_KNOWN_AIR; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_KNOWN_AIR"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    void InitTrajectoryInfo();
    void CalculateLandingNormal();
    void RestoreVelocity();
    float CalculateBodyFlipSpeed();  // rad/s; may start the reckoning's flip
    float CalculateBodySpinSpeed();  // rad/s; locks the spin direction on the first input
    void UpdateTrajectoryFollow();
    void UpdateSkateboard();
    void CheckForUpsideDownFallingWipeout();

    // Tests fix the tuning; otherwise it is read from the vault as each step (or switch) begins.
    void UseTuning(const AirFlightTuning& tuning) {
        mFixedTuning = tuning;
        mTuning = tuning;
    }

    // What the steps keep, for the tests.
    const Vec3& GetLandingNormal() const { return mLandingNormal; }
    const Vec3& GetLandingHeading() const { return mLandingHeading; }
    const Vec3& GetApexPos() const { return mApexPos; }
    const Vec3& GetCollPos() const { return mCollPos; }
    const Vec3& GetStartPos() const { return mStartPos; }
    const Vec3& GetTrajectoryError() const { return mTrajectoryError; }
    float GetCollSpeed() const { return mCollSpeed; }
    float GetTimeInState() const { return mTimeInState; }
    float GetStartY() const { return mStartY; }
    float GetMaxY() const { return mMaxY; }
    float GetComMaxY() const { return mComMaxY; }
    float GetCollTime() const { return mCollTime; }
    float GetTimeToApex() const { return mTimeToApex; }
    float GetBodyFlipSpeedTarget() const { return mBodyFlipSpeedTarget; }
    float GetBodySpinInputDirection() const { return mBodySpinInputDirection; }
    bool HasReachedApex() const { return mReachedApex; }
    bool IsLandingHeadingValid() const { return mLandingHeadingValid; }
    bool StartedFlipped() const { return mStartFlipped; }
    bool IsBodyFlipping() const { return mBodyFlipping; }
    bool IsGrindAirAdjustActivated() const { return mGrindAirAdjustActivated; }
    int32_t GetTrajIndex() const { return mTrajIndex; }
    GrindAirAdjust* GetGrindAirAdjust() const { return mGrindAirAdjust; }

private:
    void ReadTuning();
    const PredictionResults* Flight() const;  // the selector's chosen flight, or null
    float StepsLeft(float dt) const;          // steps to the landing less the reserve, at least 2
    float TimeLeft() const;                   // seconds to the landing, at least 0.032

    GrindAirAdjust* mGrindAirAdjust;
    Vec3 mLandingNormal{0.0f, 1.0f, 0.0f};
    Vec3 mLandingHeading{0.0f, 0.0f, 0.0f};
    Vec3 mApexPos{0.0f, 0.0f, 0.0f};
    Vec3 mCollPos{0.0f, 0.0f, 0.0f};
    Vec3 mStartPos{0.0f, 0.0f, 0.0f};
    Vec3 mTrajectoryError{0.0f, 0.0f, 0.0f};
    float mCollSpeed = 0.0f;
    float mTimeInState = 0.0f;
    float mStartY = 0.0f;
    float mMaxY = 0.0f;
    float mComMaxY = 0.0f;
    float mCollTime = 0.0f;
    float mTimeToApex = 0.0f;
    float mBodyFlipSpeedTarget = 0.0f;
    float mBodySpinInputDirection = 0.0f;
    bool mReachedApex = false;
    bool mLandingHeadingValid = false;
    bool mStartFlipped = false;
    bool mBodyFlipping = false;
    bool mGrindAirAdjustActivated = false;
    int32_t mTrajIndex = 0;
    std::optional<AirFlightTuning> mFixedTuning;
    AirFlightTuning mTuning = DefaultAirFlightTuning();
};

}  // namespace Vyk::Physics
