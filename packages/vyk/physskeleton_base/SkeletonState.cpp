#include "physskeleton_base/SkeletonState.h"

#include <cmath>

#include "physout/PhysOutTuning.h"
#include "scaffold/SyncLog.h"
#include "ztphysics_base/physics/Assembly.h"

namespace Vyk::Physics {

namespace {

const SkelVector3 kZero(0.0f, 0.0f, 0.0f);

}  // namespace

SkeletonState::SkeletonState() {
    for (int i = 0; i < kNumParts; ++i) {
        mAnimationRecord.mPoseBuffer[i] = IdentityMatrix();
        mPhysRecord.mTransform[i] = IdentityMatrix();
        mPhysRecord.mPosition[i] = mPhysRecord.mVelocity[i] = mPhysRecord.mVelocityDelta[i] = kZero;
        mLinearError[i] = kZero;
    }
}

void SkeletonState::SetMass(PartIndex part, float mass) {
    if (part >= 0 && part < kNumParts) mPartMass[part] = mass;
}

void SkeletonState::InitializeMasses() {
    mTotalMass = 0.0f;
    for (float m : mPartMass) mTotalMass += m;
    for (int i = 0; i < kNumParts; ++i)
        mFractionalPartMass[i] = TuningRatio(mPartMass[i], mTotalMass, "skeleton total mass");
}

void SkeletonState::Reset(const zt::physics::Assembly& assembly) {
    for (uint32_t i = 0; i < uint32_t(kNumParts) && i < assembly.m_numParts; ++i) {
        const SkelMatrix t = assembly.m_partList[i].GetTransform();
        mPhysRecord.mTransform[i] = t;
        mPhysRecord.mPosition[i] = t.wAxis;
        mPhysRecord.mVelocity[i] = kZero;
    }
    mCentreOfMassAnim = mCentreOfMassAnimDelta = mComToDeckWorldAnimDelta = mComToDeckWorldAnim = kZero;
}

void SkeletonState::UpdatePhysicsRecord(const zt::physics::Assembly& assembly, const SkelVector3&) {
    mTimeDelta = 1.0f / 60.0f;
    SkelVector3 com = kZero;
    for (uint32_t i = 0; i < uint32_t(kNumParts) && i < assembly.m_numParts; ++i) {
        const SkelMatrix t = assembly.m_partList[i].GetTransform();
        mPhysRecord.mTransform[i] = t;
        const SkelVector3 v = (t.wAxis - mPhysRecord.mPosition[i]) * kVelocityFactor;
        mPhysRecord.mVelocityDelta[i] = v - mPhysRecord.mVelocity[i];
        mPhysRecord.mVelocity[i] = v;
        mPhysRecord.mPosition[i] = t.wAxis;
        com += t.wAxis * mFractionalPartMass[i];
    }
    mPhysRecord.mCentreOfMass = com;
}

void SkeletonState::UpdateAnimRecord(const SkelMatrix (&volumePoses)[kNumParts], const SkelMatrix& animToBoardPos) {
    SkelVector3 com = kZero;
    for (int i = 0; i < kNumParts; ++i) {
        mAnimationRecord.mPoseBuffer[i] = volumePoses[i];
        com += volumePoses[i].wAxis * mFractionalPartMass[i];
    }
    mCentreOfMassAnimDelta = com - mCentreOfMassAnim;
    mCentreOfMassAnim = com;
    const SkelVector3 d = zt::math::fpu::TransformPoint(mCentreOfMassAnim, animToBoardPos) -
                          zt::math::fpu::TransformPoint(mAnimationRecord.mPoseBuffer[0].wAxis, animToBoardPos);
    mComToDeckWorldAnimDelta = (d - mComToDeckWorldAnim) * mResetScalar;
    mComToDeckWorldAnim = d;
    mResetScalar = 1.0f;
}

void SkeletonState::CalculateErrors(const SkelMatrix& animToWorld, const SkelMatrix (&volumePoses)[kNumParts]) {
    for (int i = 0; i < kNumParts; ++i)
        mLinearError[i] = mPhysRecord.mTransform[i].wAxis - zt::math::fpu::Mult(volumePoses[i], animToWorld).wAxis;
}

void SkeletonState::AddOffsetToPhysSkeleton(const SkelVector3& v) {
    for (int i = SkeletonDataBase::PART_LOOPSTART; i < kNumParts; ++i) mPhysRecord.mTransform[i].wAxis += v;
}

void SkeletonState::GetSyncLog(SyncLog& log) const {
    for (const SkelMatrix& m : mAnimationRecord.mPoseBuffer) DoCRC(log, m);
    for (const SkelMatrix& m : mPhysRecord.mTransform) DoCRC(log, m);
    DoCRC(log, mTotalMass);
}

}  // namespace Vyk::Physics
