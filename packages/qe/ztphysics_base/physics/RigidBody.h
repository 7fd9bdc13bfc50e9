#pragma once
// The rigid-body engine's plain records: bodies and their mass data. Bodies accumulate
// accelerations, not forces: mForce is force times inverse mass plus gravity, mTorque the world
// inverse inertia times torque. Bodies live in rings (circular, doubly linked, with a sentinel)
// kept by their simulation.

#include <cstdint>

#include "ztcore/Resource.h"
#include "ztmath/Quaternion.h"

namespace zt::physics {

using Vector3 = math::fpu::Vector3Template<float>;
using Quaternion = math::fpu::QuaternionTemplate<float>;
using Matrix33 = math::fpu::Matrix33Template<float>;
using Matrix44Affine = math::fpu::Matrix44AffineTemplate<float>;

class Simulation;

inline constexpr float kFloatMax = 3.40282347e+38f;
inline constexpr float kFloatMinNormal = 1.17549435e-38f;

enum BodyState : uint32_t {
    FREE_BODY = 0,
    STATIC_BODY = 1,
    FROZEN_BODY = 2,
    ACTIVE_BODY = 4,
    STATE_FILTER = 7,
    SPY_BODY = 8,
    BODY_STATE_FORCE_32BIT = 2147483647,
};

enum InputSpace : uint32_t { WORLD_SPACE = 0, BODY_SPACE = 1, INPUT_SPACE_FORCE_32BIT = 2147483647 };

struct alignas(16) Inertia {
    Vector3 mInvTens{1.0f, 1.0f, 1.0f};  // inverse principal moments about the body's axes
    float mInvMass = 1.0f;                // 0: impulses cannot move the body
    float mSpherical = 1.0f;              // largest principal moment, 1 / min(mInvTens)
    float mMaxVelocity = kFloatMax;
    float mMaxOmega = kFloatMax;
    float mLinearDrag = 0.0f;   // per second
    float mAngularDrag = 0.0f;  // per second

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(Inertia), alignof(Inertia)}; }
    void SetInverseInertia(const Vector3& v);
};

struct alignas(16) RigidBody {
    Quaternion mQuat;          // orientation
    Vector3 mCom;              // world position of the centre of mass, the body's origin
    uint32_t mId;              // slot in the simulation's body array, fixed at initialisation
    Vector3 mVel;              // world space
    RigidBody* mRight;         // next in the ring
    Vector3 mOmega;            // world space
    RigidBody* mLeft;          // previous in the ring
    Vector3 mRi;               // body x axis in world space
    Simulation* mStasis;       // the owner
    Vector3 mUp;               // body y axis
    const Inertia* mInertia;   // null for a static body
    Vector3 mAt;               // body z axis
    uint32_t mTag;
    Vector3 mIfull;            // world inverse inertia (xx, xy, xz)
    float mInvm;               // copied from the inertia
    Vector3 mIsplt;            // world inverse inertia (zz, yy, yz)
    BodyState mState;          // state bits plus SPY_BODY
    Vector3 mForce;            // linear acceleration for the coming step
    float mKine;               // motion energy of the last step
    Vector3 mTorque;           // angular acceleration for the coming step
    uint32_t mCool;            // consecutive calm steps, capped by the simulation's cool-down

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(RigidBody), alignof(RigidBody)}; }

    void SetTransform(const Matrix44Affine& m);
    void SetTransform(const Quaternion& q, const Vector3& position);
    Matrix44Affine GetTransform() const;
    void InertiaUpdate();
    Matrix33 GetWorldSpaceInverseInertia() const;
    Vector3 ApplyWorldInverseInertia(const Vector3& v) const;  // W * v
    void ResetForces();
    void AddForce(const Vector3& force, InputSpace space);
    void AddTorque(const Vector3& torque, InputSpace space);
    void AddLocalForce(const Vector3& force, InputSpace forceSpace, const Vector3& arm, InputSpace armSpace);
    void SetDynamic(const Matrix44Affine& transform, const Inertia* inertia);  // mState is the caller's
    void SetStatic(const Matrix44Affine& transform);
    void SetSpy(bool on);
    void Move(RigidBody* sentinel);  // to the tail of the sentinel's ring
    BodyState GetState() const { return BodyState(mState & STATE_FILTER); }

private:
    Vector3 ToWorld(const Vector3& v) const { return math::fpu::Transform(v, Matrix33(mRi, mUp, mAt)); }
};

// Unlinks a ring record from whatever ring holds it and links it before the sentinel.
template <typename T> void RingMove(T* record, T* sentinel, T* T::*right, T* T::*left) {
    (record->*left)->*right = record->*right;
    (record->*right)->*left = record->*left;
    T* tail = sentinel->*left;
    record->*left = tail;
    record->*right = sentinel;
    tail->*right = record;
    sentinel->*left = record;
}

}  // namespace zt::physics
