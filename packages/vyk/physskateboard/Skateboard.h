#pragma once
// The skater's board as the physics states see it: it owns the board body and the speed wobble,
// queues the forces the states want on the deck during the next world step, and turns the body's
// state after the step into the board sections of the physics output. The force toolkit
// (Skateboard Toolkit*.cpp: results computed from the processed input) and the mutators (changes
// to the board, its body and its drives) are members too. Simulation task.

#include <cstdint>

#include "interfaces/ISkateboard.h"
#include "physskateboard/SkateboardBody.h"
#include "physskateboard/SpeedWobble.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physskateboard_base/SkateboardTypes.h"

namespace Vyk {
class Entity;
class SyncLog;
}  // namespace Vyk

namespace Vyk::Physics {

class IIsland;
class IPhysical;
class PhysOut;
class Pumping;
class Reckoning;
struct ProcessedPhysIn;
struct SkateboardJumpInfo;

class Skateboard : public ISkateboard {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Quat = zt::math::fpu::QuaternionTemplate<float>;
    static constexpr uint32_t kMaxQueuedForces = kNumDozozBoardForceTypes;

    // The island is the physics world the owner's bodies live in. Tuning from the vault, or given.
    Skateboard(IPhysical* physical, Entity* owner, IIsland& island, const ProcessedPhysIn* input, Reckoning* reckoning,
               Pumping* pumping, const Mat& initialTransform);
    Skateboard(IPhysical* physical, Entity* owner, IIsland& island, const ProcessedPhysIn* input, Reckoning* reckoning,
               Pumping* pumping, const Mat& initialTransform, const SkateboardTuning& tuning);
    ~Skateboard() override;
    Skateboard(const Skateboard&) = delete;
    Skateboard& operator=(const Skateboard&) = delete;

    SkateboardBody* GetSkateboardBody() override { return mSkateboardBody; }
    void Reload() override;                 // upside down: turned over and lifted 0.4 first
    void GetSyncLog(SyncLog& log) const override;
    void Reload(const Mat& transform);      // a new body at the transform

    // The board object.
    IIsland* GetPhysicsIsland() const { return mIsland; }
    Entity* GetOwnerEntity() const { return mOwnerEntity; }  // its random generator gives the grind noise
    Mat GetTransform() const;
    Vec3 GetDeckVelocity() const;
    Mat GetEffectiveTransform() const;      // x and z negated while the board rides flipped
    Mat BlendToAnimatedBoard(const Mat& animated, bool onGround);
    void DebugOutput() {}
    void UpdatePrePhysics();
    void StoreForceDisplacement();
    int UpdatePostPhysics();                // 2 after a bad-data reset, 1 after a strange one, else 0
    bool HasAcceleratedStrangely() const;
    void UpdateUpVector();
    Vec3 CalculateGroundPos() const;
    void FillPhysOut(PhysOut* out);
    void ResetSpeedWobble();
    float UpdateSpeedWobble(float tilt, float crouchDistance);
    Vec3 GetCombinedForces() const;
    void ApplyForces();
    void ResetForces() { mForceCount = 0; }
    void RemovePartVelAlongNormalVector(uint32_t part, const Vec3& normal);
    void SetStandard() { mSkateboardBody->SetStandard(); }
    void SetWipeout() { mSkateboardBody->SetWipeout(); }
    void CollideWithWorldOnly() { mSkateboardBody->CollideWithWorldOnly(); }
    void CollideNormally() { mSkateboardBody->CollideNormally(); }
    bool IsOnGround() const;                // ground or wipeout category

    // The force toolkit.
    void PrepareToolkitInput();
    float Toolkit_CalcTruckDamping() const;
    SkateboardForce Toolkit_CalcBraking() const;
    float Toolkit_CalcLinearDrag() const;
    SkateboardForce Toolkit_CalcPushAcceleration();
    bool Toolkit_CalcCollisionForce(SkateboardForce& force, Vec3& turn, Vec3* newVelocity) const;
    float Toolkit_CalcSteeringTilt(float* pushSteerScale, float* smoothedTurn) const;
    SkateboardForce ToolKit_CalcPowerSlideForce() const;
    SkateboardForce ToolKit_CalcSlideFriction(float timeInState) const;
    Vec3 ToolKit_CalcStraightenOutTorque(float timeInState) const;
    Vec3 ToolKit_CalcHeadingTorque();
    Vec3 ToolkitHelper_CalcSurfaceSideVelocity() const;
    SkateboardForce Toolkit_CalcFrontFootForce(float timeOnGround, float absorption) const;
    SkateboardForce Toolkit_CalcRearFootForce(float timeOnGround, float absorption) const;
    SkateboardForce ToolkitHelper_CalcFootForce(float timeOnGround, float footZ, float absorption, float factor) const;
    float Toolkit_CalcAbsorptionFootForceMag() const;
    SkateboardForce Toolkit_CalcPumpForce() const;
    Vec3 Toolkit_ClampJumpVelocity(const Vec3& velocity) const;
    SkateboardJumpInfo Toolkit_CalcGroundJump();
    bool Toolkit_CalcWallRideForce(float timeOnGround, float timeWallRiding, SkateboardForce& force,
                                   SkateboardJumpInfo& jump) const;
    Vec3 ToolKit_AntiFlipTorque() const;

    // The mutators.
    void AddSkateboardForce(eSkateboardForceType type, const SkateboardForce& force);  // a full queue drops it
    void ApplyWorldSpaceForceToDeck(const Vec3& force, const Vec3& point);
    void ApplyLocalTorqueToDeck(const Vec3& torque);
    void ApplyAngularDisplacementToDeck(const Vec3& theta) { mSkateboardBody->ApplyAngularDisplacementToDeck(theta); }
    void TargetAngularDisplacement(const Vec3& theta) { mSkateboardBody->TargetAngularDisplacement(theta); }
    void SetLinearDrag(float d) { mSkateboardBody->SetLinearDrag(d, -1); }
    void SetTruckDamping(float f) { mSkateboardBody->SetTruckDamping(f); }
    void SetVelocity(const Vec3& v) { mSkateboardBody->SetVelocity(v); }
    void SetMaterialsForGrind() { mSkateboardBody->SetGrindMaterials(); }
    void RestoreMaterialsFromGrind() { mSkateboardBody->SetStandardMaterials(); }
    void SetWheelMaterialForSurface();
    void RestoreWheelMaterial() { mSkateboardBody->RestoreWheelMaterial(); }
    void UpdateSteeringTilt(float tilt);
    void EnableDeckVolumes();
    void UpdateDeckVolumes();
    Mat ApplyBoardAnimation(bool onGround);
    void UpdatePhysicsError();
    void DisableBoardAnimation();
    void SetTargetOrientation(const Mat& transform, float strength);
    void SetEffectiveTransform(const Mat& transform);
    void ResetSpeedModel();
    bool ShouldSpeedModelApplyForce() const;
    SkateboardForce UpdateSpeedModel();
    void ScaleManualForce(float s);
    void ResetManual();
    SkateboardManualEffect CalcManualEffect(bool sliding);
    void PostPhysics_AdjustPosition(const Vec3& target, float fraction, float maxStep);
    void PostPhysics_AdjustVelocity(const Vec3& target, float fraction, float maxStep);
    void PostPhysics_AdjustHeading(const Vec3& direction, float gain);
    void FollowPath_NoGeometry();
    void UpdateAIPathFollowing();
    void TeleportReset(const Mat& transform);

    // State the controller and the tests read or set.
    const SkateboardTuning& GetTuning() const { return mTuning; }
    SpeedWobble& GetSpeedWobble() { return *mSpeedWobble; }
    uint32_t GetQueuedForceCount() const { return mForceCount; }
    const AppliedSkateboardForce& GetQueuedForce(uint32_t i) const { return mDozozBoardForcesAdded[i]; }
    const Vec3& GetExpectedDisplacement() const { return mExpectedDisplacement; }
    const Vec3& GetUpVectorDynamic() const { return mUpVectorDynamic; }
    const Vec3& GetContactAcceleration() const { return mContactAcceleration; }
    const Vec3& GetAverageGroundNormal() const { return mAverageGroundNormal; }
    const Vec3& GetJumpDV() const { return mJumpDV; }
    const Vec3& GetJumpNormal() const { return mJumpNormal; }
    const Quat& GetSkateboardErrorQuat() const { return mSkateboardErrorQuat; }
    void SetSkateboardErrorQuat(const Quat& q) { mSkateboardErrorQuat = q; }
    float GetDeckTilt() const { return mDeckTilt; }
    float GetTargetSpeed() const { return mTargetSpeed; }
    void SetTargetSpeed(float s) { mTargetSpeed = s; }
    float GetManualTorque() const { return mManualTorque; }
    float GetManualErrorIntegral() const { return mManualErrorIntegral; }
    float GetManualSpinAngle() const { return mManualSpinAngle; }
    int GetEnableDeckTimer() const { return mEnableDeckTimer; }
    bool IsPhysicsErrorBlending() const { return mPhysicsErrorBlending; }
    void SetPhysicsErrorBlending(bool on) { mPhysicsErrorBlending = on; }
    bool WantsRespawn() const { return mWantsRespawn; }
    bool mShouldResetSpeedModel = false;
    bool mAbortPush = false;

private:
    void BuildBody(const Mat& transform);
    const SurfaceBoardTuning Surface() const;
    ProcessedPhysIn& WritableInput() const;

    SkateboardTuning mTuning;
    IIsland* mIsland;
    SkateboardBody* mSkateboardBody = nullptr;
    zt::physics::RigidBody* mDeckRigidBody = nullptr;
    Entity* mOwnerEntity;
    Mat mEffectiveTransform;
    Vec3 mExpectedDisplacement{0.0f, 0.0f, 0.0f};
    Vec3 mUpVectorDynamic{0.0f, 1.0f, 0.0f};
    Vec3 mUpVectorDynamicSpeed{0.0f, 1.0f, 0.0f};
    Vec3 mContactAcceleration{0.0f, 0.0f, 0.0f};
    Vec3 mAverageGroundNormal{0.0f, 0.0f, 0.0f};
    Vec3 mJumpDV{0.0f, 0.0f, 0.0f};
    Vec3 mJumpNormal{0.0f, 1.0f, 0.0f};
    Quat mSkateboardErrorQuat{0.0f, 0.0f, 0.0f, 1.0f};
    float mDeckTilt = 0.0f;
    float mTargetSpeed = 0.0f;
    float mManualErrorIntegral = 0.0f, mManualLastTargetAngle = 0.0f, mManualLastActualAngle = 0.0f;
    float mManualTorque = 0.0f, mManualUpdateTimeSinceReset = 0.0f, mManualSpinAngle = 0.0f;
    int mEnableDeckTimer = 0;
    bool mPhysicsErrorBlending = false;
    bool mWantsRespawn = false;
    Reckoning* mReckoning;
    Pumping* mPumping;
    SpeedWobble* mSpeedWobble = nullptr;
    const ProcessedPhysIn* mProcessedPhysIn;
    AppliedSkateboardForce mDozozBoardForcesAdded[kMaxQueuedForces];
    uint32_t mForceCount = 0;
};

}  // namespace Vyk::Physics
