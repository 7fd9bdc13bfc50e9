#pragma once
// Materials, the contacts of one step and the spies the simulation fills after a step.

#include <cstdint>

#include "ztphysics_base/physics/RigidBody.h"

namespace zt::physics {

struct Material {
    Material() = default;
    Material(float mus, float mud, float res) : m_mus(mus), m_mud(mud), m_res(res) {}
    void SetFriction(float mus, float mud) { m_mus = mus, m_mud = mud; }

    float m_mus = 0.5f;  // static friction
    float m_mud = 0.3f;  // dynamic friction
    float m_res = 0.4f;  // restitution
};
// The larger frictions and the smaller restitution.
void CombineMaterials(Material& out, const Material& a, const Material& b);

struct alignas(16) Contact {
    Vector3 mPosA;        // point on A, world space
    // 1 when this contact and the next one are the two ends of one line of contact (a capsule's
    // segment or a box edge lying on a face): the solver takes such a pair as one.
    uint32_t mLine;
    RigidBody* mBodyA;
    Vector3 mPosB;
    RigidBody* mBodyB;
    Vector3 mRi;          // unit normal from B towards A
    float mRes;
    Vector3 mUp;          // first tangent
    float mMus;
    Vector3 mAt;          // second tangent, along the sliding direction
    float mMud;
    Vector3 mVel;         // velocity of B's point minus A's, at generation
    uint32_t mTag;

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(Contact), alignof(Contact)}; }
    // Marks this contact and the one after it as the two ends of one line of contact.
    void BeginLine() { mLine = 1; }
    void GenerateFromCollision(RigidBody* bodyA, RigidBody* bodyB, const Vector3& pointA, const Vector3& pointB,
                               const Vector3& normal);
    void GenerateFromCollision(RigidBody* bodyA, RigidBody* bodyB, const Vector3& pointA, const Vector3& pointB,
                               const Vector3& normal, float mus, float mud, float res, uint32_t tag);
};
static_assert(sizeof(Contact) == 112);

// Three four-float rows; row i holds component i of the x, y and z axes and of the origin.
struct alignas(16) PackedFrame {
    float row[3][4];
};

struct alignas(16) ContactSpy {
    PackedFrame mFrame;  // x along the normal, origin at the contact point
    Vector3 mNimp;       // normal force
    Vector3 mFric;       // friction force
    uint32_t mBodyA;     // body slot numbers (mId)
    uint32_t mBodyB;
    uint32_t mTag;
    uint32_t mPadding;
};

struct alignas(16) JointSpy {
    Vector3 mLstress;  // linear constraint force, world space
    Vector3 mAstress;  // angular constraint torque, world space
    uint32_t mJoint;   // index of the joint in the simulation's pool
    uint32_t mTag;
};

struct alignas(16) DriveSpy {
    Vector3 mLstress;
    Vector3 mAstress;
    float mLindst;     // distance between the two frames' positions
    float mAngdst;     // dot product of the two frames' world orientations
    uint32_t mDrive;   // index of the drive in the simulation's pool
    uint32_t mTag;
};

}  // namespace zt::physics
