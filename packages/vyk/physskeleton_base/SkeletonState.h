#pragma once
// The skeleton's per-step history: the last animated volume transforms, the last simulated part
// transforms with their finite-difference velocities, the part masses with their shares of the
// total, the centres of mass and the per-part error between simulation and animation.

#include "physskeleton_base/SkeletonTypes.h"

namespace zt::physics {
struct Assembly;
}
namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

struct AnimRecord {
    SkelMatrix mPoseBuffer[kNumParts];
};

struct PhysRecord {
    SkelMatrix mTransform[kNumParts];
    SkelVector3 mPosition[kNumParts];
    SkelVector3 mVelocity[kNumParts];
    SkelVector3 mVelocityDelta[kNumParts];
    SkelVector3 mCentreOfMass{0.0f, 0.0f, 0.0f};
};

class SkeletonState {
public:
    SkeletonState();

    void SetMass(PartIndex part, float mass);
    // Shares of the total; a total that is not a positive number gives every part share 0.
    void InitializeMasses();
    void Reset(const zt::physics::Assembly& assembly);
    void UpdatePhysicsRecord(const zt::physics::Assembly& assembly, const SkelVector3& up);
    void UpdateAnimRecord(const SkelMatrix (&volumePoses)[kNumParts], const SkelMatrix& animToBoardPos);
    void CalculateErrors(const SkelMatrix& animToWorld, const SkelMatrix (&volumePoses)[kNumParts]);
    const SkelMatrix& GetLastAnimVolumeTransform(PartIndex part) const { return mAnimationRecord.mPoseBuffer[part]; }
    void AddOffsetToPhysSkeleton(const SkelVector3& v);
    void GetSyncLog(SyncLog& log) const;

    AnimRecord mAnimationRecord;
    PhysRecord mPhysRecord;
    SkelVector3 mCentreOfMassAnim{0.0f, 0.0f, 0.0f};
    SkelVector3 mCentreOfMassAnimDelta{0.0f, 0.0f, 0.0f};
    SkelVector3 mComToDeckWorldAnimDelta{0.0f, 0.0f, 0.0f};
    SkelVector3 mComToDeckWorldAnim{0.0f, 0.0f, 0.0f};
    float mPartMass[kNumParts] = {};
    float mFractionalPartMass[kNumParts] = {};
    SkelVector3 mLinearError[kNumParts];
    float mTotalMass = 0.0f;
    float mTimeDelta = 0.0f;
    float mResetScalar = 0.0f;
};

}  // namespace Vyk::Physics
