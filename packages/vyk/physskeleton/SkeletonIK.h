#pragma once
// Keeps the skater's feet and hands on the board: before physics each limb's animated volume pose
// is blended toward a target fixed to the deck, the pushing or braking foot probes the ground
// beside the board (its answer is used one step later), and the leg and arm chains are bent with
// the two-bone solver; after physics feet and hands are snapped onto the deck again and feet are
// kept out of it. Limbs: 0 left foot, 1 right foot, 2 left hand, 3 right hand. Simulation task.

#include <cstdint>

#include "physskeleton_base/SkeletonTypes.h"

namespace zt::physics {
struct Assembly;
}
namespace Zadivo {
struct HierarchyData;
}

namespace Vyk::Physics {

class IIsland;
class SkeletonData;
class SkeletonState;
struct ProcessedPhysIn;
class PhysOut;

// physics_skeletonik, the deck's outline (physicsdeck), physics_skeleton's grab box,
// physics_animation's IK limits and animation's foot heights.
struct SkeletonIKTuning {
    SkelVector3 mDeckIntersectMargin;
    SkelVector3 mHandIKBoxMargin;
    SkelVector3 mHandIKFadeDistance;
    SkelVector3 mOnDeckBoxHalfExtents;
    SkelVector3 mFeetOnDeckMargin;
    float mWipeoutTargetLift;    // m
    float mIKBlendStep;          // largest blend change a step
    float mDeckWidth;            // m
    float mDeckBoxLength;        // m
    float mDeckEndLength;        // m, each end beyond the box
    float mDeckEndAngle;         // degrees
    SkelVector3 mGrabBoxMargin;
    float mFootIKMinUpright;     // the deck's up axis y in the animation frame
    float mIKMinJointAngle;      // degrees
    float mIKMaxJointAngle;      // degrees
    float mFootDeckHeight;       // m
    float mFootDeckHeightAlt;    // m
};
const SkeletonIKTuning& DefaultSkeletonIKTuning();  // our values, for a run without a vault
SkeletonIKTuning SkeletonIKTuningFromAttributes();   // the default instances, ours where one is missing

// What the IK asks of its owner: the physical pose it corrects after physics.
class ISkeletonPartSink {
public:
    virtual void SetPartTransform(PartIndex part, const SkelMatrix& transform) = 0;

protected:
    ~ISkeletonPartSink() = default;
};

// The rotation about `a` that turns the line a->b onto c->d, then moves a onto c; identity when
// the lines are (nearly) parallel.
SkelMatrix CalculateMatrixFromLine(const SkelVector3& a, const SkelVector3& b, const SkelVector3& c,
                                   const SkelVector3& d);

class SkeletonIK {
public:
    enum IKMode : int32_t { IK_DISABLED = 0, IK_ONDECK = 1, IK_EXTERNAL = 2 };
    enum eLineTestStatus : int32_t { WAITING = 0, VALID = 1, NOT_VALID = 2 };
    static constexpr int kNumLimbs = 4;

    struct DataIn {
        SkelMatrix mAnimToWorldMatrix = IdentityMatrix();
        SkelMatrix mWorldToAnimTransform = IdentityMatrix();
        SkelMatrix mPhysicsSkateboardMtx = IdentityMatrix();
        SkelMatrix mInverseSkateboardMtx = IdentityMatrix();
        SkelMatrix mHipsTransformAnim = IdentityMatrix();
        SkelMatrix mSkateboardMtx = IdentityMatrix();
        SkelVector3 mMostVerticalToeContactNormal{0.0f, 0.0f, 0.0f};
        SkelVector3 mHipsOffset{0.0f, 0.0f, 0.0f};
        SkelMatrix* mAnimVolumesPoseBuffer = nullptr;  // 24 parts, written
        const SkelMatrix* mAnimPoseBuffer = nullptr;   // 24 parts
        const IIsland* mIsland = nullptr;
        const zt::physics::Assembly* mSkeletonAssembly = nullptr;
    };

    SkeletonIK(ISkeletonPartSink* skeleton, const ProcessedPhysIn* in, const SkeletonData* data, SkeletonState* state,
               const SkeletonIKTuning& tuning = DefaultSkeletonIKTuning());

    // A limb whose target bone the hierarchy lacks, or whose chain has no mid or root part, stays
    // disabled.
    void Init(const Zadivo::HierarchyData* hierarchy);
    void Reset();
    void Enable() { mDoIK = true; }
    void Disable();
    void SetDataIn(const DataIn& in) { mDataIn = in; }
    void SetExternalTarget(int limb, const SkelVector3& worldPos, float blend);

    void Update();
    void CalculateTargetTransforms(const SkelMatrix* bones, int32_t boneCount);
    void AddOffsetTransform(const SkelMatrix& m);
    void UpdateWipeoutAdjust();
    void DoPostPhysicsFootIK(bool altHeight, const SkelMatrix& deck);
    void DoPostPhysicsHandIK(const SkelMatrix& deck);
    float GetMinIKContactOffset() const;
    void FillPhysOut(PhysOut* out);

    bool IsLimbUsable(int limb) const { return mLimbUsable[limb]; }
    bool IsEnabled() const { return mDoIK; }
    IKMode GetMode(int limb) const { return mIKMode[limb]; }
    float GetBlend(int limb) const { return mIKBlendValue[limb]; }
    float GetContactOffset(int limb) const { return mIKContactOffset[limb]; }
    float GetContactTargetOffset(int limb) const { return mIKContactTargetOffset[limb]; }
    eLineTestStatus GetContactStatus(int limb) const { return mIKContactValid[limb]; }
    bool IsPartOnDeck(int limb) const { return mIKPartOnDeck[limb]; }
    const SkelMatrix& GetPartToWorld(int limb) const { return mIKPartToWorld[limb]; }
    const SkelMatrix& GetPartToDeck(int limb) const { return mIKPartToDeck[limb]; }
    bool SkateboardDontPush() const { return mSkateboardDontPush; }
    bool TellAnimDontPushOrBrake() const { return mTellAnimDontPushOrBrake; }
    // The skeleton's push exit request and push-abort reset.
    void SetTellAnimDontPushOrBrake(bool on) { mTellAnimDontPushOrBrake = on; }
    void SetSkateboardDontPush(bool on) { mSkateboardDontPush = on; }

    // The steps of Update, open for the owner's tests.
    void UpdateStatus();
    void CalculateInitialPartTransforms();
    void UpdateBlendValues();
    void BlendTransforms();
    void UpdateContact();
    void UpdateDriveFrames();
    void BlendContactOffset(int foot, float target);
    bool DoesBoneIntersectDeck(const SkelMatrix& deck, const SkelVector3& p, const SkelVector3& q,
                               const SkelVector3& target, bool altHeight, SkelVector3& corrected) const;

private:
    void CalculateExternalIKOffset(int limb);
    void AddInContactOffset(int foot);
    float GetDistToContact(int foot) const;
    void ForceOffsetForPenetration(int foot, float d);
    void ContactLineTest(int foot);
    void DoTwoBoneIkPrePhysics(PartIndex q, const SkelVector3& delta);
    void DoTwoBoneIkPostPhysics(PartIndex part, const SkelVector3& delta);
    SkelVector3 GetBonePos(PartIndex part) const;
    float StepToward(float from, float to) const;
    bool HasChain(int limb) const;

    ISkeletonPartSink* mSkeleton;
    const ProcessedPhysIn* mProcessedPhysIn;
    const SkeletonData* mSkeletonData;
    SkeletonState* mSkeletonState;
    SkeletonIKTuning mTuning;
    DataIn mDataIn;
    bool mDoIK = true;
    bool mLimbUsable[kNumLimbs] = {};
    float mIKBlendValue[kNumLimbs];
    IKMode mIKMode[kNumLimbs];
    int32_t mIKBoneIds[kNumLimbs];
    SkelVector3 mExternalTargetPosWorld[kNumLimbs];
    bool mExternalTargetSet[kNumLimbs];
    float mExternalTargetBlend[kNumLimbs];
    int32_t mIKTargetBoneIds[kNumLimbs] = {-1, -1, -1, -1};
    SkelMatrix mIKTargetTransform[kNumLimbs];
    PartIndex mIKPartIdx[kNumLimbs];
    PartIndex mIKPartParentIdx[kNumLimbs];
    SkelMatrix mIKPartAnimToWorld[kNumLimbs], mIKPartToWorld[kNumLimbs], mIKPartToDeck[kNumLimbs];
    SkelMatrix mIKParentToWorld[kNumLimbs], mIKParentToDeck[kNumLimbs];
    SkelVector3 mIKPartPos[kNumLimbs];
    float mIKContactTargetOffset[kNumLimbs], mIKContactOffset[kNumLimbs];
    SkelVector3 mIKContactPosition[kNumLimbs];
    eLineTestStatus mIKContactValid[kNumLimbs];
    bool mIKPartOnDeck[kNumLimbs];
    SkelVector3 mLastFootLPosDeckSpace, mLastFootRPosDeckSpace;
    float mDeckBoxHalfWidth, mDeckBoxHalfLength, mDeckTotalHalfLength, mDeckEndSlope;
    bool mSkateboardDontPush = false, mTellAnimDontPushOrBrake = false;
};

}  // namespace Vyk::Physics
