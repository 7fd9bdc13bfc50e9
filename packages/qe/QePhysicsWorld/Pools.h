#pragma once
// The world's assemblies sorted by role. The ground pool holds static and movable level geometry
// (each assembly's first part carries an aggregate volume) and answers line, box and volume
// questions about it; the actor pool holds the skaters' ragdolls and boards, which the
// actor-ground pipeline collides with the ground each step. Capacities are fixed: insertions
// past them are refused and change nothing.

#include <cstdint>
#include <vector>

#include "QePhysicsWorld/SimulationManager.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Qe::Physics {

using zt::collision::AABBox;
using zt::collision::Vector3;

inline constexpr uint32_t kMaxTriangleCacheTriangles = 130;
inline constexpr uint32_t kMaxActors = 8;           // four skaters of two assemblies
inline constexpr uint32_t kMaxActorPartInstances = 25;

// Ground triangles near a box, in world space.
struct TriangleCache {
    uint32_t numTriangleInstances = 0;
    zt::collision::GPTriangle triangleInstances[kMaxTriangleCacheTriangles];
};

// A box that overlaps nothing (minimum above maximum).
AABBox EmptyBox();

class GroundPool {
public:
    static constexpr uint32_t kMaxGroundAssemblies = 50;
    using Iterator = zt::physics::Assembly* const*;

    GroundPool(zt::IResourceAllocator* allocator, const SimulationManager& simulationManager);
    ~GroundPool();
    GroundPool(const GroundPool&) = delete;
    GroundPool& operator=(const GroundPool&) = delete;

    // Adds the assembly to the simulation in `state` and appends it; false (nothing changed) with
    // 50 assemblies already in, or when the simulation refuses it.
    bool InsertAssembly(zt::physics::Assembly* assembly, zt::physics::BodyState state);
    void RemoveAssembly(zt::physics::Assembly* assembly);  // an assembly not in the pool: nothing

    // Nearest hit (or any hit) of a fat segment against the ground; the record is written only on
    // a hit.
    bool DoLineTest(const Vector3& start, const Vector3& end, zt::collision::VolumeLineSegIntersectResult& result,
                    float fatness, bool anyHit) const;
    // Movable geometry only, any hit; `result` may be null.
    bool DoMovableLineTest(const Vector3& start, const Vector3& end,
                           zt::collision::VolumeLineSegIntersectResult* result, float fatness) const;
    void DoBBoxTest(std::vector<const zt::collision::Volume*>& out, const AABBox& box) const;
    bool DoVolumeTest(const zt::collision::Volume* volume) const;
    // Clustered-mesh triangles overlapping the box, whole units only, stopping short of 130.
    void GetTrianglesInBBox(const AABBox& box, TriangleCache& cache) const;

    Iterator Begin() const { return mAssemblies; }
    Iterator End() const { return mAssemblies + mNumAssemblies; }
    uint32_t GetMaxAssemblies() const { return mMaxAssemblies; }
    static bool IsMovable(const zt::physics::Assembly& a) { return a.m_userData != nullptr; }

    zt::Resource mLineQueryResource;
    zt::collision::VolumeLineQuery* mLineQuery = nullptr;
    zt::Resource mVolumeVolumeQueryResource;
    zt::collision::VolumeVolumeQuery* mVolumeVolumeQuery = nullptr;
    mutable const zt::collision::Volume* mLineQueryTempVolumes[kMaxGroundAssemblies];
    zt::IResourceAllocator* mAllocator;
    uint32_t mNumParts = 0, mNumAssemblies = 0, mNumJoints = 0, mNumDrives = 0;
    uint32_t mMaxAssemblies = kMaxGroundAssemblies;
    zt::physics::Assembly* mAssemblies[kMaxGroundAssemblies];
    zt::physics::Simulation* mSimulation;

private:
    // Candidates: the first volume of every ground assembly (movable ones only when asked) whose
    // box overlaps `box`.
    uint32_t SelectCandidates(const AABBox& box, bool movableOnly) const;
    bool LineTest(const Vector3& start, const Vector3& end, zt::collision::VolumeLineSegIntersectResult* result,
                  float fatness, bool anyHit, bool movableOnly) const;
};

// Gathers the triangles of the clustered meshes among `assemblies` (first part's volume) that
// overlap `box` (world space) into `cache`, unit by unit, stopping when fewer than two slots of
// the 130 remain.
void GatherGroundTriangles(zt::physics::Assembly* const* assemblies, uint32_t count, const AABBox& box,
                           TriangleCache& cache);

class ActorPool {
public:
    using Iterator = zt::physics::Assembly* const*;

    explicit ActorPool(const SimulationManager& simulationManager);

    // Adds the assembly to the simulation and stores it with its critical-part count; false
    // (nothing changed) when the pool holds kMaxActors already, the assembly has more parts than
    // the pipeline's per-actor tables hold, or the simulation refuses it.
    bool InsertAssembly(zt::physics::Assembly* assembly, zt::physics::BodyState state, int critParts);
    // Takes the assembly out of the simulation and closes its slot's gap.
    void RemoveAssembly(zt::physics::Assembly* assembly);
    int GetNumCritParts(int index) const { return mAssemblyCritParts[index]; }
    AABBox GetBBox(uint32_t index) const;  // tight, from the parts' current transforms
    bool DoBBoxTest(const AABBox& box) const;
    bool SphereActorCollisionTest(const Vector3& centre, float radius) const;

    Iterator Begin() const { return mAssemblies; }
    Iterator End() const { return mAssemblies + mNumAssemblies; }

    uint32_t mNumParts = 0, mNumAssemblies = 0, mNumJoints = 0, mNumDrives = 0;
    uint32_t mMaxAssemblies = kMaxActors;
    zt::physics::Assembly* mAssemblies[kMaxActors] = {};
    int mAssemblyCritParts[kMaxActors] = {};
    zt::physics::Simulation* mSimulation;
};

// Built so that a world has one; nothing uses it.
class AssemblyPool {
public:
    explicit AssemblyPool(const SimulationManager& simulationManager)
        : mSimulation(simulationManager.mSimulation) {}

    uint32_t mNumParts = 0, mNumAssemblies = 0, mNumJoints = 0, mNumDrives = 0;
    uint32_t mMaxAssemblies = 100;
    void* mOctree = nullptr;
    zt::physics::Assembly* mAssemblies[100] = {};
    zt::physics::Simulation* mSimulation;
};

class PropPool {};

}  // namespace Qe::Physics
