#include "QePhysicsWorld/Pools.h"

#include <cfloat>

#include "QePhysicsWorld/ClusteredMeshBBoxQueryIterator.h"
#include "QePhysicsWorld/OverlapTests.h"
#include "ztphysics_base/collision/ClusteredMesh.h"

namespace Qe::Physics {

using zt::collision::ClusteredMesh;
using zt::collision::Volume;
using zt::collision::VolumeLineSegIntersectResult;
using zt::physics::Assembly;

namespace {

constexpr uint32_t kLineQueryStack = 50, kLineQueryResults = 50;
constexpr uint32_t kVolumeQueryStack = 25, kVolumeQueryResults = 1, kVolumeQueryPairs = 500;

const Volume* FirstVolume(const Assembly& a) { return a.m_numParts ? a.m_partList[0].m_volume : nullptr; }

// The clustered mesh an aggregate volume names, or null.
const ClusteredMesh* MeshOf(const Volume& v) {
    if (v.Type() != zt::collision::VOLUMETYPEAGGREGATE) return nullptr;
    const zt::collision::Aggregate* agg = static_cast<const zt::collision::AggregateVolume&>(v).GetAggregate();
    if (!agg || uint32_t(agg->m_vTable) != zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH) return nullptr;
    return static_cast<const ClusteredMesh*>(agg);
}

}  // namespace

AABBox EmptyBox() { return AABBox(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX); }

// ---- Ground pool

GroundPool::GroundPool(zt::IResourceAllocator* allocator, const SimulationManager& simulationManager)
    : mAllocator(allocator), mSimulation(simulationManager.mSimulation) {
    const zt::ResourceDescriptor ld = zt::collision::VolumeLineQuery::GetResourceDescriptor(kLineQueryStack, kLineQueryResults);
    mLineQueryResource = mAllocator->DoAllocate(ld, "Qe::Physics::GroundPool LineQuery");
    if (mLineQueryResource.m_baseResources[0])
        mLineQuery = zt::collision::VolumeLineQuery::Initialize(mLineQueryResource, kLineQueryStack, kLineQueryResults);
    const zt::ResourceDescriptor vd =
        zt::collision::VolumeVolumeQuery::GetResourceDescriptor(kVolumeQueryStack, kVolumeQueryResults, kVolumeQueryPairs);
    mVolumeVolumeQueryResource = mAllocator->DoAllocate(vd, "Qe::Physics::GroundPool VolumeVolumeQuery");
    if (mVolumeVolumeQueryResource.m_baseResources[0])
        mVolumeVolumeQuery = zt::collision::VolumeVolumeQuery::Initialize(
            mVolumeVolumeQueryResource, kVolumeQueryStack, kVolumeQueryResults, kVolumeQueryPairs);
}

GroundPool::~GroundPool() {
    mVolumeVolumeQuery = nullptr;
    mAllocator->DoFree(mVolumeVolumeQueryResource);
    mLineQuery = nullptr;
    mAllocator->DoFree(mLineQueryResource);
}

bool GroundPool::InsertAssembly(Assembly* assembly, zt::physics::BodyState state) {
    if (!assembly || !mSimulation || mNumAssemblies >= mMaxAssemblies) return false;
    if (!assembly->AddToSimulation(*mSimulation, state)) return false;
    mAssemblies[mNumAssemblies++] = assembly;
    return true;
}

void GroundPool::RemoveAssembly(Assembly* assembly) {
    for (uint32_t i = 0; i < mNumAssemblies; ++i) {
        if (mAssemblies[i] != assembly) continue;
        assembly->RemoveFromSimulation(*mSimulation);
        for (uint32_t k = i + 1; k < mNumAssemblies; ++k) mAssemblies[k - 1] = mAssemblies[k];
        --mNumAssemblies;
        return;
    }
}

uint32_t GroundPool::SelectCandidates(const AABBox& box, bool movableOnly) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mNumAssemblies; ++i) {
        const Assembly& a = *mAssemblies[i];
        if (movableOnly && !IsMovable(a)) continue;
        const Volume* v = FirstVolume(a);
        AABBox vb;
        if (v && v->GetBBox(nullptr, 0, vb) && vb.Overlaps(box)) mLineQueryTempVolumes[n++] = v;
    }
    return n;
}

bool GroundPool::LineTest(const Vector3& start, const Vector3& end, VolumeLineSegIntersectResult* result,
                          float fatness, bool anyHit, bool movableOnly) const {
    if (!mLineQuery) return false;
    const Vector3 f(fatness, fatness, fatness);
    const AABBox box(Min(start, end) - f, Max(start, end) + f);
    const uint32_t n = SelectCandidates(box, movableOnly);
    if (n == 0) return false;
    mLineQuery->InitQuery(mLineQueryTempVolumes, nullptr, n, start, end, fatness);
    VolumeLineSegIntersectResult* hit = nullptr;
    if (anyHit) {
        // A pass can end for buffer room before it has met a hit; the next pass carries on.
        do hit = mLineQuery->GetAnyIntersection();
        while (!hit && !mLineQuery->Finished());
    } else {
        hit = mLineQuery->GetNearestIntersection();
    }
    if (!hit) return false;
    if (result) *result = *hit;
    return true;
}

bool GroundPool::DoLineTest(const Vector3& start, const Vector3& end, VolumeLineSegIntersectResult& result,
                            float fatness, bool anyHit) const {
    return LineTest(start, end, &result, fatness, anyHit, false);
}

bool GroundPool::DoMovableLineTest(const Vector3& start, const Vector3& end, VolumeLineSegIntersectResult* result,
                                   float fatness) const {
    return LineTest(start, end, result, fatness, true, true);
}

void GroundPool::DoBBoxTest(std::vector<const Volume*>& out, const AABBox& box) const {
    const uint32_t n = SelectCandidates(box, false);
    for (uint32_t i = 0; i < n; ++i) out.push_back(mLineQueryTempVolumes[i]);
}

bool GroundPool::DoVolumeTest(const Volume* volume) const {
    AABBox box;
    if (!mVolumeVolumeQuery || !volume || !volume->GetBBox(nullptr, 0, box)) return false;
    const uint32_t n = SelectCandidates(box, false);
    if (n == 0) return false;
    mVolumeVolumeQuery->InitQuery(mLineQueryTempVolumes, nullptr, n, volume, nullptr, nullptr, 0.0f);
    return mVolumeVolumeQuery->IsColliding();
}

void GroundPool::GetTrianglesInBBox(const AABBox& box, TriangleCache& cache) const {
    GatherGroundTriangles(mAssemblies, mNumAssemblies, box, cache);
}

void GatherGroundTriangles(Assembly* const* assemblies, uint32_t count, const AABBox& box, TriangleCache& cache) {
    cache.numTriangleInstances = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Assembly& a = *assemblies[i];
        const Volume* v = FirstVolume(a);
        AABBox vb;
        if (!v || !v->GetBBox(nullptr, 0, vb) || !vb.Overlaps(box)) continue;
        const ClusteredMesh* mesh = MeshOf(*v);
        if (!mesh || !mesh->mKDTree) continue;
        const zt::collision::Matrix44Affine tm = v->GetTransform();
        const AABBox local =
            GroundPool::IsMovable(a) ? box.Transform(zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(tm)) : box;
        ClusteredMeshBBoxQueryIterator it(mesh, local);
        while (it.QueryRange()) {
            if (cache.numTriangleInstances + 2 >= kMaxTriangleCacheTriangles) return;
            const zt::collision::ClusteredMeshCluster& c = it.GetCluster();
            const uint32_t size = c.GetUnitSize(it.GetUnitOffset(), mesh->mClusterParams);
            if (size) {
                zt::collision::GPTriangle made[3];
                uint32_t n = 0;
                c.UnitGetOverlappingGPInstances(it.GetUnitOffset(), local, &tm, made, n, mesh->mClusterParams);
                for (uint32_t k = 0; k < n; ++k)
                    if (AABoxTriangleOverlapTestOpt(box, made[k]))
                        cache.triangleInstances[cache.numTriangleInstances++] = made[k];
            }
            it.NextUnit(size);
        }
    }
}

// ---- Actor pool

ActorPool::ActorPool(const SimulationManager& simulationManager) : mSimulation(simulationManager.mSimulation) {}

bool ActorPool::InsertAssembly(Assembly* assembly, zt::physics::BodyState state, int critParts) {
    if (!assembly || !mSimulation || mNumAssemblies >= mMaxAssemblies) return false;
    if (assembly->m_numParts > kMaxActorPartInstances) return false;
    if (!assembly->AddToSimulation(*mSimulation, state)) return false;
    mAssemblies[mNumAssemblies] = assembly;
    mAssemblyCritParts[mNumAssemblies] = critParts;
    ++mNumAssemblies;
    mNumParts += assembly->m_numParts, mNumJoints += assembly->m_numJoints, mNumDrives += assembly->m_numDrives;
    return true;
}

void ActorPool::RemoveAssembly(Assembly* assembly) {
    if (!assembly || !mSimulation) return;
    assembly->RemoveFromSimulation(*mSimulation);
    for (uint32_t i = 0; i < mNumAssemblies; ++i) {
        if (mAssemblies[i] != assembly) continue;
        for (uint32_t k = i + 1; k < mNumAssemblies; ++k) {
            mAssemblies[k - 1] = mAssemblies[k];
            mAssemblyCritParts[k - 1] = mAssemblyCritParts[k];
        }
        --mNumAssemblies;
        mAssemblies[mNumAssemblies] = nullptr;
        mNumParts -= assembly->m_numParts, mNumJoints -= assembly->m_numJoints, mNumDrives -= assembly->m_numDrives;
        return;
    }
}

AABBox ActorPool::GetBBox(uint32_t index) const {
    const Assembly& a = *mAssemblies[index];
    AABBox out = EmptyBox();
    for (uint32_t j = 0; j < a.m_numParts; ++j) {
        const zt::physics::Part& p = a.m_partList[j];
        if (!p.m_volume) continue;
        const zt::collision::Matrix44Affine tm = p.GetTransform();
        AABBox b;
        if (p.m_volume->GetBBox(&tm, 1, b)) out = zt::collision::Union(out, b);
    }
    return out;
}

bool ActorPool::DoBBoxTest(const AABBox& box) const {
    for (uint32_t i = 0; i < mNumAssemblies; ++i)
        if (GetBBox(i).Overlaps(box)) return true;
    return false;
}

bool ActorPool::SphereActorCollisionTest(const Vector3& c, float r) const {
    for (uint32_t i = 0; i < mNumAssemblies; ++i) {
        const AABBox box = GetBBox(i);
        const Vector3 d = c - (box.m_min + box.m_max) * 0.5f;
        const float reach = r + 0.5f * Magnitude(box.m_max - box.m_min);
        if (Dot(d, d) >= reach * reach) continue;
        const Assembly& a = *mAssemblies[i];
        for (uint32_t j = 0; j < a.m_numParts; ++j) {
            const zt::physics::Part& p = a.m_partList[j];
            if (!p.m_volume) continue;
            const zt::collision::Matrix44Affine tm = p.GetTransform();
            zt::collision::GPInstance g;
            if (!zt::collision::createGPInstance(g, *p.m_volume, &tm)) continue;
            const float zero = 0.0f;
            bool hit = false;
            if (g.mVolumeType == zt::collision::VOLUMETYPESPHERE) {
                const float rs = 1.4f * g.mFatness;
                hit = collision_ppq::SphereSphereOverlap_Branchless(g.mPos, rs, c, r, zero);
            } else if (g.mVolumeType == zt::collision::VOLUMETYPECAPSULE) {
                const float rc = 1.5f * g.mFatness;
                hit = collision_ppq::CapsuleSphereOverlap_Branchless(g.mPos, g.mEdgeDirections[0], g.mDimensions.x,
                                                                     rc, c, r, zero);
            }
            if (hit) return true;
        }
    }
    return false;
}

}  // namespace Qe::Physics
