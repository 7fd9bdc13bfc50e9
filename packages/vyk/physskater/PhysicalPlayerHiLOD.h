#pragma once
// A skater's physics: the board, the ragdoll, the input and output records, the systems and one
// object per physics state, run in five phases around the physics world's step.
//
// The controller builds its bodies only when it has a physics world (`mPhysicsData.mIsland`) and
// a rig the skeleton accepts (hierarchy, physics parameters and bind pose). Without them it has no body: the output record's
// board transform, deck, head and centre of mass follow the spawn transform and every reset the
// actor hands over, and the phases only name themselves on the call trace. Tests that need
// several actors in one world use that form, since a world holds one skater's bodies.
//
// Before building, the simulation's free bodies, joints and drives are compared with what the
// board and skeleton need: a world short of only the four wheel drives gets a board without
// them (reported once); any other shortage is fatal, naming the counts.

#include <cstdint>

#include "physdata/InputRecords.h"
#include "physstates_base/PhysicsStateSwitch.h"
#include "phystypes/IPhysical.h"
#include "phystypes/PhysicsStates.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Zadivo {
struct HierarchyData;
struct PhysicsParamData_;
}  // namespace Zadivo
namespace Vyk {
class IActorQuery;
class IPhysicalWorldServices;
class INetworkGameQuery;
class Entity;
}  // namespace Vyk

namespace Vyk::Physics {

class iGrabSplineQueryManager;
class IIsland;
struct ProcessedPhysIn;
struct AnimOut;
class PhysOutConditioners;
class SurfacePhysics;
class GrindAirAdjust;
class Reckoning;
class TrajectorySelector;
class Pumping;
class Wipeout;
class PhysicalPlayerStateChanger;
class PhysicsState;
class PhysicsDebugSystem;

// What the physics is made from.
struct Init_IPhysical {
    struct {
        const Zadivo::HierarchyData* mHierarchy = nullptr;
        const Zadivo::PhysicsParamData_* mPhysicsParams = nullptr;  // "phys_Tpose"
        uint32_t mPhysicsParamsSize = 0;                              // readable bytes of the chunk
        const zt::math::fpu::Matrix44AffineTemplate<float>* mBindPose = nullptr;
    } mAnimPhysicsData;
    struct {
        iGrabSplineQueryManager* mGrabSplineQueryManager = nullptr;
        IIsland* mIsland = nullptr;  // the physics world the bodies join
    } mPhysicsData;
    struct {
        const INetworkGameQuery* mNetworkGameQuery = nullptr;
        IPhysicalWorldServices* mPhysicalWorldServices = nullptr;
        const void* mLivingWorldManager = nullptr;
        IActorQuery* mActorQuery = nullptr;
        bool mHuman = true;
    } mSimulationData;
};

// The empty debug placeholder the controller creates and deletes.
class PhysicsDebugSystem {};

// What one skater takes of the simulation's pools.
struct SkaterPhysicsNeeds {
    uint32_t bodies, joints, drives, wheelDrives;
};

class PhysicalPlayerHiLOD : public IPhysical {
public:
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    static constexpr int kNumStates = PhysicsStateSwitch::kNumStates;

    PhysicalPlayerHiLOD(Entity* owner, const Init_IPhysical& init, const Matrix& spawn, int32_t hatType);
    ~PhysicalPlayerHiLOD() override;  // leaves the physics world

    // IPhysical
    void SetPhysUpdateData(AnimOutPhysIn* data) override;
    void Update1_ProcessInput(PhysicalCollection& physicals) override;
    void Update2_SystemLogic() override;
    void Update3_State() override;
    void Update4_PostEngineAdjust() override;
    void Update5_ProcessOutput() override;
    void UpdateConditioners(const PhysOutConditionerExternalInput& input) override;
    GrindManager* GetGrindManager() override { return mGrindManager; }
    PhysOut* GetPhysOut() const override { return mPhysOut; }
    void DebugDraw() const override {}
    uint32_t GetFlags() const override;
    int32_t GetPlayerID() const override;
    Skateboard* GetSkateboard() override { return mSkateboard; }
    const Skateboard* GetSkateboard() const override { return mSkateboard; }
    Skeleton* GetSkeleton() override { return mSkeleton; }
    const Skeleton* GetSkeleton() const override { return mSkeleton; }
    Pose* GetPoseBuffer() override;
    const Pose* GetPoseBuffer() const override;
    Pose* GetLocalPoseBuffer() override;
    const Pose* GetLocalPoseBuffer() const override;
    void GetSyncLog(SyncLog& log) const override;
    bool GetIsWipingOut() const override;

    // The state machine.
    void CheckForStateChange();
    void SetPhysicsState(ePhysicsState state);
    PhysicsState* GetPhysicsState() const { return mSwitch.mCurrentState; }
    PhysicsState* GetStateObject(ePhysicsState state) const;

    void CheckForTeleport();
    void TeleportPlayerNow(const Matrix& transform);
    void ResetSystems();
    void CollideWithWorldOnly();
    void CollideNormally();
    void ProcessAnimOut();
    void ProcessIntentsForPhysOut();
    void CheckAllowGrindLogic();
    float CalculateHeadingAdjustFactor() const;
    void UpdateCollisionStatus(PhysicalCollection&) {}

    // What one skater needs of the simulation (the board's share with or without wheel drives).
    static SkaterPhysicsNeeds Needs();
    // True when the rig of `init` is one the skeleton accepts; a refused one is reported unless
    // `report` is false.
    static bool RigAccepted(const Init_IPhysical& init, bool report = true);
    // True when a controller made from `init` builds its board and ragdoll.
    static bool BuildsBody(const Init_IPhysical& init) { return init.mPhysicsData.mIsland && RigAccepted(init, false); }
    // The deck transform of a board standing on its wheels on `ground` (a level's locator lies on
    // the floor): lifted along its own up axis by the wheel below the truck.
    static Matrix OnWheels(const Matrix& ground);

    // The owned objects and the kept values, for the tests and the bench.
    bool HasBody() const { return mSkateboard != nullptr; }
    ProcessedPhysIn* GetProcessedPhysIn() const { return mProcessedPhysIn; }
    Wipeout* GetWipeout() const { return mWipeout; }
    Reckoning* GetReckoning() const { return mReckoning; }
    TrajectorySelector* GetTrajectorySelector() const { return mTrajectorySelector; }
    PhysOutConditioners* GetConditioners() const { return mPhysOutConditioners; }
    PhysicalPlayerStateChanger* GetStateChanger() const { return mStateChanger; }
    const Vec3& GetGroundPos() const { return mGroundPos; }
    const Vec3& GetGroundPosDelta() const { return mGroundPosDelta; }
    const Vec3& GetGroundVelDamped() const { return mGroundVelDamped; }
    int32_t GetGroundStateCount() const { return mGroundStateCount; }
    int32_t GetFramesSinceJump() const { return mSwitch.mFramesSinceJump; }
    int32_t GetStateCount() const { return mSwitch.mStateCount; }
    int32_t GetUpdateCount() const { return mUpdateCount; }
    bool GetAllowJump() const { return mAllowJump; }
    bool GetConsiderMultipleTrajectories() const { return mConsiderMultipleTrajectories; }
    bool GetCollideWithWorldOnly() const { return mCollideWithWorldOnly; }
    bool GetGrindIllegal() const { return mGrindIllegal; }
    bool GetGrindStartIllegal() const { return mGrindStartIllegal; }
    uint32_t GetTimeDeltaFaults() const { return mTimeDeltaFaults; }

    // What reached the physics: the record of the last hand-over, the resets taken and the last one.
    const AnimOutPhysIn* GetPhysUpdateData() const { return mAnimOutPhysIn; }
    uint32_t GetUpdateDataCount() const { return mUpdateDataCount; }
    uint32_t GetResetCount() const { return mResetCount; }
    const Matrix& GetLastReset() const { return mLastReset; }
    int32_t GetHatType() const { return mHatType; }
    bool IsInWorld() const { return mInWorld; }

private:
    void Build(const Matrix& spawn);
    void ChooseCollisionMode();
    void PlaceAt(const Matrix& transform);
    float SafeTimeDelta();

    Entity* mOwner;
    AIPhysicsInput mAITrajectoryData;
    Vec3 mPrepareJumpVel{0.0f, 0.0f, 0.0f};
    Vec3 mGroundPos{0.0f, 0.0f, 0.0f};
    Vec3 mGroundPosAllStates{0.0f, 0.0f, 0.0f};
    Vec3 mGroundPosDelta{0.0f, 0.0f, 0.0f};
    Vec3 mGroundVelDamped{0.0f, 0.0f, 0.0f};
    Vec3 mStateIntendedJumpVel{0.0f, 0.0f, 0.0f};
    bool mConsiderMultipleTrajectories = true;
    bool mAllowJump = true;
    bool mJustTeleported = true;
    bool mNoDangerZoneLast = false, mDangerZoneLast = false;
    bool mGrindIllegal = false, mGrindStartIllegal = false;
    bool mCollideWithWorldOnly = false;
    bool mPushedRegular = false, mPushedMongo = false;
    int32_t mGroundStateCount = 0;
    int32_t mFramesSinceJumpCorrect = 1000;
    int32_t mUpdateCount = 0;
    int32_t mGrindIllegalCount = 0;
    int32_t mFramesSpinningTheSameWay = 0;
    int32_t mFramesSinceTeleport = 0;
    float mTimeInState = 0.0f;  // never advanced; logged
    float mTimeSinceLastInput = 0.0f;
    float mTimeOnGround = 0.0f;
    float mLastSpin = 0.0f;
    float mLastCrouchInput = 0.0f;
    uint32_t mSkitchingVehicleID = 0;
    float mSkitchTimer = 0.0f;  // nothing sets it: no towing in this game

    // The sixteen states by slot, the current one and its step counters (mStateCount,
    // mStateTimer and mFramesSinceJump of the controller live in the switch).
    PhysicsStateSwitch mSwitch;

    PhysOut* mPhysOut = nullptr;
    ProcessedPhysIn* mProcessedPhysIn = nullptr;
    AnimOutPhysIn* mAnimOutPhysIn = nullptr;
    AnimOut* mAnimOut = nullptr;
    Reckoning* mReckoning = nullptr;
    Pumping* mPumping = nullptr;
    TrajectorySelector* mTrajectorySelector = nullptr;
    GrindManager* mGrindManager = nullptr;
    Wipeout* mWipeout = nullptr;
    Skateboard* mSkateboard = nullptr;
    Skeleton* mSkeleton = nullptr;
    PhysicalPlayerStateChanger* mStateChanger = nullptr;
    PhysOutConditioners* mPhysOutConditioners = nullptr;
    SurfacePhysics* mSurfacePhysics = nullptr;
    GrindAirAdjust* mGrindAirAdjust = nullptr;
    PhysicsDebugSystem* mPhysicsDebugSystem = nullptr;
    const INetworkGameQuery* mINetworkGameQuery;
    IPhysicalWorldServices* mIPhysicalWorldServices;
    const void* mILWManager;
    IActorQuery* mIActorQuery;

    Init_IPhysical mInit;
    Matrix mLastReset;
    uint32_t mUpdateDataCount = 0;
    uint32_t mResetCount = 0;
    uint32_t mTimeDeltaFaults = 0;
    int32_t mHatType;
    bool mInWorld = false;
};

}  // namespace Vyk::Physics
