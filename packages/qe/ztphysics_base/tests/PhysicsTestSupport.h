#pragma once
// A simulation with its workspace in plain host memory, bodies with box or sphere volumes, and
// contacts from the collision library's contact points.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ztphysics_base/collision/PrimitivePair.h"
#include "ztphysics_base/collision/Volume.h"
#include "ztphysics_base/physics/Simulation.h"

namespace physicstest {

using zt::physics::Matrix44Affine;
using zt::physics::Quaternion;
using zt::physics::Vector3;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

inline Block AlignedBlock(uint32_t size) {
    void* p = std::aligned_alloc(16, (size + 15) / 16 * 16);
    std::memset(p, 0xcd, (size + 15) / 16 * 16);  // nothing may rely on zeroed memory
    return Block(static_cast<uint8_t*>(p));
}

struct World {
    Block simMemory, workMemory;
    zt::physics::Simulation* sim = nullptr;

    World(uint32_t bodies, uint32_t joints, uint32_t drives, uint32_t contacts) {
        using namespace zt::physics;
        simMemory = AlignedBlock(Simulation::GetResourceDescriptor(bodies, joints, drives).GetSize());
        sim = Simulation::Initialize(simMemory.get(), bodies, joints, drives);
        const uint32_t w = SimulationWorkspace::GetResourceDescriptor(bodies, joints, drives, contacts).GetSize();
        workMemory = AlignedBlock(w);
        sim->SetWorkspace(SimulationWorkspace::Initialize(workMemory.get(), bodies, joints, drives, contacts), bodies,
                          joints, drives, contacts);
        sim->m_Gravity = Vector3(0.0f, -9.8f, 0.0f);
        sim->m_MaxIteration = 20;
    }
};

inline Matrix44Affine At(const Vector3& p, const Quaternion& q = Quaternion(0, 0, 0, 1)) { return {q, p}; }

inline zt::collision::Volume BoxShape(const Vector3& half) {
    zt::collision::Volume v(zt::collision::VOLUMETYPEBOX);
    v.boxData.hx = half.x, v.boxData.hy = half.y, v.boxData.hz = half.z;
    return v;
}

// Contact points between two bodies' volumes, each placed by its body; A's normal points from B
// towards A. Returns the number of contacts added (0 when the batch is full or they are apart).
inline uint32_t AddContacts(zt::physics::Simulation& sim, zt::physics::RigidBody* a, const zt::collision::Volume& va,
                            zt::physics::RigidBody* b, const zt::collision::Volume& vb, float mus = 0.5f,
                            float mud = 0.3f, float res = 0.0f, uint32_t tag = 0) {
    using namespace zt::collision;
    const Matrix44Affine ta = a->GetTransform(), tb = b->GetTransform();
    GPInstance ga, gb;
    if (!createGPInstance(ga, va, &ta) || !createGPInstance(gb, vb, &tb)) return 0;
    GPInstance::ContactPoints cp;
    if (!ComputeContactPoints(ga, gb, 0.02f, cp, false, 1.0f, 0.0f) || cp.numPoints == 0) return 0;
    zt::physics::Contact* c = sim.GetFreeContactBatch(cp.numPoints);
    if (!c) return 0;
    for (uint32_t i = 0; i < cp.numPoints; ++i)
        c[i].GenerateFromCollision(a, b, cp.pointPairs[i].p1, cp.pointPairs[i].p2, -cp.normal, mus, mud, res, tag);
    if (cp.numPoints == 2) c[0].BeginLine();
    return cp.numPoints;
}

}  // namespace physicstest
