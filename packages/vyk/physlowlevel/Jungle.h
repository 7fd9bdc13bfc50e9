#pragma once
// The game's physics world: the world layer's simulation, the ground and actor pools, the
// actor-ground pipeline, the rigid bodies whose contacts are watched and the per-body contact
// lists handed back after each step. One per sim world, stepped once per 1/60 s.

#include <cstdint>
#include <map>

#include "QePhysicsWorld/CollisionPipelines.h"
#include "QePhysicsWorld/Pools.h"
#include "QePhysicsWorld/SimulationManager.h"
#include "physlowlevel/IIsland.h"
#include "phystypes/GrabSpline.h"
#include "ztcore/ResourceAllocator.h"

namespace Vyk::Physics {

struct sJungleInit {
    Vector3 gravity;
    int maxIterations;
};

// Map nodes come from the physics memory category; the count of node allocations lets tests see
// that steady steps allocate nothing.
template <typename T> struct PhysicsNodeAllocator {
    using value_type = T;
    PhysicsNodeAllocator() = default;
    template <typename U> PhysicsNodeAllocator(const PhysicsNodeAllocator<U>&) {}
    T* allocate(size_t n);
    void deallocate(T* p, size_t n);
    template <typename U> bool operator==(const PhysicsNodeAllocator<U>&) const { return true; }
};
void* AllocatePhysicsNode(size_t size, size_t align);
void FreePhysicsNode(void* p);
uint64_t GetPhysicsNodeAllocations();

template <typename T> T* PhysicsNodeAllocator<T>::allocate(size_t n) {
    return static_cast<T*>(AllocatePhysicsNode(n * sizeof(T), alignof(T)));
}
template <typename T> void PhysicsNodeAllocator<T>::deallocate(T* p, size_t) { FreePhysicsNode(p); }

class Jungle : public Qe::Physics::WorldBase, public IIsland {
public:
    struct RigidBodyInfo {
        Body* body;
        uint32_t tag;
    };
    template <typename K, typename V>
    using Map = std::map<K, V, std::less<K>, PhysicsNodeAllocator<std::pair<const K, V>>>;

    Jungle(zt::IResourceAllocator* allocator, sJungleInit init, bool useVisualDebugger);
    ~Jungle() override;

    // Collision, one simulation update, then this step's contact lists.
    void Step(bool anyActorWipingOut);
    void ResolveContactSpyList();
    void SetVDCamera(Matrix44Affine camera) { mVDCameraTransform = camera; }
    bool DoMovableLineTest(const Vector3& start, const Vector3& end,
                           zt::collision::VolumeLineSegIntersectResult* result, float fatness) const;
    void GrabSplineQuery(const Vector3&, float, GrabSplineQueryBuffer&) {}
    bool GetVehicleGrabSpline(uint32_t, GrabSpline&) { return false; }
    bool GetGrabSpline(GrabSplineDescriptor&, GrabSpline&) { return false; }
    void UpdateWorldFromAttributes();
    // The largest of the distance from the plane and the distances outside the three edge planes
    // is below the radius (a slab test, generous near corners).
    static bool TriangleSphereTestFast(const zt::collision::GPTriangle& triangle, const Vector3& centre,
                                       float radius);
    void CreateContactSpyList();

    // IIsland
    void AddBody(Body*, zt::physics::BodyState) override {}
    void RemoveBody(Body*) override {}
    void AddSkaterBody(Body* body, int numCritParts) override;
    void RemoveSkaterBody(Body* body) override;
    void SyncCheckCache(Vyk::SyncLog&, const zt::physics::Assembly*) const override {}
    void SyncCheckBody(const Body*) override {}
    void AppendSyncLog(const Body*, Vyk::SyncLog&) const override {}
    void RegisterSpyTarget(zt::physics::RigidBody* rigidBody, Body* body, uint32_t tag) override;
    void RemoveSpyTarget(zt::physics::RigidBody* rigidBody) override;
    zt::physics::Simulation* GetZTSimulation() override { return mSimulationManager.mSimulation; }
    const zt::physics::Simulation* GetZTSimulation() const override { return mSimulationManager.mSimulation; }
    void* GetZTPhysicsWorld() override { return nullptr; }
    const void* GetZTPhysicsWorld() const override { return nullptr; }
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestCached(const zt::physics::Assembly*,
                                                                               const Vector3& start, const Vector3& end,
                                                                               float) const override;
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTest(const Vector3& start, const Vector3& end,
                                                                         float fatness) const override;
    const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestFast(const Vector3& start, const Vector3& end,
                                                                             float fatness) const override;
    bool LineCollisionTestComprehensive(const Vector3& start, const Vector3& end,
                                        zt::collision::VolumeLineSegIntersectResult* result, uint32_t,
                                        float fatness) const override;
    void BBoxWorldTestOctree(std::vector<const zt::collision::Volume*>& out,
                             const zt::collision::AABBox& box) const override;
    ContactInfoList& GetCollisions(Body* body) override;
    void AddNetworkContact(zt::physics::RigidBody*, const Vector3&, const Vector3&) override {}
    bool LineCollisionTestOctree(const Vector3&, const Vector3&, float, bool) const override { return false; }
    bool LineCollisionTestOctree(const Vector3&, const Vector3&, float, bool, OctreeLineQueryBuffer&,
                                 zt::collision::VolumeLineQuery*) const override {
        return false;
    }
    bool SphereActorCollisionTest(const Vector3& centre, float radius) const override;
    Vector3 GetGroundNormal(const Vector3& position, const Vector3& reference, float radius) override;
    void ReinstanceCollisionParts(const Vyk::Actor*) override {}
    zt::collision::AABBox GetActorBBox() const override;  // an empty (inverted) box without actors
    uint32_t GetMaxAssemblies_Ground() const override { return mGroundPool.GetMaxAssemblies(); }

    Qe::Physics::AssemblyPool mAssemblyPool;
    Qe::Physics::GroundPool mGroundPool;
    Qe::Physics::PropPool mPropPool;
    Qe::Physics::ActorPool mActorPool;
    Qe::Physics::AssemblyAssemblyCollisionPipeline mAssemblyAssemblyCollisionPipeline;
    Qe::Physics::ActorActorCollisionPipeline mActorActorCollisionPipeline;
    Qe::Physics::ActorGroundCollisionPipeline mActorGroundCollisionPipeline;
    Qe::Physics::PropGroundCollisionPipeline mPropGroundCollisionPipeline;
    Qe::Physics::PropPropCollisionPipeline mPropPropCollisionPipeline;
    bool mUseVisualDebugger;
    Map<zt::physics::RigidBody*, RigidBodyInfo> mRigidBodyTargets;
    Map<Body*, ContactInfoList> mRigidBodyContacts;
    Matrix44Affine mVDCameraTransform;
    mutable zt::collision::VolumeLineSegIntersectResult mLineTestResult;
    sJungleInit mInitData;

private:
    const zt::collision::VolumeLineSegIntersectResult* SharedLineTest(const Vector3& start, const Vector3& end,
                                                                      float fatness, bool anyHit) const;
};

}  // namespace Vyk::Physics
