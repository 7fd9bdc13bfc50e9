#pragma once
// The collision pipelines of a physics world. The actor-ground pipeline runs each step: it turns
// actor parts (ragdoll and board) touching ground triangles into solver contacts, in stages over
// one preallocated job record; the others are empty shells.

#include <cstdint>

#include "QePhysicsWorld/Pools.h"
#include "ztphysics_base/physics/Contact.h"

namespace zt::collision {
class IDebugDraw;
}

namespace Qe::Physics {

inline constexpr uint32_t kMaxStaticMeshes = 50;
inline constexpr uint32_t kMaxActorContacts = 200;
inline constexpr uint32_t kNormalStepContacts = 50;
inline constexpr uint32_t kMaxPairsPerPartTriangle = 7;
inline constexpr float kPartInstancePadding = 0.08f;
inline constexpr float kWorldFeatureFactor = 0.999f;

struct CollisionJobAssemblyData {
    zt::collision::GPInstance partInstances[kMaxActorPartInstances];
    AABBox partInstanceBBoxes[kMaxActorPartInstances];
    zt::physics::Material partInstanceMaterial[kMaxActorPartInstances];
    uint32_t partInstanceSurfaceIDs[kMaxActorPartInstances];
    float partInstancePadding[kMaxActorPartInstances];
    uint32_t numPartInstances;
    int numCritParts;  // never below 0
    uint32_t partInstanceToPartMap[kMaxActorPartInstances];
    uint32_t numDroppedInstances;  // enabled volumes past the 25 instances, this step
};

struct ContactCache {
    uint32_t numContacts;
    alignas(256) zt::physics::Contact contacts[kMaxActorContacts];
};

struct alignas(256) CollisionJobData {
    zt::physics::Simulation* simulation;
    zt::physics::Assembly* activeAssemblies[kMaxActors];
    AABBox activeAssemblyBBoxes[kMaxActors];
    AABBox partBBoxes[kMaxActors][kMaxActorPartInstances];
    uint32_t numActiveAssemblies;
    zt::physics::Assembly* staticMeshes[kMaxStaticMeshes];
    uint32_t numStaticMeshes;
    zt::physics::Material meshMaterial;
    CollisionJobAssemblyData assemblyData[kMaxActors];
    TriangleCache triangleCache[kMaxActors];
    ContactCache contactCache[kMaxActors];
    uint32_t numDroppedContacts;  // made but refused by the simulation's contact capacity, this step
};

// The stages, in the order DoCollision runs them.
void FilterAssembliesJobStage(const ActorPool& actors, const GroundPool& ground, CollisionJobData& job);
void CollisionAssemblyJob(uint32_t actor, CollisionJobData& job, bool wipeout, float featureFactor);
void InstanceAssemblyPartsJobStage(uint32_t actor, CollisionJobData& job);
void RipAssemblyTrianglesJobStage(uint32_t actor, CollisionJobData& job);
void RunAssemblyGPQueriesJobStage(uint32_t actor, CollisionJobData& job, uint32_t contactLimit, float featureFactor);
void RunAssemblyGPQueries2JobStage(uint32_t actor, CollisionJobData& job);
void AddContactsToSimulationJobStage(CollisionJobData& job);
// The part's tight box grown by one step of its body's rotation and swept by one step of its
// motion (no growth without a body).
AABBox CalculatePartBBox(const zt::collision::Volume& volume, const zt::collision::Matrix44Affine& transform,
                         const zt::physics::RigidBody* body);
void CalculatePartBBoxUnion(uint32_t actor, CollisionJobData& job);

class ActorGroundCollisionPipeline {
public:
    ActorGroundCollisionPipeline(SimulationManager& simulationManager, ActorPool& actorPool, GroundPool& groundPool);
    ~ActorGroundCollisionPipeline();
    ActorGroundCollisionPipeline(const ActorGroundCollisionPipeline&) = delete;
    ActorGroundCollisionPipeline& operator=(const ActorGroundCollisionPipeline&) = delete;

    // Replaces the simulation's contacts by this step's actor-ground contacts (50 per actor, 200
    // and actor-actor contacts in a wipeout step). Nothing is drawn.
    void DoCollision(bool wipeout, float featureFactor, zt::collision::IDebugDraw* debugDraw);

    // Contacts the simulation had no room for, over the pipeline's life.
    uint32_t GetDroppedContacts() const { return mDroppedContacts; }

    SimulationManager& mSimulationManager;
    ActorPool& mActorPool;
    GroundPool& mGroundPool;
    CollisionJobData* mCollisionJobData;  // null when the allocator refused it

private:
    uint32_t mDroppedContacts = 0;
};

class ActorActorCollisionPipeline {};
class AssemblyAssemblyCollisionPipeline {
public:
    explicit AssemblyAssemblyCollisionPipeline(AssemblyPool& pool) : mAssemblyPool(pool) {}
    AssemblyPool& mAssemblyPool;
};
class PropGroundCollisionPipeline {};
class PropPropCollisionPipeline {};

}  // namespace Qe::Physics
