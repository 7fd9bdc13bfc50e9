#pragma once
// Parts (a collision volume bound to a body, with a material and mass data) and the authored
// part definitions they are built from.

#include <cstdint>

#include "ztphysics_base/physics/Contact.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace zt::collision {
struct Volume;
}

namespace zt::physics {

struct alignas(16) PartDefinition {
    collision::Volume* m_volume;     // may be null until set
    Inertia m_inertia;
    Matrix44Affine m_inverseBodyLTM; // the part's pose in its body (part-local to body-local)
    Material m_material;
    uint32_t m_hasInverseBodyLTM;    // 0 or 1
    uint32_t m_isStaticBody;         // 0 or 1

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(PartDefinition), alignof(PartDefinition)}; }
    static PartDefinition* Initialize(void* memory, collision::Volume* volume);
    void SetInverseBodyLTM(const Matrix44Affine* m);  // the flag stays the caller's
};

struct alignas(16) Part {
    Matrix44Affine m_partTM;                 // world transform while the part has no body
    const collision::Volume* m_volume;
    const Matrix44Affine* m_inverseBodyLTM;  // null when part and body coincide
    const Inertia* m_inertia;
    RigidBody* m_body;                       // while in a simulation
    const Material* m_material;
    uint32_t m_worldIndex;
    uint16_t m_internalFlags;                // bit 0: static
    uint16_t m_userFlags;
    void* m_userData;

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(Part), alignof(Part)}; }
    static Part* Initialize(void* memory, const Inertia* inertia, const collision::Volume* volume,
                            const Material* material, bool isStatic);
    static Part* Initialize(void* memory, const PartDefinition& definition);

    bool IsStatic() const { return (m_internalFlags & 1u) != 0; }
    Matrix44Affine GetTransform() const;
    Matrix44Affine GetBodyTransform() const;
    void SetTransform(const Matrix44Affine& t);
    bool AddToSimulation(Simulation& simulation, BodyState state);
    void RemoveFromSimulation(Simulation& simulation);
    void Activate();
};

}  // namespace zt::physics
