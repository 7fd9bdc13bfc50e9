#pragma once
// A scripted animation record for the skeleton's tests: the skater rig's bind pose or a riding
// pose (knees bent forward, body lowered), the trajectory bone stepping by a fixed amount each
// frame, the board bone pitched for pops, and up to 30 attributes a step. Fill writes both pose
// buffers (local = pose x inverse parent pose) and the attribute list of one step; the
// motion-graph intents and the other fields of the record are the test's to set.
//
//   ragdolltest::ScriptedAnimSource script(rig, ragdolltest::ScriptedAnimSource::kRiding);
//   script.mTrajectoryStep = {0, 0, 0.1f};
//   script.Fill(record, {{"push_contact", kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f}});

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Zadivo/Attribute.h"
#include "physdata/AnimOutPhysIn.h"
#include "tools/abin/SkaterRig.h"

namespace ragdolltest {

struct ScriptedAttribute {
    const char* name;
    int8_t type = Zadivo::Attribute::kFloat;
    uint8_t flags = Zadivo::kAttrUntimed | Zadivo::kAttrActive;
    const char* contactBone = nullptr;  // contact attributes only
    float value = 0.0f;                 // the float, or the contact's weight
};

class ScriptedAnimSource {
public:
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    enum PoseKind { kBind, kRiding };

    ScriptedAnimSource(const corvalo::tools::abin::SkaterRig& rig, PoseKind kind) {
        for (size_t b = 0; b < rig.bindPose.size(); ++b) {
            const auto& m = rig.bindPose[b];
            mPose.push_back(Matrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]));
            mParents.push_back(b < rig.hierarchy.parents.size() ? rig.hierarchy.parents[b] : -1);
            mNames.push_back(b < rig.hierarchy.boneNames.size() ? rig.hierarchy.boneNames[b] : std::string());
        }
        if (kind == kRiding) Ride();
    }

    Vec3 mTrajectoryStep{0.0f, 0.0f, 0.0f};  // the trajectory bone's translation every frame
    float mBoardPitch = 0.0f;                // radians, nose up, about the board bone's x axis

    int32_t BoneCount() const { return int32_t(mPose.size()); }
    const Matrix& ModelPose(int32_t bone) const { return mPose[size_t(bone)]; }

    // False when the record is too small for the rig or more than 30 attributes are given (the
    // 31st and later are left out, as the list refuses them).
    bool Fill(Vyk::Physics::AnimOutPhysIn& record, const std::vector<ScriptedAttribute>& attributes) const {
        if (record.mSize < BoneCount()) return false;
        for (int32_t b = 0; b < BoneCount(); ++b) record.poseBuffer[b] = PoseOf(b);
        for (int32_t b = 0; b < BoneCount(); ++b) {
            const int32_t p = mParents[size_t(b)];
            record.localPoseBuffer[b] =
                p < 0 ? record.poseBuffer[b]
                      : record.poseBuffer[b] * zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(record.poseBuffer[p]);
        }
        record.attributes.Clear();
        bool all = true;
        for (const ScriptedAttribute& s : attributes) all = record.attributes.Add(Make(s)) && all;
        return all;
    }

    static Zadivo::Attribute Make(const ScriptedAttribute& s) {
        Zadivo::Attribute a(Util::FastString<30>(s.name), s.value);
        a.mType = s.type;
        a.mFlags = s.flags;
        if (s.type == Zadivo::Attribute::kContact) a.SetContact({Util::FastString<30>(s.contactBone), s.value});
        return a;
    }

private:
    int32_t Find(const char* name) const {
        for (size_t b = 0; b < mNames.size(); ++b) {
            if (mNames[b] == name) return int32_t(b);
        }
        return -1;
    }
    // Everything above the knees 0.12 m lower and the knees 0.1 m forward.
    void Ride() {
        for (size_t b = 0; b < mPose.size(); ++b) {
            const std::string& n = mNames[b];
            const bool lower = n != "Trajectory" && n.rfind("Skateboard", 0) != 0 && n.rfind("Truck", 0) != 0 &&
                               n.find("Wheel") == std::string::npos && n.find("Foot") == std::string::npos &&
                               n.find("ToeBase") == std::string::npos && n.find("Leg") == std::string::npos;
            if (lower || n == "LeftUpLeg" || n == "RightUpLeg") mPose[b].wAxis.y -= 0.12f;
        }
        for (const char* knee : {"LeftLeg", "RightLeg"}) {
            const int32_t b = Find(knee);
            if (b >= 0) mPose[size_t(b)].wAxis.z += 0.1f;
        }
    }
    Matrix PoseOf(int32_t b) const {
        Matrix m = mPose[size_t(b)];
        const std::string& n = mNames[size_t(b)];
        if (n == "Trajectory") m.wAxis = m.wAxis + mTrajectoryStep;
        if (n == "Skateboard_Root" && mBoardPitch != 0.0f) {
            const float c = std::cos(mBoardPitch), s = std::sin(mBoardPitch);
            const Matrix pitch(1, 0, 0, 0, c, -s, 0, s, c, 0, 0, 0);  // the nose (+z) up
            const Vec3 at = m.wAxis;
            m = pitch * m;
            m.wAxis = at;
        }
        return m;
    }

    std::vector<Matrix> mPose;
    std::vector<int32_t> mParents;
    std::vector<std::string> mNames;
};

}  // namespace ragdolltest
