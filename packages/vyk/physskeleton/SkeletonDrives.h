#pragma once
// The powered joints that make the ragdoll follow the animation: each part below the root is
// driven towards its animated pose relative to its parent part (drive 0) and to the hips
// (drive 1), and two kinematic hooks, placed by the skeleton on the animated hips and board
// every step, pull the hips part and the board part along. The drive mode decides how stiffly
// the body follows, how it yields after a collision and how it goes limp in a wipeout.

#include <cstdint>

#include "physskeleton_base/SkeletonData.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/Constraint.h"

namespace Vyk {
class Entity;
}

namespace Vyk::Physics {

class IIsland;
class SkeletonBody;

enum BoneDriveMode : uint32_t {
    EnableDrive_NormalAnimFollow = 0,
    EnableDrive_StrongAnimFollow = 1,
    EnableDrive_AngularAnimFollow = 2,
    EnableDrive_PartialRagdoll = 3,
    EnableDrive_FullRagdoll = 4,
};

inline constexpr float kHardSpring = 599.99994f;     // the float one step below 600
inline constexpr float kHardStrength = 35999.996f;   // the float one step below 36000
inline constexpr float kRagdollDriveDamping = 200.0f;

// One part's two drives: 0 to its parent part, 1 to the hips.
class BoneDrives {
public:
    BoneDrives();
    void InitAttribs(const SkeletonTuning& tuning);

    void SetUpDrive(IIsland* island, const SkeletonData* data, int drive, uint32_t mode, int parentPart, int part,
                    const SkelMatrix& parentPose, const SkelMatrix& childPose);
    // Replaces any drive already made; false when the simulation has no room for it.
    bool CreateDrive(int drive, zt::physics::RigidBody* parentBody);
    void RemoveDrive(int drive);
    void SetDriveFrames(int drive, const SkelMatrix& pose, const SkelMatrix& invPose, const SkelMatrix& invParentPose);
    void UpdateDrives(const SkelMatrix* poses, const SkelMatrix* invPoses, float s0, float s1);
    void EnableDrive(int drive, float strength);
    void SetMode(uint32_t mode) { mDriveFlags = mode; }

    zt::physics::DriveFrames mDFrames[2];
    zt::physics::DriveDynamics mDDynamics[2];
    int32_t mDriveParentId[2] = {-1, -1};
    bool mActive[2] = {};
    uint32_t mDriveFlags = EnableDrive_NormalAnimFollow;
    float mDriveStrength[2] = {};
    float mCollisionSoftDisp = 0.0f, mCollisionSoftStrength = 0.0f;
    float mRagdollSoftDisp = 0.0f, mRagdollSoftStrength = 0.0f;
    zt::physics::RigidBody* mRigidBody = nullptr;
    zt::physics::RigidBody* mParentRigidBodies[2] = {};
    zt::physics::Drive* mDrive[2] = {};
    const SkeletonData* mSkeletonData = nullptr;
    int32_t mPartId = -1;
    BoneDrives* mParent = nullptr;
    IIsland* mIsland = nullptr;

private:
    AnimDriveStrengths mAnimDriveAttribs[2];
};

class SkeletonDrives {
public:
    // A world without room for the hooks or the drives is fatal, after what was added is taken out.
    SkeletonDrives(Entity* owner, IIsland& island, SkeletonData& data, SkeletonBody* body);
    ~SkeletonDrives();
    SkeletonDrives(const SkeletonDrives&) = delete;
    SkeletonDrives& operator=(const SkeletonDrives&) = delete;

    void Update(const SkelMatrix (&volumePoses)[kNumParts]);
    void UpdateRagdoll(const SkelMatrix (&volumePoses)[kNumParts], float start, float end, float controlled);

    void HookSetHipsTransform(const SkelMatrix& m);
    void HookSetSkateboardTransform(const SkelMatrix& m);
    SkelMatrix HookGetHipsTransform() const;
    SkelMatrix HookGetSkateboardTransform() const;
    void HookSetLinearHardHips(float s);
    void HookSetAngularHardHips(float s);
    void HookSetLinearSoftHips(float s);
    void HookSetAngularSoftHips(float s);

    const BoneDrives& GetBoneDrives(int part) const { return mBoneDrives[part]; }
    const zt::physics::DriveDynamics& GetHookDynamics(int hook) const { return mHooksDDynamics[hook]; }
    zt::physics::Assembly* GetHooksAssembly() const { return mHooksAssembly; }
    float GetRagdollStrength() const { return m_RagdollStr; }

    bool mIKActive[kNumParts] = {};

private:
    void Init();
    void InitDrives();
    void InitHooks();
    void Release();
    void InvertPoses(const SkelMatrix (&volumePoses)[kNumParts], SkelMatrix (&out)[kNumParts]) const;
    [[noreturn]] void Refused(const char* what);
    void SetHookSoft(zt::physics::DriveDynamics::Params& params, float s) const;

    Entity* mOwner;
    IIsland& mIsland;
    SkeletonBody* mSkeletonBody;
    SkeletonData& mSkeletonData;
    SkeletonTuning mTuning;
    float m_RagdollStr = 0.0f;
    zt::physics::Drive* mHookDrives[2] = {};
    zt::physics::DriveFrames mHooksDFrames[2];
    zt::physics::DriveDynamics mHooksDDynamics[2];
    zt::physics::Assembly* mHooksAssembly = nullptr;
    zt::physics::AssemblyDefinition* mHooksAssemblyDefinition = nullptr;
    bool mHooksInSimulation = false;
    BoneDrives mBoneDrives[kNumParts];
};

}  // namespace Vyk::Physics
