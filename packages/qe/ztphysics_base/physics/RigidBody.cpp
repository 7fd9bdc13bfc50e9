#include "ztphysics_base/physics/RigidBody.h"

#include <cmath>

#include "ztphysics_base/physics/Simulation.h"

namespace zt::physics {

void Inertia::SetInverseInertia(const Vector3& v) {
    mInvTens = v;
    mSpherical = 1.0f / math::fpu::Min(v.x, math::fpu::Min(v.y, v.z));
}

void RigidBody::SetTransform(const Matrix44Affine& m) {
    mRi = m.xAxis, mUp = m.yAxis, mAt = m.zAxis, mCom = m.wAxis;
    mQuat = math::fpu::QuaternionFromMatrix44Affine(m, 0.0f);
    if (mInertia) InertiaUpdate();
}

void RigidBody::SetTransform(const Quaternion& q, const Vector3& position) {
    mQuat = q;
    const Matrix44Affine m(q, position);
    mRi = m.xAxis, mUp = m.yAxis, mAt = m.zAxis, mCom = m.wAxis;
    if (mInertia) InertiaUpdate();
}

Matrix44Affine RigidBody::GetTransform() const { return {mRi, mUp, mAt, mCom}; }

namespace {
// d.x*a.i*a.j + d.y*b.i*b.j + d.z*c.i*c.j, x term first.
float WorldEntry(const Vector3& d, float ai, float aj, float bi, float bj, float ci, float cj) {
    return std::fma(d.z * ci, cj, std::fma(d.y * bi, bj, d.x * ai * aj));
}
}  // namespace

void RigidBody::InertiaUpdate() {
    const Vector3& d = mInertia->mInvTens;
    const Vector3 &r0 = mRi, &r1 = mUp, &r2 = mAt;
    mIfull = Vector3(WorldEntry(d, r0.x, r0.x, r1.x, r1.x, r2.x, r2.x), WorldEntry(d, r0.x, r0.y, r1.x, r1.y, r2.x, r2.y),
                     WorldEntry(d, r0.x, r0.z, r1.x, r1.z, r2.x, r2.z));
    mIsplt = Vector3(WorldEntry(d, r0.z, r0.z, r1.z, r1.z, r2.z, r2.z), WorldEntry(d, r0.y, r0.y, r1.y, r1.y, r2.y, r2.y),
                     WorldEntry(d, r0.y, r0.z, r1.y, r1.z, r2.y, r2.z));
    mInvm = mInertia->mInvMass;
}

Matrix33 RigidBody::GetWorldSpaceInverseInertia() const {
    return {mIfull.x, mIfull.y, mIfull.z, mIfull.y, mIsplt.y, mIsplt.z, mIfull.z, mIsplt.z, mIsplt.x};
}

Vector3 RigidBody::ApplyWorldInverseInertia(const Vector3& v) const {
    return math::fpu::Transform(v, GetWorldSpaceInverseInertia());  // symmetric: rows and columns agree
}

void RigidBody::ResetForces() {
    mForce = mStasis ? mStasis->m_Gravity : Vector3(0, 0, 0);
    mTorque = Vector3(0, 0, 0);
}

void RigidBody::AddForce(const Vector3& force, InputSpace space) {
    const Vector3 f = force * mInvm;
    mForce += space == BODY_SPACE ? ToWorld(f) : f;
    mCool = 0;
}

void RigidBody::AddTorque(const Vector3& torque, InputSpace space) {
    mTorque += ApplyWorldInverseInertia(space == BODY_SPACE ? ToWorld(torque) : torque);
    mCool = 0;
}

void RigidBody::AddLocalForce(const Vector3& force, InputSpace forceSpace, const Vector3& arm, InputSpace armSpace) {
    const Vector3 f = forceSpace == BODY_SPACE ? ToWorld(force) : force;
    const Vector3 r = armSpace == BODY_SPACE ? ToWorld(arm) : arm;
    mForce += f * mInvm;
    mTorque += ApplyWorldInverseInertia(math::fpu::Cross(r, f));
    mCool = 0;
}

void RigidBody::SetDynamic(const Matrix44Affine& transform, const Inertia* inertia) {
    mInertia = inertia;
    SetTransform(transform);
    mVel = mOmega = Vector3(0, 0, 0);
    mKine = kFloatMax;
    ResetForces();
}

void RigidBody::SetStatic(const Matrix44Affine& transform) {
    mInertia = nullptr;
    mState = STATIC_BODY;
    SetTransform(transform);
    mVel = mOmega = mForce = mTorque = Vector3(0, 0, 0);
    mIfull = mIsplt = Vector3(0, 0, 0);
    mInvm = 0.0f;
    mKine = 0.0f;
}

void RigidBody::SetSpy(bool on) {
    mState = on ? BodyState(mState | SPY_BODY) : BodyState(mState & STATE_FILTER);
}

void RigidBody::Move(RigidBody* sentinel) { RingMove(this, sentinel, &RigidBody::mRight, &RigidBody::mLeft); }

}  // namespace zt::physics
