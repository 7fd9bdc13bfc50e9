#include "physskeleton_base/SkeletonData.h"

#include <cmath>

namespace Vyk::Physics {

namespace {

using Zadivo::PhysicsParamBoneData_;

bool Finite(const zt::core::be<float>* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(float(v[i]))) return false;
    return true;
}

bool RecordFinite(const PhysicsParamBoneData_& r) {
    return Finite(r.mParentOrientation, 4) && Finite(r.mJointOrientation, 4) && Finite(r.mSize, 4) &&
           Finite(r.mOrientation, 4) && Finite(r.mPosition, 4) && std::isfinite(float(r.mTwistLimit)) &&
           std::isfinite(float(r.mSwingLimit)) && std::isfinite(float(r.mMass));
}

}  // namespace

SkelMatrix RotationFromStored(const zt::core::be<float> (&q)[4]) {
    zt::math::fpu::QuaternionTemplate<float> quat{float(q[0]), float(q[1]), float(q[2]), float(q[3])};
    const float n = zt::math::fpu::Dot(quat, quat);
    // A zero quaternion has no rotation to give; anything else is normalised.
    if (!(n > 1e-12f)) return IdentityMatrix();
    quat = zt::math::fpu::Normalize(quat);
    return zt::math::fpu::Matrix44AffineFromQuaternion(quat);
}

SkelMatrix MatrixFromStored(const zt::core::be<float> (&q)[4], const zt::core::be<float> (&p)[4]) {
    SkelMatrix m = RotationFromStored(q);
    m.wAxis = SkelVector3(float(p[0]), float(p[1]), float(p[2]));
    return m;
}

const char* SkeletonDataErrorText(SkeletonDataError error) {
    switch (error) {
    case SkeletonDataError::kNone: return "accepted";
    case SkeletonDataError::kNoData: return "no hierarchy, physics records or bind pose";
    case SkeletonDataError::kBoneCount: return "the physics records are not 24";
    case SkeletonDataError::kChunkTooShort: return "the physics chunk is too short for its records";
    case SkeletonDataError::kTooManyAnimBones: return "the hierarchy has no bones or more than 100";
    case SkeletonDataError::kBadParent: return "a parent index outside the hierarchy";
    case SkeletonDataError::kParentCycle: return "the parent table loops";
    case SkeletonDataError::kUnknownBone: return "a physics record names no bone of the hierarchy";
    case SkeletonDataError::kDuplicateBone: return "two physics records name the same bone";
    case SkeletonDataError::kBadValue: return "a physics record holds a value that is not finite";
    case SkeletonDataError::kTooManyChildren: return "a part would get more than three children";
    case SkeletonDataError::kTooManyJoints: return "more than 22 parts would have a parent part";
    }
    return "an unknown refusal";
}

SkeletonData::SkeletonData() {
    for (int p = 0; p < kNumParts; ++p) {
        mPhysicsPoseBuffer[p] = mVolumeToBone[p] = mBoneToVolume[p] = IdentityMatrix();
        mBoneIds[p] = -1;
        mParentPartIdx[p] = SkeletonDataBase::INVALID_PART_INDEX;
        mPartJointIdx[p] = -1;
    }
    for (int b = 0; b < kMaxAnimBones; ++b) mPartFromBoneId[b] = SkeletonDataBase::INVALID_PART_INDEX, mParentIdFromBoneId[b] = -1;
    for (int j = 0; j < kNumJoints; ++j) mJointChild[j] = mJointParent[j] = SkeletonDataBase::INVALID_PART_INDEX;
}

bool SkeletonData::Init(const Zadivo::HierarchyData* hierarchy, const Zadivo::PhysicsParamData_* params,
                        uint32_t paramsSize, const SkelMatrix* poseBuffer) {
    auto refuse = [this](SkeletonDataError e) {
        mError = e;
        return false;
    };
    if (!hierarchy || !params || !poseBuffer) return refuse(SkeletonDataError::kNoData);
    if (paramsSize < sizeof(Zadivo::PhysicsParamData_)) return refuse(SkeletonDataError::kChunkTooShort);
    if (uint32_t(params->mNbBones) != uint32_t(kNumParts)) return refuse(SkeletonDataError::kBoneCount);
    if (paramsSize < sizeof(Zadivo::PhysicsParamData_) + kNumParts * sizeof(PhysicsParamBoneData_))
        return refuse(SkeletonDataError::kChunkTooShort);
    const int32_t numBones = int32_t(uint32_t(hierarchy->mNbBones));
    if (numBones < 1 || numBones > kMaxAnimBones) return refuse(SkeletonDataError::kTooManyAnimBones);

    // The parent table must be a forest before anything walks it: every entry in range first, since
    // a chain from one bone runs through entries after it.
    const zt::core::be<int32_t>* parents = hierarchy->Parents();
    for (int32_t b = 0; b < numBones; ++b) {
        const int32_t parent = parents[b];
        if (parent < -1 || parent >= numBones) return refuse(SkeletonDataError::kBadParent);
    }
    for (int32_t b = 0; b < numBones; ++b) {
        int32_t steps = 0;
        for (int32_t q = parents[b]; q >= 0; q = parents[q])
            if (++steps > numBones) return refuse(SkeletonDataError::kParentCycle);
    }

    // Everything is built in a copy and kept only when the whole rig is accepted.
    SkeletonData d;
    d.mPhysicsParams = params;
    d.mHir = hierarchy;
    d.mNumAnimBones = numBones;
    const PhysicsParamBoneData_* records = params->Bones();
    for (int p = 0; p < kNumParts; ++p) {
        const PhysicsParamBoneData_& r = records[p];
        if (!RecordFinite(r)) return refuse(SkeletonDataError::kBadValue);
        const int32_t bone = hierarchy->GetBone(r.mBoneName.Get());
        if (bone < 0) return refuse(SkeletonDataError::kUnknownBone);
        if (d.mPartFromBoneId[bone] != SkeletonDataBase::INVALID_PART_INDEX)
            return refuse(SkeletonDataError::kDuplicateBone);
        d.mBoneHandles[p] = &r;
        d.mBoneIds[p] = bone;
        d.mPartFromBoneId[bone] = PartIndex(p);
    }
    int32_t joint = 0;
    for (int p = 0; p < kNumParts; ++p) {
        const int32_t parentBone = params->GetParentID(*hierarchy, d.mBoneIds[p]);
        if (parentBone < 0) continue;
        if (joint >= kNumJoints) return refuse(SkeletonDataError::kTooManyJoints);
        d.mParentPartIdx[p] = d.mPartFromBoneId[parentBone];
        d.mPartJointIdx[p] = joint;
        d.mJointChild[joint] = PartIndex(p);
        d.mJointParent[joint] = d.mParentPartIdx[p];
        ++joint;
    }
    d.mNumJoints = joint;
    for (int p = 0; p < kNumParts; ++p) {
        for (int c = 0; c < kNumParts; ++c) {
            if (d.mParentPartIdx[c] != p) continue;
            PhysBoneChildren& children = d.mChildren[p];
            if (children.numChildren >= kMaxPartChildren) return refuse(SkeletonDataError::kTooManyChildren);
            children.childrenPartIdx[children.numChildren++] = c;
        }
    }
    for (int p = 0; p < kNumParts; ++p) {
        d.mBoneToVolume[p] = MatrixFromStored(records[p].mOrientation, records[p].mPosition);
        d.mVolumeToBone[p] = zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(d.mBoneToVolume[p]);
        d.mPhysicsPoseBuffer[p] = poseBuffer[d.mBoneIds[p]];
    }
    for (int32_t b = 0; b < numBones; ++b) d.mParentIdFromBoneId[b] = parents[b];
    d.mError = SkeletonDataError::kNone;
    *this = d;
    return true;
}

int32_t SkeletonData::GetParentBoneId(PartIndex part) const {
    if (part < 0 || part >= kNumParts) return -1;
    const PartIndex parent = mParentPartIdx[part];
    return parent == SkeletonDataBase::INVALID_PART_INDEX ? -1 : mBoneIds[parent];
}

const Zadivo::PhysicsParamBoneData_* SkeletonData::GetParentBone(PartIndex part) const {
    if (part < 0 || part >= kNumParts) return nullptr;
    const PartIndex parent = mParentPartIdx[part];
    return parent == SkeletonDataBase::INVALID_PART_INDEX ? nullptr : mBoneHandles[parent];
}

}  // namespace Vyk::Physics
