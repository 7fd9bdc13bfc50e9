#pragma once
// Overlays of the ".abin" animation database: a big-endian chain of chunks, each a 40-byte header
// and a payload at the next 16-byte boundary, used in place in the loaded block.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/FastString.h"

namespace Zadivo {

using zt::core::be;

enum ChunkType : uint32_t {
    kChunkFileHeader = 1,
    kChunkClip = 2,
    kChunkPose = 3,
    kChunkHierarchy = 4,
    kChunkPhysicsParams = 5,
    kChunkBlendSpace = 6,
    kChunkPhaseBlend = 7,
    kChunkSwitch = 8,
    kChunkSequence = 9,
};

struct DataHeaderSt {
    be<uint32_t> mSize;  // to the next chunk; 0 ends the chain
    be<uint32_t> mType;
    be<uint32_t> mCodecCompactName;
    be<uint32_t> mGUID;  // clip and pose ids; the file header's processed flag
    Util::StoredFastString<36> mName;
};
static_assert(sizeof(DataHeaderSt) == 40);

struct HierarchyPart {
    Util::StoredFastString<36> mPartName;
    be<uint32_t> mNbBones;
    be<uint32_t> mPartOffset;
    be<uint16_t> mIsAnimated;
    be<uint16_t> mPartNameIndex;  // global index, written at load
};
static_assert(sizeof(HierarchyPart) == 36);

struct HierarchyData {
    be<uint16_t> mNbBones;
    be<uint16_t> mHasTrajectory;
    be<uint32_t> mNbParts;
    // then parents (s32 x N), mirror partners (s32 x N), parts, bone names at align4

    const be<int32_t>* Parents() const { return reinterpret_cast<const be<int32_t>*>(this + 1); }
    const be<int32_t>* Mirrors() const { return Parents() + uint32_t(mNbBones); }
    HierarchyPart* Parts() {
        return reinterpret_cast<HierarchyPart*>(reinterpret_cast<uint8_t*>(this) + 8 + 8 * uint32_t(mNbBones));
    }
    const HierarchyPart* Parts() const { return const_cast<HierarchyData*>(this)->Parts(); }
    const Util::StoredFastString<30>* GetNames() const;
    int32_t GetBone(const Util::FastString<30>& name) const;
    bool GetPartIndex(const Util::FastString<36>& name, uint32_t& index) const;
};
static_assert(sizeof(HierarchyData) == 8);

struct AttributeHeader_ {
    be<uint32_t> mSize;
    be<float> mBeginTime;
    be<float> mEndTime;
    Util::StoredFastString<30> mName;
    uint8_t mAttributeType;  // 0 float, 1 vector, 2 none, 3 contact
    uint8_t mPad[3];
};
static_assert(sizeof(AttributeHeader_) == 36);

struct PhysicsParamBoneData_ {
    be<float> mParentOrientation[4];
    be<float> mJointOrientation[4];
    be<float> mSize[4];
    be<float> mOrientation[4];
    be<float> mPosition[4];
    be<float> mTwistLimit;
    be<float> mSwingLimit;
    be<float> mMass;
    Util::StoredFastString<30> mBoneName;
};
static_assert(sizeof(PhysicsParamBoneData_) == 112);

struct PhysicsParamData_ {
    be<uint32_t> mNbBones;
    be<uint32_t> mPad[3];

    const PhysicsParamBoneData_* Bones() const { return reinterpret_cast<const PhysicsParamBoneData_*>(this + 1); }
    const PhysicsParamBoneData_* GetBone(const Util::FastString<30>& name) const;
    int32_t GetParentID(const HierarchyData& hierarchy, int32_t bone) const;
};
static_assert(sizeof(PhysicsParamData_) == 16);

// The clip payload fields the database reads; the rest belongs to the codecs.
struct AnimationData {
    be<float> mTrajTransDelta[4];
    be<float> mTrajQuatDelta[4];
    be<float> mFPS;
    be<float> mNbFrames;
    be<float> mBaseSpeed;
    be<uint32_t> mAttributesOffset;
    be<uint32_t> mBlendPosePartsOffsetsOffset;
    be<uint32_t> mBitField;
    // then mPartsOffsets, one part word per part

    uint32_t NbAttributes() const { return uint32_t(mBitField) & 0xFF; }
    uint32_t NbParts() const { return (uint32_t(mBitField) >> 8) & 31; }
    uint32_t NbBlendPoseParts() const { return (uint32_t(mBitField) >> 13) & 31; }
    be<uint32_t>* PartsOffsets() { return reinterpret_cast<be<uint32_t>*>(this + 1); }
};
static_assert(sizeof(AnimationData) == 56);

struct PoseData {
    be<uint32_t> mNbParts;
    be<uint32_t>* PartsOffsets() { return reinterpret_cast<be<uint32_t>*>(this + 1); }
};

struct BlendSpaceData {
    be<uint32_t> mNbAnimations;
    be<uint32_t> mAnimationNamesOffset;
    be<uint32_t> mNbVolumeSets;
    be<uint32_t> mVolumeSetsOffset;
    be<uint32_t> mMaxNbDimensions;
};
static_assert(sizeof(BlendSpaceData) == 20);

struct PhaseBlendData {
    be<uint32_t> mNbAttributes;
    be<uint32_t> mAttributesOffset;
    be<uint32_t> mNbChildren;
    be<uint32_t> mPadding;
    Util::StoredFastString<30> mBlendAttributeName;
    // children's names (24 bytes each) from offset 36
};
static_assert(sizeof(PhaseBlendData) == 36);

struct SwitchNodeData {
    Util::StoredFastString<30> mSwitchKey;
    be<uint32_t> mChildrenOffset;
    be<uint32_t> mAttrValuesOffset;
    be<uint32_t> mNbChildren;
    be<uint32_t> mPadding;
};
static_assert(sizeof(SwitchNodeData) == 36);

struct SequenceNodeData {
    be<uint16_t> mNbChildren;
    be<uint16_t> mIsLooping;
    // children's names (24 bytes each) from offset 4
};
static_assert(sizeof(SequenceNodeData) == 4);

constexpr uint32_t kMaxParts = 31;
constexpr uint32_t kMaxClipsOrPoses = 2048;
constexpr uint32_t kMaxSequenceChildren = 10;

constexpr uint32_t Align16(uint32_t x) { return (x + 15u) & ~15u; }
constexpr uint32_t Align4(uint32_t x) { return (x + 3u) & ~3u; }

}  // namespace Zadivo
