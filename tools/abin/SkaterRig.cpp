#include "tools/abin/SkaterRig.h"

#include <cmath>
#include <limits>

namespace corvalo::tools::abin {

namespace {

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 CrossV(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float DotV(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Unit(V3 a) { return Scale(a, 1.0f / std::sqrt(DotV(a, a))); }

struct RigBone {
    const char* name;
    const char* parent;  // "" for the root
    V3 position;  // model space
};

const RigBone kBones[] = {
#define SKATER_BONE(name, parent, x, y, z) {name, parent, {x, y, z}},
#include "tools/disc/anim/SkaterSkeleton.inc"
#undef SKATER_BONE
};
constexpr int kNumRigBones = int(sizeof kBones / sizeof kBones[0]);

struct PhysicsBoneDesc {
    const char* name;
    V3 end;
    V3 size;
    float mass, twist, swing;
};

const PhysicsBoneDesc kPhysicsBones[] = {
#define SKATER_PHYSICS_BONE(name, ex, ey, ez, sx, sy, sz, mass, twist, swing) \
    {name, {ex, ey, ez}, {sx, sy, sz}, mass, twist, swing},
#include "tools/disc/anim/SkaterSkeleton.inc"
#undef SKATER_PHYSICS_BONE
};
static_assert(sizeof kPhysicsBones / sizeof kPhysicsBones[0] == 24, "one physics bone per part of the ragdoll");

int BoneIndex(const char* name) {
    for (int i = 0; i < kNumRigBones; ++i)
        if (std::string(kBones[i].name) == name) return i;
    return -1;
}

// Rows of a frame whose `axis` row points along d; an upright d takes `upright` as reference.
void FrameAlong(V3 d, int axis, float (&rows)[3][3], V3 upright = {1, 0, 0}) {
    const V3 ref = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : upright;
    const V3 p = Unit(CrossV(ref, d));
    const V3 q = CrossV(d, p);
    // axis 2: (p, q, d); axis 0: (d, p, d x p)
    const V3 r[3] = {axis == 2 ? p : d, axis == 2 ? q : p, axis == 2 ? d : CrossV(d, p)};
    for (int i = 0; i < 3; ++i) rows[i][0] = r[i].x, rows[i][1] = r[i].y, rows[i][2] = r[i].z;
}

void Copy4(float (&out)[4], const std::array<float, 4>& in) {
    for (int i = 0; i < 4; ++i) out[i] = in[i];
}

}  // namespace

std::array<float, 4> QuaternionFromRows(const float (&m)[3][3]) {
    // The rows are the transpose of the column-vector rotation R: R[i][j] = m[j][i].
    const float trace = m[0][0] + m[1][1] + m[2][2];
    float x, y, z, w;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        w = 0.25f * s;
        x = (m[1][2] - m[2][1]) / s;
        y = (m[2][0] - m[0][2]) / s;
        z = (m[0][1] - m[1][0]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        w = (m[1][2] - m[2][1]) / s;
        x = 0.25f * s;
        y = (m[0][1] + m[1][0]) / s;
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        w = (m[2][0] - m[0][2]) / s;
        x = (m[0][1] + m[1][0]) / s;
        y = 0.25f * s;
        z = (m[1][2] + m[2][1]) / s;
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        w = (m[0][1] - m[1][0]) / s;
        x = (m[0][2] + m[2][0]) / s;
        y = (m[1][2] + m[2][1]) / s;
        z = 0.25f * s;
    }
    return {x, y, z, w};
}

SkaterRig MakeSkaterRig() {
    SkaterRig rig;
    Hierarchy& h = rig.hierarchy;
    h.name = kSkaterRigHierarchyName;
    h.hasTrajectory = true;
    for (const RigBone& b : kBones) {
        h.parents.push_back(b.parent[0] ? BoneIndex(b.parent) : -1);
        h.boneNames.push_back(b.name);
        rig.bindPose.push_back({1, 0, 0, 0, 1, 0, 0, 0, 1, b.position.x, b.position.y, b.position.z});
    }
    // Mirror partners swap left and right; the middle bones are their own.
    for (const RigBone& b : kBones) {
        std::string name = b.name;
        if (name.rfind("Left", 0) == 0) name.replace(0, 4, "Right");
        else if (name.rfind("Right", 0) == 0) name.replace(0, 5, "Left");
        const int partner = BoneIndex(name.c_str());
        h.mirrors.push_back(partner >= 0 ? partner : int32_t(h.mirrors.size()));
    }
    h.parts.push_back({"Body", uint32_t(kNumRigBones), 0, true});
    rig.physics.name = kSkaterRigPhysicsName;
    for (const PhysicsBoneDesc& d : kPhysicsBones) {
        const V3 at = kBones[BoneIndex(d.name)].position;
        const V3 seg = Sub(d.end, at);
        const float length = std::sqrt(DotV(seg, seg));
        const V3 dir = Unit(seg);
        PhysicsBone bone;
        bone.name = d.name;
        bone.mass = d.mass, bone.twist = d.twist, bone.swing = d.swing;
        float rows[3][3];
        // The volume's long axis (z) along the segment. The hips' y axis points to the board's
        // nose: the skeleton reads it as the way the animation faces (a y across the board left
        // that choice to the smallest tilt, and the camera started in front of the skater).
        FrameAlong(dir, 2, rows, std::string(d.name) == "Hips" ? V3{0, 0, 1} : V3{1, 0, 0});
        Copy4(bone.orientation, QuaternionFromRows(rows));
        FrameAlong(dir, 0, rows);  // the joint twists about the segment
        Copy4(bone.jointOrientation, QuaternionFromRows(rows));
        const V3 centre = Scale(dir, 0.5f * length);
        bone.position[0] = centre.x, bone.position[1] = centre.y, bone.position[2] = centre.z, bone.position[3] = 1.0f;
        bone.size[0] = d.size.x, bone.size[1] = d.size.y, bone.size[2] = d.size.z, bone.size[3] = 0.0f;
        rig.physics.bones.push_back(bone);
    }
    return rig;
}

SkaterRig BrokenSkaterRig(SkaterRigFault fault) {
    SkaterRig rig = MakeSkaterRig();
    std::vector<PhysicsBone>& bones = rig.physics.bones;
    Hierarchy& h = rig.hierarchy;
    switch (fault) {
    case SkaterRigFault::kWrongBoneCount:
        bones.pop_back();
        break;
    case SkaterRigFault::kUnknownBone:
        bones[5].name = "LeftElbow";
        break;
    case SkaterRigFault::kDuplicateBone:
        bones[7].name = bones[3].name;  // two left hands
        break;
    case SkaterRigFault::kTooManyChildren:
        h.parents[BoneIndex("Spine3")] = BoneIndex("Hips");  // a fourth child of the hips
        break;
    case SkaterRigFault::kTooManyJoints:
        h.parents[BoneIndex("Skateboard_Root")] = BoneIndex("Hips");
        break;
    case SkaterRigFault::kParentCycle:
        h.parents[BoneIndex("Spine")] = BoneIndex("Spine1");
        break;
    case SkaterRigFault::kTooManyAnimBones:
        while (h.parents.size() < 101) {
            h.parents.push_back(0);
            h.boneNames.push_back("Extra" + std::to_string(h.boneNames.size()));
            rig.bindPose.push_back({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
        }
        h.parts[0].nbBones = uint32_t(h.parents.size());
        break;
    case SkaterRigFault::kNotFinite:
        bones[12].size[1] = std::numeric_limits<float>::quiet_NaN();
        break;
    }
    return rig;
}

std::vector<uint8_t> SkaterRigDatabase(const SkaterRig& rig, const std::string& name) {
    AbinWriter w;
    w.SetName(name);
    w.Add(rig.hierarchy);
    w.Add(rig.physics);
    return w.Build();
}

void AddPresentationParts(Hierarchy& h) {
    // First and last bone of each part; every range is contiguous in the rig's order.
    static const struct {
        const char *name, *first, *last;
    } kParts[] = {
        {"Torso", "Hips", "Spine3"},         {"Head", "Neck", "Head"},
        {"Arms", "LeftShoulder", "RightHand"}, {"Legs", "LeftUpLeg", "RightToeBase"},
        {"Skateboard", "Skateboard_Root", "Skateboard_Root"}, {"Skateboard_Trucks", "Truck_Front", "Truck_Back"},
        {"LeftHand", "LeftHand", "LeftHand"}, {"RightHand", "RightHand", "RightHand"},
    };
    for (const auto& part : kParts) {
        const int first = BoneIndex(part.first), last = BoneIndex(part.last);
        h.parts.push_back({part.name, uint32_t(last - first + 1), uint32_t(first), true});
    }
}

}  // namespace corvalo::tools::abin
