#include "ztphysics_base/physics/Contact.h"

namespace zt::physics {

using math::fpu::Cross;
using math::fpu::Dot;

void CombineMaterials(Material& out, const Material& a, const Material& b) {
    out.m_mus = math::fpu::Max(a.m_mus, b.m_mus);
    out.m_mud = math::fpu::Max(a.m_mud, b.m_mud);
    out.m_res = math::fpu::Min(a.m_res, b.m_res);
}

void Contact::GenerateFromCollision(RigidBody* bodyA, RigidBody* bodyB, const Vector3& pointA, const Vector3& pointB,
                                    const Vector3& normal) {
    mBodyA = bodyA, mBodyB = bodyB, mPosA = pointA, mPosB = pointB, mRi = normal, mLine = 0;
    const Vector3 vA = bodyA->mVel + Cross(bodyA->mOmega, pointA - bodyA->mCom);
    const Vector3 vB = bodyB->mVel + Cross(bodyB->mOmega, pointB - bodyB->mCom);
    mVel = vB - vA;
    Vector3 t = Cross(mVel, normal);
    float t2 = Dot(t, t);
    if (t2 < kFloatMinNormal) {
        // No sliding: any direction perpendicular to the normal.
        const Vector3& n = normal;
        if (n.x * n.x > 0.5f) {
            t = Vector3(n.y, -n.x, 0.0f);
            t2 = n.x * n.x + n.y * n.y;
        } else {
            t = Vector3(0.0f, -n.z, n.y);
            t2 = 1.0f - n.x * n.x;
        }
    }
    mUp = t * math::fpu::InvSqrt(t2);
    mAt = Cross(normal, mUp);
}

void Contact::GenerateFromCollision(RigidBody* bodyA, RigidBody* bodyB, const Vector3& pointA, const Vector3& pointB,
                                    const Vector3& normal, float mus, float mud, float res, uint32_t tag) {
    GenerateFromCollision(bodyA, bodyB, pointA, pointB, normal);
    mMus = mus, mMud = mud, mRes = res, mTag = tag;
}

}  // namespace zt::physics
