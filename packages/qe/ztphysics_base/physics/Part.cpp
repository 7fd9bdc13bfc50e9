#include "ztphysics_base/physics/Part.h"

#include <new>

#include "ztphysics_base/physics/Simulation.h"

namespace zt::physics {

namespace {
Matrix44Affine Identity() { return math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }
}  // namespace

PartDefinition* PartDefinition::Initialize(void* memory, collision::Volume* volume) {
    PartDefinition* d = static_cast<PartDefinition*>(memory);
    d->m_volume = volume;
    new (&d->m_inertia) Inertia();
    d->m_inverseBodyLTM = Identity();
    new (&d->m_material) Material();
    d->m_hasInverseBodyLTM = 0;
    d->m_isStaticBody = 0;
    return d;
}

void PartDefinition::SetInverseBodyLTM(const Matrix44Affine* m) {
    if (m) m_inverseBodyLTM = *m;
}

Part* Part::Initialize(void* memory, const Inertia* inertia, const collision::Volume* volume, const Material* material,
                       bool isStatic) {
    Part* p = static_cast<Part*>(memory);
    p->m_partTM = Identity();
    p->m_volume = volume;
    p->m_inverseBodyLTM = nullptr;
    p->m_inertia = inertia;
    p->m_body = nullptr;
    p->m_material = material;
    p->m_worldIndex = 0;
    p->m_internalFlags = isStatic ? 1 : 0;
    p->m_userFlags = 0;
    p->m_userData = nullptr;
    return p;
}

Part* Part::Initialize(void* memory, const PartDefinition& d) {
    Part* p = Initialize(memory, &d.m_inertia, d.m_volume, &d.m_material, d.m_isStaticBody != 0);
    if (d.m_hasInverseBodyLTM) p->m_inverseBodyLTM = &d.m_inverseBodyLTM;
    return p;
}

Matrix44Affine Part::GetTransform() const {
    if (!m_body) return m_partTM;
    if (!m_inverseBodyLTM) return m_body->GetTransform();
    return *m_inverseBodyLTM * m_body->GetTransform();
}

Matrix44Affine Part::GetBodyTransform() const {
    if (m_body) return m_body->GetTransform();
    if (m_inverseBodyLTM) return math::fpu::InverseOfMatrixWithOrthonormal3x3(*m_inverseBodyLTM) * m_partTM;
    return m_partTM;
}

void Part::SetTransform(const Matrix44Affine& t) {
    if (m_body)
        m_body->SetTransform(m_inverseBodyLTM ? math::fpu::InverseOfMatrixWithOrthonormal3x3(*m_inverseBodyLTM) * t : t);
    m_partTM = t;
}

bool Part::AddToSimulation(Simulation& simulation, BodyState state) {
    if (IsStatic() && state == ACTIVE_BODY) state = STATIC_BODY;
    m_body = simulation.AddRigidBody(GetBodyTransform(), m_inertia, state);
    return m_body != nullptr;
}

void Part::RemoveFromSimulation(Simulation& simulation) {
    if (!m_body) return;
    m_partTM = GetTransform();
    simulation.RemoveRigidBody(m_body);
    m_body = nullptr;
}

void Part::Activate() {
    if (!m_body) return;
    if (m_body->GetState() == FROZEN_BODY) m_body->mStasis->ActivateRigidBody(m_body);
    m_body->mCool = 0;
}

}  // namespace zt::physics
