#pragma once
// Digests the contacts of the ragdoll's 24 parts after every physics step: the ground the skater
// stands on is ignored, the strongest impact per bone and per body region is kept with what was
// hit, the normals of the highest-priority contacts are listed (at most 20), the drives are
// softened for a while after an impact, and on output the impacts are graded into bruises,
// sprains and broken bones for the physics output record.

#include <cstdint>

#include "physout/PhysOutTypes.h"
#include "physskeleton_base/SkeletonState.h"
#include "physskeleton_base/SkeletonTuning.h"
#include "phystypes/ContactInfo.h"

namespace zt::physics {
class Simulation;
}

namespace Vyk::Physics {

enum SkeletonCollisionPart : int32_t {
    SKELETON_COLLISION_HEAD = 0,
    SKELETON_COLLISION_START = 0,
    SKELETON_COLLISION_TORSO = 1,
    SKELETON_COLLISION_LEFTARM = 2,
    SKELETON_COLLISION_RIGHTARM = 3,
    SKELETON_COLLISION_LEFTLEG = 4,
    SKELETON_COLLISION_RIGHTLEG = 5,
    SKELETON_COLLISION_LEFTFOOT = 6,
    SKELETON_COLLISION_RIGHTFOOT = 7,
    NUM_SKELETON_COLLISION_PARTS = 8,
};

// Region of each part; the board part belongs to none.
inline constexpr int32_t kCollisionPart[kNumParts] = {-1, 0, 1, 2, 2, 2, 1, 3, 3, 3, 1, 1,
                                                      1,  1, 1, 6, 6, 4, 4, 7, 7, 5, 5, 1};
// Forearms and arms take less to hurt, the lower spine more.
inline constexpr float kBoneSensitivityScalar[kNumParts + 1] = {1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0.6f, 1.0f, 1.0f, 0.6f,
                                                                0.6f, 1.0f, 1.0f, 0.4f, 0.4f, 0.4f, 1.0f, 1.0f, 1.0f,
                                                                1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

// Collision groups of assemblies.
inline constexpr uint32_t kGroupSkateboard = 4;
inline constexpr uint32_t kGroupSkeleton = 6;
inline constexpr uint32_t kGroupVehicle = 11;
inline constexpr uint32_t kGroupPedestrian = 13;

inline constexpr int kMaxKeptNormals = 20;

class SkeletonCollision {
public:
    struct NormalInfo {
        SkelVector3 mNormal{0.0f, 0.0f, 0.0f};
        int32_t mPartIndex = -1;
    };
    struct BoneData {
        void Reset() { *this = BoneData{}; }
        SkelVector3 mContactNormal{0.0f, 0.0f, 0.0f};
        SkelVector3 mSlideVector{0.0f, 0.0f, 0.0f};
        float mContactForce = 0.0f;
        uint32_t mContactSurfaceID = 0;
        bool mHitVehicle = false, mHitPed = false, mHitSkater = false, mHitWorld = false;
    };
    // Two watched spots: 0 the groin on the hips, 1 the face on neck1.
    struct SpecificBodyParts {
        int32_t mPartIndex[2] = {SkeletonDataBase::PART_HIPS, SkeletonDataBase::PART_NECK1};
        SkelVector3 mWorldPos[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        SkelVector3 mOffset[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        float mRadiusSquared[2] = {};
        bool mContact[2] = {};
        bool mRecentContact[2] = {};
    };

    SkeletonCollision(const SkeletonState& state, const SkeletonCollisionTuning& tuning);

    void Update(const zt::physics::Simulation& simulation, const ContactInfoList& contacts,
                const SkelVector3& groundPosition, const SkelVector3& groundNormal, const SkelVector3& velocity,
                float dt, bool isRagdoll, bool dangerZone, bool pathFollowing) {
        Update(simulation, contacts.begin(), contacts.size(), groundPosition, groundNormal, velocity, dt, isRagdoll,
               dangerZone, pathFollowing);
    }
    // Any run of contacts (the world hands a body at most 16 a step; the normal list keeps 20).
    void Update(const zt::physics::Simulation& simulation, const ContactInfo* contacts, uint32_t count,
                const SkelVector3& groundPosition, const SkelVector3& groundNormal, const SkelVector3& velocity,
                float dt, bool isRagdoll, bool dangerZone, bool pathFollowing);
    void Reset();
    void SetPriority(PartIndex part, float value);
    void SetCompliant(PartIndex part, bool compliant);
    SkelVector3 CalculateNormalDisplacement(const SkelVector3& displacement, const SkelVector3& groundNormal) const;
    void FillPhysOut_AudioCollisionInfo(SkeletonCollisionInfo& out);
    bool CalculateIsGroundPlane(const ContactInfo& contact, const SkelVector3& groundPosition,
                                const SkelVector3& groundNormal) const;

    NormalInfo mNormalInfo[kMaxKeptNormals];
    float mTimeSinceCollision[kNumParts] = {};
    float mPriority[kNumParts] = {};
    float mContactStress[kNumParts] = {};
    bool mJustCollided[kNumParts] = {};
    bool mIsCompliant[kNumParts] = {};
    float mContactForce[NUM_SKELETON_COLLISION_PARTS] = {};
    float mContactFrictionForce[NUM_SKELETON_COLLISION_PARTS] = {};
    float mSlideSpeed[NUM_SKELETON_COLLISION_PARTS] = {};
    tAudioSurfaceType mAudioSurfaceType[NUM_SKELETON_COLLISION_PARTS] = {};
    SkelVector3 mContactNormal[NUM_SKELETON_COLLISION_PARTS];
    SkelVector3 mMostVerticalContactNormal{0.0f, -1.0f, 0.0f};
    SkelVector3 mMostVerticalToeContactNormal{0.0f, 0.0f, 0.0f};
    PartIndex mContactBone[NUM_SKELETON_COLLISION_PARTS];
    bool mIsBroken[NUM_SKELETON_COLLISION_PARTS] = {};
    BoneData mBoneData[kNumParts];
    eSkeletonDamageLevel mDamageLevel[kNumParts] = {};
    SpecificBodyParts mSpecificBodyParts;
    float mCollisionTimer = 0.0f;
    float mDriveStrength = 0.0f;
    float mCollisionPriority = 0.0f;
    float mContactForceTotalDuringWipeout = 0.0f;
    float mSlideForceTotalDuringWipeout = 0.0f;
    float mTimeInWipeout = 0.0f;
    float mSkaterContact = 0.0f, mVehicleContact = 0.0f, mPedestrianContact = 0.0f;
    bool mUnrideableContact = false;
    bool mNonCompliantJustCollided = false;
    bool mCompliantJustCollided = false;
    bool mCompliantActive = false;
    bool mHitVehicle = false;
    bool mHitWorld = false;
    bool mIsWipingOut = false;
    bool mOpposingContacts = false;
    int32_t mNumNormals = 0;
    // Contacts whose tag names no part, skipped (a registration fault, not a rig one).
    uint32_t mBadTagContacts = 0;

private:
    void InitSpecificBodyParts();
    void UpdateSpecificBodyParts();
    bool CheckForConflictingContacts() const;

    const SkeletonState& mSkeletonState;
    SkeletonCollisionTuning mTuning;
};

}  // namespace Vyk::Physics
