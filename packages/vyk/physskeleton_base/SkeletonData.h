#pragma once
// The skeleton's part tables, built once from the rig: which hierarchy bone each of the 24 parts
// is, the parts' parents, joints and children, each part's collision volume in its bone's frame
// and the rest pose. The rig comes from disc, so Init checks everything it indexes with and
// builds nothing from a rig it refuses.

#include <cstdint>

#include "ZadivoFormat/DataFormat.h"
#include "physskeleton_base/SkeletonTypes.h"

namespace Vyk::Physics {

struct PhysBoneChildren {
    int32_t numChildren = 0;
    int32_t childrenPartIdx[kMaxPartChildren] = {-1, -1, -1};
};

// Why Init refused a rig (kNone after a successful Init).
enum class SkeletonDataError : int32_t {
    kNone = 0,
    kNoData,           // a null hierarchy, chunk or pose buffer
    kBoneCount,        // the chunk's mNbBones is not 24
    kChunkTooShort,    // fewer bytes than the head and 24 records
    kTooManyAnimBones, // the hierarchy has more than 100 bones (or none)
    kBadParent,        // a parent index outside the hierarchy
    kParentCycle,      // the parent table loops
    kUnknownBone,      // a record names no bone of the hierarchy
    kDuplicateBone,    // two records name the same bone
    kBadValue,         // a record holds a value that is not finite
    kTooManyChildren,  // a part would get more than three children
    kTooManyJoints,    // more than 22 parts would have a parent part
};

// The refusal in words, for the report.
const char* SkeletonDataErrorText(SkeletonDataError error);

class SkeletonData {
public:
    SkeletonData();

    // `paramsSize` is the chunk's readable length, `poseBuffer` the model-space rest pose of every
    // hierarchy bone. False (the tables untouched) when the rig is refused; GetError says why.
    bool Init(const Zadivo::HierarchyData* hierarchy, const Zadivo::PhysicsParamData_* physicsParams,
              uint32_t paramsSize, const SkelMatrix* poseBuffer);
    SkeletonDataError GetError() const { return mError; }

    int32_t GetParentBoneId(PartIndex part) const;
    const Zadivo::PhysicsParamBoneData_* GetParentBone(PartIndex part) const;  // null without a parent
    int32_t GetNumJoints() const { return mNumJoints; }

    const Zadivo::PhysicsParamData_* mPhysicsParams = nullptr;
    const Zadivo::HierarchyData* mHir = nullptr;
    const Zadivo::PhysicsParamBoneData_* mBoneHandles[kNumParts] = {};
    SkelMatrix mPhysicsPoseBuffer[kNumParts];
    SkelMatrix mVolumeToBone[kNumParts];
    SkelMatrix mBoneToVolume[kNumParts];
    int32_t mBoneIds[kNumParts];
    PartIndex mParentPartIdx[kNumParts];
    int32_t mPartJointIdx[kNumParts];
    PartIndex mRootPartIdx[2] = {SkeletonDataBase::INVALID_PART_INDEX, SkeletonDataBase::INVALID_PART_INDEX};
    PhysBoneChildren mChildren[kNumParts];
    PartIndex mPartFromBoneId[kMaxAnimBones];
    int32_t mParentIdFromBoneId[kMaxAnimBones];
    int32_t mNumAnimBones = 0;
    PartIndex mJointChild[kNumJoints];
    PartIndex mJointParent[kNumJoints];

private:
    int32_t mNumJoints = 0;
    SkeletonDataError mError = SkeletonDataError::kNone;
};

// The rigid transform of a stored quaternion (x, y, z, w) and position.
SkelMatrix MatrixFromStored(const zt::core::be<float> (&q)[4], const zt::core::be<float> (&p)[4]);
SkelMatrix RotationFromStored(const zt::core::be<float> (&q)[4]);

}  // namespace Vyk::Physics
