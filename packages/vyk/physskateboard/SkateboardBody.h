#pragma once
// The board as a rigid-body assembly in the physics world: deck, two trucks and four wheels, held
// by six joints (optional) and by drives that steer the trucks, hold the wheels and, through a
// separate one-part hook assembly, pull the deck towards a target orientation. It builds its own
// collision volumes (the deck is a mapped array of a rounded box, two edge capsules and two fans
// of thick triangles), runs the wheel line tests before each world step and turns the step's
// contacts into a per-part summary afterwards. Simulation task.

#include <cstdint>

#include "command/CommandManager.h"
#include "physbody/Body.h"
#include "physskateboard_base/SkateboardTuning.h"
#include "physskateboard_base/SkateboardTypes.h"
#include "physutility/PhysicsUtility.h"
#include "ztphysics_base/physics/Constraint.h"

namespace zt::collision {
struct SimpleMappedArray;
}
namespace zt::core::arena {
struct BitTable;
}

namespace Vyk {
class CommandManager;
class SyncLog;
}  // namespace Vyk

namespace Vyk::Physics {

class IIsland;
class Skateboard;

class SkateboardBody : public Body, public ICommandReceiver {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    struct CollisionInfo {
        void Reset();

        Vec3 averageGroundNormal{0.0f, 1.0f, 0.0f};
        Vec3 lastValidGroundNormal{0.0f, 1.0f, 0.0f};
        Vec3 contactNormal[kBoardPartCount];
        Vec3 contactPos[kBoardPartCount];
        Vec3 velocity[kBoardPartCount];
        Vec3 acceleration[kBoardPartCount];
        Vec3 relativeVelocity[kBoardPartCount];  // not reset
        Vec3 maxContactVel{0.0f, 0.0f, 0.0f};
        Vec3 lineTestNormal[kBoardWheelCount];
        float wheelToGroundDist[kBoardWheelCount] = {};
        bool contactNormalValid[kBoardWheelCount] = {};
        tPhysicsSurfaceType physicsSurfaceType[kBoardPartCount] = {};
        tAudioSurfaceType audioSurfaceType[kBoardPartCount] = {};
        tSurfacePatternType surfacePatternType[kBoardPartCount] = {};
        tPhysicsSurfaceType overallPhysicsSurfaceType = ePhysicsSurfaceType_Smooth;  // not reset
        bool inContact[kBoardPartCount] = {};
        float maxContactSpeed = 0.0f;
        float wheelHeightToGround = 0.0f;
        float upDownOpposingContactDelta = 0.0f;
        uint8_t numPartsInContact = 0;
        uint8_t numWheelsInContact = 0;
        bool inContactWithStairs = false;
        bool inContactWithSkateboard = false;
    };

    // Where the board's contact commands come from (the sim world sets it).
    static inline CommandManager* sCommandManager = nullptr;

    // Joins the island; a refused add (pools full) takes out what was added and is fatal, naming
    // the simulation's free bodies, joints and drives; only the four wheel drives may be left out.
    SkateboardBody(Skateboard* skateboard, Entity* owner, IIsland& island, const SkateboardTuning& tuning,
                   const Mat& transform);
    ~SkateboardBody() override;  // takes the hook out of the simulation before freeing it

    bool IsOnGround() const override;
    void OnCommand(const Command& command) override;  // 12 and 13 add network contacts to the deck
    uint32_t GetReceiverID() const override;          // the owner's player id + 50

    // Queries (parts 0..6).
    bool IsPartColliding(uint32_t part) const { return mCollisionInfo.inContact[part]; }
    Mat GetPartTransform(uint32_t part) const;
    Vec3 GetVelocity() const { return GetVelocityOfPart(kDeckPart); }
    Vec3 GetVelocityOfPart(uint32_t part) const;
    Vec3 GetAngularVelocityOfPart(uint32_t part) const;
    zt::physics::RigidBody* GetRigidBody(uint32_t part) const { return mAssembly->m_partList[part].m_body; }
    float GetMass() const;                       // parts with a zero inverse mass add nothing
    float GetDeckToWheelBase() const;            // WheelRadius - TruckOffsetY
    bool IsBadData() const;                      // the deck transform is not finite
    float GetPartContactForce(uint32_t part) const;  // 0..1, saturating at an acceleration of 800
    float GetPartSlideSpeed(uint32_t part) const;

    // Velocities.
    void SetVelocity(const Vec3& v);
    void SetDeckVelocity(const Vec3& v) { SetVelocityOfPart(kDeckPart, v); }
    void SetDeckAngularVelocity(const Vec3& w);
    void SetVelocityOfPart(uint32_t part, const Vec3& v);
    void ZeroVelocitiesAndForces();

    // Torques and impulses on the deck.
    void ApplyAngularDisplacementToDeck(const Vec3& theta);
    void TargetAngularDisplacement(const Vec3& theta);
    void ApplyImpulse(const Vec3& impulse);

    // Materials and damping.
    void SetStandardMaterials();
    void SetGrindMaterials();
    void SetWipeout();
    void SetStandard();
    void ApplyWheelMaterial(const zt::physics::Material& material);
    void RestoreWheelMaterial();
    void SetStandardAngularDamping();
    void SetAngularDamping(float d);
    void SetPartAngularDrag(uint32_t part, float d);
    void SetTruckDamping(float f) { mSpeedDampingFactor = f; }

    // Collision groups and deck volumes.
    void CollideNormally();
    void CollideWithWorldOnly();
    void DeckCollisionSetEnabled(bool enabled, int group);  // 0 nose fan, 1 tail fan, 2 middle

    // Steering.
    void SetForceTurnAngle(float a);
    void SetForceTurnAngle(float a, bool front, bool back);

    // Hook drive.
    void HookSetDriveTransform(const Mat& t);
    void HookEnableAngularDrive(float spring, float damping, float strength);
    void HookDisableAngularDrive();
    void HookDisableLinearDrive();

    // Per step.
    void DoWheelLineTest(const Vec3& up);
    void UpdatePostPhysics(const Vec3& up, float h);
    void CalculateAverageWheelCompressions();
    void UpdatePostPhysics_ChoosePhysicsSurfaceType();

    void SetTransform(const Mat& t);
    void InitializeTransforms();
    void TeleportReset();

    void GetSyncLog(SyncLog& log) const;

    const CollisionInfo& GetCollisionInfo() const { return mCollisionInfo; }
    CollisionInfo& GetCollisionInfo() { return mCollisionInfo; }
    float GetTimeSinceWheelsTouching() const { return mTimeSinceWheelsTouching; }
    float GetTurnAngleFront() const { return mTurnAngleFront; }
    float GetTurnAngleBack() const { return mTurnAngleBack; }
    float GetTimeFrontWheelsOnGround() const { return mTimeFrontWheelsOnGround; }
    bool IsForceTurn() const { return mForceTurn; }
    bool HasWheelDrives() const { return mHasWheelDrives; }
    int GetNumDrives() const { return mNumDrives; }
    uint32_t GetNumDeckVolumes() const;
    const zt::collision::Volume* GetDeckVolume(uint32_t i) const;
    const zt::collision::Volume* GetWheelVolume() const { return mVolumes[2]; }
    const zt::collision::Volume* GetTruckVolume() const { return mVolumes[1]; }
    int GetDeckGroupStart(int group) const { return mDeckPartVolIndex[group]; }
    int GetDeckGroupCount(int group) const { return mNumDeckPartVolumes[group]; }
    bool IsDeckGroupEnabled(int group) const { return mDeckCollisionEnabled[group]; }
    const zt::physics::DriveDynamics& GetHookDynamics() const { return mDriveDynamics; }
    const zt::physics::DriveDynamics& GetTruckDriveDynamics(int i) const { return mTruckdrivedynamics[i]; }
    const zt::physics::Material& GetPartMaterial(uint32_t part) const { return *mAssembly->m_partList[part].m_material; }
    const zt::physics::Assembly* GetHookAssembly() const { return mHookAssembly; }
    // The trucks' steered frames in the deck's frame (the back one sits at the nose end).
    const Mat& GetFrontTruckTransform() const { return mFrontTruckTransform; }
    const Mat& GetBackTruckTransform() const { return mBackTruckTransform; }
    float GetAverageFrontWheelCompression() const { return mAverageFrontWheelCompression; }
    float GetAverageBackWheelCompression() const { return mAverageBackWheelCompression; }
    const SkateboardTuning& GetTuning() const { return mTuning; }

private:
    void Init();
    void CreateWheels(zt::IResourceAllocator& allocator);
    void CreateTrucks(zt::IResourceAllocator& allocator);
    void CreateTriangleDeck(zt::IResourceAllocator& allocator);
    void CreateJoints();
    void InitializeCullingTable(zt::IResourceAllocator& allocator);
    void CalcTruckTransforms();
    void SetTruckDriveFrames();
    void SetTruckDriveDynamics();
    bool CreateDrives();
    bool CreateWheelDrives();
    bool CreateHookDrive();
    void RemoveFromSimulation();
    [[noreturn]] void RefusedByTheWorld(const char* what);
    float PartMass(float mass, const char* name) const;

    CollisionInfo mCollisionInfo;
    Skateboard* mSkateboard;
    IIsland* mPhysicsIsland;
    SkateboardTuning mTuning;
    zt::physics::DriveFrames mDriveFrames;
    zt::physics::DriveDynamics mDriveDynamics;
    zt::physics::Drive* mDrive = nullptr;
    zt::physics::Assembly* mHookAssembly = nullptr;
    zt::physics::AssemblyDefinition* mHookAssemblyDefinition = nullptr;
    zt::collision::Volume* mHookVolume = nullptr;
    zt::collision::SimpleMappedArray* mAggregate = nullptr;
    int mNumDebugObjects = 0;
    PhysicsUtility::PhysicsDebugObject mDebugObjects[32];
    int mDebugObjectIndexStart[kBoardPartCount] = {};
    int mDebugObjectIndexEnd[kBoardPartCount] = {};
    zt::physics::DriveFrames mTruckdriveframe[6];
    zt::physics::DriveDynamics mTruckdrivedynamics[6];
    zt::physics::DriveFrames mWheeldriveframe[kBoardWheelCount];
    zt::physics::DriveDynamics mWheeldrivedynamics;
    zt::physics::Drive* mTruckDrives[6] = {};
    zt::physics::Drive* mWheelDrives[kBoardWheelCount] = {};
    bool mHasWheelDrives = false;
    int mNumDrives = 0;
    bool mForceTurn = false;
    float mTurnAngleFront = 0.0f;  // the tail-end truck's forced angle
    float mTurnAngleBack = 0.0f;   // the nose-end truck's
    float mSpeedDampingFactor = 0.0f;
    float mTimeSinceWheelsTouching = 0.0f;
    zt::collision::Volume* mVolumes[3] = {};  // deck aggregate, truck capsule, wheel volume
    Mat mFrontTruckTransformLevel, mBackTruckTransformLevel, mFrontTruckTransform, mBackTruckTransform;
    int mNumDeckPartVolumes[3] = {};
    int mDeckPartVolIndex[3] = {};
    bool mDeckCollisionEnabled[3] = {true, true, true};
    zt::physics::Material mWheelMaterial, mDeckMaterial, mTruckMaterial;
    zt::physics::Material mWheelGrindMaterial{0, 0, 0}, mDeckGrindMaterial{0, 0, 0}, mTruckGrindMaterial{0, 0, 0};
    zt::physics::Material mWipeoutMaterial;
    float mTimeFrontWheelsOnGround = 0.0f;
    float mTimeBackWheelsOnGround = 0.0f;
    float mAverageFrontWheelCompression = 0.0f;
    float mAverageBackWheelCompression = 0.0f;
    float mWheelDistFromDeck = 0.0f;
    zt::core::arena::BitTable* mBitTableResource = nullptr;
    bool mRegistered = false;
};

}  // namespace Vyk::Physics
