#pragma once
// The ragdoll's tuning as plain records: the per-bone, per-drive and per-joint records in the
// order the attribute classes store them, and every scalar the skeleton body, its drives and its
// collision read. Read once from the classes' "default" collections when a vault is loaded (our
// same values in code otherwise, docs/physics-tuning.md); tests build their own.

#include <cstdint>

#include "physskeleton_base/SkeletonTypes.h"

namespace Vyk::Physics {

// One bone's record; VolumeType 0 box, 1 sphere, 2 capsule.
struct SkeletonBoneData {
    bool operator==(const SkeletonBoneData&) const = default;
    void Reset() { *this = SkeletonBoneData{}; }
    float MassFactor = 1.0f;
    float RagdollMassFactor = 1.0f;
    bool HasCollision = false;
    bool UseRootDrive = false;
    uint32_t VolumeType = 0;
    float VolumeScalar = 0.0f;
    uint32_t NumParents = 0;
};

struct SkeletonDriveData {
    bool operator==(const SkeletonDriveData&) const = default;
    void Reset() { *this = SkeletonDriveData{}; }
    float RagdollDriveStrengthStart = 0.0f;
    float RagdollDriveStrength = 0.0f;
    float RagdollDriveStrengthControlled = 0.0f;
    float RagdollDriveStrengthEnd = 0.0f;
    float CollisionDriveStrength = 0.0f;
    float CollisionDriveStrengthRoot = 0.0f;
    bool CollisionCompliant = false;
    float CollisionPriority = 0.0f;
};

// Angles are multipliers of the bone's own limits.
struct SkeletonJointData {
    bool operator==(const SkeletonJointData&) const = default;
    void Reset() { *this = SkeletonJointData{}; }
    bool BallJoint = true;
    float SwingAngle = 0.0f;
    float TwistAngle = 0.0f;
    float SwingRagdoll = 0.0f;
    float TwistRagdoll = 0.0f;
};

struct HatShape {
    bool operator==(const HatShape&) const = default;
    SkelVector3 mOffset{0.0f, 0.0f, 0.0f};
    SkelVector3 mRotation{0.0f, 0.0f, 0.0f};  // Euler XYZ, radians
    float mHeight = 0.0f;
    float mRadius = 0.0f;
};

// Linear strength, linear spring, angular strength, angular spring, per step.
struct AnimDriveStrengths {
    bool operator==(const AnimDriveStrengths&) const = default;
    float mLinearStrength = 0.0f;
    float mLinearSpring = 0.0f;
    float mAngularStrength = 0.0f;
    float mAngularSpring = 0.0f;
};

struct SkeletonCollisionTuning {
    bool operator==(const SkeletonCollisionTuning&) const = default;
    float mCollisionRecoveryTime = 0.0f;  // physics_skeleton
    SkelVector3 mGroinOffset{0.0f, 0.0f, 0.0f};
    float mGroinRadius = 0.0f;
    SkelVector3 mFaceOffset{0.0f, 0.0f, 0.0f};
    float mFaceRadius = 0.0f;
    float mGroundDistance = 0.0f;
    float mGroundAlignment = 0.0f;
    float mSkaterFactor = 0.0f;
    float mAISkaterFactor = 0.0f;
    float mForceScale = 0.0f;
    float mAccumulationDivisor = 0.0f;
    float mContactWeight = 0.0f;
    float mSlideWeight = 0.0f;
    float mBruiseThreshold = 0.0f;
    float mSprainThreshold = 0.0f;
    float mBreakThreshold = 0.0f;
};

inline constexpr int kNumBoneRecords = 24;
inline constexpr int kNumDriveRecords = 23;
inline constexpr int kNumJointRecords = 22;

struct SkeletonTuning {
    bool operator==(const SkeletonTuning&) const = default;
    // physics_skeleton
    float mSkeletonDensity = 0.0f;
    float mMaxHipSpeedSquared = 0.0f;
    bool mSkeletonCollisionEnabled = false;
    float mCapsuleLengthScale = 0.0f;
    SkelVector3 mJointPrismVelocityLimit{0.0f, 0.0f, 0.0f};
    float mJointSwingVelocityLimit = 0.0f;
    float mJointTwistVelocityLimit = 0.0f;
    float mNormalRestitution = 0.0f, mNormalFriction = 0.0f;
    float mRagdollRestitution = 0.0f, mRagdollFriction = 0.0f;
    float mRagdollHeadRestitution = 0.0f, mRagdollHeadFriction = 0.0f;
    // physics_skeleton_bones
    float mCapsuleRadiusScale = 0.0f;
    SkeletonBoneData mBones[kNumBoneRecords];
    // physics_skeleton_drives
    float mRagdollDriveScale = 0.0f;
    float mCollisionDriveScale = 0.0f;
    SkeletonDriveData mDrives[kNumDriveRecords];
    float mCollisionSoftDisp = 0.0f, mCollisionSoftStrength = 0.0f;
    float mRagdollSoftDisp = 0.0f, mRagdollSoftStrength = 0.0f;
    // Multipliers of the hips drive's share of the start, ragdoll, controlled and end strengths.
    float mHipsStartScale = 0.0f, mHipsRagdollScale = 0.0f, mHipsControlledScale = 0.0f, mHipsEndScale = 0.0f;
    // physics_skeleton_joints
    bool mJointLimitsEnabled = false;
    bool mForceFreeSwing = false;
    bool mForceFreeTwist = false;
    float mRagdollSwingScale = 0.0f;
    float mRagdollTwistScale = 0.0f;
    SkeletonJointData mJoints[kNumJointRecords];
    // physics_animation
    bool mCreateSkeletonJoints = false;
    float mHookStiffness = 0.0f;
    float mHookStrength = 0.0f;
    // physics_wipeout
    float mRagdollInverseMassScale = 0.0f;
    bool mUseRagdollInverseMass = false;
    bool mUseRagdollInverseInertia = false;
    bool mUseRagdollAngularDrag = false;
    float mRagdollAngularDrag = 0.0f;
    // physics_hat: the general collection and the front-brim-only one
    HatShape mHat;
    HatShape mFrontBrimHat;
    // animation
    int32_t mInertiaDebugMode = 0;
    float mInertiaDebugScale = 1.0f;
    float mParentDriveStrength = 0.0f;
    float mHipsDriveStrength = 0.0f;
    bool mAnimDrivesOn = false;
    // animation_drives: 0 the parent drive ("parent"), 1 the hips drive ("hips")
    AnimDriveStrengths mAnimDrives[2];
    // physics_collision (and the recovery time of physics_skeleton)
    SkeletonCollisionTuning mCollision;
};

// Where the stored records go: bone record i is part kBoneRecordPart[i], drive record i part
// kDriveRecordPart[i] (part 0 has none), and joint j takes joint record kJointRecordOf[j].
inline constexpr int32_t kBoneRecordPart[kNumBoneRecords] = {11, 12, 13, 14, 0, 22, 19, 10, 21, 7, 8, 20,
                                                             9,  1,  2,  18, 15, 6, 17, 3,  4,  16, 5, 23};
inline constexpr int32_t kDriveRecordPart[kNumDriveRecords] = {11, 12, 13, 14, 22, 19, 10, 21, 7, 8, 20, 9,
                                                               1,  2,  18, 15, 6,  17, 3,  4,  16, 5, 23};
inline constexpr int32_t kJointRecordOf[kNumJointRecords] = {12, 1, 16, 18, 14, 2, 9,  11, 7,  0, 3,
                                                             4,  5, 19, 17, 15, 13, 21, 10, 8, 6, 20};

const SkeletonTuning& DefaultSkeletonTuning();
// The vault's values class by class; a class without a "default" collection keeps ours. Records
// are checked with CheckSkeletonTuning.
SkeletonTuning SkeletonTuningFromAttributes();
// A bone record whose volume type is not 0-2 takes our record for that bone (reported once);
// false when one had to.
bool CheckSkeletonTuning(SkeletonTuning& tuning);

// Collection keys of the hat and drive collections.
inline constexpr const char* kFrontBrimHatCollection = "frontbrimonly";
inline constexpr const char* kParentDriveCollection = "parent";
inline constexpr const char* kHipsDriveCollection = "hips";

}  // namespace Vyk::Physics
