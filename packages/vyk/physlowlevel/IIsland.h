#pragma once
// The one view physics bodies and query users have of the physics world: bodies join and leave,
// rigid bodies are watched for contacts, and the level geometry answers line, box and sphere
// questions.

#include <cstdint>
#include <vector>

#include "phystypes/ContactInfo.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/physics/Assembly.h"
#include "ztphysics_base/physics/Simulation.h"

namespace zt::collision {
class VolumeLineQuery;
}
namespace Vyk {
class SyncLog;
class Actor;
}  // namespace Vyk

namespace Vyk::Physics {

class Body;
struct OctreeLineQueryBuffer;

using Vector3 = zt::collision::Vector3;
using Matrix44Affine = zt::collision::Matrix44Affine;

class IIsland {
public:
    virtual ~IIsland() = default;
    virtual void AddBody(Body* body, zt::physics::BodyState state) = 0;
    virtual void RemoveBody(Body* body) = 0;
    virtual void AddSkaterBody(Body* body, int numCritParts) = 0;
    virtual void RemoveSkaterBody(Body* body) = 0;
    virtual void SyncCheckCache(Vyk::SyncLog& log, const zt::physics::Assembly* assembly) const = 0;
    virtual void SyncCheckBody(const Body* body) = 0;
    virtual void AppendSyncLog(const Body* body, Vyk::SyncLog& log) const = 0;
    virtual void RegisterSpyTarget(zt::physics::RigidBody* rigidBody, Body* body, uint32_t tag) = 0;
    virtual void RemoveSpyTarget(zt::physics::RigidBody* rigidBody) = 0;
    virtual zt::physics::Simulation* GetZTSimulation() = 0;
    virtual const zt::physics::Simulation* GetZTSimulation() const = 0;
    virtual void* GetZTPhysicsWorld() = 0;
    virtual const void* GetZTPhysicsWorld() const = 0;
    virtual const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestCached(
        const zt::physics::Assembly* assembly, const Vector3& start, const Vector3& end, float unused) const = 0;
    virtual const zt::collision::VolumeLineSegIntersectResult* LineCollisionTest(const Vector3& start,
                                                                                 const Vector3& end,
                                                                                 float fatness) const = 0;
    virtual const zt::collision::VolumeLineSegIntersectResult* LineCollisionTestFast(const Vector3& start,
                                                                                     const Vector3& end,
                                                                                     float fatness) const = 0;
    virtual bool LineCollisionTestComprehensive(const Vector3& start, const Vector3& end,
                                                zt::collision::VolumeLineSegIntersectResult* result, uint32_t unused,
                                                float fatness) const = 0;
    virtual void BBoxWorldTestOctree(std::vector<const zt::collision::Volume*>& out,
                                     const zt::collision::AABBox& box) const = 0;
    virtual ContactInfoList& GetCollisions(Body* body) = 0;
    virtual void AddNetworkContact(zt::physics::RigidBody* rigidBody, const Vector3& a, const Vector3& b) = 0;
    virtual bool LineCollisionTestOctree(const Vector3& start, const Vector3& end, float fatness, bool anyHit) const = 0;
    virtual bool LineCollisionTestOctree(const Vector3& start, const Vector3& end, float fatness, bool anyHit,
                                         OctreeLineQueryBuffer& buffer, zt::collision::VolumeLineQuery* query) const = 0;
    virtual bool SphereActorCollisionTest(const Vector3& centre, float radius) const = 0;
    virtual Vector3 GetGroundNormal(const Vector3& position, const Vector3& reference, float radius) = 0;
    virtual void ReinstanceCollisionParts(const Vyk::Actor* actor) = 0;
    virtual zt::collision::AABBox GetActorBBox() const = 0;
    virtual uint32_t GetMaxAssemblies_Ground() const = 0;
};

}  // namespace Vyk::Physics
