#pragma once
// The skater rig of the ragdoll: the trajectory bone, the 24 physics bones, the board's two truck
// and four wheel bones, "Head" and the four "_Reparented" IK bones, in a T-pose over the board,
// with its "phys_Tpose" chunk (the physics bones in the skeleton's part order) and the
// model-space bind pose. Broken twins change one thing each, for the skeleton's refusals.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/abin/AbinWriter.h"

namespace corvalo::tools::abin {

inline constexpr const char* kSkaterRigHierarchyName = "Skater";
inline constexpr const char* kSkaterRigPhysicsName = "phys_Tpose";

struct SkaterRig {
    Hierarchy hierarchy;
    PhysicsParams physics;
    // Model-space bind pose per hierarchy bone: rows x, y, z axes and the position.
    std::vector<std::array<float, 12>> bindPose;
};

SkaterRig MakeSkaterRig();

// One fault per twin.
enum class SkaterRigFault {
    kWrongBoneCount,   // 23 physics records
    kUnknownBone,      // a record names a bone the hierarchy lacks
    kDuplicateBone,    // two records name the same bone
    kTooManyChildren,  // a fourth child part under the hips
    kTooManyJoints,    // the board part hangs under the hips: 23 jointed parts
    kParentCycle,      // two hierarchy bones are each other's parent
    kTooManyAnimBones, // 101 hierarchy bones
    kNotFinite,        // a record's size is not a number
};
SkaterRig BrokenSkaterRig(SkaterRigFault fault);

// After the rig's "Body" part, the parts the frame store's skater record lists and the hands'
// parts, over the same bones: "Torso", "Head", "Arms", "Legs", "Skateboard", "Skateboard_Trucks",
// "LeftHand", "RightHand". The presentation's databases take the rig with these.
void AddPresentationParts(Hierarchy& h);

// A database with the rig's hierarchy and physics chunks, as the demo disc carries it.
std::vector<uint8_t> SkaterRigDatabase(const SkaterRig& rig, const std::string& name = "SkaterRig");

// The quaternion (x, y, z, w) whose matrix has these rows, in the engine's row-vector form.
std::array<float, 4> QuaternionFromRows(const float (&rows)[3][3]);

}  // namespace corvalo::tools::abin
