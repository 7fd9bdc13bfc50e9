#pragma once
// The 24 physics parts of the skater's ragdoll, in the order of the rig's physics bone records,
// and the matrix and vector types the skeleton's records use.

#include <cstdint>

#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

using SkelVector3 = zt::math::fpu::Vector3Template<float>;
using SkelMatrix = zt::math::fpu::Matrix44AffineTemplate<float>;

struct SkeletonDataBase {
    enum PartIndex : int32_t {
        INVALID_PART_INDEX = -1,
        PART_SKATEBOARD_ROOT = 0,
        PART_NECK1 = 1,
        PART_NECK = 2,
        PART_LEFTHAND = 3,
        PART_LEFTFOREARM = 4,
        PART_LEFTARM = 5,
        PART_LEFTSHOULDER = 6,
        PART_RIGHTHAND = 7,
        PART_RIGHTFOREARM = 8,
        PART_RIGHTARM = 9,
        PART_RIGHTSHOULDER = 10,
        PART_SPINE3 = 11,
        PART_SPINE2 = 12,
        PART_SPINE1 = 13,
        PART_SPINE = 14,
        PART_LEFTTOEBASE = 15,
        PART_LEFTFOOT = 16,
        PART_LEFTLEG = 17,
        PART_LEFTUPLEG = 18,
        PART_RIGHTTOEBASE = 19,
        PART_RIGHTFOOT = 20,
        PART_RIGHTLEG = 21,
        PART_RIGHTUPLEG = 22,
        PART_HIPS = 23,
        NUM_PART_INDEX = 24,
        FIRST_PART_INDEX = 0,
        PART_LOOPSTART = 1,
        LAST_PART_INDEX = 23,
        NUM_PHYSICS_BONES = 24,
    };
};
using PartIndex = SkeletonDataBase::PartIndex;

inline PartIndex& operator++(PartIndex& p) {
    p = PartIndex(int32_t(p) + 1);
    return p;
}

inline constexpr int kNumParts = SkeletonDataBase::NUM_PHYSICS_BONES;
inline constexpr int kNumJoints = 22;           // parts with a parent part
inline constexpr int kMaxAnimBones = 100;        // the bone tables' room
inline constexpr int kMaxPartChildren = 3;
inline constexpr float kVelocityFactor = 59.999996f;  // the float one step below 60

inline SkelMatrix IdentityMatrix() { return zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>(); }

}  // namespace Vyk::Physics
