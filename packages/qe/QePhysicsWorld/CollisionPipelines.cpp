#include "QePhysicsWorld/CollisionPipelines.h"

#include <new>

#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/MappedArray.h"

namespace Qe::Physics {

using zt::collision::GPInstance;
using zt::collision::GPTriangle;
using zt::collision::Matrix44Affine;
using zt::collision::Volume;
using zt::physics::Assembly;
using zt::physics::Contact;
using zt::physics::RigidBody;

namespace {

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
float AbsF(float x) { return x < 0.0f ? -x : x; }

AABBox Reach(AABBox box, float distance) {
    box.Grow(zt::collision::Vector3(distance, distance, distance));
    return box;
}

// The members of a mapped-array aggregate; other aggregates have none to instance.
const zt::collision::MappedArray* MappedArrayOf(const Volume& v) {
    const zt::collision::Aggregate* agg = static_cast<const zt::collision::AggregateVolume&>(v).GetAggregate();
    if (!agg) return nullptr;
    const uint32_t type = agg->m_vTable;
    if (type != zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY && type != zt::collision::ZTCOBJECTTYPE_KDTREEMAPPEDARRAY)
        return nullptr;
    return static_cast<const zt::collision::MappedArray*>(agg);
}

// Instance k of actor a from a primitive volume; false when the table is full (counted) or the
// volume makes no instance.
bool AddInstance(CollisionJobData& job, uint32_t a, uint32_t part, const Volume& v, const Matrix44Affine& tm,
                 const zt::physics::Part& p, uint32_t surfaceID, AABBox& partBox) {
    CollisionJobAssemblyData& d = job.assemblyData[a];
    if (d.numPartInstances >= kMaxActorPartInstances) {
        ++d.numDroppedInstances;
        return false;
    }
    const uint32_t k = d.numPartInstances;
    if (!zt::collision::createGPInstance(d.partInstances[k], v, &tm)) return false;
    d.partInstanceMaterial[k] = p.m_material ? *p.m_material : zt::physics::Material();
    d.partInstanceToPartMap[k] = part;
    d.partInstanceBBoxes[k] = CalculatePartBBox(v, tm, p.m_body);
    d.partInstanceSurfaceIDs[k] = surfaceID;
    d.partInstancePadding[k] = kPartInstancePadding;
    partBox = zt::collision::Union(partBox, d.partInstanceBBoxes[k]);
    ++d.numPartInstances;
    return true;
}

// Up to `keep` point pairs of instance a against b as contacts in `out`; how many.
uint32_t MakePairContacts(zt::physics::Contact* out, const zt::collision::GPInstance::ContactPoints& cp, uint32_t keep,
                          const GPInstance& a, const GPInstance& b, RigidBody* bodyA, RigidBody* bodyB,
                          const zt::physics::Material& m, uint32_t tag) {
    const uint32_t n = cp.numPoints < keep ? cp.numPoints : keep;
    // The points are the cores'; the solver's gap wants the surfaces. The normal runs from A to
    // B; a contact's normal runs from B towards A.
    const zt::collision::Vector3 onA = cp.normal * a.mFatness, onB = cp.normal * b.mFatness;
    for (uint32_t i = 0; i < n; ++i)
        out[i].GenerateFromCollision(bodyA, bodyB, cp.pointPairs[i].p1 + onA, cp.pointPairs[i].p2 - onB, -cp.normal,
                                     m.m_mus, m.m_mud, m.m_res, tag);
    return n;
}

// Turns up to `keep` point pairs of instance a against b into contacts of the actor's cache;
// false once the cache holds `limit`.
bool AddPairContacts(ContactCache& cache, uint32_t limit, const zt::collision::GPInstance::ContactPoints& cp,
                     uint32_t keep, const GPInstance& a, const GPInstance& b, RigidBody* bodyA, RigidBody* bodyB,
                     const zt::physics::Material& m, uint32_t tag) {
    zt::physics::Contact made[zt::collision::kMaxContactPoints];
    const uint32_t n = MakePairContacts(made, cp, keep, a, b, bodyA, bodyB, m, tag);
    const uint32_t first = cache.numContacts;
    for (uint32_t i = 0; i < n; ++i) {
        if (cache.numContacts >= limit) return false;
        cache.contacts[cache.numContacts++] = made[i];
    }
    // Two points with one normal are the ends of a line of contact.
    if (n == 2) cache.contacts[first].BeginLine();
    return cache.numContacts < limit;
}

// A set the triangle's rules take as touching its face (within their face tolerance) touches
// the face: the normal becomes the face's and the ground points go under the part's. The slight
// tilt such a set may carry comes from the triangle's own edge being the nearest feature by a
// hair, which on a seam of one plane is no feature of the ground at all, yet it pushes the part
// sideways; false when the set is not on the face.
bool OntoFace(zt::collision::GPInstance::ContactPoints& cp, const GPTriangle& t) {
    const zt::collision::Vector3& face = t.mFaceNormals[0];
    if (Dot(cp.normal, face) > -zt::collision::ztc_TriangleFaceNormalTolerance) return false;
    cp.normal = face * -1.0f;
    for (uint32_t i = 0; i < cp.numPoints; ++i) {
        const zt::collision::Vector3& onPart = cp.pointPairs[i].p1;
        cp.pointPairs[i].p2 = onPart - face * Dot(onPart - t.mPos, face);
    }
    return true;
}

// The face contacts each part made with each triangle this step. A part lying across the seam of
// two triangles of one plane meets both, and each gives it its own points: across the shared
// edge each triangle holds only its side of the part, along it one of them adds a lone point at
// the edge. Taken as they come, the part is pushed more at one end than at the other, and a
// rolling board turns at every seam it crosses. So a part's sets on one plane become one:
// lines and points (a capsule's segment) merge into the line through the two points of the part
// farthest apart, larger sets (a face lying on the plane) keep the fullest.
class PartContactGroups {
public:
    // Adds the contacts `fresh` of part p on the plane of triangle t to the cache, merged with
    // p's earlier set on that plane; false once the cache holds `limit`.
    bool Add(ContactCache& cache, uint32_t limit, uint32_t p, const GPTriangle& t, const zt::physics::Contact* fresh,
             uint32_t count) {
        zt::physics::Contact kept[kMaxPairsPerPartTriangle];
        uint32_t k = count < kMaxPairsPerPartTriangle ? count : kMaxPairsPerPartTriangle;
        for (uint32_t i = 0; i < k; ++i) kept[i] = fresh[i];
        for (uint32_t g = 0; g < mCount; ++g) {
            const Group h = mGroups[g];
            if (h.part != p || !OnePlane(h, t)) continue;
            if (h.count <= 2 && k <= 2) {
                zt::physics::Contact pool[4];
                uint32_t m = 0;
                for (uint32_t i = 0; i < h.count; ++i) pool[m++] = cache.contacts[h.first + i];
                for (uint32_t i = 0; i < k; ++i) pool[m++] = kept[i];
                Farthest(pool, m, kept, k);
            } else if (k <= h.count) {
                return cache.numContacts < limit;
            }
            Remove(cache, g);
            break;
        }
        const uint32_t first = cache.numContacts;
        for (uint32_t i = 0; i < k && cache.numContacts < limit; ++i) {
            cache.contacts[cache.numContacts] = kept[i];
            cache.contacts[cache.numContacts++].mLine = 0;
        }
        const uint32_t added = cache.numContacts - first;
        // Two points with one normal are the ends of a line of contact.
        if (added == 2) cache.contacts[first].BeginLine();
        if (added && mCount < kMaxActorContacts) mGroups[mCount++] = {p, first, added, t.mFaceNormals[0], t.mPos};
        return cache.numContacts < limit;
    }

private:
    struct Group {
        uint32_t part, first, count;
        zt::collision::Vector3 normal, onPlane;
    };
    // The faces within 0.1 degree and 1 mm of each other.
    static bool OnePlane(const Group& h, const GPTriangle& t) {
        return Dot(h.normal, t.mFaceNormals[0]) > 0.999998f && AbsF(Dot(h.normal, t.mPos - h.onPlane)) < 0.001f;
    }
    // The two of the m pooled contacts farthest apart on the part, or the one.
    static void Farthest(const zt::physics::Contact* pool, uint32_t m, zt::physics::Contact* out, uint32_t& count) {
        uint32_t a = 0, b = 0;
        float best = -1.0f;
        for (uint32_t i = 0; i < m; ++i)
            for (uint32_t j = i + 1; j < m; ++j) {
                const zt::collision::Vector3 d = pool[i].mPosA - pool[j].mPosA;
                if (Dot(d, d) > best) best = Dot(d, d), a = i, b = j;
            }
        out[0] = pool[a];
        count = 1;
        if (best > 0.0f) out[count++] = pool[b];
    }
    // Takes group g's contacts out of the cache; the contacts after them move down, in order.
    void Remove(ContactCache& cache, uint32_t g) {
        const Group h = mGroups[g];
        for (uint32_t i = h.first + h.count; i < cache.numContacts; ++i) cache.contacts[i - h.count] = cache.contacts[i];
        cache.numContacts -= h.count;
        for (uint32_t q = g + 1; q < mCount; ++q) {
            mGroups[q - 1] = mGroups[q];
            mGroups[q - 1].first -= h.count;
        }
        --mCount;
    }
    Group mGroups[kMaxActorContacts];
    uint32_t mCount = 0;
};

}  // namespace

AABBox CalculatePartBBox(const Volume& volume, const Matrix44Affine& transform, const RigidBody* body) {
    AABBox box;
    if (!volume.GetBBox(&transform, 1, box)) return EmptyBox();
    if (!body) return box;
    const zt::collision::Vector3 e = box.m_max - box.m_min;
    const float spread = zt::math::fpu::Max(AbsF(e.x - e.y), zt::math::fpu::Max(AbsF(e.y - e.z), AbsF(e.z - e.x)));
    const zt::collision::Vector3 w = body->mOmega * (1.0f / 60.0f), tau = body->mTorque * (1.0f / 3600.0f);
    const zt::collision::Vector3 u = w + tau * Clamp01(Dot(w, tau));
    const float turn = zt::math::fpu::Min(Magnitude(u), 1.0f);
    box.Grow(zt::collision::Vector3(spread * turn, spread * turn, spread * turn));
    const zt::collision::Vector3 v = body->mVel * (1.0f / 60.0f), f = body->mForce * (1.0f / 3600.0f);
    const zt::collision::Vector3 s = v + f * Clamp01(Dot(v, f));
    return zt::collision::Union(box, AABBox(box.m_min + s, box.m_max + s));
}

void CalculatePartBBoxUnion(uint32_t a, CollisionJobData& job) {
    const CollisionJobAssemblyData& d = job.assemblyData[a];
    AABBox box = EmptyBox();
    for (uint32_t k = 0; k < d.numPartInstances; ++k) box = zt::collision::Union(box, d.partInstanceBBoxes[k]);
    if (d.numPartInstances) box.m_min.y -= 0.1f;
    job.activeAssemblyBBoxes[a] = box;
}

void FilterAssembliesJobStage(const ActorPool& actors, const GroundPool& ground, CollisionJobData& job) {
    job.numActiveAssemblies = 0;
    for (uint32_t i = 0; i < actors.mNumAssemblies && i < kMaxActors; ++i) {
        job.activeAssemblies[i] = actors.mAssemblies[i];
        const int crit = actors.mAssemblyCritParts[i];
        job.assemblyData[i].numCritParts = crit < 0 ? 0 : crit;
        ++job.numActiveAssemblies;
    }
    job.numStaticMeshes = 0;
    for (GroundPool::Iterator it = ground.Begin(); it != ground.End() && job.numStaticMeshes < kMaxStaticMeshes; ++it) {
        const Assembly& a = **it;
        if (a.m_numParts && a.m_partList[0].m_volume &&
            a.m_partList[0].m_volume->Type() == zt::collision::VOLUMETYPEAGGREGATE)
            job.staticMeshes[job.numStaticMeshes++] = *it;
    }
    if (job.numStaticMeshes) {
        const zt::physics::Material* m = job.staticMeshes[0]->m_partList[0].m_material;
        job.meshMaterial = m ? *m : zt::physics::Material();
    }
}

void InstanceAssemblyPartsJobStage(uint32_t a, CollisionJobData& job) {
    CollisionJobAssemblyData& d = job.assemblyData[a];
    const Assembly& assembly = *job.activeAssemblies[a];
    const int critParts = d.numCritParts;
    d.numPartInstances = 0;
    d.numDroppedInstances = 0;
    for (uint32_t j = 0; j < assembly.m_numParts && j < kMaxActorPartInstances; ++j) {
        const zt::physics::Part& p = assembly.m_partList[j];
        AABBox& partBox = job.partBBoxes[a][j];
        partBox = EmptyBox();
        if (!p.m_volume) continue;
        const Volume& v = *p.m_volume;
        const Matrix44Affine tm = p.GetTransform();
        if (v.Type() != zt::collision::VOLUMETYPEAGGREGATE) {
            if (!v.IsEnabled()) {
                // The instances behind move down one; the critical range follows only when the
                // part was inside it, and never goes below 0.
                if (int(j) < critParts && d.numCritParts > 0) --d.numCritParts;
                continue;
            }
            AddInstance(job, a, j, v, tm, p, v.surfaceID, partBox);
            continue;
        }
        const zt::collision::MappedArray* members = MappedArrayOf(v);
        if (!members) continue;
        const Matrix44Affine aggTM = zt::collision::ComposeWithParent(v, &tm);
        for (uint32_t i = 0; i < uint32_t(members->m_numVolumes); ++i) {
            const Volume& sub = *members->GetVolume(i);
            if (sub.IsEnabled()) AddInstance(job, a, j, sub, aggTM, p, v.surfaceID, partBox);
        }
    }
    CalculatePartBBoxUnion(a, job);
}

void RipAssemblyTrianglesJobStage(uint32_t a, CollisionJobData& job) {
    GatherGroundTriangles(job.staticMeshes, job.numStaticMeshes, job.activeAssemblyBBoxes[a], job.triangleCache[a]);
}

void RunAssemblyGPQueriesJobStage(uint32_t a, CollisionJobData& job, uint32_t limit, float featureFactor) {
    ContactCache& cache = job.contactCache[a];
    cache.numContacts = 0;
    if (limit > kMaxActorContacts) limit = kMaxActorContacts;
    if (job.numStaticMeshes == 0) return;
    RigidBody* ground = job.staticMeshes[0]->m_numParts ? job.staticMeshes[0]->m_partList[0].m_body : nullptr;
    if (!ground) return;
    CollisionJobAssemblyData& d = job.assemblyData[a];
    const Assembly& assembly = *job.activeAssemblies[a];
    const TriangleCache& tris = job.triangleCache[a];
    const uint32_t n = d.numPartInstances;
    const uint32_t crit = d.numCritParts < 0 ? 0 : (uint32_t(d.numCritParts) < n ? uint32_t(d.numCritParts) : n);

    PartContactGroups groups;
    // One part against one triangle; false once the cache is full.
    auto pair = [&](uint32_t p, const GPTriangle& t, const AABBox& triBox, float ff) {
        RigidBody* body = assembly.m_partList[d.partInstanceToPartMap[p]].m_body;
        if (!body || body->GetState() == zt::physics::STATIC_BODY) return true;
        const float approach = Dot(-t.mFaceNormals[0], body->mVel * (1.0f / 60.0f));
        const float tolerance = d.partInstancePadding[p] + (approach < 0.0f ? 0.0f : (approach > 0.5f ? 0.5f : approach));
        // The boxes are compared with the contact distance added: a part resting just above a
        // triangle, within its padding, must still make its contacts.
        if (!Reach(d.partInstanceBBoxes[p], tolerance).Overlaps(triBox)) return true;
        const uint32_t tag = d.partInstanceSurfaceIDs[p] << 16 | t.mUserTag >> 16;
        zt::physics::Material m;
        zt::physics::CombineMaterials(m, d.partInstanceMaterial[p], job.meshMaterial);
        GPInstance::ContactPoints cp;
        if (!zt::collision::ComputeContactPoints(d.partInstances[p], t, tolerance, cp, true, ff, 0.01f) ||
            cp.numPoints == 0)
            return true;
        if (!OntoFace(cp, t))
            return AddPairContacts(cache, limit, cp, kMaxPairsPerPartTriangle, d.partInstances[p], t, body, ground, m, tag);
        zt::physics::Contact fresh[kMaxPairsPerPartTriangle];
        const uint32_t count = MakePairContacts(fresh, cp, kMaxPairsPerPartTriangle, d.partInstances[p], t, body, ground, m, tag);
        return groups.Add(cache, limit, p, t, fresh, count);
    };
    auto triBox = [](const GPTriangle& t) {
        return AABBox(Min(t.mPos, Min(t.mFaceNormals[1], t.mFaceNormals[2])),
                      Max(t.mPos, Max(t.mFaceNormals[1], t.mFaceNormals[2])));
    };
    const float critFactor = n >= 20 ? -1.0f : featureFactor;
    for (uint32_t ti = 0; ti < tris.numTriangleInstances; ++ti) {
        const GPTriangle& t = tris.triangleInstances[ti];
        const AABBox tb = triBox(t);
        for (uint32_t p = 0; p < crit; ++p)
            if (!pair(p, t, tb, critFactor)) return;
    }
    for (uint32_t p = crit; p < n; ++p)
        for (uint32_t ti = 0; ti < tris.numTriangleInstances; ++ti) {
            const GPTriangle& t = tris.triangleInstances[ti];
            if (!pair(p, t, triBox(t), featureFactor)) return;
        }
}

void RunAssemblyGPQueries2JobStage(uint32_t a, CollisionJobData& job) {
    ContactCache& cache = job.contactCache[a];
    const CollisionJobAssemblyData& da = job.assemblyData[a];
    const Assembly& aa = *job.activeAssemblies[a];
    for (uint32_t b = 0; b < a; ++b) {
        if (!job.activeAssemblyBBoxes[a].Overlaps(job.activeAssemblyBBoxes[b])) continue;
        const CollisionJobAssemblyData& db = job.assemblyData[b];
        const Assembly& ab = *job.activeAssemblies[b];
        for (uint32_t p = 0; p < da.numPartInstances; ++p)
            for (uint32_t q = 0; q < db.numPartInstances; ++q) {
                const float padding = da.partInstancePadding[p] + db.partInstancePadding[q];
                if (!Reach(da.partInstanceBBoxes[p], padding).Overlaps(db.partInstanceBBoxes[q])) continue;
                RigidBody* bodyA = aa.m_partList[da.partInstanceToPartMap[p]].m_body;
                RigidBody* bodyB = ab.m_partList[db.partInstanceToPartMap[q]].m_body;
                if (!bodyA || !bodyB) continue;
                const uint32_t tag = da.partInstanceSurfaceIDs[p] << 16 | (db.partInstanceSurfaceIDs[q] & 0xFFFF);
                zt::physics::Material m;
                zt::physics::CombineMaterials(m, da.partInstanceMaterial[p], db.partInstanceMaterial[q]);
                GPInstance::ContactPoints cp;
                if (!zt::collision::ComputeContactPoints(da.partInstances[p], db.partInstances[q], padding, cp, true,
                                                         -1.0f, 0.0f) ||
                    cp.numPoints == 0)
                    continue;
                if (!AddPairContacts(cache, kMaxActorContacts, cp, zt::collision::kMaxContactPoints,
                                     da.partInstances[p], db.partInstances[q], bodyA, bodyB, m, tag))
                    return;
            }
    }
}

void CollisionAssemblyJob(uint32_t a, CollisionJobData& job, bool wipeout, float featureFactor) {
    InstanceAssemblyPartsJobStage(a, job);
    RipAssemblyTrianglesJobStage(a, job);
    RunAssemblyGPQueriesJobStage(a, job, wipeout ? kMaxActorContacts : kNormalStepContacts, featureFactor);
    if (wipeout) RunAssemblyGPQueries2JobStage(a, job);
}

void AddContactsToSimulationJobStage(CollisionJobData& job) {
    job.numDroppedContacts = 0;
    bool full = false;
    for (uint32_t a = 0; a < job.numActiveAssemblies; ++a) {
        const ContactCache& cache = job.contactCache[a];
        for (uint32_t i = 0; i < cache.numContacts; ++i) {
            Contact* slot = full ? nullptr : job.simulation->GetFreeContactBatch(1);
            if (!slot) {
                full = true;
                ++job.numDroppedContacts;
                continue;
            }
            *slot = cache.contacts[i];
        }
    }
}

ActorGroundCollisionPipeline::ActorGroundCollisionPipeline(SimulationManager& simulationManager, ActorPool& actorPool,
                                                           GroundPool& groundPool)
    : mSimulationManager(simulationManager), mActorPool(actorPool), mGroundPool(groundPool) {
    void* memory = mSimulationManager.mAllocator->Alloc(sizeof(CollisionJobData), "mCollisionJobData2", 1, 256);
    mCollisionJobData = memory ? new (memory) CollisionJobData : nullptr;
}

ActorGroundCollisionPipeline::~ActorGroundCollisionPipeline() {
    if (!mCollisionJobData) return;
    mCollisionJobData->~CollisionJobData();
    mSimulationManager.mAllocator->Free(mCollisionJobData);
}

void ActorGroundCollisionPipeline::DoCollision(bool wipeout, float featureFactor, zt::collision::IDebugDraw*) {
    zt::physics::Simulation* sim = mSimulationManager.mSimulation;
    if (!sim) return;
    sim->m_CT_Count = 0;
    sim->m_CS_Count = 0;
    if (!mCollisionJobData) return;
    CollisionJobData& job = *mCollisionJobData;
    job.simulation = sim;
    FilterAssembliesJobStage(mActorPool, mGroundPool, job);
    if (job.numStaticMeshes == 0) return;
    for (uint32_t a = 0; a < job.numActiveAssemblies; ++a) CollisionAssemblyJob(a, job, wipeout, featureFactor);
    AddContactsToSimulationJobStage(job);
    mDroppedContacts += job.numDroppedContacts;
}

}  // namespace Qe::Physics
