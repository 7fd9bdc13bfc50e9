#pragma once
// The skater's ragdoll as a physics body: 24 rigid parts, one per physics bone, joined by up to
// 22 limited joints, in the physics world as an actor whose every part is watched for contacts.
// The skeleton switches it between the animation-driven set-up and the limp one of a wipeout,
// changes its collision, scales and clamps its velocities and runs its contact digest after
// each step. Network contact commands (12 and 14) reach it as a command receiver.
//
// Shared by every skeleton body: the command manager it registers with and the inventory that
// holds the two part-pair tables; the sim world sets both before any skater is built.

#include <cstdint>

#include "command/CommandManager.h"
#include "physbody/Body.h"
#include "physskeleton_base/SkeletonCollision.h"
#include "physskeleton_base/SkeletonData.h"
#include "physskeleton_base/SkeletonState.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "physutility/PhysicsUtility.h"
#include "scaffold/Inventory.h"
#include "ztarena_base/Atoms.h"
#include "ztphysics_base/physics/Contact.h"

namespace zt::collision {
struct SimpleMappedArray;
struct Volume;
}  // namespace zt::collision

namespace Vyk {
class Entity;
class Inventory;
class SyncLog;
}  // namespace Vyk

namespace Vyk::Character {
enum eHatType : int32_t {
    eHatType_None = 0,
    eHatType_Helmet = 1,
    eHatType_Beenie = 2,
    eHatType_Crochet = 3,
    eHatType_FrontBrimOnly = 4,
    eHatType_FullBrim = 5,
};
}  // namespace Vyk::Character

namespace Vyk::Physics {

class IIsland;

inline constexpr const char* kCullTableNormalName = "cullTableNormal";
inline constexpr const char* kCullTableRagdollName = "cullTableRagdoll";
inline constexpr float kSkateboardPartRadius = 0.04f;
inline constexpr float kMinPartMass = 0.001f;  // every part keeps at least this much (kg)

// Group ids of the body's assembly.
inline constexpr uint32_t kGroupSkeletonNew = 1;
inline constexpr uint32_t kGroupSkeletonRagdoll = 7;
inline constexpr uint32_t kGroupWorldOnly = 3;
// Volume groups: 0 collides, 4 leaves the world out.
inline constexpr uint32_t kVolumeGroupCollide = 0;
inline constexpr uint32_t kVolumeGroupNoWorld = 4;

class SkeletonBody : public Body, public ICommandReceiver {
public:
    static inline CommandManager* sCommandManager = nullptr;
    static inline Inventory* sInventory = nullptr;

    // The island is the owner's physics world. A world that refuses the ragdoll (its pools are
    // full) is fatal: what was added is taken out first.
    SkeletonBody(Entity* owner, IIsland& island, SkeletonData& data, SkeletonState& state,
                 Character::eHatType hatType, const SkeletonTuning& tuning);
    ~SkeletonBody() override;

    void SetUpNormal();
    void SetUpRagdoll();
    void CollideWithWorldOnly();
    void CollideNormally();
    void SetUpNormalCollision();
    void SetUpNormalCollision(PartIndex part);
    void SetUpFullCollision();
    void SetUpNoCollision();
    void EnableCollision(PartIndex part);
    void DisableCollisionWithWorld(PartIndex part);

    void UpdatePostPhysics(float dt, const SkelVector3& groundPosition, const SkelVector3& groundNormal,
                           const SkelVector3& velocity, bool dangerZone, bool pathFollowing);
    bool IsBadData() const;
    void TeleportReset();
    void SetSkateboardTransform(const SkelMatrix& m);
    void AddDisplacement(const SkelVector3& displacement);
    void ApplyDisplacementToPart(PartIndex part, const SkelVector3& displacement);
    void ScaleVelocityAlongVector(const SkelVector3& direction, float lowerFactor, float upperFactor);
    void ClampVelocityMagnitude(float maxSpeed);
    SkelVector3 GetPartAngularVelocity(PartIndex part) const;
    void GetSyncLog(SyncLog& log) const;
    void Update(float) {}

    // ICommandReceiver
    void OnCommand(const Command& command) override;
    uint32_t GetReceiverID() const override;

    zt::physics::RigidBody* GetPartBody(int part) const;
    const SkeletonBoneData& GetBoneData(int part) const { return mSkeletonBoneData[part]; }
    const SkeletonDriveData& GetDriveData(int part) const { return mSkeletonDriveData[part]; }
    const SkeletonJointData& GetJointData(int joint) const { return mSkeletonJointData[joint]; }
    SkeletonCollision& GetCollision() { return *mSkeletonCollision; }
    const SkeletonCollision& GetCollision() const { return *mSkeletonCollision; }
    const SkeletonTuning& GetTuning() const { return mTuning; }
    const zt::core::arena::BitTable* GetCullingTableNormal() const { return mCullTables[0]; }
    const zt::core::arena::BitTable* GetCullingTableRagdoll() const { return mCullTables[1]; }
    bool IsRagdoll() const { return mIsRagDoll; }
    uint32_t GetDroppedCommandContacts() const { return mDroppedCommandContacts; }

    SkeletonBoneData mSkeletonBoneData[kNumParts];
    SkeletonDriveData mSkeletonDriveData[kNumParts];
    SkeletonJointData mSkeletonJointData[kNumJoints];
    float mInverseMassAnimated[kNumParts] = {};
    float mInverseMassRagdoll[kNumParts] = {};
    SkelVector3 mInverseInertiaAnimated[kNumParts];
    SkelVector3 mInverseInertiaRagdoll[kNumParts];
    float mMaxPhysTwist[kNumJoints] = {};
    float mMaxPhysSwing[kNumJoints] = {};
    zt::collision::Volume* mVolumes[kNumParts] = {};
    PhysicsUtility::PhysicsDebugObject mDebugObjects[kNumParts];
    PhysicsUtility::PhysicsDebugObject mDebugHat;
    zt::physics::Material mMaterialNormal, mMaterialRagdoll, mMaterialRagdollHead;
    int mSkateboardPart = 0;
    Character::eHatType mHatType;
    bool mHatPresent = false;
    bool mLastEnableHatCollision = false;
    bool mInitialised = false;

private:
    void InitAttribData();
    void Init(SkeletonState& state);
    zt::collision::Volume* CreateHatVolume(SkeletonState& state, int part, float& massOut);
    void FreeHatVolume();
    void InitJoints();
    void CreateCullingTables();
    zt::core::arena::BitTable* FindOrMakeTable(int which);
    void ReleaseTables();
    void SetJointLimits(bool ragdoll);
    void SetGroup(uint32_t ragdollOrNormalGroup);
    void SetPartMassData(int part, float inverseMass, const SkelVector3& inverseInertia);
    void AddNetworkContact(int32_t part, const SkelVector3& point, const SkelVector3& normal);
    [[noreturn]] void Refused(const char* what);

    SkeletonTuning mTuning;
    IIsland& mOwnerIsland;
    const Entity* mOwner;
    SkeletonData& mSkeletonData;
    SkeletonState& mSkeletonState;
    SkeletonCollision* mSkeletonCollision = nullptr;
    zt::collision::SimpleMappedArray* mHatAggregate = nullptr;
    Inventory::Ref<zt::core::arena::BitTable> mCullingTableNormal, mCullingTableRagDoll;
    zt::core::arena::BitTable* mCullTables[2] = {};
    zt::core::arena::BitTable* mOwnTables[2] = {};  // without an inventory the body keeps its own
    bool mIsRagDoll = false;
    bool mCollideWithWorldOnly = false;
    bool mRegistered = false;
    uint32_t mDroppedCommandContacts = 0;
};

// The cleared (colliding) part pairs of the two tables, each pair in one order.
struct PartPairEntry {
    int8_t a, b;
};
inline constexpr PartPairEntry kNormalCollidingPairs[] = {{14, 4}, {14, 8}, {23, 4}, {23, 8}, {4, 18}, {8, 22}};
inline constexpr PartPairEntry kRagdollCollidingPairs[] = {
    {1, 11},  {16, 20}, {16, 21}, {16, 22}, {20, 18}, {20, 17}, {17, 21}, {17, 22}, {21, 18}, {17, 7},
    {21, 3},  {17, 9},  {21, 5},  {18, 7},  {22, 3},  {18, 9},  {22, 5},  {18, 8},  {22, 4},  {18, 3},
    {22, 7},  {22, 8},  {18, 4},  {3, 7},   {3, 9},   {7, 5},   {3, 8},   {7, 4},   {3, 1},   {7, 1},
    {3, 2},   {7, 2},   {3, 14},  {7, 14},  {3, 13},  {7, 13},  {3, 12},  {7, 12},  {3, 11},  {7, 11},
    {8, 4},   {8, 5},   {4, 9},   {4, 1},   {8, 1},   {4, 2},   {8, 2},   {4, 14},  {8, 14},  {4, 13},
    {8, 13},  {4, 12},  {8, 12},  {4, 11},  {8, 11},  {5, 9},   {5, 1},   {9, 1},   {5, 2},   {9, 2},
    {5, 14},  {9, 14},  {5, 13},  {9, 13},  {5, 12},  {9, 12},  {5, 11},  {9, 11}};

}  // namespace Vyk::Physics
