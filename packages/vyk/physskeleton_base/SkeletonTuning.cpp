#include "physskeleton_base/SkeletonTuning.h"

#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {

namespace {

using Attrib::Gen::kDefaultCollectionKey;
using P = SkeletonDataBase;

enum : uint32_t { kBox = 0, kSphere = 1, kCapsule = 2 };

// Our values by part (docs/physics-tuning.md gives the reasons; the demo vault carries the same,
// stored in record order).
constexpr uint32_t kVolumeByPart[kNumParts] = {
    kSphere,  kSphere,  kCapsule, kBox, kCapsule, kCapsule, kCapsule, kBox, kCapsule, kCapsule, kCapsule, kBox,
    kBox,     kBox,     kBox,     kBox, kBox,     kCapsule, kCapsule, kBox, kBox,     kCapsule, kCapsule, kBox};

bool IsLimb(int p) { return (p >= P::PART_LEFTHAND && p <= P::PART_RIGHTARM && p != P::PART_LEFTSHOULDER) || (p >= 15 && p <= 22); }

float PriorityOf(int p) {
    if (p == P::PART_LEFTTOEBASE || p == P::PART_LEFTFOOT || p == P::PART_RIGHTTOEBASE || p == P::PART_RIGHTFOOT)
        return 1.0f;
    return IsLimb(p) ? 2.0f : 3.0f;
}

SkeletonTuning MakeDefault() {
    SkeletonTuning t;
    t.mSkeletonDensity = 1000.0f;
    t.mMaxHipSpeedSquared = 2500.0f;
    t.mSkeletonCollisionEnabled = true;
    t.mCapsuleLengthScale = 1.0f;
    t.mJointPrismVelocityLimit = SkelVector3(0.2f, 0.2f, 0.2f);
    t.mJointSwingVelocityLimit = 0.5f;
    t.mJointTwistVelocityLimit = 0.5f;
    t.mNormalRestitution = 0.1f, t.mNormalFriction = 0.8f;
    t.mRagdollRestitution = 0.2f, t.mRagdollFriction = 0.6f;
    t.mRagdollHeadRestitution = 0.1f, t.mRagdollHeadFriction = 0.9f;
    t.mCapsuleRadiusScale = 1.0f;
    for (int i = 0; i < kNumBoneRecords; ++i) {
        const int p = kBoneRecordPart[i];
        SkeletonBoneData& b = t.mBones[i];
        b.MassFactor = b.RagdollMassFactor = 1.0f;
        b.HasCollision = p != P::PART_SKATEBOARD_ROOT;
        b.UseRootDrive = p != P::PART_SKATEBOARD_ROOT;
        b.VolumeType = kVolumeByPart[p];
        b.VolumeScalar = 1.0f;
        b.NumParents = 1;
    }
    t.mRagdollDriveScale = 1.0f;
    t.mCollisionDriveScale = 1.0f;
    for (int i = 0; i < kNumDriveRecords; ++i) {
        const int p = kDriveRecordPart[i];
        SkeletonDriveData& d = t.mDrives[i];
        d.RagdollDriveStrengthStart = 0.6f;
        d.RagdollDriveStrength = 0.05f;
        d.RagdollDriveStrengthControlled = 0.3f;
        d.RagdollDriveStrengthEnd = 0.4f;
        d.CollisionDriveStrength = 0.2f;
        d.CollisionDriveStrengthRoot = 0.4f;
        d.CollisionCompliant = IsLimb(p);
        d.CollisionPriority = PriorityOf(p);
    }
    t.mCollisionSoftDisp = 40.0f, t.mCollisionSoftStrength = 2.0f;
    t.mRagdollSoftDisp = 20.0f, t.mRagdollSoftStrength = 1.0f;
    t.mHipsStartScale = 0.5f, t.mHipsRagdollScale = 0.2f, t.mHipsControlledScale = 0.5f, t.mHipsEndScale = 0.5f;
    t.mJointLimitsEnabled = true;
    t.mForceFreeSwing = t.mForceFreeTwist = false;
    t.mRagdollSwingScale = t.mRagdollTwistScale = 1.0f;
    for (SkeletonJointData& j : t.mJoints) j = SkeletonJointData{false, 1.0f, 1.0f, 1.2f, 1.2f};
    t.mCreateSkeletonJoints = true;
    t.mHookStiffness = 400.0f;
    t.mHookStrength = 50.0f;
    t.mRagdollInverseMassScale = 1.0f;
    t.mUseRagdollInverseMass = t.mUseRagdollInverseInertia = t.mUseRagdollAngularDrag = true;
    t.mRagdollAngularDrag = 0.02f;
    t.mHat = HatShape{SkelVector3(0.0f, 0.1f, 0.0f), SkelVector3(0.0f, 0.0f, 0.0f), 0.08f, 0.11f};
    t.mFrontBrimHat = HatShape{SkelVector3(0.0f, 0.08f, 0.05f), SkelVector3(0.3f, 0.0f, 0.0f), 0.04f, 0.13f};
    t.mInertiaDebugMode = 0;
    t.mInertiaDebugScale = 1.0f;
    t.mParentDriveStrength = 1.0f;
    t.mHipsDriveStrength = 1.0f;
    t.mAnimDrivesOn = true;
    t.mAnimDrives[0] = AnimDriveStrengths{10.0f, 10.0f, 10.0f, 10.0f};
    t.mAnimDrives[1] = AnimDriveStrengths{4.0f, 4.0f, 4.0f, 4.0f};
    SkeletonCollisionTuning& c = t.mCollision;
    c.mCollisionRecoveryTime = 0.5f;
    c.mGroinOffset = SkelVector3(0.0f, -0.1f, 0.08f), c.mGroinRadius = 0.1f;
    c.mFaceOffset = SkelVector3(0.0f, 0.05f, 0.1f), c.mFaceRadius = 0.1f;
    c.mGroundDistance = 0.05f, c.mGroundAlignment = 0.9f;
    c.mSkaterFactor = 1.0f, c.mAISkaterFactor = 0.5f;
    c.mForceScale = 20.0f, c.mAccumulationDivisor = 10.0f;
    c.mContactWeight = 1.0f, c.mSlideWeight = 0.5f;
    c.mBruiseThreshold = 1.5f, c.mSprainThreshold = 4.0f, c.mBreakThreshold = 8.0f;
    return t;
}

const SkeletonTuning kDefault = MakeDefault();

SkelVector3 Vec(const Attrib::Gen::Vector4Value& v) { return SkelVector3(float(v.x), float(v.y), float(v.z)); }

void ReadHat(HatShape& out, uint64_t key) {
    const Attrib::Gen::physics_hat a(key, 0);
    if (!a.GetCollectionPtr()) return;
    out = HatShape{Vec(a.HatOffset()), Vec(a.HatRotation()), float(a.HatHeight()), float(a.HatRadius())};
}

void ReadAnimDrive(AnimDriveStrengths& out, uint64_t key) {
    const Attrib::Gen::animation_drives a(key, 0);
    if (!a.GetCollectionPtr()) return;
    out = AnimDriveStrengths{float(a.LinearStrength()), float(a.LinearSpring()), float(a.AngularStrength()),
                             float(a.AngularSpring())};
}

}  // namespace

const SkeletonTuning& DefaultSkeletonTuning() { return kDefault; }

bool CheckSkeletonTuning(SkeletonTuning& t) {
    bool ok = true;
    for (int i = 0; i < kNumBoneRecords; ++i) {
        if (t.mBones[i].VolumeType <= kCapsule) continue;
        static bool reported = false;
        if (!reported) {
            reported = true;
            OSReport("physics_skeleton_bones: record %d has volume type %u; ours is used\n", i, t.mBones[i].VolumeType);
        }
        t.mBones[i] = kDefault.mBones[i];
        ok = false;
    }
    return ok;
}

SkeletonTuning SkeletonTuningFromAttributes() {
    SkeletonTuning t = kDefault;
    if (const Attrib::Gen::physics_skeleton a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mSkeletonDensity = a.SkeletonDensity();
        t.mMaxHipSpeedSquared = a.MaxHipSpeedSquared();
        t.mSkeletonCollisionEnabled = a.SkeletonCollisionEnabled();
        t.mCapsuleLengthScale = a.CapsuleLengthScale();
        t.mJointPrismVelocityLimit = Vec(a.JointPrismVelocityLimit());
        t.mJointSwingVelocityLimit = a.JointSwingVelocityLimit();
        t.mJointTwistVelocityLimit = a.JointTwistVelocityLimit();
        t.mNormalRestitution = a.NormalRestitution(), t.mNormalFriction = a.NormalFriction();
        t.mRagdollRestitution = a.RagdollRestitution(), t.mRagdollFriction = a.RagdollFriction();
        t.mRagdollHeadRestitution = a.RagdollHeadRestitution(), t.mRagdollHeadFriction = a.RagdollHeadFriction();
        t.mCollision.mCollisionRecoveryTime = a.CollisionRecoveryTime();
    }
    if (const Attrib::Gen::physics_skeleton_bones a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mCapsuleRadiusScale = a.CapsuleRadiusScale();
        // A record the collection lacks keeps its reset values.
        for (uint32_t i = 0; i < uint32_t(kNumBoneRecords); ++i) {
            Attrib::Gen::SkeletonBoneRecord r{};
            SkeletonBoneData& b = t.mBones[i];
            b.Reset();
            if (!a.Bones(r, i)) continue;
            b = SkeletonBoneData{r.MassFactor, r.RagdollMassFactor, uint32_t(r.HasCollision) != 0,
                                 uint32_t(r.UseRootDrive) != 0, r.VolumeType, r.VolumeScalar, r.NumParents};
        }
    }
    if (const Attrib::Gen::physics_skeleton_drives a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mRagdollDriveScale = a.RagdollDriveScale(), t.mCollisionDriveScale = a.CollisionDriveScale();
        t.mCollisionSoftDisp = a.CollisionSoftDisp(), t.mCollisionSoftStrength = a.CollisionSoftStrength();
        t.mRagdollSoftDisp = a.RagdollSoftDisp(), t.mRagdollSoftStrength = a.RagdollSoftStrength();
        t.mHipsStartScale = a.HipsStartScale(), t.mHipsRagdollScale = a.HipsRagdollScale();
        t.mHipsControlledScale = a.HipsControlledScale(), t.mHipsEndScale = a.HipsEndScale();
        for (uint32_t i = 0; i < uint32_t(kNumDriveRecords); ++i) {
            Attrib::Gen::SkeletonDriveRecord r{};
            SkeletonDriveData& d = t.mDrives[i];
            d.Reset();
            if (!a.Drives(r, i)) continue;
            d = SkeletonDriveData{r.RagdollDriveStrengthStart, r.RagdollDriveStrength,
                                  r.RagdollDriveStrengthControlled, r.RagdollDriveStrengthEnd,
                                  r.CollisionDriveStrength, r.CollisionDriveStrengthRoot,
                                  uint32_t(r.CollisionCompliant) != 0, r.CollisionPriority};
        }
    }
    if (const Attrib::Gen::physics_skeleton_joints a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mJointLimitsEnabled = a.JointLimitsEnabled();
        t.mForceFreeSwing = a.ForceFreeSwing(), t.mForceFreeTwist = a.ForceFreeTwist();
        t.mRagdollSwingScale = a.RagdollSwingScale(), t.mRagdollTwistScale = a.RagdollTwistScale();
        for (uint32_t i = 0; i < uint32_t(kNumJointRecords); ++i) {
            Attrib::Gen::SkeletonJointRecord r{};
            SkeletonJointData& j = t.mJoints[i];
            j.Reset();
            if (!a.Joints(r, i)) continue;
            j = SkeletonJointData{uint32_t(r.BallJoint) != 0, r.SwingAngle, r.TwistAngle, r.SwingRagdoll, r.TwistRagdoll};
        }
    }
    if (const Attrib::Gen::physics_animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mCreateSkeletonJoints = a.CreateSkeletonJoints();
        t.mHookStiffness = a.HookStiffness(), t.mHookStrength = a.HookStrength();
    }
    if (const Attrib::Gen::physics_wipeout a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mRagdollInverseMassScale = a.RagdollInverseMassScale();
        t.mUseRagdollInverseMass = a.UseRagdollInverseMass();
        t.mUseRagdollInverseInertia = a.UseRagdollInverseInertia();
        t.mUseRagdollAngularDrag = a.UseRagdollAngularDrag();
        t.mRagdollAngularDrag = a.RagdollAngularDrag();
    }
    ReadHat(t.mHat, kDefaultCollectionKey);
    ReadHat(t.mFrontBrimHat, Attrib::StringToKey(kFrontBrimHatCollection));
    if (const Attrib::Gen::animation a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        t.mInertiaDebugMode = a.InertiaDebugMode(), t.mInertiaDebugScale = a.InertiaDebugScale();
        t.mParentDriveStrength = a.ParentDriveStrength(), t.mHipsDriveStrength = a.HipsDriveStrength();
        t.mAnimDrivesOn = a.AnimDrivesOn();
    }
    ReadAnimDrive(t.mAnimDrives[0], Attrib::StringToKey(kParentDriveCollection));
    ReadAnimDrive(t.mAnimDrives[1], Attrib::StringToKey(kHipsDriveCollection));
    if (const Attrib::Gen::physics_collision a(kDefaultCollectionKey, 0); a.GetCollectionPtr()) {
        SkeletonCollisionTuning& c = t.mCollision;
        c.mGroinOffset = Vec(a.GroinOffset()), c.mGroinRadius = a.GroinRadius();
        c.mFaceOffset = Vec(a.FaceOffset()), c.mFaceRadius = a.FaceRadius();
        c.mGroundDistance = a.GroundDistance(), c.mGroundAlignment = a.GroundAlignment();
        c.mSkaterFactor = a.SkaterFactor(), c.mAISkaterFactor = a.AISkaterFactor();
        c.mForceScale = a.ForceScale(), c.mAccumulationDivisor = a.AccumulationDivisor();
        c.mContactWeight = a.ContactWeight(), c.mSlideWeight = a.SlideWeight();
        c.mBruiseThreshold = a.BruiseThreshold(), c.mSprainThreshold = a.SprainThreshold();
        c.mBreakThreshold = a.BreakThreshold();
    }
    CheckSkeletonTuning(t);
    return t;
}

}  // namespace Vyk::Physics
