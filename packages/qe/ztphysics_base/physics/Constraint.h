#pragma once
// Joints and drives between two bodies, with their frames, limits and dynamics. Side A is always
// the child and side B the parent: a joint or drive is added with the parent's body first.

#include <cstdint>

#include "ztphysics_base/physics/RigidBody.h"

namespace zt::physics {

enum SwingType : uint32_t {
    SWING_LOCKED = 0,
    SWING_CONE = 1,
    SWING_HINGE = 2,
    SWING_AXLE = 3,
    SWING_FREE = 4,
    SWING_TYPE_FORCE_32BIT = 2147483647,
};
enum TwistType : uint32_t { TWIST_LOCKED = 0, TWIST_ARC = 1, TWIST_FREE = 2, TWIST_TYPE_FORCE_32BIT = 2147483647 };
enum DriveType : uint32_t { NO_DRIVE = 0, SOFT_DRIVE = 1, HARD_DRIVE = 2, DRIVE_TYPE_FORCE_32BIT = 2147483647 };

struct alignas(16) JointFrames {
    Quaternion mQuatA{0, 0, 0, 1};  // child frame, child body space
    Vector3 mPosA{0, 0, 0};
    Quaternion mQuatB{0, 0, 0, 1};  // parent frame, parent body space
    Vector3 mPosB{0, 0, 0};
    Quaternion mQuatL{0, 0, 0, 1};  // frame of the linear limits, parent body space

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(JointFrames), alignof(JointFrames)}; }
    void SetChildAngularFrame(const Matrix44Affine& m);
    void SetParentAngularFrame(const Matrix44Affine& m);
    void SetParentLinearFrame(const Matrix44Affine& m);
};

struct alignas(16) JointLimits {
    Vector3 mPprism{0, 0, 0};  // relative position stays within +-mPprism per linear axis
    Vector3 mVprism{0, 0, 0};  // largest relative speed per linear axis
    float mVtwist = 0.0f;      // largest relative angular speed about the twist axis
    float mVswing = 0.0f;      // ... about the swing axes
    float mSwinga = 0.0f;      // radians
    float mTwista = 0.0f;
    float mSwingc = 1.0f;      // cos mSwinga
    float mTwistc = 1.0f;
    SwingType mSwingf = SWING_LOCKED;
    TwistType mTwistf = TWIST_LOCKED;

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(JointLimits), alignof(JointLimits)}; }
    void SetSwingAngle(float a);
    void SetTwistAngle(float a);
};

struct alignas(16) DriveFrames {
    Quaternion mQuatA{0, 0, 0, 1};  // child frame
    Vector3 mPosA{0, 0, 0};
    Quaternion mQuatB{0, 0, 0, 1};  // parent frame
    Vector3 mPosB{0, 0, 0};

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(DriveFrames), alignof(DriveFrames)}; }
    void SetChildFrame(const Matrix44Affine& m);
    void SetParentFrame(const Matrix44Affine& m);
    void SetParentOrientation(const Matrix44Affine& m);
};

struct alignas(16) DriveDynamics {
    struct Params {
        float mSpring = 0.0f;
        float mDamping = 0.0f;
        float mStrength = 0.0f;
        DriveType mType = NO_DRIVE;

        void InitializeSoft(float spring, float damping, float strength) { Set(spring, damping, strength, SOFT_DRIVE); }
        void InitializeHard(float spring, float damping, float strength) { Set(spring, damping, strength, HARD_DRIVE); }

    private:
        void Set(float spring, float damping, float strength, DriveType type) {
            mSpring = spring, mDamping = damping, mStrength = strength, mType = type;
        }
    };
    Params mLinear;
    Params mAngular;

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(DriveDynamics), alignof(DriveDynamics)}; }
};

// Joint and drive share one layout: frames, limits or dynamics, ring links, bodies, tag, spy.
template <typename Frames, typename Settings> struct ConstraintRecord {
    Frames* m_skel;
    Settings* m_limit;  // limits of a joint, dynamics (m_crtl) of a drive
    ConstraintRecord* m_right;
    ConstraintRecord* m_left;
    RigidBody* m_bodyA;  // child
    RigidBody* m_bodyB;  // parent
    uint32_t m_tag;
    uint32_t m_spy;      // non-zero: report this record's spy

    static ResourceDescriptor GetResourceDescriptor() { return {sizeof(ConstraintRecord), 4}; }
    void Initialize(RigidBody* parent, RigidBody* child, Frames* frames, Settings* settings) {
        m_bodyB = parent, m_bodyA = child, m_skel = frames, m_limit = settings, m_spy = 0;
    }
    void Move(ConstraintRecord* sentinel) {
        RingMove(this, sentinel, &ConstraintRecord::m_right, &ConstraintRecord::m_left);
    }
};
using Joint = ConstraintRecord<JointFrames, JointLimits>;
using Drive = ConstraintRecord<DriveFrames, DriveDynamics>;

}  // namespace zt::physics
