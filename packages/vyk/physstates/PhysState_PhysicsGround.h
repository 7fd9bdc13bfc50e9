#pragma once
// State 100, riding: pushing, braking, steering, manuals, wall rides, collisions with the skater's
// body, hang-ups on edges, halfpipe wheel catches and pinning a freshly respawned board. Each
// step it computes the board's forces with the toolkit and queues them for the world step.

#include <cstdint>
#include <optional>

#include "physdata/InputRecords.h"
#include "physskateboard_base/SkateboardTypes.h"
#include "physstates/PhysicsStatesTuning.h"
#include "physstates_base/PhysicsState.h"
#include "phystypes/GrabSpline.h"

namespace Vyk::Physics {

class Pumping;
class iGrabSplineQueryManager;

class PhysState_PhysicsGround : public PhysicsState {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    PhysState_PhysicsGround(ProcessedPhysIn* processedPhysIn, Reckoning* reckoning, Skateboard* skateboard,
                            Skeleton* skeleton, Wipeout* wipeout, TrajectorySelector* trajectorySelector,
                            Pumping* pumping, iGrabSplineQueryManager* grabSplineQueryManager, bool isHuman);

    void Update() override;
    void Enter() override;
    void Exit() override;
    ePhysicsState GetType() const override { return PHYSICS_STATE_PHYSICS_GROUND; }
    const char* GetTypeString() const override { return "PHYSICS_STATE_PHYSICS_GROUND"; }
    void FillPhysOut(PhysOut* out) const override;
    void UpdatePostPhysics() override;
    void GetSyncLog(SyncLog& log) const override;

    void UpdateSkateboard();
    void UpdatePredictedSkateboardPos();
    void UpdateAntiFlipNudge();
    void HoldStandingHeading();
    void ManageHangUps();
    void ManageHalfpipeWheelCatches();
    void ConsiderPinning();
    void RemoveVelIntoGroundForManual();
    void CheckForGrabbableObject() {}  // grabbing the world has no effect on the board here

    // Tests fix the tuning; otherwise it is read from the vault at each use.
    void UseTuning(const GroundStateTuning& tuning) { mFixedTuning = tuning; }

    // What the steps keep, for the tests.
    const SkateboardForce& GetCollisionForce() const { return mCollisionForce; }
    const Vec3& GetCollisionTorque() const { return mCollisionTorque; }
    const Vec3& GetHangupForce() const { return mHangupForce; }
    const Vec3& GetAntiFlipTorque() const { return mAntiFlipTorque; }
    float GetTimeInState() const { return mTimeInState; }
    float GetCollisionTimer() const { return mCollisionTimer; }
    float GetTimeWallRiding() const { return mTimeWallRiding; }
    bool IsPinning() const { return mIsPinning; }
    bool IsAntiFlipNudgePresent() const { return mAntiFlipNudgePresent; }
    bool IsExitingFromWallRide() const { return mExitingFromWallRide; }
    bool IsPushStopRequested() const { return mRequestPushStop; }
    bool HasSpawnCoordinates() const { return mSpawnCoordinatesSet; }
    bool HasPlayerProvidedControls() const { return mPlayerProvidedControlsInThisState; }
    int32_t GetHangTimer() const { return mHangTimer; }
    int32_t GetHangPulseCountdown() const { return mHangPulseCountdown; }
    int32_t GetHungUpWipeoutCounter() const { return mHungUpWipeoutCounter; }
    int32_t GetAntiFlipFrames() const { return mAntiFlipFrames; }
    void SetAntiFlipFrames(int32_t n) { mAntiFlipFrames = n; }
    iGrabSplineQueryManager* GetGrabSplineQueryManager() const { return mGrabSplineQueryManager; }
    int32_t GetGrabObjectID() const { return mGrabObjectID; }

private:
    GroundStateTuning Tuning() const;

    Pumping* mPumping;
    iGrabSplineQueryManager* mGrabSplineQueryManager;
    SkateboardForce mCollisionForce;
    GrabSplineDescriptor mGrabSplineDesc;
    Vec3 mWipeoutDirection{0.0f, 0.0f, 0.0f};
    Vec3 mCollisionTorque{0.0f, 0.0f, 0.0f};
    Vec3 mHangupForce{0.0f, 0.0f, 0.0f};
    Vec3 mAntiFlipTorque{0.0f, 0.0f, 0.0f};
    float mPushScalar = 1.0f;
    float mDampedTurn = 0.0f;
    float mTimeInState = 0.0f;
    float mCollisionTimer = 0.0f;
    float mTimeWallRiding = 0.0f;
    float mValidSpawnX = 0.0f;
    float mValidSpawnZ = 0.0f;
    SkateboardJumpInfo mJumpInfo;
    bool mExitingFromWallRide = false;
    bool mIsPushAccelerating = false;
    bool mRequestPushStop = false;
    bool mAntiFlipNudgePresent = false;
    bool mIsHuman;
    bool mPlayerProvidedControlsInThisState = false;
    bool mSpawnCoordinatesSet = false;
    bool mIsPinning = false;
    bool mGrabObject = false;
    int32_t mGrabObjectID = 0;
    int32_t mHangTimer = 0;
    int32_t mHangPulseCountdown = 0;
    int32_t mHungUpWipeoutCounter = 0;
    int32_t mAntiFlipFrames = 0;
    // The heading a standing board is held on (a unit vector in the ground plane).
    bool mHoldingHeading = false;
    Vec3 mStandingHeading{0.0f, 0.0f, 1.0f};
    std::optional<GroundStateTuning> mFixedTuning;
};

}  // namespace Vyk::Physics
